// SPDX-License-Identifier: Apache-2.0
#include "ui/balloon/BalloonPainter.h"
#include "ui/balloon/BalloonStateMachine.h"
#include "ui/balloon/BalloonWnd.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using vyrn::ui::BalloonFonts;
using vyrn::ui::BalloonItem;
using vyrn::ui::closeButtonColoursOf;
using vyrn::ui::fontPixelSize;

namespace {

// A window with a field that has the keyboard focus, and the field's balloon.
class BalloonWindow : public ::testing::Test
{
protected:
    // The order matters: the owner has to be shown and active before the field can really take the
    // focus, and the balloon is created last, for a field that already has it. A failed ASSERT
    // leaves SetUp early and the test body doesn't run, but TearDown does, so it must cope with a
    // balloon that was never made.
    void SetUp() override
    {
        owner = new QWidget;
        auto* layout = new QVBoxLayout(owner);
        field = new QLineEdit(owner);
        other = new QLineEdit(owner);
        layout->addWidget(field);
        layout->addWidget(other);
        owner->show();
        owner->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner));
        field->setFocus();
        // QTest's own QTRY_ macros report to QTest, not to this runner: wait with qWaitFor.
        ASSERT_TRUE(QTest::qWaitFor([this] { return field->hasFocus(); }, 10000));
        balloon = std::make_unique<CBalloonWnd>();
        ASSERT_TRUE(balloon->CreateBalloon(field));
    }
    // The balloon goes before the window it belongs to. When a test has already deleted the owner,
    // the QPointer is null and the delete does nothing.
    void TearDown() override
    {
        balloon.reset();
        delete owner.data();
    }

    // The screen point 2 px above the lower left corner of the field. The popup's top left corner
    // is expected exactly there.
    QPoint anchor() const { return field->mapToGlobal(QPoint(0, field->height() - 2)); }
    // Kind 3, the default, is the error icon.
    void show(const QString& text, int kind = 3)
    {
        balloon->ShowTip(anchor(), QStringLiteral("Input Error"), text, kind);
    }
    QWidget* popup() const { return balloon->window(); }
    // Delivers the event synchronously, so the caller can check its effect on the next line. As Qt
    // defines it, the held buttons include the pressed one during a press but no longer the
    // released one during a release.
    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
        QMouseEvent event(type, pos, popup()->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(popup(), &event);
    }

    // Becomes null by itself when a test deletes the window, which TearDown relies on.
    QPointer<QWidget> owner;
    // Both fields are children of the owner and are deleted with it, so neither pointer may be
    // used after that.
    QLineEdit* field = nullptr;
    QLineEdit* other = nullptr;
    std::unique_ptr<CBalloonWnd> balloon;
};

} // namespace

TEST_F(BalloonWindow, ShowsShapedBesideTheFieldAndKeepsTheFocusThere)
{
    EXPECT_FALSE(popup()->isVisible());
    // The balloon was created for the field, yet its parent is the field's top-level window.
    EXPECT_EQ(popup()->parentWidget(), owner.data());
    show(QStringLiteral("Invalid character 'x'"));

    EXPECT_TRUE(popup()->isVisible());
    EXPECT_EQ(popup()->pos(), anchor());
    EXPECT_EQ(popup()->width() % 4, 0);
    EXPECT_EQ(popup()->windowOpacity(), 1.0);
    const QRegion mask = popup()->mask();
    EXPECT_FALSE(mask.isEmpty());
    // At y = 10 the tail covers x from 20 to about 30, and the body starts only at y = 20, so (5,
    // 5) is in neither.
    EXPECT_TRUE(mask.contains(QPoint(21, 10))); // tail
    EXPECT_FALSE(mask.contains(QPoint(5, 5)));  // beside the tail
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(field->hasFocus());
    // QRect takes a position and a size, so this is the 20 by 20 px button that starts 30 px from
    // the right edge.
    EXPECT_EQ(balloon->CloseRect(), QRect(popup()->width() - 30, 32, 20, 20));

    // Typing goes on in the field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    EXPECT_EQ(field->text(), QStringLiteral("12"));
}

TEST_F(BalloonWindow, MessagesStackNewestOnTopAndKindZeroKeepsTheColumn)
{
    show(QStringLiteral("first"), 0);
    const int oneHigh = popup()->height();
    show(QStringLiteral("second"), 3);
    // The same message is shown twice on purpose: the queue must hold two entries afterwards, not
    // three.
    show(QStringLiteral("second"), 3);
    EXPECT_GT(popup()->height(), oneHigh);
    const auto messages = balloon->VisibleMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].second, QStringLiteral("second"));
    EXPECT_EQ(messages[1].second, QStringLiteral("first"));

    // Index 1 is the older message, since the newest is at 0. Kind 0 draws no icon, but the icon's
    // column stays reserved, so titles and texts of all kinds line up at 54.
    const BalloonItem* kindZero = balloon->StateMachine().queue().At(1);
    EXPECT_EQ(kindZero->Kind, 0);
    EXPECT_EQ(kindZero->titleRect.left, 54);
    EXPECT_EQ(kindZero->textRect.left, 54);
    EXPECT_EQ(kindZero->iconRect.left, 14);
}

