// SPDX-License-Identifier: Apache-2.0
// The main window with real widgets on the offscreen platform, and the module simulator
// on a real pseudo-terminal where a module is needed.
#include "config/ModuleParameters.h"
#include "config/Calibration.h"
#include "files/AppConfigFile.h"
#include "support/SafeFile.h"
#include "ui/language/InterfaceTexts.h"
#include "tests/common/TempFolder.h"
#include "tools/vyrnsim/ModuleSimulator.h"
#include "ui/digitaledit/DigitalEdit.h"
#include "ui/messages/DeviceErrorText.h"
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/WindowTexts.h"
#include "ui/window/LabelledLists.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include "tests/common/ExpectedFiles.h"

#include <optional>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <grp.h>
#include <sys/stat.h>

using vyrn::config::kApplyWriteCount;
using namespace vyrn::config;
using namespace vyrn::device::protocol;
using namespace vyrn::files;
using namespace vyrn::ops;
using namespace vyrn::sim;
using namespace vyrn::support;

using vyrn::config::GateMaxima;
using vyrn::config::proposeThresholds;
using vyrn::files::AppConfigDocument;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;
using vyrn::support::currentSaveSystemCalls;
using vyrn::support::SaveSystemCalls;
using vyrn::ui::deviceErrorText;
using vyrn::ui::InterfaceTexts;
using vyrn::ui::LiveWindow;
using vyrn::ui::PortList;

namespace {

// Closes each modal message box as it opens (the default presenter's exec() runs the
// event loop that fires the timer) and keeps what it said.
class ModalBoxes
{
public:
    // A copy of what a box said, taken while it is still open. The box closes on the click that
    // follows, so a test checks these values after the modal call has returned.
    struct Seen
    {
        QMessageBox::Icon icon;
        QString text;
        QString detail;
    };
    // Polling with a repeating timer serves several boxes in a row: each tick deals with at most
    // one box, and the next tick looks again. The lambda holds `this`; m_timer is declared after
    // `seen`, so it is destroyed first and no tick can write to a vector that is gone.
    ModalBoxes()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // qobject_cast gives null both when no modal widget is open and when the modal widget
            // is not a message box, so such a tick ends without effect.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // The text is recorded before the click because the click ends the box's exec(). The
            // click relies on the box having an Ok button.
            seen.push_back({box->icon(), box->text(), box->informativeText()});
            box->button(QMessageBox::Ok)->click();
        });
        m_timer.start(10);
    }
    std::vector<Seen> seen;

private:
    QTimer m_timer;
};

// Every save fails as in a folder the user may not write, for as long as it lives.
class UnwritableFolder
{
public:
    // Copies the whole table of system calls first, then replaces two entries through the
    // reference, so the other calls stay as they were. Because the failure is made here and not by
    // file modes, it also holds when the tests run as root.
    UnwritableFolder() : m_saved(currentSaveSystemCalls())
    {
        SaveSystemCalls& calls = currentSaveSystemCalls();
        // errno has to be set along with the -1: the tests expect the reason in the message as
        // "Permission denied", the system's text for EACCES.
        calls.makeTemporary = [](char*) { errno = EACCES; return -1; };
        calls.open = [](const char*, int, mode_t) { errno = EACCES; return -1; };
    }
    // Puts the saved table back at the end of the scope. Tests open an inner block around the one
    // click that shall fail, so the saves after it work again.
    ~UnwritableFolder() { currentSaveSystemCalls() = m_saved; }

private:
    SaveSystemCalls m_saved;
};

// Fixture that runs one window against files in its own folder. GoogleTest builds a new one for
// each test. The order of the members matters: they are destroyed from last to first, so the
// window goes before the settings, and the folder goes last. Tests call open(), act through
// control() and click(), then check `messages` and the files.
class MainWindowTest : public ::testing::Test
{
protected:
    TempFolder folder;
    // Filled by the presenter that open() installs. No modal box opens, so a click returns at once
    // and the test can check the message on the next line. Loops over several cases clear it at
    // the start of each round.
    std::vector<CKeltoVyrnToolDlg::Message> messages;
    std::optional<AppConfigDocument> settings; // outlives the window, which stores into it
    std::unique_ptr<CKeltoVyrnToolDlg> window;

    // An empty argument leaves the file in the folder untouched, so open() after close() shows
    // what the previous window stored. A test that needs a fresh state passes its own text or
    // starts with an empty folder. An ASSERT that fails in here ends this helper, not the test
    // that called it.
    void open(const std::string& appConfig = {})
    {
        if (!appConfig.empty())
            writeAll(folder / "appConfig.xml", appConfig);
        // The file has to be in place before this line, since the document is built from its path
        // and the window from the document.
        settings.emplace(folder / "appConfig.xml");
        window = std::make_unique<CKeltoVyrnToolDlg>(*settings);
        // Installed before show(), so what the window reports from then on lands in `messages`.
        // The owner check makes sure that each message names this window as its parent.
        window->setMessagePresenter([this](QWidget* owner, const CKeltoVyrnToolDlg::Message& message) {
            EXPECT_EQ(owner, window.get());
            messages.push_back(message);
        });
        // Exports go into the test's folder, where they can be read back and where a test can show
        // that none was written.
        window->setExportPath(folder / "Setting.xml");
        window->show();
        window->activateWindow();
        // The focus and keyboard tests depend on this: in a window that is not active, setFocus()
        // does not make hasFocus() true, and the checks that run on leaving a box would not be
        // exercised.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The system's ports come after the window is shown; no test meets them halfway.
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->isPortListComplete(); }, 10000));
    }

    // close() runs the window's own closing path, which stores the configuration, and reset() then
    // destroys the window. After this control() has no window to search until open() is called
    // again, so tests read the files here, not the widgets.
    void close()
    {
        window->close();
        window.reset();
    }

    // Finds a widget by its type and by its "controlId" property together: the right id with the
    // wrong T is a failure as well. The failure is recorded without ending the test, and null is
    // returned, so tests that want to stop there assert on the pointer themselves.
    template <typename T = QWidget>
    T* control(int id) const
    {
        for (T* widget : window->findChildren<T*>()) {
            if (widget->property("controlId").toInt() == id)
                return widget;
        }
        ADD_FAILURE() << "no control " << id;
        return nullptr;
    }
    // Gates count from 0 to 15 and their ids follow one another. A box shows the stored level plus
    // one: level 4 in SensitivityLevel reads "5" here, and the stored range 0 to 9 reads 1 to 10.
    CDigitalEdit* gateBox(int gate) const { return control<CDigitalEdit>(IDC_GATE_BOX_FIRST + gate); }
    QComboBox* rangeList() const { return control<QComboBox>(IDC_RANGE_LIST); }
    // The ids are consecutive: 0 is Low (stored level 2, shown as 3), 1 is Middle (level 4, shown
    // as 5) and 2 is High (level 7, shown as 8).
    QRadioButton* preset(int p) const { return control<QRadioButton>(IDC_PRESET_LOW + p); }
    // The events are delivered directly, so the button's handler has finished when this returns.
    // As with a real mouse, the press can move the focus and so end the edit in another box.
    void click(int id) { QTest::mouseClick(control<QPushButton>(id), Qt::LeftButton); }

    // The text must match an entry exactly, with two decimals as in "24.00"; findText() gives -1
    // otherwise. setCurrentIndex() alone does not emit activated(), which Qt keeps for choices
    // made by the user, so the signal is emitted by hand.
    void chooseRange(const QString& text)
    {
        QComboBox* list = rangeList();
        const int index = list->findText(text);
        ASSERT_GE(index, 0);
        list->setCurrentIndex(index);
        emit list->activated(index); // as a user's choice in the list does
    }

    // Selecting first makes the typed keys replace the old value. The box keeps the focus, so the
    // check made on leaving it has not run yet: callers send Tab or Enter when they want the value
    // taken over.
    void typeInto(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    // This is a count and does not tell which boxes are enabled; that the enabled ones are the
    // first ones is checked in OpensWithTheDefaults.
    int enabledGateBoxes() const
    {
        int enabled = 0;
        for (int g = 0; g < 16; ++g)
            enabled += gateBox(g)->isEnabled() ? 1 : 0;
        return enabled;
    }
};

