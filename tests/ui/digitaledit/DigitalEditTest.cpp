// SPDX-License-Identifier: Apache-2.0
// The numeric edit box in a small dialog: two boxes for 1 to 76 and a default button,
// driven by key clicks as a user would.
#include "ui/digitaledit/DigitalEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGroupBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <ostream>
#include <vector>

using vyrn::ui::DV_UINT32;
using vyrn::ui::DigitalValue;

// Readable failure output.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Messages = std::vector<std::pair<QString, QString>>;

// Collects what a parent would hear from the two boxes in one log, in order of arrival, so a test
// can check the text, the balloon and the sequence of notifications together. Values set by a test
// with setText stand for the program, key clicks for the user.
class DigitalEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dialog is the parent of the boxes and the button and deletes them, so the plain
        // pointers below are valid only while it lives.
        dialog = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(dialog.get());
        first = new CDigitalEdit(1016, dialog.get());
        second = new CDigitalEdit(2101, dialog.get());
        apply = new QPushButton(QStringLiteral("Apply"), dialog.get());
        apply->setDefault(true);
        for (CDigitalEdit* box : {first, second}) {
            layout->addWidget(box);
            box->m_nValueType = DV_UINT32;
            box->SetMinValue(DigitalValue::fromUInt32(1), 1e-16);
            box->SetMaxValue(DigitalValue::fromUInt32(76), 1e-16);
            // The change entry carries the text the parent would read at that moment.
            QObject::connect(box, &CDigitalEdit::changeNotification, [this, box](int id) {
                log.push_back("change " + std::to_string(id) + " " + box->text().toStdString());
            });
            QObject::connect(box, &CDigitalEdit::killFocusNotification, [this](int id) {
                log.push_back("killfocus " + std::to_string(id));
            });
        }
        layout->addWidget(apply);
        QObject::connect(apply, &QPushButton::clicked, [this] { ++applyClicks; });

        dialog->show();
        dialog->activateWindow();
        // Leaving a box is what starts its check, and focus moves only in an active window, so
        // activation is awaited before the first box is focused.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        first->setFocus();
        ASSERT_TRUE(first->hasFocus());
    }

    // A real Tab key takes the focus to the second box, so the check runs through the same path as
    // for a user.
    void leaveFirst() { QTest::keyClick(first, Qt::Key_Tab); }

    Messages balloonMessages() { return first->balloon().VisibleMessages(); }

    std::unique_ptr<QDialog> dialog;
    CDigitalEdit* first = nullptr;
    CDigitalEdit* second = nullptr;
    QPushButton* apply = nullptr;
    std::vector<std::string> log;
    int applyClicks = 0;
};

TEST_F(DigitalEditTest, IdIsPropertyAndObjectName)
{
    EXPECT_EQ(first->controlId(), 1016);
    EXPECT_EQ(first->property("controlId").toInt(), 1016);
    // The object name is "edit" followed by the id, which lets a box be found without holding a
    // pointer to it.
    EXPECT_EQ(dialog->findChild<CDigitalEdit*>(QStringLiteral("edit2101")), second);
}

TEST_F(DigitalEditTest, TypingPastTheMaximumIsCorrectedWhenLeaving)
{
    QTest::keyClicks(first, QStringLiteral("77"));
    EXPECT_TRUE(log.empty()) << "typing alone tells the parent nothing";
    leaveFirst();

    EXPECT_EQ(first->text(), QStringLiteral("76"));
    EXPECT_EQ(balloonMessages(), (Messages{{"Data Invalid", "MaxValue Must <= 76"}}));
    // The change entry already reads 76, so the correction comes before the notification, and the
    // loss of focus is reported last. A parent never reads the 77.
    EXPECT_EQ(log, (std::vector<std::string>{"change 1016 76", "killfocus 1016"}));
    EXPECT_TRUE(second->hasFocus());

    // Text set by the program sends no change notification, so the log keeps its two entries.
    first->setText(QStringLiteral("3"));
    EXPECT_EQ(log.size(), 2u) << "the hold is back after the correction";
}

