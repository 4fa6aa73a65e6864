// SPDX-License-Identifier: Apache-2.0
// The port list follows ports that come and go without Refresh: through a fake watcher
// that fires the same signal the real one does, and through the real folder watcher with
// a pseudo-terminal link appearing in a watched temporary folder. The system's first list
// comes after the window is shown, held back here until the test lets it go.
#include "files/AppConfigFile.h"
#include "tests/common/TempFolder.h"
#include "tools/vyrnsim/ModuleSimulator.h"
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/WindowTexts.h"
#include "ui/window/PortWatcher.h"

#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <future>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

using vyrn::files::AppConfigDocument;
using vyrn::ops::PortRound;
using vyrn::sim::ModuleSimulator;
using vyrn::ui::FolderPortWatcher;
using vyrn::ui::PortWatcher;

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
    std::optional<AppConfigDocument> settings; // outlives the window, which stores into it
    std::unique_ptr<CKeltoVyrnToolDlg> window;
    FakePortWatcher* watcher = nullptr;

    void open(const std::string& appConfig = "<AppConfig/>")
    {
        writeAll(folder / "appConfig.xml", appConfig);
        settings.emplace(folder / "appConfig.xml");
        window = std::make_unique<CKeltoVyrnToolDlg>(*settings);
        window->setMessagePresenter([this](QWidget*, const CKeltoVyrnToolDlg::Message& m) { messages.push_back(m); });
        window->portSource().setSystemPorts([this] { return systemPorts; });
        watcher = new FakePortWatcher;
        window->setPortWatcher(watcher);
        window->RefreshPorts();
        window->show();
    }
    QComboBox* ports() const { return window->findChild<QComboBox*>(QString::number(IDC_PORT_LIST)); }
    QStringList shown() const
    {
        QStringList names;
        for (int i = 0; i < ports()->count(); ++i)
            names << ports()->itemText(i);
        return names;
    }
    void select(const QString& name) { ports()->setCurrentIndex(ports()->findText(name)); }
};

// The system's list, asked on the window's thread, waits for release(); the window waits
// for that thread when it goes, so the fixture lets it go first.
class SlowSystemListTest : public PortHotplugTest
{
protected:
    std::promise<void> gate;
    bool released = false;

    void openWaiting(const std::vector<std::string>& system, const std::string& appConfig)
    {
        writeAll(folder / "appConfig.xml", appConfig);
        settings.emplace(folder / "appConfig.xml");
        window = std::make_unique<CKeltoVyrnToolDlg>(*settings);
        window->setMessagePresenter([this](QWidget*, const CKeltoVyrnToolDlg::Message& m) { messages.push_back(m); });
        window->portSource().setSystemPorts([opened = gate.get_future().share(), system] {
            opened.wait();
            return system;
        });
        watcher = new FakePortWatcher;
        window->setPortWatcher(watcher);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Lets the list go and waits until the window has taken it.
    bool release()
    {
        QSignalSpy completed(window.get(), &CKeltoVyrnToolDlg::portListCompleted);
        released = true;
        gate.set_value();
        return completed.wait(10000);
    }
    void typeIntoPortBox(const QString& text)
    {
        ports()->lineEdit()->setFocus();
        ports()->lineEdit()->selectAll();
        QTest::keyClicks(ports()->lineEdit(), text);
    }
    void TearDown() override
    {
        if (!released)
            gate.set_value();
        window.reset();
    }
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
    QTest::mouseClick(window->findChild<QPushButton*>(QString::number(IDC_REFRESH)), Qt::LeftButton);
    EXPECT_EQ(ports()->currentText(), "ttyS0");
}

// A hand-added port that is not there now is listed as absent: marked in its text (which
// a screen reader reads), greyed, with a tip; one that exists, or that the system lists, is not.
TEST_F(PortHotplugTest, HandAddedPortsStayFirstAreNotRepeatedAndShowWhetherTheyExist)
{
    int master = -1, slave = -1;
    char pty[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, pty, nullptr, nullptr), 0);
    systemPorts = {"ttyUSB0"};
    open("<AppConfig ExtraSerialPorts=\"/dev/vyrn-extra;/dev/ttyVYRN7;" + std::string(pty) + "\"/>");
    EXPECT_EQ(shown(), QStringList({"/dev/vyrn-extra (absent)", "/dev/ttyVYRN7 (absent)", pty, "ttyUSB0"}));
    EXPECT_EQ(ports()->currentIndex(), 0);
    EXPECT_EQ(ports()->itemData(0, Qt::ForegroundRole).value<QColor>(),
              ports()->palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_TRUE(ports()->itemData(0, Qt::ToolTipRole).toString().contains("does not exist now"));
    EXPECT_FALSE(ports()->itemData(2, Qt::ForegroundRole).isValid());

    systemPorts = {"ttyUSB0", "ttyVYRN7"}; // its adapter plugged in
    watcher->fire();
    EXPECT_EQ(shown(), QStringList({"/dev/vyrn-extra (absent)", "/dev/ttyVYRN7", pty, "ttyUSB0"}));
    ::close(slave);
    ::close(master);
}

// The user adds a port (and a note) to appConfig.xml while the window is open: Refresh
// lists it, and closing the window keeps the edit.
TEST_F(PortHotplugTest, PortAddedByHandWhileOpenIsListedAtRefreshAndKeptAtClose)
{
    int master = -1, slave = -1;
    char pty[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, pty, nullptr, nullptr), 0);
    const fs::path link = folder / "bench-port";
    fs::create_symlink(pty, link);
    systemPorts = {"ttyUSB0"};
    open("<AppConfig Language=\"eng\"/>");
    ASSERT_EQ(shown(), QStringList({"ttyUSB0"}));