// The default range of 2.25 m is three gates of 0.75 m, hence boxes 0 to 2 enabled. The 32 entries
// of the list run in the same steps up to 32 x 0.75 = 24.00 m.
TEST_F(MainWindowTest, OpensWithTheDefaults)
{
    open();
    EXPECT_EQ(rangeList()->currentText(), "2.25");
    EXPECT_EQ(rangeList()->count(), 32);
    for (int g = 0; g < 16; ++g) {
        EXPECT_EQ(gateBox(g)->text(), "5") << g;
        EXPECT_EQ(gateBox(g)->isEnabled(), g < 3) << g;
    }
    EXPECT_EQ(control<QLineEdit>(IDC_DELAY)->text(), "5");
    EXPECT_EQ(control<QLineEdit>(IDC_BAUD_RATE)->text(), "256000");
    EXPECT_TRUE(preset(1)->isChecked());
    EXPECT_EQ(control<QLabel>(IDC_GATE_LABEL_FIRST)->text(), "0.00-0.75 (m) Sensib.:");
    // There are 32 ranges but 16 boxes, so the last box stands for the rest of the distance: it
    // starts at 15 x 0.75 = 11.25 m and reaches to 24.00 m.
    EXPECT_EQ(control<QLabel>(IDC_GATE_LABEL_FIRST + 15)->text(), "11.25-24.00 (m) Sensib.:");
    EXPECT_EQ(control<QPushButton>(IDC_CONNECT)->text(), "Connect");
    EXPECT_TRUE(control<QPushButton>(IDC_APPLY)->isDefault());
    EXPECT_EQ(window->windowTitle(), "VyrnM1 Configuration Tool v1.0.0.0");
    // Labels name their boxes for screen readers and accessibility-driven tools.
    EXPECT_EQ(control<QLineEdit>(IDC_BAUD_RATE)->accessibleName(), "Baud Rate");
    EXPECT_EQ(gateBox(0)->accessibleName(), "0.00-0.75 (m) Sensib.");
    // The file of a first run exists before the window is shown.
    EXPECT_EQ(readAll(folder / "appConfig.xml"), "<?xml version=\"1.0\"?>\n<AppConfig />\n");
}

TEST_F(MainWindowTest, RangeChoiceEnablesTheGatesInUse)
{
    open();
    chooseRange("24.00");
    EXPECT_EQ(enabledGateBoxes(), 16);
    chooseRange("0.75");
    EXPECT_EQ(enabledGateBoxes(), 1);
    // An exact comparison works because 0.75 has an exact binary form.
    EXPECT_EQ(window->configuration().DetectMaxRange, 0.75);
}

// Files whose values the window cannot show are shown as they will be applied; the
// export holds the same literal values as vyrnctl's (tests/tools/VyrnctlSameValuesTest).
TEST_F(MainWindowTest, FileValuesOutsideTheControlsAreShownAsApplied)
{
    struct Case
    {
        const char* appConfig;
        const char* range;
        int gates;
        const char* delay;
        const char* setting;
    };
    // Row one: 30 and 99 lie too far out and fall back to 2.25 m (index 2) and 5 s. Row two: 24.05
    // ends on the last entry, 24.00 m (index 31), and 76 is the longest delay accepted. Row three:
    // a gate distance of 0 leaves a range of 0.00 with one gate. A frame is 0.3 s and the count is
    // rounded: 5 s is 16.7, so 17; 76 s is 253.3, so 253; 1 s is 3.3, so 3.
    const Case cases[] = {
        {"<AppConfig DetectMaxRange=\"30\" InactiveTime=\"99\"/>", "2.25", 3, "5",
         "<?xml version=\"1.0\"?>\n<Setting\n\tMAX_RANGE_IDX=\"2\"\n\tINACTIVE_FRAME_NUM=\"17\"\n"},
        {"<AppConfig DetectMaxRange=\"24.05\" InactiveTime=\"76\"/>", "24.00", 16, "76",
         "<?xml version=\"1.0\"?>\n<Setting\n\tMAX_RANGE_IDX=\"31\"\n\tINACTIVE_FRAME_NUM=\"253\"\n"},
        {"<AppConfig DetectGateDistance=\"0\" InactiveTime=\"1\"/>", "0.00", 1, "1",
         "<?xml version=\"1.0\"?>\n<Setting\n\tMAX_RANGE_IDX=\"0\"\n\tINACTIVE_FRAME_NUM=\"3\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appConfig);
        messages.clear();
        // Each row overwrites the file that the close() of the row before has stored, so the rows
        // do not affect one another.
        open(c.appConfig);
        EXPECT_EQ(rangeList()->currentText(), c.range);
        EXPECT_EQ(enabledGateBoxes(), c.gates);
        EXPECT_EQ(control<QLineEdit>(IDC_DELAY)->text(), c.delay);
        click(IDC_EXPORT);
        // The whole file is compared, so the sixteen default thresholds with their trailing comma
        // and space are part of what is fixed here.
        EXPECT_EQ(readAll(folder / "Setting.xml"),
                  std::string(c.setting)
                      + "\tthreshold=\"60000, 6000, 1000, 600, 550, 550, 550, 450, 400, 400, 400, 400, 400, 390, 390, 290, \" />\n");
        EXPECT_TRUE(messages.empty());
        close();
    }
}

// What of appConfig.xml is not used is said under the buttons, without a box to dismiss,
// until a save puts what is in use into the file.
TEST_F(MainWindowTest, ValuesOutOfRangeAreToldUnderTheButtonsUntilASave)
{
    // The second level, 12, is beyond 9 and belongs to gate 1. The notice counts entries from one
    // and names the stored numbers ("entry 2", default 4), while the box of that gate shows 5.
    const std::string text = "<AppConfig DetectMaxRange=\"100\" SensitivityLevel=\"4, 12\"/>";
    open(text);
    EXPECT_EQ(rangeList()->currentText(), "2.25");
    EXPECT_EQ(gateBox(1)->text(), "5");
    auto* notice = control<QLabel>(IDC_FILE_NOTICE);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    const QString file = QString::fromStdString((folder / "appConfig.xml").string());
    EXPECT_EQ(notice->text(), file + ": DetectMaxRange = 100 is outside 0.75 to 24.00; the default 2.25 is in use.\n"
                                  + file + ": SensitivityLevel, entry 2: 12 is outside 0 to 9; the default 4 is in use.");
    EXPECT_TRUE(messages.empty());
    // Opening alone does not rewrite a file with values out of range; its text is still the user's
    // own until a save.
    EXPECT_EQ(readAll(folder / "appConfig.xml"), text);

    // The stored range is then the one in use, written with six decimals, and the notice goes away
    // in the same step.
    click(IDC_APPLY); // no module: the file is stored all the same
    EXPECT_FALSE(notice->isVisible());
    EXPECT_NE(readAll(folder / "appConfig.xml").find("DetectMaxRange=\"2.250000\""), std::string::npos);
    close();

    // A sound file shows no note.
    open();
    EXPECT_FALSE(control<QLabel>(IDC_FILE_NOTICE)->isVisible());
    close();

    InterfaceTexts texts;
    // The language is installed before open() because the window takes its texts when it is built.
    EXPECT_EQ(texts.install("CHS"), "zh-cn");
    open("<AppConfig InactiveTime=\"0\"/>");
    EXPECT_EQ(control<QLabel>(IDC_FILE_NOTICE)->text(), file + ": InactiveTime = 0 超出 1 至 76 的范围; 当前使用默认值 5。");
    close();
    // The installed language reaches beyond this window, and other tests compare English texts, so
    // it is set back.
    texts.install("eng");
}

// A file that does not parse: none of it is used, its line is named, and it stays as it is
// until a save keeps it under the name the note gave.
TEST_F(MainWindowTest, ADamagedFileIsToldAndKeptAtTheSave)
{
    // The second line breaks off inside a tag, which is where the parser gives up.
    // InactiveTime="9" on the first line would be a valid value; that the delay box still shows 5
    // proves that nothing is taken from a file that does not parse.
    const std::string damaged = "<AppConfig InactiveTime=\"9\"\n  DetectMaxRange=\"6\"><Ro";
    open(damaged);
    EXPECT_EQ(control<QLineEdit>(IDC_DELAY)->text(), "5");
    EXPECT_EQ(rangeList()->currentText(), "2.25");
    auto* notice = control<QLabel>(IDC_FILE_NOTICE);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    const QString file = QString::fromStdString((folder / "appConfig.xml").string());
    const QString kept = file + QStringLiteral(".damaged");
    EXPECT_TRUE(notice->text().startsWith(file + " does not parse at line 2 (")) << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains("the defaults are in use")) << notice->text().toStdString();
    EXPECT_TRUE(notice->text().endsWith("it is then kept as " + kept + ".")) << notice->text().toStdString();
    EXPECT_EQ(readAll(folder / "appConfig.xml"), damaged);

    // This save both moves the damaged text aside and writes a new appConfig.xml. The notice stays
    // but changes from what will happen to what has happened, and still gives the name of the kept
    // file.
    click(IDC_APPLY);
    EXPECT_EQ(readAll(folder / "appConfig.xml.damaged"), damaged);
    EXPECT_EQ(notice->text(), file + " did not parse at line 2, so the defaults were used; the damaged file is kept as "
                                  + kept + ".");
    close();
    // Closing saves a second time. The copy must survive that: if it were made at each save, the
    // sound file would now replace the damaged text.
    EXPECT_EQ(readAll(folder / "appConfig.xml.damaged"), damaged);
}