TEST_F(DigitalEditTest, BoxEmptiedWithBackspaceTakesTheMinimum)
{
    first->setText(QStringLiteral("5"));
    // The 5 came from the program and does not count as an edit; this key does, and so makes
    // leaving run the check. The empty box is treated as below the minimum, not as text that is no
    // number.
    QTest::keyClick(first, Qt::Key_Backspace);
    EXPECT_EQ(first->text(), QString());
    leaveFirst();

    EXPECT_EQ(first->text(), QStringLiteral("1"));
    EXPECT_EQ(balloonMessages(), (Messages{{"Data Invalid", "MinValue Must >= 1"}}));
    EXPECT_EQ(log, (std::vector<std::string>{"change 1016 1", "killfocus 1016"}));
}

TEST_F(DigitalEditTest, NumberInsideTheBoundsIsReportedWithoutBalloon)
{
    QTest::keyClicks(first, QStringLiteral("5"));
    leaveFirst();

    EXPECT_EQ(first->text(), QStringLiteral("5"));
    EXPECT_TRUE(balloonMessages().empty());
    EXPECT_EQ(log, (std::vector<std::string>{"change 1016 5", "killfocus 1016"}));
}

TEST_F(DigitalEditTest, LeavingWithoutTypingTellsTheParentNothing)
{
    first->setText(QStringLiteral("99")); // out of bounds, set by the program
    leaveFirst();
    // Goes back into the box and out again, since a second visit without typing must stay just as
    // quiet.
    QTest::keyClick(second, Qt::Key_Backtab);
    leaveFirst();

    EXPECT_EQ(first->text(), QStringLiteral("99"));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(balloonMessages().empty());
}

