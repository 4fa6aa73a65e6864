// The main window with real widgets on the offscreen platform, and the module simulator
// on a real pseudo-terminal where a module is needed.
#include "files/AppConfigFile.h"
#include "ui/language/InterfaceTexts.h"
#include "tests/common/TempFolder.h"
#include "tools/vyrnsim/ModuleSimulator.h"
#include "ui/digitaledit/DigitalEdit.h"
#include "ui/window/KeltoVyrnToolDlg.h"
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
#include "tests/common/ExpectedFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class MainWindowTest : public ::testing::Test
{
protected:
    TempFolder folder;
    std::vector<CKeltoVyrnToolDlg::Message> messages;
    std::unique_ptr<CKeltoVyrnToolDlg> window;

    void open(const std::string& appConfig = {})
    {
        if (!appConfig.empty())
            writeAll(folder / "appConfig.xml", appConfig);
        OpenAppConfig(folder / "appConfig.xml");
        window = std::make_unique<CKeltoVyrnToolDlg>();
        window->setMessagePresenter([this](QWidget* owner, const CKeltoVyrnToolDlg::Message& message) {
            EXPECT_EQ(owner, window.get());
            messages.push_back(message);
        });
        window->setExportPath(folder / "Setting.xml");
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void close()
    {
        window->close();
        window.reset();
    }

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
    CDigitalEdit* gateBox(int gate) const { return control<CDigitalEdit>(2101 + gate); }
    QComboBox* rangeList() const { return control<QComboBox>(1014); }
    QRadioButton* preset(int p) const { return control<QRadioButton>(1043 + p); }
    void click(int id) { QTest::mouseClick(control<QPushButton>(id), Qt::LeftButton); }

    void chooseRange(const QString& text)
    {
        QComboBox* list = rangeList();
        const int index = list->findText(text);
        ASSERT_GE(index, 0);
        list->setCurrentIndex(index);
        emit list->activated(index); // as a user's choice in the list does
    }

    void typeInto(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    int enabledGateBoxes() const
    {
        int enabled = 0;
        for (int g = 0; g < 16; ++g)
            enabled += gateBox(g)->isEnabled() ? 1 : 0;
        return enabled;
    }
};

TEST_F(MainWindowTest, OpensWithTheDefaults)
{
    open();
    EXPECT_EQ(rangeList()->currentText(), "2.25");
    EXPECT_EQ(rangeList()->count(), 32);
    for (int g = 0; g < 16; ++g) {
        EXPECT_EQ(gateBox(g)->text(), "5") << g;
        EXPECT_EQ(gateBox(g)->isEnabled(), g < 3) << g;
    }
    EXPECT_EQ(control<QLineEdit>(1016)->text(), "5");
    EXPECT_EQ(control<QLineEdit>(1003)->text(), "256000");
    EXPECT_TRUE(preset(1)->isChecked());
    EXPECT_EQ(control<QLabel>(1101)->text(), "0.00-0.75 (m) Sensib.:");
    EXPECT_EQ(control<QLabel>(1116)->text(), "11.25-24.00 (m) Sensib.:");
    EXPECT_EQ(control<QPushButton>(1004)->text(), "Connect");
    EXPECT_TRUE(control<QPushButton>(1018)->isDefault());
    EXPECT_EQ(window->windowTitle(), "VyrnM1 Configuration Tool v1.0.0.0");
    // Labels name their boxes for screen readers and accessibility-driven tools.
    EXPECT_EQ(control<QLineEdit>(1003)->accessibleName(), "Baud Rate");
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
    EXPECT_EQ(window->configuration().DetectMaxRange, 0.75);
}

// Files whose values the window cannot show are shown as they will be applied; the
// export holds the same literal values as vyrnctl's (tests/tools/VyrnctlSameValuesTest).
TEST_F(MainWindowTest, FileValuesOutsideTheControlsAreShownAsApplied)
{
    struct Case { const char* appConfig; const char* range; const char* delay; const char* setting; };
    const Case cases[] = {
        {"<AppConfig DetectMaxRange=\"30\" InactiveTime=\"99\"/>", "0.75", "76",
         "<?xml version=\"1.0\"?>\n<Setting\n\tMAX_RANGE_IDX=\"0\"\n\tINACTIVE_FRAME_NUM=\"253\"\n"},
        {"<AppConfig DetectGateDistance=\"0\" InactiveTime=\"0\"/>", "0.00", "1",
         "<?xml version=\"1.0\"?>\n<Setting\n\tMAX_RANGE_IDX=\"0\"\n\tINACTIVE_FRAME_NUM=\"3\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appConfig);
        messages.clear();
        open(c.appConfig);
        EXPECT_EQ(rangeList()->currentText(), c.range);
        EXPECT_EQ(rangeList()->currentIndex(), 0);
        EXPECT_EQ(enabledGateBoxes(), 1);
        EXPECT_EQ(control<QLineEdit>(1016)->text(), c.delay);
        click(1019);
        EXPECT_EQ(readAll(folder / "Setting.xml"),
                  std::string(c.setting)
                      + "\tthreshold=\"60000, 6000, 1000, 600, 550, 550, 550, 450, 400, 400, 400, 400, 400, 390, 390, 290, \" />\n");
        EXPECT_TRUE(messages.empty());
        close();
    }
}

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

TEST_F(MainWindowTest, TypedGateLevelOutOfBoundsIsCorrected)
{
    open();
    typeInto(gateBox(2), "11");
    QTest::keyClick(gateBox(2), Qt::Key_Tab);
    EXPECT_EQ(gateBox(2)->text(), "10");
    EXPECT_EQ(window->configuration().SensitivityLevel[2], 9);
}

TEST_F(MainWindowTest, RestoreKeepsTheSpeedBox)
{
    open("<AppConfig BaudRate=\"9600\" InactiveTime=\"30\" SensitivityLevel=\"1,1,1\"/>");
    control<QLineEdit>(1003)->setText("115200");
    click(1017);
    EXPECT_EQ(control<QLineEdit>(1003)->text(), "115200");
    EXPECT_EQ(control<QLineEdit>(1016)->text(), "5");
    EXPECT_EQ(gateBox(0)->text(), "5");
    EXPECT_TRUE(preset(1)->isChecked());
    close(); // closing right after Restore stores the record: 256000
    EXPECT_NE(readAll(folder / "appConfig.xml").find("BaudRate=\"256000\""), std::string::npos);
}

TEST_F(MainWindowTest, ApplyWithoutModuleStoresTheFileFirst)
{
    open();
    control<QLineEdit>(1003)->setText("115200");
    click(1018);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Device Not Connected");
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(messages[0].topmost);
    EXPECT_EQ(readAll(folder / "appConfig.xml"),
              "<?xml version=\"1.0\"?>\n<AppConfig\n\tBaudRate=\"115200\"\n\tDetectMaxRange=\"2.250000\"\n"
              "\tInactiveTime=\"5\"\n\tSensitivityLevel=\"4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, \" />\n");
}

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

TEST_F(MainWindowTest, ExportWritesTheModuleValues)
{
    open();
    click(1019);
    EXPECT_EQ(readAll(folder / "Setting.xml"), kDefaultSettingXml);
    EXPECT_TRUE(messages.empty());

    // Boxes typed but not applied are exported; appConfig.xml is not written.
    control<QLineEdit>(1016)->setText("1");
    click(1019);
    EXPECT_NE(readAll(folder / "Setting.xml").find("INACTIVE_FRAME_NUM=\"3\""), std::string::npos);
    EXPECT_EQ(readAll(folder / "appConfig.xml"), "<?xml version=\"1.0\"?>\n<AppConfig />\n");
}

TEST_F(MainWindowTest, ExportThatCannotWriteSaysSo)
{
    open();
    writeAll(folder / "plain", "");
    window->setExportPath(folder.path / "plain" / "Setting.xml");
    click(1019);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Export Failed");
}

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

class ConnectedWindowTest : public MainWindowTest
{
protected:
    void openWithModule(SimulatorOptions options = {})
    {
        simulator = std::make_unique<ModuleSimulator>(options);
        std::string error;
        ASSERT_TRUE(simulator->start(&error)) << error;
        open("<AppConfig ExtraSerialPorts=\"" + simulator->devicePath() + "\"/>");
        QComboBox* ports = control<QComboBox>(1001);
        const int index = ports->findText(QString::fromStdString(simulator->devicePath()));
        ASSERT_GE(index, 0);
        ports->setCurrentIndex(index);
        click(1004);
        ASSERT_TRUE(messages.empty()) << messages[0].detail.toStdString();
    }
    std::unique_ptr<ModuleSimulator> simulator;
};

TEST_F(ConnectedWindowTest, ConnectApplyAndDisconnect)
{
    openWithModule();
    EXPECT_EQ(control<QPushButton>(1004)->text(), "Disconn.");
    EXPECT_FALSE(control<QComboBox>(1001)->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(1003)->isEnabled());
    EXPECT_EQ(simulator->lineSpeed(), 256000);

    click(1018);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration Succeed");
    EXPECT_EQ(messages[0].title, "Note");
    EXPECT_EQ(messages[0].icon, QMessageBox::Information);
    const auto writes = simulator->writes();
    ASSERT_EQ(writes.size(), 18u);
    EXPECT_EQ(writes[0].id, 1);
    EXPECT_EQ(writes[0].value, 2u);
    EXPECT_EQ(writes[1].id, 3);
    EXPECT_EQ(writes[1].value, 17u);
    EXPECT_EQ(writes[2].value, 0xEA600000u);
    EXPECT_EQ(writes[17].value, 0x0122000Fu);
    EXPECT_FALSE(simulator->inConfigMode());

    click(1004);
    EXPECT_EQ(control<QPushButton>(1004)->text(), "Connect");
    EXPECT_TRUE(control<QComboBox>(1001)->isEnabled());
}

TEST_F(ConnectedWindowTest, RefusedWriteReportsFailure)
{
    SimulatorOptions refusing;
    refusing.refuseWrite = 5;  // the third gate
    openWithModule(refusing);
    click(1018);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration Failed");
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(simulator->writes().size(), 4u);
    EXPECT_FALSE(simulator->inConfigMode());
}

TEST_F(ConnectedWindowTest, AModuleThatStaysInConfigurationModeIsAFailureWithItsCause)
{
    SimulatorOptions stuck;
    stuck.ignoreExit = true;  // takes every write, never answers EXIT_CONFIG
    openWithModule(stuck);
    click(1018);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration Failed");
    EXPECT_EQ(messages[0].detail, "The module did not leave configuration mode; power it again");
    EXPECT_EQ(simulator->writes().size(), 18u);
    EXPECT_TRUE(simulator->inConfigMode());
}

TEST_F(MainWindowTest, ConnectWithoutModuleFails)
{
    open("<AppConfig ExtraSerialPorts=\"/dev/vyrn-no-such-port\"/>");
    control<QComboBox>(1001)->setCurrentIndex(control<QComboBox>(1001)->findText("/dev/vyrn-no-such-port"));
    click(1004);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Connect to Device Failed");
    EXPECT_TRUE(messages[0].topmost);
    EXPECT_FALSE(messages[0].detail.isEmpty());
    EXPECT_EQ(control<QPushButton>(1004)->text(), "Connect");
}

TEST_F(MainWindowTest, LanguageAttributeChoosesTheTexts)
{
    InterfaceTexts texts;
    writeAll(folder / "appConfig.xml", "<AppConfig Language=\"CHS\"/>");
    EXPECT_EQ(texts.install("CHS"), "zh-cn");
    open();
    EXPECT_EQ(control<QPushButton>(1018)->text(), "应用");
    EXPECT_EQ(control<QGroupBox>(1047)->title(), "自定义区间灵敏度");
    EXPECT_EQ(control<QLabel>(1101)->text(), "0.00-0.75(米):");
    EXPECT_TRUE(window->windowTitle().startsWith("VyrnM1配置工具 v"));
    click(1018);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "设备未连接");
    EXPECT_EQ(messages[0].title, "错误");
    close();

    EXPECT_EQ(texts.install("eng"), "en-US");
    messages.clear();
    open();
    EXPECT_EQ(control<QPushButton>(1018)->text(), "Apply");
    EXPECT_EQ(control<QLabel>(1101)->text(), "0.00-0.75 (m) Sensib.:");
}

} // namespace

namespace {

TEST_F(ConnectedWindowTest, LostModuleIsNoticedAtTheNextApplyWithOneMessage)
{
    openWithModule();
    simulator->vanish();
    click(1018); // before the watch has looked
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Device Connection Lost");
    EXPECT_EQ(messages[0].detail, QString::fromStdString("The serial port " + simulator->devicePath() + " is gone (unplugged?)"));
    EXPECT_EQ(control<QPushButton>(1004)->text(), "Connect");
    EXPECT_TRUE(control<QComboBox>(1001)->isEnabled());
    EXPECT_TRUE(control<QLineEdit>(1003)->isEnabled());
    // The configuration was stored all the same.
    EXPECT_NE(readAll(folder / "appConfig.xml").find("InactiveTime=\"5\""), std::string::npos);
}

TEST_F(ConnectedWindowTest, LostModuleIsNoticedWhileIdle)
{
    openWithModule();
    simulator->vanish();
    QTRY_COMPARE_WITH_TIMEOUT(control<QPushButton>(1004)->text(), QStringLiteral("Connect"),
                              CKeltoVyrnToolDlg::kConnectionWatchMs * 3);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Device Connection Lost");
    EXPECT_TRUE(messages[0].topmost);
    EXPECT_TRUE(control<QComboBox>(1001)->isEnabled());
    QTest::qWait(CKeltoVyrnToolDlg::kConnectionWatchMs + 200);
    EXPECT_EQ(messages.size(), 1u) << "the watch stops with the connection";
}

TEST_F(ConnectedWindowTest, DisconnAlwaysDisconnects)
{
    openWithModule();
    simulator->vanish();
    click(1004); // reads "Disconn.": the user wants no connection, and gets none
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(control<QPushButton>(1004)->text(), "Connect");
    EXPECT_TRUE(control<QComboBox>(1001)->isEnabled());
}

} // namespace

namespace {

// Enter applies at once, while the focus stays in the box: the box's check runs first.
TEST_F(ConnectedWindowTest, EnterInABoxAppliesOnlyCheckedValues)
{
    openWithModule();
    CDigitalEdit* delay = control<CDigitalEdit>(1016);
    QTest::mouseClick(delay, Qt::LeftButton);
    QTest::keyClick(delay, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(delay, "99");
    QTest::keyClick(delay, Qt::Key_Return);

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration Succeed");
    EXPECT_EQ(delay->text(), "76");
    EXPECT_EQ(delay->balloon().VisibleMessages(),
              (std::vector<std::pair<QString, QString>>{{"Data Invalid", "MaxValue Must <= 76"}}));
    const auto writes = simulator->writes();
    ASSERT_EQ(writes.size(), 18u);
    EXPECT_EQ(writes[1].id, 3);
    EXPECT_EQ(writes[1].value, 253u);
    EXPECT_NE(readAll(folder / "appConfig.xml").find("InactiveTime=\"76\""), std::string::npos);

    // A gate box the same way: its change reaches the record before the read.
    CDigitalEdit* gate = gateBox(0);
    QTest::mouseClick(gate, Qt::LeftButton);
    QTest::keyClick(gate, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(gate, "11");
    QTest::keyClick(gate, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(gate->text(), "10");
    EXPECT_EQ(window->configuration().SensitivityLevel[0], 9);
    EXPECT_NE(readAll(folder / "appConfig.xml").find("SensitivityLevel=\"9, "), std::string::npos);
}

// Export read from the focused box without it being left (as a shortcut would run it).
TEST_F(MainWindowTest, ExportChecksTheBoxBeingEdited)
{
    open();
    CDigitalEdit* delay = control<CDigitalEdit>(1016);
    typeInto(delay, "99");
    window->ExportSettings();
    EXPECT_TRUE(delay->hasFocus());
    EXPECT_EQ(delay->text(), "76");
    EXPECT_NE(readAll(folder / "Setting.xml").find("INACTIVE_FRAME_NUM=\"253\""), std::string::npos);
}

// Edits without a typed character are checked like typed ones; what the window reads is
// what the check accepted. Each row: the edit on a delay box showing 5, then Enter.
TEST_F(MainWindowTest, EveryKindOfEditIsCheckedBeforeApply)
{
    struct Case { const char* name; std::function<void(CDigitalEdit*)> edit; const char* shown; const char* stored; };
    const Case cases[] = {
        {"Delete", [](CDigitalEdit* b) { b->setCursorPosition(0); QTest::keyClick(b, Qt::Key_Delete); }, "1", "1"},
        {"Backspace", [](CDigitalEdit* b) { b->end(false); QTest::keyClick(b, Qt::Key_Backspace); }, "1", "1"},
        {"Ctrl+V", [](CDigitalEdit* b) { b->end(false); QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier); }, "76", "76"},
        {"Shift+Insert", [](CDigitalEdit* b) { b->end(false); QTest::keyClick(b, Qt::Key_Insert, Qt::ShiftModifier); }, "76", "76"},
        {"context menu paste", [](CDigitalEdit* b) { b->end(false); b->paste(); }, "76", "76"},
        {"cut", [](CDigitalEdit* b) { b->selectAll(); b->cut(); }, "1", "1"},
        {"pasted exponent", [](CDigitalEdit* b) {
             QGuiApplication::clipboard()->setText("1e1");
             b->selectAll();
             QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier);
         }, "1", "1"},
    };
    open();
    CDigitalEdit* delay = control<CDigitalEdit>(1016);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        delay->setText("5");
        QGuiApplication::clipboard()->setText("999");
        delay->setFocus();
        c.edit(delay);
        QTest::keyClick(delay, Qt::Key_Return);
        EXPECT_EQ(delay->text(), c.shown);
        ASSERT_FALSE(delay->balloon().VisibleMessages().empty());
        EXPECT_EQ(delay->balloon().VisibleMessages().front().second,
                  std::string(c.shown) == "1" ? "MinValue Must >= 1" : "MaxValue Must <= 76");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(readAll(folder / "appConfig.xml").find(std::string("InactiveTime=\"") + c.stored + "\""),
                  std::string::npos);
    }
}

TEST_F(MainWindowTest, PastedExponentInAGateBoxIsCorrectedAndReadAlike)
{
    open();
    QGuiApplication::clipboard()->setText("1e1");
    CDigitalEdit* gate = gateBox(0);
    gate->setFocus();
    gate->selectAll();
    QTest::keyClick(gate, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(gate, Qt::Key_Tab);
    EXPECT_EQ(gate->text(), "1");
    EXPECT_EQ(window->configuration().SensitivityLevel[0], 0);
    EXPECT_EQ(gate->balloon().VisibleMessages(),
              (std::vector<std::pair<QString, QString>>{{"Data Invalid", "MinValue Must >= 1"}}));
}

// Enter on a focused push button presses it; reached with Tab as a user would.
TEST_F(ConnectedWindowTest, EnterOnAFocusedButtonPressesIt)
{
    openWithModule();
    click(1004); // disconnect, to connect again from the keyboard
    ASSERT_EQ(control<QPushButton>(1004)->text(), "Connect");
    QLineEdit* speed = control<QLineEdit>(1003);
    speed->setFocus();
    QTest::keyClick(speed, Qt::Key_Tab);
    ASSERT_TRUE(control<QPushButton>(1004)->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
    EXPECT_EQ(control<QPushButton>(1004)->text(), "Disconn.");
    EXPECT_TRUE(simulator->writes().empty()) << "Apply was not pressed";

    // Restore, from the last gate box.
    control<QLineEdit>(1016)->setText("30");
    CDigitalEdit* last = gateBox(15);
    chooseRange("24.00");
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Tab);
    ASSERT_TRUE(control<QPushButton>(1017)->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(control<QLineEdit>(1016)->text(), "5");
    EXPECT_TRUE(simulator->writes().empty());

    // Back in a box, Enter applies again.
    gateBox(0)->setFocus();
    QTest::keyClick(gateBox(0), Qt::Key_Return);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration Succeed");
}

TEST_F(MainWindowTest, TabEntersThePresetRowOnTheChosenPreset)
{
    open();
    QTest::mouseClick(preset(2), Qt::LeftButton);
    ASSERT_TRUE(preset(2)->isChecked());
    CDigitalEdit* delay = control<CDigitalEdit>(1016);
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
    delay->setFocus();
    QTest::keyClick(delay, Qt::Key_Tab);
    EXPECT_TRUE(preset(1)->hasFocus());
}

TEST_F(MainWindowTest, CausesAreInTheInterfaceLanguage)
{
    InterfaceTexts texts;
    EXPECT_EQ(texts.install("CHS"), "zh-cn");
    open("<AppConfig ExtraSerialPorts=\"/dev/vyrn-no-such-port\"/>");
    control<QComboBox>(1001)->setCurrentIndex(control<QComboBox>(1001)->findText("/dev/vyrn-no-such-port"));
    click(1004);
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
    box->show();
    auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(label, nullptr);
    const int lines = label->height() / label->fontMetrics().lineSpacing();
    EXPECT_LE(lines, 2) << label->width() << "x" << label->height() << " text "
                        << label->fontMetrics().horizontalAdvance(message.detail);
}

TEST_F(MainWindowTest, ClosedPortListShowsTheEndThatTellsPortsApart)
{
    const std::string first = "/dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_3a2f-if00-port0";
    const std::string second = "/dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_3a2f-if01-port0";
    open("<AppConfig ExtraSerialPorts=\"" + first + ";" + second + "\"/>");
    auto* ports = control<CPortList>(1001);
    ASSERT_EQ(ports->currentText().toStdString(), first);
    const QString shownFirst = ports->shownText();
    EXPECT_TRUE(shownFirst.endsWith("if00-port0")) << shownFirst.toStdString();
    EXPECT_LT(shownFirst.size(), ports->currentText().size()) << "the list is narrower than the path";
    ports->setCurrentIndex(1);
    EXPECT_TRUE(ports->shownText().endsWith("if01-port0"));
    EXPECT_NE(ports->shownText(), shownFirst);
}

TEST_F(MainWindowTest, ListsAreNamedAfterTheirLabels)
{
    open();
    const auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    const auto value = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Value); };
    EXPECT_EQ(name(control<QComboBox>(1001)), "Port No.");
    EXPECT_EQ(name(rangeList()), "Max. Detect Range(m)");
    EXPECT_EQ(value(rangeList()), "2.25");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(rangeList())->role(), QAccessible::ComboBox);
}

TEST_F(MainWindowTest, MinimisingHidesTheBalloonAndEmptiesIt)
{
    open();
    CDigitalEdit* delay = control<CDigitalEdit>(1016);
    typeInto(delay, "99");
    QTest::keyClick(delay, Qt::Key_Tab);
    ASSERT_NE(delay->balloon().window(), nullptr);
    ASSERT_TRUE(delay->balloon().window()->isVisible());
    window->showMinimized();
    EXPECT_FALSE(delay->balloon().window()->isVisible());
    EXPECT_TRUE(delay->balloon().VisibleMessages().empty());
}

// Enter in a corrected box both shows the balloon and applies: the message box that follows
// must not sit under the balloon, which stays above every window.
TEST_F(MainWindowTest, AMessageBoxOverTheWindowHidesTheBalloon)
{
    open();
    CDigitalEdit* delay = control<CDigitalEdit>(1016);
    typeInto(delay, "99");
    QTest::keyClick(delay, Qt::Key_Tab);
    ASSERT_TRUE(delay->balloon().window()->isVisible());
    QMessageBox box(QMessageBox::Information, "t", "text", QMessageBox::Ok, window.get());
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delay->balloon().window()->isVisible());
    EXPECT_TRUE(delay->balloon().VisibleMessages().empty());
}

} // namespace