// The preset shown is the majority among the gates within the range, here 0 to 2. High fills all
// sixteen boxes with 8. After one box is set to 3 the vote is High 2, Low 1; after two it is High
// 1, Low 2. The thirteen disabled boxes still hold 8, so Low could not win if they voted too.
TEST_F(MainWindowTest, PresetsAndTheVote)
{
    open();
    QTest::mouseClick(preset(2), Qt::LeftButton);
    for (int g = 0; g < 16; ++g)
        EXPECT_EQ(gateBox(g)->text(), "8") << g;
    EXPECT_TRUE(preset(2)->isChecked());

    typeInto(gateBox(0), "3");
    QTest::keyClick(gateBox(0), Qt::Key_Tab); // leaving the box reports the change
    EXPECT_EQ(window->configuration().SensitivityLevel[0], 2);
    EXPECT_TRUE(preset(2)->isChecked()); // High still wins two to one

    typeInto(gateBox(1), "3");
    QTest::keyClick(gateBox(1), Qt::Key_Tab);
    EXPECT_TRUE(preset(0)->isChecked()); // now Low wins two to one
}

// The box accepts the keys of "11" and corrects the value when it is left: the upper bound is 10,
// which is stored as level 9.
TEST_F(MainWindowTest, TypedGateLevelOutOfBoundsIsCorrected)
{
    open();
    typeInto(gateBox(2), "11");
    QTest::keyClick(gateBox(2), Qt::Key_Tab);
    EXPECT_EQ(gateBox(2)->text(), "10");
    EXPECT_EQ(window->configuration().SensitivityLevel[2], 9);
}

// Restore resets the configuration and the boxes, except the text of the speed box. From then on
// the box (115200) and the record (256000) differ, and closing stores the record without reading
// that box.
TEST_F(MainWindowTest, RestoreKeepsTheSpeedBox)
{
    open("<AppConfig BaudRate=\"9600\" InactiveTime=\"30\" SensitivityLevel=\"1,1,1\"/>");
    control<QLineEdit>(IDC_BAUD_RATE)->setText("115200");
    click(IDC_RESTORE);
    EXPECT_EQ(control<QLineEdit>(IDC_BAUD_RATE)->text(), "115200");
    EXPECT_EQ(control<QLineEdit>(IDC_DELAY)->text(), "5");
    EXPECT_EQ(gateBox(0)->text(), "5");
    EXPECT_TRUE(preset(1)->isChecked());
    close(); // closing right after Restore stores the record: 256000
    EXPECT_NE(readAll(folder / "appConfig.xml").find("BaudRate=\"256000\""), std::string::npos);
}

// A missing connection does not keep Apply from saving: the speed set in the box is in the file
// although the only message is an error. The exact text also fixes the order of the attributes and
// that levels are stored counting from 0, as 4 and not 5.
TEST_F(MainWindowTest, ApplyWithoutModuleStoresTheFileFirst)
{
    open();
    control<QLineEdit>(IDC_BAUD_RATE)->setText("115200");
    click(IDC_APPLY);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Device Not Connected");
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(messages[0].topmost);
    EXPECT_EQ(readAll(folder / "appConfig.xml"),
              "<?xml version=\"1.0\"?>\n<AppConfig\n\tBaudRate=\"115200\"\n\tDetectMaxRange=\"2.250000\"\n"
              "\tInactiveTime=\"5\"\n\tSensitivityLevel=\"4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, \" />\n");
}