// Every edit by the user counts, not only typed characters: leaving runs the check and
// sends the one change notification.
TEST_F(DigitalEditTest, EditsWithoutACharacterAreCheckedWhenLeaving)
{
    struct Case
    {
        const char* name;
        std::function<void()> edit;
        const char* left;
    };
    const Case cases[] = {
        {"Delete", [this] { first->setCursorPosition(0); QTest::keyClick(first, Qt::Key_Delete); }, "1"},
        {"context menu paste", [this] { first->end(false); first->paste(); }, "76"},
        {"Shift+Insert", [this] { first->end(false); QTest::keyClick(first, Qt::Key_Insert, Qt::ShiftModifier); }, "76"},
        {"undo of a paste", [this] { first->end(false); first->paste(); first->setText("5"); first->insert("9"); first->undo(); }, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        first->setFocus();
        first->setText(QStringLiteral("5"));
        QGuiApplication::clipboard()->setText(QStringLiteral("99"));
        c.edit();
        leaveFirst();
        EXPECT_EQ(first->text(), QString::fromLatin1(c.left));
        EXPECT_EQ(log, (std::vector<std::string>{"change 1016 " + std::string(c.left), "killfocus 1016"}));
    }
}

TEST_F(DigitalEditTest, TextSetByTheProgramIsStillNoEdit)
{
    first->setText(QStringLiteral("5"));
    first->insert(QStringLiteral("9")); // an edit: insert() is what a paste or drop runs
    // The program replaces the edited text, but the entry stays marked, so leaving checks the 99
    // and corrects it to 76.
    first->setText(QStringLiteral("99"));
    leaveFirst();
    // The insert marked the entry; setText did not clear or add to it.
    EXPECT_EQ(log, (std::vector<std::string>{"change 1016 76", "killfocus 1016"}));
    log.clear();
    first->setFocus();
    // The same text is now left alone, because the previous leave used up the mark.
    first->setText(QStringLiteral("99"));
    leaveFirst();
    EXPECT_TRUE(log.empty());
}

// A drop into a box that does not have the focus is checked at once.
TEST_F(DigitalEditTest, DropIntoAnUnfocusedBoxIsCheckedAtOnce)
{
    second->setText(QStringLiteral("5"));
    QMimeData data;
    data.setText(QStringLiteral("999"));
    // A point near the right end of the box, so the dropped text lands behind the 5 and gives
    // 5999, well above the maximum.
    const QPoint end(second->width() - 2, second->height() / 2);
    // Qt expects a drag to enter and move over a widget before it drops, so all three events are
    // sent in that order.
    QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(second, &enter);
    QDragMoveEvent move(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(second, &move);
    QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(second, &drop);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(second->text(), QStringLiteral("76"));
    // There is no killfocus entry, as the box never had the focus. Waiting for it to be left would
    // have kept the bad value standing.
    EXPECT_EQ(log, (std::vector<std::string>{"change 2101 76"})) << "the focus did not move";
}

TEST_F(DigitalEditTest, RefusedPointBringsTheOldTextBack)
{
    first->setText(QStringLiteral("12"));
    // The caret is put between the digits so that the test can tell a restored position from one
    // that merely ended up at the end of the text.
    first->setCursorPosition(1);
    QTest::keyClick(first, '.');

    EXPECT_EQ(first->text(), QStringLiteral("12"));
    EXPECT_EQ(first->cursorPosition(), 1);
    EXPECT_EQ(balloonMessages(), (Messages{{"Input Error", "Invalid character '.'"}}));
    ASSERT_NE(first->balloon().window(), nullptr);
    // The balloon opens at the left end of the box, two pixels above its lower edge.
    EXPECT_EQ(first->balloon().window()->pos(), first->mapToGlobal(QPoint(0, first->height() - 2)));
    EXPECT_TRUE(first->hasFocus()) << "the balloon must not take the focus";
    EXPECT_EQ(QApplication::activeWindow(), dialog.get());

    leaveFirst();
    EXPECT_TRUE(log.empty()) << "a refused character does not make the box modified";
}

TEST_F(DigitalEditTest, RefusedMinusAndLetterNameTheCharacter)
{
    QTest::keyClicks(first, QStringLiteral("5-a"));

    // Each refused character is dropped by itself and the accepted 5 stays. The two messages share
    // a title but differ in text, so they stack instead of replacing each other.
    EXPECT_EQ(first->text(), QStringLiteral("5"));
    // The newest message is on top.
    EXPECT_EQ(balloonMessages(), (Messages{{"Input Error", "Invalid character 'a'"},
                                           {"Input Error", "Invalid character '-'"}}));
}

// A paste is judged as typing its characters at the caret would be: what typing would
// refuse is refused whole, the box keeps what it held and stays clean.
TEST_F(DigitalEditTest, PasteTypingWouldRefuseKeepsTheOldText)
{
    const auto ctrlV = [](CDigitalEdit* b) { QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier); };
    const auto shiftInsert = [](CDigitalEdit* b) { QTest::keyClick(b, Qt::Key_Insert, Qt::ShiftModifier); };
    const auto menuPaste = [](CDigitalEdit* b) { b->paste(); };
    struct Case
    {
        const char* clip;
        std::function<void(CDigitalEdit*)> paste;
    };
    const Case cases[] = {
        {"abc", ctrlV},
        {"abc", shiftInsert},
        {"abc", menuPaste},
        {"53x", ctrlV},
        {"1e1", ctrlV},
        {"-5", ctrlV},
        {"7.5", ctrlV},
        {" 5", ctrlV},
        {"5\t", ctrlV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        log.clear();
        first->setFocus();
        first->setText(QStringLiteral("10"));
        first->selectAll();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.clip));
        // The offscreen platform keeps a clipboard of its own.
        ASSERT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(c.clip));
        c.paste(first);
        EXPECT_EQ(first->text(), QStringLiteral("10"));
        ASSERT_FALSE(balloonMessages().empty());
        EXPECT_EQ(balloonMessages().front(), (std::pair<QString, QString>{"Input Error", "Not a number"}));
        leaveFirst();
        EXPECT_EQ(first->text(), QStringLiteral("10"));
        EXPECT_TRUE(log.empty()) << "a refused paste leaves the box clean";
    }
}

TEST_F(DigitalEditTest, PastedNumberStandsUntilTheBoxIsLeft)
{
    first->setText(QStringLiteral("10"));
    first->end(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("05"));
    QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(first->text(), QStringLiteral("1005"));
    EXPECT_TRUE(balloonMessages().empty());
    leaveFirst();

    EXPECT_EQ(first->text(), QStringLiteral("76"));
    EXPECT_EQ(balloonMessages(), (Messages{{"Data Invalid", "MaxValue Must <= 76"}}));
    EXPECT_EQ(log, (std::vector<std::string>{"change 1016 76", "killfocus 1016"}));
}