TEST_F(BalloonWindow, MultiLineTitleIsLaidOutAsLines)
{
    balloon->ShowTip(anchor(), QStringLiteral("Data Invalid"), QStringLiteral("x"), 3);
    // The number is copied out now because the next ShowTip moves this message to index 1.
    const int oneLine = balloon->StateMachine().queue().At(0)->titleSize.height;
    balloon->ShowTip(anchor(), QStringLiteral("Data\nInvalid"), QStringLiteral("x"), 3);
    const BalloonItem* twoLines = balloon->StateMachine().queue().At(0);
    // Exactly twice the height: the lines follow each other without extra spacing.
    EXPECT_EQ(twoLines->titleSize.height, 2 * oneLine);
    // The width is that of the longest line, "Invalid", and so less than that of "Data Invalid" on
    // one line.
    EXPECT_LT(twoLines->titleSize.width, balloon->StateMachine().queue().At(1)->titleSize.width);
}

TEST_F(BalloonWindow, CloseButtonHoverColoursAndReleaseHides)
{
    show(QStringLiteral("Invalid character 'x'"));
    const QPoint centre = balloon->CloseRect().center();
    popup()->grab(); // paints, drawing the close button into the stored image
    const QImage normal = balloon->Image();
    EXPECT_EQ(normal.pixelColor(centre), QColor(Qt::black)); // the cross meets in the middle

    send(QEvent::MouseMove, centre);
    EXPECT_TRUE(balloon->StateMachine().CloseHover());
    popup()->grab();
    const QImage hovered = balloon->Image();
    EXPECT_EQ(hovered.pixelColor(centre), QColor(Qt::white));
    // The centre is 9 px from the button's left edge, so this point is 2 px from it. The cross
    // starts only at 6 px, which leaves the plain fill here.
    const QPoint onFill = centre + QPoint(-7, 0);
    EXPECT_EQ(hovered.pixelColor(onFill),
              closeButtonColoursOf(popup()->palette(), true).fill);

    // A press and release elsewhere only raises it.
    send(QEvent::MouseButtonPress, QPoint(60, 40), Qt::LeftButton);
    // (60, 40) lies over the title, well left of the close button.
    send(QEvent::MouseButtonRelease, QPoint(60, 40), Qt::LeftButton);
    EXPECT_TRUE(popup()->isVisible());

    send(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, centre, Qt::LeftButton);
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_TRUE(balloon->VisibleMessages().empty());
    // Closing drops the messages as well, so the next tip doesn't bring old ones back.
    EXPECT_EQ(balloon->StateMachine().queue().Count(), 0);
}

TEST_F(BalloonWindow, HidingTheOwnerHidesAndEmpties)
{
    show(QStringLiteral("Invalid character 'x'"));
    // Only the owner is hidden; the balloon has to follow without a call of its own.
    owner->hide();
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_EQ(balloon->StateMachine().queue().Count(), 0);

    // Nothing is shown for a hidden window.
    show(QStringLiteral("again"));
    EXPECT_FALSE(popup()->isVisible());
    // A tip refused while the owner is hidden isn't queued either, so it can't turn up later.
    EXPECT_EQ(balloon->StateMachine().queue().Count(), 0);
}

TEST_F(BalloonWindow, RunsOutAndFadesOnItsTimers)
{
    // Set before the tip is shown, so that this tip already runs with the short time.
    balloon->SetDisplayTime(500);
    show(QStringLiteral("Invalid character 'x'"));
    // Waiting first for partial opacity and then for the hidden window proves that the balloon
    // fades before it goes. The 10000 ms are only an upper limit, as qWaitFor returns once its
    // condition holds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return popup()->windowOpacity() < 1.0; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !popup()->isVisible(); }, 10000));
    EXPECT_EQ(balloon->StateMachine().queue().Count(), 0);
}

TEST_F(BalloonWindow, DestroyedWithItsOwner)
{
    show(QStringLiteral("Invalid character 'x'"));
    // A second guarded pointer, to see the popup itself being destroyed.
    QPointer<QWidget> window = popup();
    delete owner.data();
    EXPECT_TRUE(window.isNull());
    // The CBalloonWnd object outlives its window, since the fixture owns it, and must report the
    // loss instead of keeping a dangling pointer.
    EXPECT_FALSE(balloon->HasWindow());
    EXPECT_EQ(balloon->StateMachine().queue().Count(), 0);
}

TEST(BalloonFonts, SizesFollowTheScreen)
{
    // Points times dots per inch over 72, rounded to the nearest pixel: 14 * 96 / 72 = 18.67 gives
    // 19, 10 * 96 / 72 = 13.33 gives 13, and 9 * 120 / 72 is exactly 15.
    EXPECT_EQ(fontPixelSize(14, 96), 19);
    EXPECT_EQ(fontPixelSize(10, 96), 13);
    EXPECT_EQ(fontPixelSize(9, 96), 12);
    EXPECT_EQ(fontPixelSize(9, 120), 15);
    const BalloonFonts fonts = BalloonFonts::ForScreen(96);
    // QFont::family returns the requested name, so this holds on systems without the font too.
    EXPECT_EQ(fonts.TitleFont.family(), QStringLiteral("黑体"));
    EXPECT_EQ(fonts.TitleFont.pixelSize(), 19);
    EXPECT_EQ(fonts.InfoGlyphFont.pixelSize(), 19);
    EXPECT_EQ(fonts.WarningGlyphFont.pixelSize(), 13);
    EXPECT_EQ(fonts.TextFont.pixelSize(), 12);
    EXPECT_EQ(fonts.TextFont.weight(), QFont::Normal);
}