// Enter in a box reaches the default button, which is Apply. A plain QDialog closes on Escape, so
// the check after that key guards the window's different behaviour.
TEST_F(MainWindowTest, EnterAppliesEscapeDoesNothingCloseEnds)
{
    open();
    gateBox(0)->setFocus();
    QTest::keyClick(gateBox(0), Qt::Key_Return);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Device Not Connected");
    QTest::keyClick(gateBox(0), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
}

// Export turns the boxes into the module's own values and writes them to the export path only:
// appConfig.xml keeps the text of a first run. A delay of 1 s becomes 3 frames of 0.3 s.
TEST_F(MainWindowTest, ExportWritesTheModuleValues)
{
    open();
    click(IDC_EXPORT);
    EXPECT_EQ(readAll(folder / "Setting.xml"), kDefaultSettingXml);
    EXPECT_TRUE(messages.empty());

    // Boxes typed but not applied are exported; appConfig.xml is not written.
    control<QLineEdit>(IDC_DELAY)->setText("1");
    click(IDC_EXPORT);
    EXPECT_NE(readAll(folder / "Setting.xml").find("INACTIVE_FRAME_NUM=\"3\""), std::string::npos);
    EXPECT_EQ(readAll(folder / "appConfig.xml"), "<?xml version=\"1.0\"?>\n<AppConfig />\n");
}

TEST_F(MainWindowTest, ExportThatCannotWriteSaysSo)
{
    open();
    // A regular file used as a folder makes the system refuse the path with "Not a directory",
    // whichever user runs the test.
    writeAll(folder / "plain", "");
    window->setExportPath(folder.path / "plain" / "Setting.xml");
    click(IDC_EXPORT);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Export Failed");
    EXPECT_EQ(messages[0].detail, QString::fromStdString("Cannot write " + (folder / "plain" / "Setting.xml").string()
                                                         + ": Not a directory"));

    messages.clear();
    window->setExportPath(folder / "Setting.xml");
    {
        // Lives for this block only. The export fails before it has made a file, so afterwards
        // nothing may be left at the target path.
        UnwritableFolder readOnly;
        click(IDC_EXPORT);
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].detail,
              QString::fromStdString("Cannot write " + (folder / "Setting.xml").string() + ": Permission denied"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Setting.xml"));
}

// Two things go wrong in one Apply, but the user gets one message: the missing device is the
// headline, and the failed save with its reason follows in the detail.
TEST_F(MainWindowTest, ApplyWithoutModuleThatCannotStoreTheFileSaysBoth)
{
    open();
    {
        UnwritableFolder readOnly;
        click(IDC_APPLY);
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Device Not Connected");
    EXPECT_EQ(messages[0].detail, QString::fromStdString((folder / "appConfig.xml").string()
                                                         + " could not be saved either (Permission denied)."));
}

// Attributes the window did not put there stay first and with their text unchanged, even the short
// row "1, 2"; the window's own attributes follow. Low is stored as level 2 for all sixteen gates,
// not just for the three in use.
TEST_F(MainWindowTest, ClosingStoresTheConfiguration)
{
    open("<AppConfig Language=\"eng\" ThresholdLevel_0=\"1, 2\"/>");
    QTest::mouseClick(preset(0), Qt::LeftButton);
    close();
    EXPECT_EQ(readAll(folder / "appConfig.xml"),
              "<?xml version=\"1.0\"?>\n<AppConfig\n\tLanguage=\"eng\"\n\tThresholdLevel_0=\"1, 2\"\n"
              "\tBaudRate=\"256000\"\n\tDetectMaxRange=\"2.250000\"\n\tInactiveTime=\"5\"\n"
              "\tSensitivityLevel=\"2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, \" />\n");
}

// Adds a simulated module whose port the window opens like a real one. The simulator belongs to
// the derived class, so at the end of a test it is destroyed before the window; tests that end the
// connection themselves call close() or click Disconn. first.
class ConnectedWindowTest : public MainWindowTest
{
protected:
    // The simulator has to start first, since its device path goes into ExtraSerialPorts, from
    // which the port list offers it. `attributes` is pasted straight after a closing quote and so
    // must begin with a space. With `quiet` false a message at Connect is accepted and left for
    // the test to check.
    void openWithModule(const SimulatorOptions& options = {}, const std::string& attributes = {}, bool quiet = true)
    {
        startModule(options);
        open("<AppConfig ExtraSerialPorts=\"" + simulator->devicePath() + "\"" + attributes + "/>");
        QComboBox* ports = control<QComboBox>(IDC_PORT_LIST);
        const int index = ports->findText(QString::fromStdString(simulator->devicePath()));
        ASSERT_GE(index, 0);
        ports->setCurrentIndex(index);
        click(IDC_CONNECT);
        if (quiet) {
            ASSERT_TRUE(messages.empty()) << messages[0].detail.toStdString();
        }
    }
    // Also used alone by tests that write their own appConfig.xml around the path. Calling it
    // again replaces the previous simulator.
    void startModule(const SimulatorOptions& options = {})
    {
        simulator = std::make_unique<ModuleSimulator>(options);
        std::string error;
        ASSERT_TRUE(simulator->start(&error)) << error;
    }
    std::unique_ptr<ModuleSimulator> simulator;
};

// Answers the one question box that opens with a click on the button named `answer`, and
// keeps what it said.
class QuestionAnswer
{
public:
    // Must exist before the click that opens the question, because that click does not return
    // until the box is answered. The text is compared exactly, with the "&" of the keyboard
    // shortcut. If no button carries it, the box stays open; if no box opens, `text` stays empty,
    // which the test can check.
    explicit QuestionAnswer(QString answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            text = box->text();
            detail = box->informativeText();
            for (QAbstractButton* button : box->buttons())
                if (button->text() == m_answer)
                    QTest::mouseClick(button, Qt::LeftButton);
        });
        m_timer.start(10);
    }
    QString text, detail;

private:
    QString m_answer;
    QTimer m_timer;
};

TEST_F(ConnectedWindowTest, ConnectOffersTheModuleValuesWhenTheyDiffer)
{
    // The boxes: a range of 3.00 m, a 10 s delay and gate 2 at level 9 (uncalibrated: the same
    // threshold as level 5); the module holds the defaults.
    const std::string attributes =
        " DetectMaxRange=\"3\" InactiveTime=\"10\" SensitivityLevel=\"4,4,8,4,4,4,4,4,4,4,4,4,4,4,4,4\"";
    // One round for each answer. The module counts 17 frames of 0.3 s, which the question shows as
    // 5.1 s; taken into the box of whole seconds it reads 5. Gate 2 does not appear among the
    // differences, because thresholds are compared and not levels.
    for (const bool take : {false, true}) {
        SCOPED_TRACE(take);
        QuestionAnswer answer(take ? "&Take the module's values" : "&Keep the boxes");
        openWithModule({}, attributes);
        const std::string before = readAll(folder / "appConfig.xml");
        EXPECT_EQ(answer.text, "The module holds other values than the boxes.");
        // The blank line straight after the two entries shows that the list ends there, without a
        // line for a gate.
        EXPECT_TRUE(answer.detail.startsWith("Range: 2.25 m on the module, 3.00 m in the boxes\n"
                                             "Delay: 5.1 s on the module, 10 s in the boxes\n\n"))
            << answer.detail.toStdString();
        EXPECT_EQ(control<CDigitalEdit>(IDC_DELAY)->text(), take ? "5" : "10");
        EXPECT_EQ(gateBox(2)->text(), "9") << "its level gives the module's threshold already";
        // Taking fills the boxes only: the file changes at Apply or close, as for any edit.
        EXPECT_EQ(readAll(folder / "appConfig.xml"), before);
        close();
    }
}

TEST_F(ConnectedWindowTest, ApplyReadsBackAndAMismatchNamesTheGate)
{
    openWithModule();
    click(IDC_APPLY);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration Succeed");
    EXPECT_EQ(messages[0].detail, "Verified: the module checked the CRC-32 of every value written before taking them."); // version 4: no read-back
    close();

    // The boxes hold a 20 s delay (67 frames), the module 17 frames. A module that stages its
    // writes is read back before it takes them and keeps its old configuration; an older one
    // took each value at once and holds the new delay.
    struct Case
    {
        std::uint16_t protocol;
        std::int32_t heldFrames;
        const char* ending;
    };
    // Both rows write a delay of 20 s: 20 / 0.3 = 66.7, so 67 frames. Version 3 still holds the 17
    // frames from before, version 2 already the 67.
    for (const Case& c : {Case{3, 17, "\nNothing was changed on the module: it keeps its configuration from before."},
                          Case{2, 67, ", not 550 as written."}}) {
        SCOPED_TRACE("version " + std::to_string(c.protocol));
        messages.clear();
        SimulatorOptions misreading;
        // The simulator reports 551 for gate 6 where 550 was written. Gate 6 begins at 6 x 0.75 =
        // 4.50 m, the distance the message names.
        misreading.misreadGate = 6;
        misreading.identity.protocolVersion = c.protocol;
        // Keeping the boxes leaves the 20 s in place for Apply; taking the module's values would
        // replace them with 5.
        QuestionAnswer keep("&Keep the boxes"); // Connect already sees gate 6 differ
        openWithModule(misreading, " InactiveTime=\"20\"");
        EXPECT_NE(keep.detail.indexOf("Gate 6 (4.50–5.25 m): threshold 551 on the module, 550 in the boxes"), -1)
            << keep.detail.toStdString();
        click(IDC_APPLY);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Configuration Failed");
        EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(messages[0].detail.startsWith("Gate 6 (4.50–5.25 m) reads back threshold ")) << messages[0].detail.toStdString();
        EXPECT_TRUE(messages[0].detail.endsWith(QString::fromUtf8(c.ending))) << messages[0].detail.toStdString();
        EXPECT_EQ(simulator->values().INACTIVE_FRAME_NUM, c.heldFrames);
        // Even after a failed check the module must be out of configuration mode again, for both
        // versions.
        EXPECT_FALSE(simulator->inConfigMode());
        close();
    }
}

// A module that says version 3 but refuses the batches (already at Connect's read) is
// written one value at a time and read back; the message names the contradiction.
TEST_F(ConnectedWindowTest, AModuleThatContradictsItsVersionIsReadBackAndNamed)
{
    SimulatorOptions lying;
    lying.noBatches = true;
    lying.identity.protocolVersion = 3;
    openWithModule(lying);
    click(IDC_APPLY);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration Succeed");
    EXPECT_EQ(messages[0].detail, "Verified: the module reads back every value written.\n"
                                  "The module claims protocol version 3 but refused SET_PARAMS: it was written one "
                                  "value at a time.");
    // Eighteen values are written (range, delay and sixteen thresholds), so reading each one back
    // alone takes at least eighteen requests. It is a lower bound because Connect reads as well.
    EXPECT_GE(simulator->requestsReceived(vyrn::device::protocol::CMD_GET_PARAM), 18);
    close();
}

// The module goes away once the writes are staged: reading them back fails before it took
// them, and the message says so rather than that it took the values.
TEST_F(ConnectedWindowTest, AReadBackThatFailsBeforeTheModuleTookTheValuesSaysNothingChanged)
{
    SimulatorOptions falling;
    // The count makes 1 + 4 + 1 + 2 = 8 frames, so the module is gone when the first read-back
    // request is due. A change in the number of frames sent before that point moves the failure to
    // another step and needs a new number here.
    falling.vanishAfterFrames = 8;        // IDENTIFY, Connect's read (4), ENTER_CONFIG and the two SET_PARAMS
    falling.identity.protocolVersion = 3; // reads back what it staged
    QuestionAnswer keep("&Keep the boxes");
    openWithModule(falling, " InactiveTime=\"20\"");
    click(IDC_APPLY);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration Failed");
    EXPECT_TRUE(messages[0].detail.startsWith("Reading the values back failed: ")) << messages[0].detail.toStdString();
    EXPECT_TRUE(messages[0].detail.endsWith("Nothing was changed on the module: it keeps its configuration from "
                                            "before, but it may stay in configuration mode until it is powered again."))
        << messages[0].detail.toStdString();
    // The module comes back with 17 frames, not the 67 of the 20 s in the box, which bears out the
    // message: values staged but not taken are lost with the power.
    simulator->powerCycle();
    EXPECT_EQ(simulator->values().INACTIVE_FRAME_NUM, 17);
}

// Ports written by hand and ports typed into the box are kept in separate attributes, so that
// storing a typed one leaves the user's own list as it is. A typed path is stored after a
// connection to it has worked.
TEST_F(ConnectedWindowTest, ATypedPortIsUsedKeptAndStoredInItsOwnAttribute)
{
    startModule();
    open("<AppConfig ExtraSerialPorts=\"/dev/by-hand\"/>");
    auto* ports = control<QComboBox>(IDC_PORT_LIST);
    const QString path = QString::fromStdString(simulator->devicePath());
    // The path must not be in the list yet, or the test would choose an existing entry and prove
    // nothing about typing.
    ASSERT_EQ(ports->findText(path), -1);
    ports->lineEdit()->setFocus();
    ports->lineEdit()->selectAll();
    QTest::keyClicks(ports->lineEdit(), path);
    click(IDC_CONNECT);
    ASSERT_TRUE(messages.empty()) << messages[0].detail.toStdString();
    EXPECT_EQ(control<QPushButton>(IDC_CONNECT)->text(), "Disconn.");
    EXPECT_EQ(ports->currentText(), path);
    click(IDC_CONNECT);
    // Refresh looks for the ports again; the typed one has to survive that.
    click(IDC_REFRESH);
    EXPECT_GE(ports->findText(path), 0) << "kept in the list for the session";
    const std::string file = readAll(folder / "appConfig.xml");
    EXPECT_NE(file.find("ExtraSerialPorts=\"/dev/by-hand\""), std::string::npos) << file;
    EXPECT_NE(file.find("TypedSerialPorts=\"" + simulator->devicePath() + "\""), std::string::npos) << file;

    // A path where nothing answers stays in the list for the session, not in the file.
    ports->lineEdit()->setFocus();
    ports->lineEdit()->selectAll();
    QTest::keyClicks(ports->lineEdit(), "/dev/nothing-here");
    click(IDC_CONNECT);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Connect to Device Failed");
    // Searched by the data of the entry and not by its text, because the text of a port that does
    // not exist carries a marker after the path.
    EXPECT_GE(ports->findData("/dev/nothing-here", Qt::UserRole + 1), 0);
    EXPECT_EQ(readAll(folder / "appConfig.xml").find("nothing-here"), std::string::npos);
}

// Follows the values onto the wire. The order is range (id 1, index 2 for 2.25 m), delay (id 3, 17
// frames for 5 s), then the thresholds of gates 0 to 15.
TEST_F(ConnectedWindowTest, ConnectApplyAndDisconnect)
{
    openWithModule();
    EXPECT_EQ(control<QPushButton>(IDC_CONNECT)->text(), "Disconn.");
    // Port and speed are fixed while connected; both controls are locked until the connection
    // ends.
    EXPECT_FALSE(control<QComboBox>(IDC_PORT_LIST)->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(IDC_BAUD_RATE)->isEnabled());
    EXPECT_EQ(simulator->lineSpeed(), 256000);

    click(IDC_APPLY);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration Succeed");
    EXPECT_EQ(messages[0].title, "Note");
    EXPECT_EQ(messages[0].icon, QMessageBox::Information);
    const auto writes = simulator->writes();
    ASSERT_EQ(writes.size(), kApplyWriteCount);
    EXPECT_EQ(writes[0].id, 1);
    EXPECT_EQ(writes[0].value, 2u);
    EXPECT_EQ(writes[1].id, 3);
    EXPECT_EQ(writes[1].value, 17u);
    // A threshold write carries the value in the upper 16 bits and the gate in the lower: 0xEA60
    // is 60000 for gate 0, and 0x0122 is 290 for gate 15 in the last write.
    EXPECT_EQ(writes[2].value, 0xEA600000u);
    EXPECT_EQ(writes[17].value, 0x0122000Fu);
    EXPECT_FALSE(simulator->inConfigMode());

    click(IDC_CONNECT);
    EXPECT_EQ(control<QPushButton>(IDC_CONNECT)->text(), "Connect");
    EXPECT_TRUE(control<QComboBox>(IDC_PORT_LIST)->isEnabled());
}

TEST_F(ConnectedWindowTest, RefusedWriteReportsFailure)
{
    // The third gate is refused: an older module keeps the four writes before it, one that
    // stages its writes keeps nothing of the apply.
    struct Case
    {
        std::uint16_t protocol;
        std::size_t taken;
        const char* effect;
    };
    for (const Case& c : {Case{2, 4, "The module took the first 4 values at once; the others are as they were before."},
                          Case{3, 0, "Nothing was changed on the module: it keeps its configuration from before."}}) {
        SCOPED_TRACE("version " + std::to_string(c.protocol));
        messages.clear();
        SimulatorOptions refusing;
        // The fifth write is the one refused. Range, delay, gate 0 and gate 1 go before it, which
        // gives the 4 values of the version 2 row.
        refusing.refuseWrite = 5;
        refusing.identity.protocolVersion = c.protocol;
        openWithModule(refusing);
        const DeviceSettings before = simulator->values();
        click(IDC_APPLY);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Configuration Failed");
        EXPECT_EQ(messages[0].title, "Error");
        EXPECT_TRUE(messages[0].detail.endsWith(QString::fromUtf8(c.effect))) << messages[0].detail.toStdString();
        // The two versions need different evidence: for version 2 the number of writes taken, for
        // version 3 that the module's values equal those from before the Apply.
        if (c.protocol == 2)
            EXPECT_EQ(simulator->writes().size(), c.taken);
        else
            EXPECT_EQ(simulator->values(), before);
        EXPECT_FALSE(simulator->inConfigMode());
        // The next round replaces the simulator, so the window gives up this one's port first.
        click(IDC_CONNECT); // disconnect
    }
}

// The module is left in configuration mode twice, once by Connect's read and once by Apply. At
// Connect this is a warning and the connection stands; at Apply it is a failure although all
// eighteen values were sent.
TEST_F(ConnectedWindowTest, AModuleThatStaysInConfigurationModeIsAFailureWithItsCause)
{
    const QString notLeft = "The module did not leave configuration mode; power it again";
    for (const std::uint16_t protocol : {2, 3}) {
        SCOPED_TRACE("version " + std::to_string(protocol));
        messages.clear();
        SimulatorOptions stuck;
        stuck.ignoreExit = true; // takes every write, never answers EXIT_CONFIG
        stuck.identity.protocolVersion = protocol;
        openWithModule(stuck, {}, false);
        // Connect's read already finds it so: the window is connected and says why it read nothing.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
        EXPECT_EQ(messages[0].text, "Connected, but the module's values could not be read: " + notLeft);
        EXPECT_EQ(control<QPushButton>(IDC_CONNECT)->text(), "Disconn.");
        messages.clear();
        click(IDC_APPLY);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Configuration Failed");
        // For version 3 the values take effect as a whole, so without the last answer either the
        // old set or the new one may be in force, and the message says so. Version 2 took each
        // value as it came, so the cause alone is given.
        EXPECT_EQ(messages[0].detail,
                  protocol == 2 ? notLeft
                                : notLeft + "\nThe module holds either its configuration from before or the new one, "
                                            "complete; connect again to read which.");
        EXPECT_EQ(simulator->writes().size(), kApplyWriteCount);
        EXPECT_TRUE(simulator->inConfigMode());
        click(IDC_CONNECT);
    }
}

TEST_F(MainWindowTest, ConnectWithoutModuleFails)
{
    open("<AppConfig ExtraSerialPorts=\"/dev/vyrn-no-such-port\"/>");
    // A configured port that does not exist is still offered, with "(absent)" after its path, so
    // the text to look for includes the marker.
    control<QComboBox>(IDC_PORT_LIST)->setCurrentIndex(control<QComboBox>(IDC_PORT_LIST)->findText("/dev/vyrn-no-such-port (absent)"));
    click(IDC_CONNECT);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Connect to Device Failed");
    EXPECT_TRUE(messages[0].topmost);
    EXPECT_FALSE(messages[0].detail.isEmpty());
    EXPECT_EQ(control<QPushButton>(IDC_CONNECT)->text(), "Connect");
}

TEST_F(MainWindowTest, LanguageAttributeChoosesTheTexts)
{
    InterfaceTexts texts;
    // Written by hand because open() without an argument then leaves the file alone.
    writeAll(folder / "appConfig.xml", "<AppConfig Language=\"CHS\"/>");
    EXPECT_EQ(texts.install("CHS"), "zh-cn");
    open();
    EXPECT_EQ(control<QPushButton>(IDC_APPLY)->text(), "应用");
    EXPECT_EQ(control<QGroupBox>(IDC_GATE_GROUP)->title(), "自定义区间灵敏度");
    EXPECT_EQ(control<QLabel>(IDC_GATE_LABEL_FIRST)->text(), "0.00-0.75(米):");
    EXPECT_TRUE(window->windowTitle().startsWith("VyrnM1配置工具 v"));
    click(IDC_APPLY);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "设备未连接");
    EXPECT_EQ(messages[0].title, "错误");
    close();

    // The file still carries Language="CHS" when the window opens again, yet the texts are
    // English: the window shows the language installed last and does not read the attribute for
    // it.
    EXPECT_EQ(texts.install("eng"), "en-US");
    messages.clear();
    open();
    EXPECT_EQ(control<QPushButton>(IDC_APPLY)->text(), "Apply");
    EXPECT_EQ(control<QLabel>(IDC_GATE_LABEL_FIRST)->text(), "0.00-0.75 (m) Sensib.:");
}

} // namespace