// The window asks before it reads: a box its check corrected is shown before it is sent.
TEST_F(DigitalEditTest, FinishEntryTellsWhetherTheEntryStood)
{
    QTest::keyClicks(first, QStringLiteral("99"));
    // False means the check had to change the entry: 99 became 76, and the caller should let the
    // user see it before using it. The focus stays in the box meanwhile.
    EXPECT_FALSE(first->FinishEntry());
    EXPECT_EQ(first->text(), QStringLiteral("76"));
    EXPECT_TRUE(first->FinishEntry()) << "the corrected value stands once shown";

    // Without the selection the digits would be added to the 76 already there instead of replacing
    // it.
    first->selectAll();
    QTest::keyClicks(first, QStringLiteral("42"));
    EXPECT_TRUE(first->FinishEntry());
    EXPECT_EQ(first->text(), QStringLiteral("42"));
}

TEST_F(DigitalEditTest, SetMaxValueTwiceKeepsOnlyTheSecondBound)
{
    first->SetMaxValue(DigitalValue::fromUInt32(10), 1e-16);
    first->SetMaxValue(DigitalValue::fromUInt32(76), 1e-16);
    // 50 lies between the two maxima: if the first bound were still in force, it would be cut to
    // 10 with a balloon.
    QTest::keyClicks(first, QStringLiteral("50"));
    leaveFirst();

    EXPECT_EQ(first->text(), QStringLiteral("50"));
    EXPECT_TRUE(balloonMessages().empty());
}

TEST_F(DigitalEditTest, TabAndCarriageReturnCharactersMoveTheFocusOn)
{
    for (Qt::Key key : {Qt::Key_I, Qt::Key_M}) {
        SCOPED_TRACE(key == Qt::Key_I ? "Ctrl+I" : "Ctrl+M");
        log.clear();
        first->setFocus();
        QTest::keyClicks(first, QStringLiteral("5"));
        QTest::keyClick(first, key, Qt::ControlModifier);

        EXPECT_TRUE(second->hasFocus());
        EXPECT_EQ(log, (std::vector<std::string>{"change 1016 5", "killfocus 1016"}));
        // Without this the second pass would type its 5 behind the first one, and the log would
        // read 55.
        first->clear();
    }
}

TEST_F(DigitalEditTest, ReturnReachesTheDialogsDefaultButton)
{
    QTest::keyClicks(first, QStringLiteral("5"));
    QTest::keyClick(first, Qt::Key_Return);

    // The box passes the key on to the dialog. The focus does not move, so the entry is neither
    // checked nor reported, and the log stays empty.
    EXPECT_EQ(applyClicks, 1);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_TRUE(log.empty());
}

// Two boxes in `container` (inside `window`): does Ctrl+I in the first move the focus on?
bool ctrlIMovesTheFocus(QWidget& window, QWidget* container)
{
    auto* layout = new QVBoxLayout(container);
    auto* box = new CDigitalEdit(2101, container);
    auto* next = new CDigitalEdit(2102, container);
    layout->addWidget(box);
    layout->addWidget(next);
    window.show();
    window.activateWindow();
    // ADD_FAILURE records the failure and carries on; the ASSERT macros return without a value and
    // so cannot be used in a function that returns bool.
    if (!QTest::qWaitForWindowActive(&window))
        ADD_FAILURE() << "window not active";
    box->setFocus();
    QTest::keyClick(box, Qt::Key_I, Qt::ControlModifier);
    return next->hasFocus();
}

// The gate boxes sit in a group box of the main window: the dialog is the window, not the
// immediate parent.
TEST(DigitalEditInAGroupBox, CtrlIMovesTheFocusOn)
{
    QDialog dialog;
    // The group box puts one more level between the boxes and the dialog, so a test of the direct
    // parent alone would not find the dialog.
    auto* group = new QGroupBox(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(group);
    EXPECT_TRUE(ctrlIMovesTheFocus(dialog, group));
}

TEST(DigitalEditOutsideADialog, CtrlIDoesNotMoveTheFocus)
{
    QWidget window;
    // The window is also the container here, and there is no dialog further up, so the focus stays
    // where it was.
    EXPECT_FALSE(ctrlIMovesTheFocus(window, &window));
}

} // namespace
