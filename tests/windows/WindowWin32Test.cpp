// SPDX-License-Identifier: Apache-2.0
// The window on Windows: the port list comes from the system's COM ports, and the window
// connects to a module on one and applies (against the simulator the test script links as
// VYRN_TEST_COM_PORT).
#include "app/Arguments.h"
#include "app/ToolkitSettings.h"
#include "device/RadarDevice.h"
#include "files/AppConfigFile.h"
#include "tests/common/TempFolder.h"
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/PortWatcher.h"
#include "ui/window/WindowTexts.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>
#include <dbt.h>

using vyrn::app::argumentTexts;
using vyrn::files::AppConfigDocument;

namespace {

class WindowWin32 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.emplace(folder / "appConfig.xml");
        window = std::make_unique<CKeltoVyrnToolDlg>(*settings);
        window->setMessagePresenter(
            [this](QWidget*, const CKeltoVyrnToolDlg::Message& message) { messages.push_back(message); });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The system's COM ports come after the window is shown.
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->isPortListComplete(); }, 10000));
    }

    template <typename T>
    T* control(int id) const
    {
        for (T* widget : window->findChildren<T*>()) {
            if (widget->property("controlId").toInt() == id)
                return widget;
        }
        ADD_FAILURE() << "no control " << id;
        return nullptr;
    }
    void click(int id) { QTest::mouseClick(control<QPushButton>(id), Qt::LeftButton); }

    TempFolder folder;
    std::vector<CKeltoVyrnToolDlg::Message> messages;
    std::optional<AppConfigDocument> settings;
    std::unique_ptr<CKeltoVyrnToolDlg> window;
};

} // namespace

TEST_F(WindowWin32, TitleHasTheProgramsFileVersion)
{
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" v" VYRN_EXPECTED_VERSION)))
        << window->windowTitle().toStdString();
}

TEST_F(WindowWin32, ListsTheComPortConnectsAndApplies)
{
    const char* port = std::getenv("VYRN_TEST_COM_PORT");
    if (!port || !*port)
        GTEST_SKIP() << "VYRN_TEST_COM_PORT names no port linked to a simulator";
    QComboBox* ports = control<QComboBox>(IDC_PORT_LIST);
    const int index = ports->findText(QString::fromLatin1(port));
    ASSERT_GE(index, 0) << "the system's list lacks " << port;
    ports->setCurrentIndex(index);
    click(IDC_CONNECT);
    ASSERT_TRUE(messages.empty()) << messages[0].detail.toStdString();
    EXPECT_EQ(control<QPushButton>(IDC_CONNECT)->text(), "Disconn.");

    click(IDC_APPLY);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration Succeed");
    click(IDC_CONNECT);
    EXPECT_EQ(control<QPushButton>(IDC_CONNECT)->text(), "Connect");

    // The module holds what the window sent: the range, then the last gate's thresholds.
    RadarDeviceHandle device = Kelto_Interface_RadarDevice_Serial_Create();
    ASSERT_TRUE(Kelto_Interface_RadarDevice_Serial_OpenByPortName(device, port, 256000, 3, 0, 0, 150));
    ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(device, 3, 150));
    std::uint32_t value = 0;
    ASSERT_TRUE(Kelto_Interface_RadarDevice_Protocol_GetParameter(device, 1, 0, &value, 500));
    EXPECT_EQ(value, 2u);
    ASSERT_TRUE(Kelto_Interface_RadarDevice_Protocol_GetParameter(device, 4, 15, &value, 500));
    EXPECT_EQ(value, 0x0122000Fu);
    EXPECT_TRUE(Kelto_Interface_RadarDevice_StopCmdMode(device));
    Kelto_Interface_RadarDevice_Serial_Destroy(device);
}

// A port the system does not list (its driver registers no COM name) but that answers
// when typed is used, and is not called absent while the window is connected on it.
TEST_F(WindowWin32, TypedUnlistedComPortConnectsAndIsNotCalledAbsent)
{
    const char* port = std::getenv("VYRN_TEST_UNLISTED_COM_PORT");
    if (!port || !*port)
        GTEST_SKIP() << "VYRN_TEST_UNLISTED_COM_PORT names no unlisted port linked to a simulator";
    QComboBox* ports = control<QComboBox>(IDC_PORT_LIST);
    ASSERT_LT(ports->findText(QString::fromLatin1(port)), 0) << port << " is listed";
    QTest::mouseClick(ports->lineEdit(), Qt::LeftButton);
    ports->lineEdit()->selectAll();
    QTest::keyClicks(ports->lineEdit(), QString::fromLatin1(port));
    click(IDC_CONNECT);
    ASSERT_TRUE(messages.empty()) << messages[0].detail.toStdString();
    EXPECT_EQ(control<QPushButton>(IDC_CONNECT)->text(), "Disconn.");
    EXPECT_EQ(ports->currentText(), QString::fromLatin1(port));
    click(IDC_CONNECT);
    EXPECT_EQ(control<QPushButton>(IDC_CONNECT)->text(), "Connect");
}