namespace {

// No event loop runs between vanish() and the click, so it is Apply itself that finds the port
// gone. The single message replaces both the success and "Device Not Connected", and the window
// returns to its unconnected state.
TEST_F(ConnectedWindowTest, LostModuleIsNoticedAtTheNextApplyWithOneMessage)
{
    openWithModule();
    simulator->vanish();
    click(IDC_APPLY); // before the watch has looked
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Device Connection Lost");
    EXPECT_EQ(messages[0].detail, QString::fromStdString("The serial port " + simulator->devicePath() + " is gone (unplugged?)"));
    EXPECT_EQ(control<QPushButton>(IDC_CONNECT)->text(), "Connect");
    EXPECT_TRUE(control<QComboBox>(IDC_PORT_LIST)->isEnabled());
    EXPECT_TRUE(control<QLineEdit>(IDC_BAUD_RATE)->isEnabled());
    // The configuration was stored all the same.
    EXPECT_NE(readAll(folder / "appConfig.xml").find("InactiveTime=\"5\""), std::string::npos);
}

TEST_F(ConnectedWindowTest, LostModuleIsNoticedWhileIdle)
{
    openWithModule();
    simulator->vanish();
    // qWaitFor() runs the event loop, which the window's watch timer needs in order to fire. The
    // button text changes back as soon as the loss is noticed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return control<QPushButton>(IDC_CONNECT)->text() == "Connect"; }, 10000));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Device Connection Lost");
    EXPECT_TRUE(messages[0].topmost);
    EXPECT_TRUE(control<QComboBox>(IDC_PORT_LIST)->isEnabled());
    // The timer is found by its object name, so renaming it in the window breaks this check.
    const auto* watch = window->findChild<QTimer*>(QStringLiteral("connectionWatch"));
    ASSERT_TRUE(watch);
    EXPECT_FALSE(watch->isActive()) << "the watch stops with the connection";
}

// Here the click reaches a port that is already gone. It counts as the wish to disconnect, so no
// loss is reported and no new connection is tried.
TEST_F(ConnectedWindowTest, DisconnAlwaysDisconnects)
{
    openWithModule();
    simulator->vanish();
    click(IDC_CONNECT); // reads "Disconn.": the user wants no connection, and gets none
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(control<QPushButton>(IDC_CONNECT)->text(), "Connect");
    EXPECT_TRUE(control<QComboBox>(IDC_PORT_LIST)->isEnabled());
}

} // namespace

