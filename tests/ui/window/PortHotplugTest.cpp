// The port list follows ports that come and go without Refresh: through a fake watcher
// that fires the same signal the real one does, and through the real folder watcher with
// a pseudo-terminal link appearing in a watched temporary folder.
#include "files/AppConfigFile.h"
#include "tests/common/TempFolder.h"
#include "tools/vyrnsim/ModuleSimulator.h"
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/PortWatcher.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class FakePortWatcher : public PortWatcher
{
public:
    void fire() { emit portsChanged(); }
};

class PortHotplugTest : public ::testing::Test
{
protected:
    TempFolder folder;
    std::vector<std::string> systemPorts;
    std::vector<CKeltoVyrnToolDlg::Message> messages;
    std::unique_ptr<CKeltoVyrnToolDlg> window;
    FakePortWatcher* watcher = nullptr;

    void open(const std::string& appConfig = "<AppConfig/>")
    {
        writeAll(folder / "appConfig.xml", appConfig);
        OpenAppConfig(folder / "appConfig.xml");
        window = std::make_unique<CKeltoVyrnToolDlg>();
        window->setMessagePresenter([this](QWidget*, const CKeltoVyrnToolDlg::Message& m) { messages.push_back(m); });
        window->setPortLister([this] { return systemPorts; });
        watcher = new FakePortWatcher;
        window->setPortWatcher(watcher);
        window->RefreshPorts();
        window->show();
    }
    QComboBox* ports() const { return window->findChild<QComboBox*>(QStringLiteral("1001")); }
    QStringList shown() const
    {
        QStringList names;
        for (int i = 0; i < ports()->count(); ++i)
            names << ports()->itemText(i);
        return names;
    }
    void select(const QString& name) { ports()->setCurrentIndex(ports()->findText(name)); }
};

TEST_F(PortHotplugTest, PortsComeAndGoKeepingTheSelection)
{
    systemPorts = {"ttyS0", "ttyUSB0"};
    open();
    select("ttyUSB0");

    systemPorts = {"ttyS0", "ttyUSB0", "ttyACM0"}; // an adapter plugged in
    watcher->fire();
    EXPECT_EQ(shown(), QStringList({"ttyS0", "ttyUSB0", "ttyACM0"}));
    EXPECT_EQ(ports()->currentText(), "ttyUSB0");

    systemPorts = {"ttyUSB0", "ttyACM0"}; // another one pulled: the choice stays
    watcher->fire();
    EXPECT_EQ(shown(), QStringList({"ttyUSB0", "ttyACM0"}));
    EXPECT_EQ(ports()->currentText(), "ttyUSB0");

    systemPorts = {"ttyACM0"}; // the chosen one pulled: the first one left
    watcher->fire();
    EXPECT_EQ(shown(), QStringList({"ttyACM0"}));
    EXPECT_EQ(ports()->currentText(), "ttyACM0");

    systemPorts = {};
    watcher->fire();
    EXPECT_EQ(ports()->count(), 0);
    EXPECT_EQ(ports()->currentIndex(), -1);

    // Refresh still rebuilds and selects the first entry.
    systemPorts = {"ttyS0", "ttyUSB1"};
    watcher->fire();
    select("ttyUSB1");
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("1002")), Qt::LeftButton);
    EXPECT_EQ(ports()->currentText(), "ttyS0");
}

TEST_F(PortHotplugTest, HandAddedPortsStayFirstAndAreNotRepeated)
{
    systemPorts = {"ttyUSB0"};
    open("<AppConfig ExtraSerialPorts=\"/dev/vyrn-extra;/dev/ttyUSB1\"/>");
    systemPorts = {"ttyUSB0", "ttyUSB1"};
    watcher->fire();
    EXPECT_EQ(shown(), QStringList({"/dev/vyrn-extra", "/dev/ttyUSB1", "ttyUSB0"}));
}

TEST_F(PortHotplugTest, WhileConnectedTheListWaitsForTheDisconnect)
{
    ModuleSimulator simulator;
    std::string error;
    ASSERT_TRUE(simulator.start(&error)) << error;
    systemPorts = {"ttyS0"};
    open("<AppConfig ExtraSerialPorts=\"" + simulator.devicePath() + "\"/>");
    select(QString::fromStdString(simulator.devicePath()));
    auto* connect = window->findChild<QPushButton*>(QStringLiteral("1004"));
    QTest::mouseClick(connect, Qt::LeftButton);
    ASSERT_TRUE(messages.empty());
    ASSERT_FALSE(ports()->isEnabled());

    systemPorts = {"ttyUSB0"};
    watcher->fire();
    EXPECT_EQ(shown(), QStringList({QString::fromStdString(simulator.devicePath()), "ttyS0"}));

    QTest::mouseClick(connect, Qt::LeftButton); // disconnect
    EXPECT_TRUE(ports()->isEnabled());
    EXPECT_EQ(shown(), QStringList({QString::fromStdString(simulator.devicePath()), "ttyUSB0"}));
    EXPECT_EQ(ports()->currentText(), QString::fromStdString(simulator.devicePath()));
}

// The real watcher on a temporary folder; the system's ports are the character devices
// linked there.
TEST_F(PortHotplugTest, RealWatcherSeesAPseudoTerminalLinkComeAndGo)
{
    const fs::path devices = folder / "devices";
    fs::create_directories(devices);
    systemPorts = {};
    open();
    window->setPortLister([devices] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(devices)) {
            std::error_code error;
            if (fs::is_character_file(entry.path(), error))
                names.push_back(entry.path().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    });
    window->setPortWatcher(new FolderPortWatcher({QString::fromStdString(devices.string())}));

    int master = -1, slave = -1;
    char name[128] = {};
    termios raw{};
    cfmakeraw(&raw);
    ASSERT_EQ(::openpty(&master, &slave, name, &raw, nullptr), 0);
    const fs::path link = devices / "ttyVYRN0";
    fs::create_symlink(name, link);
    fs::create_symlink("/nonexistent", devices / "not-a-port"); // ignored by the lister
    EXPECT_TRUE(QTest::qWaitFor([&] { return ports()->count() == 1; }, 5000));
    EXPECT_EQ(ports()->currentText(), QString::fromStdString(link.string()));

    fs::remove(link);
    ::close(slave);
    ::close(master);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ports()->count() == 0; }, 5000));
}

} // namespace