    writeAll(folder / "appConfig.xml", "<!-- the bench -->\n<AppConfig Language=\"eng\" ExtraSerialPorts=\""
                                           + link.string() + ";/dev/vyrn-gone\" Custom=\"1\"/>\n");
    QTest::mouseClick(window->findChild<QPushButton*>(QString::number(IDC_REFRESH)), Qt::LeftButton);
    EXPECT_EQ(shown(), QStringList({QString::fromStdString(link.string()), "/dev/vyrn-gone (absent)", "ttyUSB0"}));

    window->close();
    window.reset();
    EXPECT_EQ(readAll(folder / "appConfig.xml"),
              "<?xml version=\"1.0\"?>\n"
              "<!-- the bench -->\n"
              "<AppConfig\n"
              "\tLanguage=\"eng\"\n"
              "\tExtraSerialPorts=\""
                  + link.string() + ";/dev/vyrn-gone\"\n"
                                    "\tCustom=\"1\"\n"
                                    "\tBaudRate=\"256000\"\n"
                                    "\tDetectMaxRange=\"2.250000\"\n"
                                    "\tInactiveTime=\"5\"\n"
                                    "\tSensitivityLevel=\"4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, \" />\n");
    ::close(slave);
    ::close(master);
}

TEST_F(PortHotplugTest, WhileConnectedTheListWaitsForTheDisconnect)
{
    ModuleSimulator simulator;
    std::string error;
    ASSERT_TRUE(simulator.start(&error)) << error;
    systemPorts = {"ttyS0"};
    open("<AppConfig ExtraSerialPorts=\"" + simulator.devicePath() + "\"/>");
    select(QString::fromStdString(simulator.devicePath()));
    auto* connect = window->findChild<QPushButton*>(QString::number(IDC_CONNECT));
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
    window->portSource().setSystemPorts([devices] {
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
    int rounds = 0;
    window->portSource().addRoundHook([&](const PortRound&) { ++rounds; });

    int master = -1, slave = -1;
    char name[128] = {};
    termios raw{};
    cfmakeraw(&raw);
    ASSERT_EQ(::openpty(&master, &slave, name, &raw, nullptr), 0);
    const fs::path link = devices / "ttyVYRN0";
    fs::create_symlink(name, link);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ports()->count() == 1; }, 10000));
    EXPECT_EQ(ports()->currentText(), QString::fromStdString(link.string()));

    // A change that is no port: the watcher's round finds the same ports and the list is
    // left as it is (an item mark survives).
    constexpr int kMark = Qt::UserRole + 9;
    ports()->setItemData(0, true, kMark);
    const int before = rounds;
    fs::create_symlink("/nonexistent", devices / "not-a-port"); // ignored by the lister
    ASSERT_TRUE(QTest::qWaitFor([&] { return rounds > before; }, 10000));
    EXPECT_EQ(ports()->count(), 1);
    EXPECT_TRUE(ports()->itemData(0, kMark).toBool());

    fs::remove(link);
    ::close(slave);
    ::close(master);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ports()->count() == 0; }, 10000));
}