namespace {

// Enter runs the box's check first. A value the check had to correct is shown, with its
// balloon, and nothing is sent; Enter again applies what the box shows. The message boxes
// are the real modal ones.
TEST_F(ConnectedWindowTest, EnterInACorrectedBoxShowsTheValueBeforeItIsSent)
{
    openWithModule();
    // Replaced after openWithModule(), whose check of `messages` needs the fixture's presenter.
    // From here on messages go to real boxes and `messages` stays empty, so the test counts in
    // `boxes.seen`.
    window->setMessagePresenter(CKeltoVyrnToolDlg::defaultMessagePresenter());
    ModalBoxes boxes;
    const std::string stored = readAll(folder / "appConfig.xml");
    using Balloon = std::vector<std::pair<QString, QString>>;

    CDigitalEdit* delay = control<CDigitalEdit>(IDC_DELAY);
    QTest::mouseClick(delay, Qt::LeftButton);
    QTest::keyClick(delay, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(delay, "99");
    QTest::keyClick(delay, Qt::Key_Return);
    // 99 is held to the upper bound of 76. The first Enter ends there: no box, no write to the
    // module, and the stored file unchanged.
    EXPECT_EQ(delay->text(), "76");
    ASSERT_NE(delay->balloon().window(), nullptr);
    EXPECT_TRUE(delay->balloon().window()->isVisible());
    EXPECT_EQ(delay->balloon().VisibleMessages(), (Balloon{{"Data Invalid", "MaxValue Must <= 76"}}));
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_TRUE(simulator->writes().empty());
    EXPECT_EQ(readAll(folder / "appConfig.xml"), stored);

    QTest::keyClick(delay, Qt::Key_Return);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "Configuration Succeed");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Information);
    const auto writes = simulator->writes();
    ASSERT_EQ(writes.size(), kApplyWriteCount);
    EXPECT_EQ(writes[1].id, 3);
    // 76 s / 0.3 s = 253.3, so 253 frames: what is sent is the value the user was shown, not the
    // 99 that was typed.
    EXPECT_EQ(writes[1].value, 253u);
    EXPECT_NE(readAll(folder / "appConfig.xml").find("InactiveTime=\"76\""), std::string::npos);

    // A gate box the same way, with the keypad's Enter.
    CDigitalEdit* gate = gateBox(0);
    QTest::mouseClick(gate, Qt::LeftButton);
    QTest::keyClick(gate, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(gate, "11");
    // The keypad's Enter is a different key code from Return, so it needs its own pass through
    // check and apply.
    QTest::keyClick(gate, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(gate->text(), "10");
    EXPECT_TRUE(gate->balloon().window()->isVisible());
    EXPECT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(simulator->writes().size(), kApplyWriteCount);
    QTest::keyClick(gate, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(boxes.seen.size(), 2u);
    // Two applies of eighteen writes each; the corrected first Enter in the gate box has added
    // none.
    EXPECT_EQ(simulator->writes().size(), 36u);
    EXPECT_NE(readAll(folder / "appConfig.xml").find("SensitivityLevel=\"9, "), std::string::npos);
}

// Export checks the focused box without it being left (as a shortcut would run it); a
// corrected value is shown before a file holds it.
TEST_F(MainWindowTest, ExportChecksTheBoxBeingEdited)
{
    open();
    CDigitalEdit* delay = control<CDigitalEdit>(IDC_DELAY);
    typeInto(delay, "99");
    // Called directly because a mouse click on the button could move the focus, and leaving the
    // box would run the check before the export does.
    window->ExportSettings();
    EXPECT_TRUE(delay->hasFocus());
    EXPECT_EQ(delay->text(), "76");
    EXPECT_TRUE(delay->balloon().window()->isVisible());
    // The first call ends at the correction and writes nothing. The second finds the accepted 76
    // and exports it as 253 frames.
    EXPECT_FALSE(std::filesystem::exists(folder / "Setting.xml"));
    window->ExportSettings();
    EXPECT_NE(readAll(folder / "Setting.xml").find("INACTIVE_FRAME_NUM=\"253\""), std::string::npos);
    EXPECT_TRUE(messages.empty());
}

// Edits without a typed character are checked like typed ones; what the window reads is
// what the check accepted. Each row: the edit on a delay box showing 5, then Enter, which
// shows the correction, then Enter again, which applies it.
TEST_F(MainWindowTest, EveryKindOfEditIsCheckedBeforeApply)
{
    struct Case
    {
        const char* name;
        std::function<void(CDigitalEdit*)> edit;
        const char* shown;
        const char* balloon;
    };
    // Removing the 5 leaves an empty box, which becomes the minimum 1. Pasting 999 behind it gives
    // 5999, which becomes the maximum 76; end(false) puts the cursor there without a selection, so
    // the paste adds to the 5 and does not replace it.
    const Case cases[] = {
        {"Delete", [](CDigitalEdit* b) { b->setCursorPosition(0); QTest::keyClick(b, Qt::Key_Delete); }, "1", "MinValue Must >= 1"},
        {"Backspace", [](CDigitalEdit* b) { b->end(false); QTest::keyClick(b, Qt::Key_Backspace); }, "1", "MinValue Must >= 1"},
        {"Ctrl+V", [](CDigitalEdit* b) { b->end(false); QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier); }, "76", "MaxValue Must <= 76"},
        {"Shift+Insert", [](CDigitalEdit* b) { b->end(false); QTest::keyClick(b, Qt::Key_Insert, Qt::ShiftModifier); }, "76", "MaxValue Must <= 76"},
        {"context menu paste", [](CDigitalEdit* b) { b->end(false); b->paste(); }, "76", "MaxValue Must <= 76"},
        {"cut", [](CDigitalEdit* b) { b->selectAll(); b->cut(); }, "1", "MinValue Must >= 1"},
    };
    open();
    CDigitalEdit* delay = control<CDigitalEdit>(IDC_DELAY);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        delay->setText("5");
        // Set anew for each row, because the cut in the last one changes the clipboard itself.
        QGuiApplication::clipboard()->setText("999");
        delay->setFocus();
        c.edit(delay);
        QTest::keyClick(delay, Qt::Key_Return);
        EXPECT_EQ(delay->text(), c.shown);
        ASSERT_FALSE(delay->balloon().VisibleMessages().empty());
        EXPECT_EQ(delay->balloon().VisibleMessages().front().second, c.balloon);
        EXPECT_TRUE(messages.empty());
        QTest::keyClick(delay, Qt::Key_Return);
        // The single message is the one for the missing device; the file is stored all the same,
        // which shows which value Apply used.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(readAll(folder / "appConfig.xml").find(std::string("InactiveTime=\"") + c.shown + "\""),
                  std::string::npos);
    }
}

