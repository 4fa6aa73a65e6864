// The main window with real widgets on the offscreen platform, and the module simulator
// on a real pseudo-terminal where a module is needed.
#include "app/AppConfig.h"
#include "app/InterfaceTexts.h"
#include "tests/common/TempFolder.h"
#include "tools/vyrnsim/ModuleSimulator.h"
#include "ui/digitaledit/DigitalEdit.h"
#include "ui/window/KeltoVyrnToolDlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include "tests/common/ExpectedFiles.h"

#include <gtest/gtest.h>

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

TEST_F(MainWindowTest, RangeBeyondTheChoicesSelectsNoneAndExportsTheFirst)
{
    open("<AppConfig DetectMaxRange=\"30\"/>");
    EXPECT_EQ(rangeList()->currentIndex(), -1);
    EXPECT_EQ(enabledGateBoxes(), 0);
    EXPECT_TRUE(preset(0)->isChecked()); // no gate votes: Low
    click(1019);
    EXPECT_NE(readAll(folder / "Setting.xml").find("MAX_RANGE_IDX=\"0\""), std::string::npos);
    EXPECT_TRUE(messages.empty());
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
    openWithModule({.refuseWrite = 5}); // the third gate
    click(1018);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration Failed");
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(simulator->writes().size(), 4u);
    EXPECT_FALSE(simulator->inConfigMode());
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

TEST_F(ConnectedWindowTest, ModuleThatWentAwayIsOpenedAgainOrFreesTheControls)
{
    openWithModule();
    simulator->vanish();
    click(1018); // the library sees the hang-up
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Device Not Connected");

    click(1004); // reads "Disconn.", but there is no connection: open again, which fails
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, "Connect to Device Failed");
    EXPECT_EQ(control<QPushButton>(1004)->text(), "Connect");
    EXPECT_TRUE(control<QComboBox>(1001)->isEnabled());
    EXPECT_TRUE(control<QLineEdit>(1003)->isEnabled());
}

} // namespace