// Shown at once with the names given by hand; the system's ports follow when they come,
// as a watcher's round: the user's choice kept, each absent mark as the whole list has it.
TEST_F(SlowSystemListTest, TheWindowIsShownWithTheKnownPortsAndTheSystemsFollow)
{
    int master = -1, slave = -1;
    char pty[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, pty, nullptr, nullptr), 0);
    openWaiting({"ttyS0", "ttyVYRN7"},
                "<AppConfig ExtraSerialPorts=\"/dev/vyrn-extra;/dev/ttyVYRN7\" TypedSerialPorts=\"" + std::string(pty) + "\"/>");
    EXPECT_FALSE(window->isPortListComplete());
    EXPECT_EQ(shown(), QStringList({"/dev/vyrn-extra (absent)", "/dev/ttyVYRN7 (absent)", pty}));
    EXPECT_EQ(ports()->currentIndex(), 0);
    select(pty);

    ASSERT_TRUE(release());
    EXPECT_EQ(shown(), QStringList({"/dev/vyrn-extra (absent)", "/dev/ttyVYRN7", pty, "ttyS0"}));
    EXPECT_EQ(ports()->currentText(), pty);
    EXPECT_FALSE(ports()->itemData(1, Qt::ForegroundRole).isValid()) << "no longer greyed";
    ::close(slave);
    ::close(master);
}

// Connect on a typed path does not wait for the system's list, nor does a path being typed
// give way to it.
TEST_F(SlowSystemListTest, ConnectAndTypingDoNotWaitForTheSystemsList)
{
    ModuleSimulator simulator;
    std::string error;
    ASSERT_TRUE(simulator.start(&error)) << error;
    const QString path = QString::fromStdString(simulator.devicePath());
    openWaiting({"ttyS0"}, "<AppConfig/>");
    ASSERT_EQ(ports()->count(), 0);
    typeIntoPortBox(path);
    auto* connect = window->findChild<QPushButton*>(QString::number(IDC_CONNECT));
    QTest::mouseClick(connect, Qt::LeftButton);
    ASSERT_TRUE(messages.empty()) << messages[0].detail.toStdString();
    EXPECT_EQ(connect->text(), "Disconn.");
    EXPECT_EQ(shown(), QStringList({path}));
    QTest::mouseClick(connect, Qt::LeftButton);
    EXPECT_FALSE(window->isPortListComplete());

    typeIntoPortBox("/dev/vyrn-half");
    ASSERT_TRUE(release());
    EXPECT_EQ(shown(), QStringList({path, "ttyS0"}));
    EXPECT_EQ(ports()->currentText(), "/dev/vyrn-half") << "the typing is the user's";
    EXPECT_TRUE(ports()->lineEdit()->hasFocus());
}

// Connected on a known name when the list comes: whether the list's answer is taken before
// the disconnect (held back to it, as a watcher's round) or after, the list ends whole with
// the connected port still chosen.
TEST_F(SlowSystemListTest, ConnectedOnAKnownNameTheListEndsWholeAtTheDisconnect)
{
    ModuleSimulator simulator;
    std::string error;
    ASSERT_TRUE(simulator.start(&error)) << error;
    const QString path = QString::fromStdString(simulator.devicePath());
    openWaiting({"ttyS0"}, "<AppConfig ExtraSerialPorts=\"" + simulator.devicePath() + "\"/>");
    auto* connect = window->findChild<QPushButton*>(QString::number(IDC_CONNECT));
    QTest::mouseClick(connect, Qt::LeftButton);
    ASSERT_TRUE(messages.empty()) << messages[0].detail.toStdString();

    QSignalSpy completed(window.get(), &CKeltoVyrnToolDlg::portListCompleted);
    released = true;
    gate.set_value();
    QTest::mouseClick(connect, Qt::LeftButton);
    ASSERT_TRUE(completed.count() > 0 || completed.wait(10000));
    EXPECT_EQ(shown(), QStringList({path, "ttyS0"}));
    EXPECT_EQ(ports()->currentText(), path);
}

} // namespace