// Pasting what typing would refuse keeps the box's value, as a typed letter does, and
// the window goes on reading that value.
TEST_F(MainWindowTest, PasteThatIsNoNumberKeepsTheValue)
{
    open();
    CDigitalEdit* delay = control<CDigitalEdit>(IDC_DELAY);
    // Three ways of not being a whole number: letters alone, "1e1", which a floating-point parser
    // would read as 10, and "53x", whose leading digits must not be taken for a value.
    for (const char* clip : {"abc", "1e1", "53x"}) {
        SCOPED_TRACE(clip);
        messages.clear();
        delay->setText("10");
        delay->setFocus();
        delay->selectAll();
        QGuiApplication::clipboard()->setText(clip);
        // These three assertions check the starting point, so that a clipboard or focus that did
        // not take is not mistaken for a fault of the paste check.
        ASSERT_EQ(QGuiApplication::clipboard()->text(), clip);
        ASSERT_EQ(delay->text(), "10");
        ASSERT_TRUE(delay->hasFocus());
        QTest::keyClick(delay, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(delay->text(), "10");
        ASSERT_FALSE(delay->balloon().VisibleMessages().empty());
        EXPECT_EQ(delay->balloon().VisibleMessages().front(),
                  (std::pair<QString, QString>{"Input Error", "Not a number"}));
        // One Enter is enough here: the box holds its old, valid value, so there is no correction
        // to show first.
        QTest::keyClick(delay, Qt::Key_Return);
        EXPECT_EQ(delay->text(), "10");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(readAll(folder / "appConfig.xml").find("InactiveTime=\"10\""), std::string::npos);
    }

    CDigitalEdit* gate = gateBox(0);
    gate->setFocus();
    const QString before = gate->text();
    gate->selectAll();
    QGuiApplication::clipboard()->setText("1e1");
    QTest::keyClick(gate, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(gate, Qt::Key_Tab);
    EXPECT_EQ(gate->text(), before);
    // The gate box keeps its text through Tab as well, and the window reads the matching level: a
    // shown 5 is stored as 4.
    EXPECT_EQ(window->configuration().SensitivityLevel[0], before.toInt() - 1);
}

// The title names the port in use, and Refresh while connected keeps it the current one.
TEST_F(ConnectedWindowTest, ConnectedPortIsInTheTitleAndStaysCurrent)
{
    startModule();
    const QString path = QString::fromStdString(simulator->devicePath());
    // The other port is placed ahead of the connected one. If Refresh simply fell back to the
    // first entry, the test would notice.
    open("<AppConfig ExtraSerialPorts=\"/dev/aaa-other;" + simulator->devicePath() + "\"/>");
    QComboBox* ports = control<QComboBox>(IDC_PORT_LIST);
    ports->setCurrentIndex(ports->findText(path));
    ASSERT_NE(ports->itemText(0), path) << "the fixture needs another port first";
    click(IDC_CONNECT);
    ASSERT_TRUE(messages.empty()) << messages[0].detail.toStdString();
    EXPECT_EQ(window->windowTitle(), "VyrnM1 Configuration Tool v1.0.0.0 - " + path);

    click(IDC_REFRESH);
    EXPECT_EQ(ports->currentText(), path);

    click(IDC_CONNECT);
    EXPECT_EQ(window->windowTitle(), "VyrnM1 Configuration Tool v1.0.0.0");
}

// Enter on a focused push button presses it; reached with Tab as a user would.
TEST_F(ConnectedWindowTest, EnterOnAFocusedButtonPressesIt)
{
    openWithModule();
    click(IDC_CONNECT); // disconnect, to connect again from the keyboard
    ASSERT_EQ(control<QPushButton>(IDC_CONNECT)->text(), "Connect");
    QLineEdit* speed = control<QLineEdit>(IDC_BAUD_RATE);
    speed->setFocus();
    QTest::keyClick(speed, Qt::Key_Tab);
    ASSERT_TRUE(control<QPushButton>(IDC_CONNECT)->hasFocus());
    // The key goes to whatever holds the focus, as it does for a user, and not to a widget picked
    // by the test.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
    EXPECT_EQ(control<QPushButton>(IDC_CONNECT)->text(), "Disconn.");
    EXPECT_TRUE(simulator->writes().empty()) << "Apply was not pressed";

    // Restore, from the last gate box.
    control<QLineEdit>(IDC_DELAY)->setText("30");
    CDigitalEdit* last = gateBox(15);
    chooseRange("24.00");
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Tab);
    ASSERT_TRUE(control<QPushButton>(IDC_RESTORE)->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(control<QLineEdit>(IDC_DELAY)->text(), "5");
    EXPECT_TRUE(simulator->writes().empty());

    // Back in a box, Enter applies again.
    gateBox(0)->setFocus();
    QTest::keyClick(gateBox(0), Qt::Key_Return);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration Succeed");
}

// The presets form one stop in the tab order: Tab from the delay box and Backtab from the first
// gate box both land on the checked button, not on the first in the row.
TEST_F(MainWindowTest, TabEntersThePresetRowOnTheChosenPreset)
{
    open();
    QTest::mouseClick(preset(2), Qt::LeftButton);
    ASSERT_TRUE(preset(2)->isChecked());
    CDigitalEdit* delay = control<CDigitalEdit>(IDC_DELAY);
    delay->setFocus();
    QTest::keyClick(delay, Qt::Key_Tab);
    EXPECT_TRUE(preset(2)->hasFocus());
    QTest::keyClick(preset(2), Qt::Key_Tab);
    EXPECT_TRUE(gateBox(0)->hasFocus());
    QTest::keyClick(gateBox(0), Qt::Key_Backtab);
    EXPECT_TRUE(preset(2)->hasFocus());

    // The arrow keys still walk the row, and the tab stop follows the choice.
    QTest::keyClick(preset(2), Qt::Key_Left);
    EXPECT_TRUE(preset(1)->isChecked());
    // Entering the row again after the arrow key shows that the stop has moved to the new choice.
    delay->setFocus();
    QTest::keyClick(delay, Qt::Key_Tab);
    EXPECT_TRUE(preset(1)->hasFocus());
}

// The cause in the detail is translated as well as the headline, and so is the marker in the port
// list, which is why the entry is looked up under its Chinese text.
TEST_F(MainWindowTest, CausesAreInTheInterfaceLanguage)
{
    InterfaceTexts texts;
    EXPECT_EQ(texts.install("CHS"), "zh-cn");
    open("<AppConfig ExtraSerialPorts=\"/dev/vyrn-no-such-port\"/>");
    control<QComboBox>(IDC_PORT_LIST)->setCurrentIndex(control<QComboBox>(IDC_PORT_LIST)->findText("/dev/vyrn-no-such-port (不存在)"));
    click(IDC_CONNECT);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "设备连接失败");
    EXPECT_EQ(messages[0].detail, "串口不存在: /dev/vyrn-no-such-port");
    close();
    texts.install("eng");
}

TEST(MessageBoxWidth, APortPathKeepsToTwoLines)
{
    const CKeltoVyrnToolDlg::Message message{
        QMessageBox::Critical, "Error", "Connect to Device Failed",
        "No such serial port: /dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_3a2f-if00-port0",
        true};
    const auto box = CKeltoVyrnToolDlg::makeMessageBox(nullptr, message);
    // The box has to be shown so that its layout is done and the label has its real height.
    box->show();
    // This is the name Qt itself gives the label that holds the informative text.
    auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(label, nullptr);
    // Whole-number division drops the few pixels beyond full lines, so the result is the number of
    // complete text lines that fit.
    const int lines = label->height() / label->fontMetrics().lineSpacing();
    EXPECT_LE(lines, 2) << label->width() << "x" << label->height() << " text "
                        << label->fontMetrics().horizontalAdvance(message.detail);
}

// The two paths differ in one character near the end, "if00" against "if01". currentText() is the
// full entry with its marker, shownText() what the closed list displays; in a narrow list the
// marker gives way before the part that tells the ports apart.
TEST_F(MainWindowTest, ClosedPortListShowsTheEndThatTellsPortsApart)
{
    const std::string first = "/dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_3a2f-if00-port0";
    const std::string second = "/dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_3a2f-if01-port0";
    open("<AppConfig ExtraSerialPorts=\"" + first + ";" + second + "\"/>");
    auto* ports = control<PortList>(IDC_PORT_LIST);
    // Neither adapter is plugged in: the end that tells them apart comes before the marker.
    ASSERT_EQ(ports->currentText().toStdString(), first + " (absent)");
    const QString shownFirst = ports->shownText();
    EXPECT_TRUE(shownFirst.endsWith("if00-port0")) << shownFirst.toStdString();
    EXPECT_LT(shownFirst.size(), ports->currentText().size()) << "the list is narrower than the path";
    ports->setCurrentIndex(1);
    EXPECT_TRUE(ports->shownText().endsWith("if01-port0"));
    EXPECT_NE(ports->shownText(), shownFirst);
    // Where there is room, the closed list shows the marker too.
    ports->resize(ports->fontMetrics().horizontalAdvance("x") * 40, ports->height());
    EXPECT_TRUE(ports->shownText().endsWith("if01-port0 (absent)")) << ports->shownText().toStdString();
}

// Checks what a screen reader is told: the name comes from the label beside the list and the value
// is the chosen entry, while the role stays that of a combo box.
TEST_F(MainWindowTest, ListsAreNamedAfterTheirLabels)
{
    open();
    const auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    const auto value = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Value); };
    EXPECT_EQ(name(control<QComboBox>(IDC_PORT_LIST)), "Port No.");
    EXPECT_EQ(name(rangeList()), "Max. Detect Range(m)");
    EXPECT_EQ(value(rangeList()), "2.25");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(rangeList())->role(), QAccessible::ComboBox);
}

TEST_F(MainWindowTest, MinimisingHidesTheBalloonAndEmptiesIt)
{
    open();
    CDigitalEdit* delay = control<CDigitalEdit>(IDC_DELAY);
    typeInto(delay, "99");
    QTest::keyClick(delay, Qt::Key_Tab);
    ASSERT_NE(delay->balloon().window(), nullptr);
    // Asserted first, since the checks after minimising would also pass if no balloon had ever
    // appeared.
    ASSERT_TRUE(delay->balloon().window()->isVisible());
    window->showMinimized();
    EXPECT_FALSE(delay->balloon().window()->isVisible());
    EXPECT_TRUE(delay->balloon().VisibleMessages().empty());
}

// A balloon still up from an earlier check must not cover a message box: the balloon stays
// above every window.
TEST_F(MainWindowTest, AMessageBoxOverTheWindowHidesTheBalloon)
{
    open();
    CDigitalEdit* delay = control<CDigitalEdit>(IDC_DELAY);
    typeInto(delay, "99");
    QTest::keyClick(delay, Qt::Key_Tab);
    ASSERT_TRUE(delay->balloon().window()->isVisible());
    QMessageBox box(QMessageBox::Information, "t", "text", QMessageBox::Ok, window.get());
    box.setWindowModality(Qt::ApplicationModal);
    // show() and not exec(), which would block here until somebody closed the box. Showing it
    // application-modal blocks the main window, and processEvents() lets it react to that.
    box.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delay->balloon().window()->isVisible());
    EXPECT_TRUE(delay->balloon().VisibleMessages().empty());
}

} // namespace