// vyrntool --station's file names reach the station as typed, though argv (in the ANSI code
// page) cannot spell them; Qt's own options, taken out of argv, are skipped.
// A device plugged in or pulled out asks for the list at once, not at the next poll.
TEST(DeviceChangeWin32, APluggedOrPulledDeviceListsThePortsAtOnce)
{
    std::vector<std::string> ports = {"COM3"};
    int asked = 0;
    vyrn::ui::PollingPortWatcher watcher([&] { ++asked; return ports; }, 3600 * 1000);
    int changes = 0;
    QObject::connect(&watcher, &vyrn::ui::PortWatcher::portsChanged, [&] { ++changes; });
    vyrn::ui::DeviceChangeFilter filter([&] { watcher.poll(); });
    DEV_BROADCAST_HDR port{};
    port.dbch_size = sizeof port;
    port.dbch_devicetype = DBT_DEVTYP_PORT;
    const auto deliver = [&](UINT message, WPARAM what) {
        MSG msg{};
        msg.message = message;
        msg.wParam = what;
        msg.lParam = reinterpret_cast<LPARAM>(&port);
        qintptr result = 0;
        EXPECT_FALSE(filter.nativeEventFilter("windows_generic_MSG", &msg, &result)) << "the window still sees it";
    };
    deliver(WM_DEVICECHANGE, DBT_DEVICEARRIVAL);
    EXPECT_EQ(changes, 1) << "the first list";
    ports.push_back("COM5");
    deliver(WM_DEVICECHANGE, DBT_DEVICEARRIVAL);
    EXPECT_EQ(changes, 2);
    ports.erase(ports.begin());
    deliver(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(changes, 3);
    deliver(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED); // the same list: nothing to say
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(asked, 4);
    deliver(WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE);
    deliver(WM_PAINT, 0);
    EXPECT_EQ(asked, 4) << "no other message asks";
}

// Qt's file dialogs keep their state in the registry: a key the program made goes with it,
// one that was there before stays.
TEST(ToolkitSettingsWin32, TheProgramTakesBackTheKeyItMade)
{
    const auto keyThere = [] {
        HKEY key = nullptr;
        const bool there = RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\QtProject", 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (there)
            RegCloseKey(key);
        return there;
    };
    const auto dialogWrites = [] {
        QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        settings.setValue(QStringLiteral("FileDialog/lastVisited"), QStringLiteral("file:///C:/"));
        settings.sync();
    };
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QtProject");
    {
        const vyrn::app::ToolkitSettingsCleanup cleanup;
        dialogWrites();
        EXPECT_TRUE(keyThere());
    }
    EXPECT_FALSE(keyThere()) << "made by the program: gone";
    dialogWrites(); // another Qt program's
    {
        const vyrn::app::ToolkitSettingsCleanup cleanup;
        dialogWrites();
    }
    EXPECT_TRUE(keyThere()) << "there before: left alone";
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QtProject");
}

TEST(Arguments, TakeEachArgumentFromTheWideCommandLine)
{
    const auto ansi = [](const std::wstring& wide) {
        char text[512] = {};
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text, sizeof text, nullptr, nullptr);
        return std::string(text);
    };
    const std::wstring path = L"C:\\J\u00fcrgen-\u4e2d\\Setting.xml";
    const std::wstring commandLine = L"vyrntool.exe -platform offscreen --station --settings \"" + path
                                     + L"\" --operator \u738b --batch \u6587";
    // What Qt leaves of argv: its own options gone, the rest in the ANSI code page.
    std::vector<std::string> narrow = {"vyrntool.exe", "--station", "--settings", ansi(path),
                                       "--operator", ansi(L"\u738b"), "--batch", ansi(L"\u6587")};
    std::vector<char*> argv;
    for (std::string& arg : narrow)
        argv.push_back(arg.data());
    const QStringList texts = argumentTexts(static_cast<int>(argv.size()), argv.data(), commandLine.c_str());
    EXPECT_EQ(texts, QStringList({"--station", "--settings", QString::fromWCharArray(path.c_str()), "--operator",
                                  QString::fromWCharArray(L"\u738b"), "--batch", QString::fromWCharArray(L"\u6587")}));

    // An argument the command line does not hold (argv changed by hand) is taken as it is.
    std::string extra = "--verify";
    argv.push_back(extra.data());
    EXPECT_EQ(argumentTexts(static_cast<int>(argv.size()), argv.data(), commandLine.c_str()).back(), "--verify");
}