namespace {

const char kNoticeText[] = "The sensitivity levels are not calibrated: every level writes the same thresholds. "
                           "Live\u2026 \u2192 Calibrate\u2026 makes them differ.";

// The default table is one row ten times: Low, Middle, High and every gate box write the
// same thresholds, and the window says so in a label a screen reader reads.
TEST_F(MainWindowTest, UncalibratedLevelsAreToldBesideTheControls)
{
    open();
    auto* notice = control<QLabel>(IDC_LEVELS_NOTICE);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), kNoticeText);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(notice)->text(QAccessible::Name), kNoticeText);
    EXPECT_EQ(preset(0)->accessibleDescription(), kNoticeText);
    close();

    // A file whose levels differ (a calibration was stored) shows no notice.
    open("<AppConfig ThresholdLevel_9=\"200, 200\"/>");
    EXPECT_FALSE(control<QLabel>(IDC_LEVELS_NOTICE)->isVisible());
    EXPECT_TRUE(preset(0)->accessibleDescription().isEmpty());
    close();

    InterfaceTexts texts;
    EXPECT_EQ(texts.install("CHS"), "zh-cn");
    open();
    EXPECT_EQ(control<QLabel>(IDC_LEVELS_NOTICE)->text(),
              "灵敏度级别尚未校准: 各级别写入的阈值都相同。使用“实时监测…”→“校准…”可使各级别不同。");
    close();
    texts.install("eng");
}

// The range, delay and gate fields take their labels and tool tips from the parameter table,
// in the installed language.
TEST_F(MainWindowTest, TheParameterFieldsAreLabelledAndExplainedInTheirLanguage)
{
    struct Case
    {
        const char* language;
        const char* range;
        const char* rangeTip;
        const char* delayTip;
        const char* gateTip;
    };
    for (const Case& c :
         {Case{"eng", "Max. Detect Range(m)", "The farthest range gate in which the module detects somebody.",
               "How long nobody is detected before the module reports absence.",
               "A gate detects when its energy is above its threshold; the level picks the threshold from the "
               "calibrated rows."},
          Case{"CHS", "最远探测距离(米):", "模块能探测到人的最远距离门。", "持续多久探测不到人后，模块上报无人。",
               "距离门的能量高于其门限时即探测到人；灵敏度级别从校准的门限表中选取门限。"}}) {
        SCOPED_TRACE(c.language);
        InterfaceTexts texts;
        texts.install(c.language);
        open();
        auto* range = control<QComboBox>(IDC_RANGE_LIST);
        EXPECT_EQ(range->toolTip(), QString::fromUtf8(c.rangeTip));
        const auto labels = window->findChildren<QLabel*>();
        // The label is found through its buddy, the link that ties it to the list. The "&" of the
        // keyboard shortcut is removed before the texts are compared.
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) {
            return l->buddy() == range && l->text().remove(QLatin1Char('&')) == QString::fromUtf8(c.range);
        }));
        EXPECT_EQ(control<CDigitalEdit>(IDC_DELAY)->toolTip(), QString::fromUtf8(c.delayTip));
        EXPECT_EQ(gateBox(15)->toolTip(), QString::fromUtf8(c.gateTip));
        close();
        texts.install("eng");
    }
}

// Shows that the main window follows the live window while both are open: the notice leaves as
// soon as the signal arrives, without a restart or an Apply.
TEST_F(ConnectedWindowTest, AStoredCalibrationTakesTheNoticeAway)
{
    openWithModule();
    ASSERT_TRUE(control<QLabel>(IDC_LEVELS_NOTICE)->isVisible());
    click(IDC_LIVE);
    ASSERT_NE(window->liveWindow(), nullptr);
    GateMaxima quiet{};
    quiet.fill(120);
    // The signal is emitted by the test in place of a finished calibration. proposeThresholds()
    // supplies a table whose rows differ, made from a quiet level of 120 for every gate.
    emit window->liveWindow()->thresholdTableStored(proposeThresholds(quiet).rows);
    EXPECT_FALSE(control<QLabel>(IDC_LEVELS_NOTICE)->isVisible());
}

// A level asked for by the live view (a dragged marker, an arrow key) goes into the gate's
// box as if typed: its bound check and balloon, the presets, the view and the saved file follow;
// a box the range has switched off takes nothing.
TEST_F(ConnectedWindowTest, ALevelFromTheLiveViewGoesThroughTheGatesBox)
{
    openWithModule();
    click(IDC_LIVE);
    LiveWindow* live = window->liveWindow();
    ASSERT_NE(live, nullptr);
    // Levels in this signal count from 0, so level 1 for gate 1 reads "2" in the box, and the live
    // view's own model gets the 1 back.
    emit live->levelRequested(1, 1);
    EXPECT_EQ(gateBox(1)->text(), "2");
    EXPECT_EQ(live->model().levelChoices()->levels[1], 1);
    EXPECT_TRUE(preset(1)->isChecked()); // gates 0 and 2 still vote Middle

    // Level 40 would read 41; the box holds it to 10, stored as 9.
    emit live->levelRequested(2, 40);
    EXPECT_EQ(gateBox(2)->text(), "10"); // held to the box's bound, and told
    ASSERT_NE(gateBox(2)->balloon().window(), nullptr);
    EXPECT_TRUE(gateBox(2)->balloon().window()->isVisible());

    // Gate 5 lies beyond the three gates of the default range, so the request is dropped and the
    // box keeps its 5.
    emit live->levelRequested(5, 0);
    EXPECT_EQ(gateBox(5)->text(), "5");
    EXPECT_FALSE(gateBox(5)->isEnabled());

    close();
    // The saved levels sum up the three requests: gate 1 holds 1, gate 2 the corrected 9, and gate
    // 5 still the default 4.
    EXPECT_NE(readAll(folder / "appConfig.xml").find("SensitivityLevel=\"4, 1, 9, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, \""),
              std::string::npos)
        << readAll(folder / "appConfig.xml");
}

// The module holds the values but the file does not: after a restart the window would
// show something else, so the success says what failed and why.
TEST_F(ConnectedWindowTest, ApplyThatCannotStoreTheFileSaysBoth)
{
    openWithModule();
    {
        UnwritableFolder readOnly;
        click(IDC_APPLY);
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration Succeed");
    // The headline stays that of a success, since the module did take the values; the icon alone
    // rises from Information to Warning.
    EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(messages[0].detail,
              QString::fromStdString("Verified: the module checked the CRC-32 of every value written before taking them.\n"
                                     "The module took the values, but "
                                     + (folder / "appConfig.xml").string()
                                     + " could not be saved (Permission denied): after a restart the window will "
                                       "not show what the module holds."));
    EXPECT_EQ(simulator->writes().size(), kApplyWriteCount);
}

// The same advice as vyrnctl's: the group to join and how, or the administrator.
TEST_F(MainWindowTest, PermissionCauseSaysHowToGetAccess)
{
    const std::filesystem::path node = folder / "ttyPrivate0";
    // An ordinary file takes the place of a device node. The error is filled in by hand and
    // nothing is opened, so the advice depends on the node's group and mode.
    writeAll(node, "");
    struct stat st
    {};
    ASSERT_EQ(::stat(node.c_str(), &st), 0);
    const group* owner = getgrgid(st.st_gid);
    // getgrgid() gives null for a group without an entry in the group database; the expected text
    // then holds the number.
    const QString groupName = owner ? owner->gr_name : QString::number(st.st_gid);
    const QString port = QString::fromStdString(node.string());
    RadarDeviceError error;
    error.code = RadarDeviceErrorCode::PermissionDenied;
    error.systemError = EACCES;

    // Mode 0660 lets the group read and write, so joining it helps. With 0600 the group has no
    // access, and the advice changes to asking the administrator.
    ASSERT_EQ(::chmod(node.c_str(), 0660), 0);
    EXPECT_EQ(deviceErrorText(error, port, 256000),
              "No permission to open " + port + ": it belongs to the group '" + groupName + "'. Join the group with:\n"
                                                                                            "sudo usermod -aG "
                  + groupName + " \"$USER\"\nthen log out and in again: the membership counts "
                                "from a new login");
    ASSERT_EQ(::chmod(node.c_str(), 0600), 0);
    EXPECT_EQ(deviceErrorText(error, port, 256000),
              "No permission to open " + port + ": only root may open it, so the administrator must grant access");

    InterfaceTexts texts;
    EXPECT_EQ(texts.install("CHS"), "zh-cn");
    EXPECT_EQ(deviceErrorText(error, port, 256000), "无权打开 " + port + ": 只有 root 可以打开该设备, 须由管理员授予访问权限");
    ASSERT_EQ(::chmod(node.c_str(), 0660), 0);
    EXPECT_EQ(deviceErrorText(error, port, 256000),
              "无权打开 " + port + ": 该设备属于组“" + groupName + "”。用以下命令加入该组:\nsudo usermod -aG " + groupName
                  + " \"$USER\"\n然后注销并重新登录: 组成员身份从新的登录起生效");
    texts.install("eng");
}

} // namespace
