// SPDX-License-Identifier: Apache-2.0
// The station window against simulated modules on real pseudo-terminals: Start, the tiles,
// the counters, Stop, and a log whose records are the ones vyrnctl station writes.
#include "config/ModuleParameters.h"
#include "files/AppConfigFile.h"
#include "tests/common/ExpectedFiles.h"
#include "tests/common/TempFolder.h"
#include "tests/tools/Process.h"
#include "tools/vyrnsim/ModuleSimulator.h"
#include "ui/language/InterfaceTexts.h"
#include "ui/station/StationWindow.h"
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/WindowTexts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sys/resource.h>

using vyrn::config::kApplyWriteCount;
using vyrn::files::AppConfigDocument;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;
using vyrn::ui::InterfaceTexts;
using vyrn::ui::StationChoice;
using vyrn::ui::StationWindow;

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr int kLong = 30000; // ms; a bound on a hang, not on speed

std::vector<json> records(const fs::path& log)
{
    std::vector<json> out;
    for (const std::string& line : lines(fileText(log.string())))
        out.push_back(json::parse(line));
    return out;
}

fs::file_time_type modified(const fs::path& file)
{
    return fs::last_write_time(file);
}

class StationWindowTest : public ::testing::Test
{
protected:
    TempFolder folder;
    fs::path fixture = folder.path / "fixture";
    fs::path settings = folder.path / "Setting.xml";
    fs::path log = folder.path / "line.jsonl";
    std::vector<std::unique_ptr<ModuleSimulator>> simulators;
    std::string toolVersion;

    void SetUp() override
    {
        fs::create_directories(fixture);
        std::ofstream(settings) << kDefaultSettingXml;
        // The version vyrnctl writes, so that its records and the window's compare whole.
        const ProcessResult version = runProcess({VYRNCTL_PATH, "--version"});
        toolVersion = version.out.substr(version.out.find(' ') + 1);
        toolVersion.erase(toolVersion.find_last_not_of('\n') + 1);
    }

    ModuleSimulator& simulator(const SimulatorOptions& options, const char* link)
    {
        simulators.push_back(std::make_unique<ModuleSimulator>(options));
        std::string error;
        EXPECT_TRUE(simulators.back()->start(&error)) << error;
        fs::create_symlink(simulators.back()->devicePath(), fixture / link);
        return *simulators.back();
    }

    StationChoice choice() const
    {
        StationChoice c;
        c.settingsPath = QString::fromStdString(settings.string());
        c.portsDir = QString::fromStdString(fixture.string());
        c.logPath = QString::fromStdString(log.string());
        c.operatorName = QStringLiteral("Li Na");
        c.batch = QStringLiteral("B-7");
        c.verify = true;
        return c;
    }

    static QPushButton* button(QWidget* window, const char* name)
    {
        return window->findChild<QPushButton*>(QLatin1String(name));
    }
    static QString tileName(QWidget* window, const fs::path& port)
    {
        QWidget* tile = window->findChild<QWidget*>(QStringLiteral("stationTile:") + QString::fromStdString(port.string()));
        return tile ? tile->accessibleName() : QString();
    }
    static QWidget* tile(QWidget* window, const fs::path& port)
    {
        return window->findChild<QWidget*>(QStringLiteral("stationTile:") + QString::fromStdString(port.string()));
    }
    // Row and column of a port's tile on the board; {-1, -1} without one.
    static std::pair<int, int> place(QWidget* window, const fs::path& port)
    {
        QWidget* t = tile(window, port);
        if (!t)
            return {-1, -1};
        auto* grid = qobject_cast<QGridLayout*>(t->parentWidget()->layout());
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(t), &row, &column, &rows, &columns);
        return {row, column};
    }
    static QString label(QWidget* window, const char* name)
    {
        return window->findChild<QLabel*>(QLatin1String(name))->text();
    }
};

} // namespace

TEST_F(StationWindowTest, StartConfiguresEveryPortAndLogsWhatVyrnctlStationLogs)
{
    // Two good modules from one vyrnsim, a module that refuses its fifth write (a staging one:
    // it keeps what it held), a silent one.
    RunningProcess vyrnsim = startProcess({VYRNSIM_PATH, "--modules", "2"});
    ASSERT_GT(vyrnsim.pid, 0);
    const std::string first = readLine(vyrnsim), second = readLine(vyrnsim);
    fs::create_symlink(first, fixture / "a");
    fs::create_symlink(second, fixture / "b");
    SimulatorOptions refusing;
    refusing.refuseWrite = 5;
    refusing.identity.serialNumber = 303;
    refusing.identity.protocolVersion = 3; // version 4 would take the rest: it held the refused value
    simulator(refusing, "c");
    SimulatorOptions silent;
    silent.answerLimit = 0;
    simulator(silent, "d");
    const std::string settingsBefore = fileText(settings.string());
    const auto settingsTime = modified(settings);

    StationWindow window(QString::fromStdString(toolVersion));
    window.setChoice(choice());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(label(&window, "stationSettingsHash").startsWith(QStringLiteral("SHA-256 ")));
    QCoreApplication::processEvents();
    // Nothing happens before Start: no log, no module touched.
    EXPECT_FALSE(window.running());
    EXPECT_FALSE(fs::exists(log));
    EXPECT_TRUE(simulators[0]->writes().empty());

    QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(window.running()) << window.statusText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.board().passed() == 2 && window.board().failed() == 1
                                             && window.board().noAnswer() == 1; }, kLong));
    EXPECT_EQ(label(&window, "stationPassed"), "Passed: 2");
    EXPECT_EQ(label(&window, "stationFailed"), "Failed: 1");
    EXPECT_EQ(label(&window, "stationNoAnswer"), "No answer: 1");
    EXPECT_TRUE(tileName(&window, fixture / "a").startsWith(QString::fromStdString((fixture / "a").string()) + ": PASS, Serial number "))
        << tileName(&window, fixture / "a").toStdString();
    EXPECT_EQ(tileName(&window, fixture / "c"), QString::fromStdString((fixture / "c").string())
                                                    + ": FAIL, Serial number 303 The module refused a value. "
                                                      "Nothing was changed on the module.");
    EXPECT_EQ(tileName(&window, fixture / "d"), QString::fromStdString((fixture / "d").string())
                                                    + ": NO ANSWER, The port is there but no module answers on it.");

    QTest::mouseClick(button(&window, "stationStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, kLong));
    EXPECT_EQ(window.statusText(), "Stopped.");
    EXPECT_TRUE(button(&window, "stationStart")->isEnabled());

    // The same modules through vyrnctl station (the refusing one anew: it refuses its fifth
    // write since it started): the same records but for their time and duration.
    fs::remove(fixture / "c");
    simulator(refusing, "c");
    const fs::path vyrnctlLog = folder.path / "vyrnctl.jsonl";
    RunningProcess station = startProcess({VYRNCTL_PATH, "station", "--settings", settings.string(), "--verify",
                                           "--log", vyrnctlLog.string(), "--ports-dir", fixture.string(),
                                           "--operator", "Li Na", "--batch", "B-7"});
    for (int i = 0; i < 4; ++i)
        readLine(station); // one printed line per record, once it is on the disk
    EXPECT_EQ(stopProcess(station, SIGINT), 0);
    stopProcess(vyrnsim, SIGTERM);

    std::map<std::string, json> ours, theirs;
    for (json r : records(log))
        ours[r["port"]] = r;
    for (json r : records(vyrnctlLog))
        theirs[r["port"]] = r;
    ASSERT_EQ(ours.size(), 4u) << fileText(log.string());
    ASSERT_EQ(theirs.size(), 4u) << fileText(vyrnctlLog.string());
    for (auto& [port, record] : ours) {
        json other = theirs[port];
        for (json* r : {&record, &other}) {
            EXPECT_TRUE(r->contains("time"));
            r->erase("time");
            r->erase("duration_ms");
        }
        EXPECT_EQ(record.dump(), other.dump()) << port;
    }
    EXPECT_EQ(ours[(fixture / "c").string()]["result"], "FAIL");
    EXPECT_EQ(ours[(fixture / "c").string()]["exit_status"], 7);
    EXPECT_EQ(ours[(fixture / "d").string()]["result"], "NO ANSWER");
    EXPECT_EQ(ours[(fixture / "a").string()]["verify"]["result"], "matched");
    EXPECT_EQ(ours[(fixture / "a").string()]["operator"], "Li Na");

    EXPECT_EQ(fileText(settings.string()), settingsBefore);
    EXPECT_EQ(modified(settings), settingsTime);
}

TEST_F(StationWindowTest, StopLetsTheModuleInProgressFinish)
{
    SimulatorOptions slow;
    slow.writeDelayMs = 60; // a second or more of writes: Stop comes in the middle
    ModuleSimulator& module = simulator(slow, "a");
    StationWindow window(QString::fromStdString(toolVersion));
    window.setChoice(choice());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.board().inProgress() == 1; }, kLong));
    EXPECT_TRUE(tileName(&window, fixture / "a").contains(": Working, Step ")) << tileName(&window, fixture / "a").toStdString();
    QTest::mouseClick(button(&window, "stationStop"), Qt::LeftButton);
    EXPECT_EQ(window.statusText(), "Stopping: the modules in progress finish first…");
    EXPECT_FALSE(button(&window, "stationStop")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, kLong));

    EXPECT_EQ(window.board().passed(), 1);
    EXPECT_FALSE(module.inConfigMode());
    EXPECT_EQ(module.writes().size(), kApplyWriteCount);
    const std::vector<json> logged = records(log);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["result"], "PASS");
}

// Closing the window (Escape) while a module is written waits for it, then closes.
TEST_F(StationWindowTest, EscapeWhileRunningClosesOnceTheModuleIsDone)
{
    SimulatorOptions slow;
    slow.writeDelayMs = 40;
    ModuleSimulator& module = simulator(slow, "a");
    StationWindow window(QString::fromStdString(toolVersion));
    window.setChoice(choice());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.board().inProgress() == 1; }, kLong));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, kLong));
    EXPECT_FALSE(module.inConfigMode());
    EXPECT_EQ(records(log).size(), 1u);
}

TEST_F(StationWindowTest, StartSaysWhatIsMissingAndTouchesNothing)
{
    StationWindow window(QString::fromStdString(toolVersion));
    StationChoice c = choice();
    c.settingsPath = QString::fromStdString((folder.path / "missing.xml").string());
    window.setChoice(c);
    window.show();
    QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
    EXPECT_FALSE(window.running());
    EXPECT_TRUE(window.statusText().startsWith("missing.xml cannot be used: ")) << window.statusText().toStdString();
    EXPECT_FALSE(fs::exists(log));

    c = choice();
    c.logPath.clear();
    window.setChoice(c);
    QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
    EXPECT_FALSE(window.running());
    EXPECT_EQ(window.statusText(), "Choose the log file: every module's result is written there.");
}

// The empty board waits for the fixture only while the station runs; before Start and after
// Stop it says that nothing happens until Start.
TEST_F(StationWindowTest, TheEmptyBoardSaysWhetherTheStationWatches)
{
    StationWindow window(QString::fromStdString(toolVersion));
    window.setChoice(choice());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(label(&window, "stationNoPorts"), "Nothing is configured until you press Start.");
    QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(window.running()) << window.statusText().toStdString();
    EXPECT_EQ(label(&window, "stationNoPorts"), "No port yet: waiting for the fixture.");
    QTest::mouseClick(button(&window, "stationStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, kLong));
    EXPECT_EQ(label(&window, "stationNoPorts"), "Nothing is configured until you press Start.");
}

// A second station on the same log is refused, whichever program runs the first.
TEST_F(StationWindowTest, ASecondStationOnTheSameLogIsRefused)
{
    StationWindow one(QString::fromStdString(toolVersion)), two(QString::fromStdString(toolVersion));
    one.setChoice(choice());
    StationChoice c = choice();
    c.portsDir = QString::fromStdString((folder.path / "other").string());
    two.setChoice(c);
    QTest::mouseClick(button(&one, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(one.running());
    QTest::mouseClick(button(&two, "stationStart"), Qt::LeftButton);
    EXPECT_FALSE(two.running());
    EXPECT_TRUE(two.statusText().startsWith("the log " + QString::fromStdString(log.string())
                                            + " is in use by another station (pid "))
        << two.statusText().toStdString();
    QTest::mouseClick(button(&one, "stationStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !one.running(); }, kLong));
}

// Opened from the main window's button, a run there leaves appConfig.xml as it was.
TEST_F(StationWindowTest, OpenedFromTheMainWindowItLeavesAppConfigAlone)
{
    const fs::path config = folder.path / "appConfig.xml";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<AppConfig Language=\"en\" />\n";
    AppConfigDocument settings(config);
    const std::string before = fileText(config.string());
    const auto configTime = modified(config);
    SimulatorOptions options;
    simulator(options, "a");

    CKeltoVyrnToolDlg main(settings);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QTest::mouseClick(main.findChild<QPushButton*>(QString::number(IDC_STATION)), Qt::LeftButton);
    auto* station = main.findChild<StationWindow*>();
    ASSERT_NE(station, nullptr);
    ASSERT_TRUE(station->isVisible());
    station->setChoice(choice());
    QTest::mouseClick(button(station, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return station->board().passed() == 1; }, kLong));
    QTest::mouseClick(button(station, "stationStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station->running(); }, kLong));
    station->close();

    EXPECT_EQ(fileText(config.string()), before);
    EXPECT_EQ(modified(config), configTime);
}

TEST_F(StationWindowTest, StartIsKaiShiInChinese)
{
    InterfaceTexts texts;
    texts.install("CHS");
    StationWindow window(QString::fromStdString(toolVersion));
    EXPECT_EQ(button(&window, "stationStart")->text(), QStringLiteral("开始"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("VyrnM1生产工位"));
}

// A full disk (a file size limit here, for root and a user alike): the module's tile and
// record line lead with NOT LOGGED in the colour of a failure, counted apart, and the log
// keeps no part of the record.
TEST_F(StationWindowTest, AResultTheLogCannotHoldIsNotLoggedAndNoPass)
{
    SimulatorOptions options;
    options.identity.serialNumber = 404;
    simulator(options, "a");
    const std::string whole = std::string(999, 'x') + "\n";
    std::ofstream(log, std::ios::binary) << whole;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit limit = before;
    limit.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

    StationWindow window(QString::fromStdString(toolVersion));
    window.setChoice(choice());
    window.show();
    QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, kLong));
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(window.board().notLogged(), 1);
    EXPECT_EQ(window.board().passed(), 0);
    EXPECT_EQ(window.board().failed(), 0);
    EXPECT_EQ(label(&window, "stationNotLogged"), "Not logged: 1");
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("stationNotLogged"))->isVisibleTo(&window));
    EXPECT_EQ(tileName(&window, fixture / "a"),
              QString::fromStdString((fixture / "a").string())
                  + ": NOT LOGGED, Serial number 404 The result could not be written to the log. "
                    "The module took the configuration.");
    QWidget* tile = window.findChild<QWidget*>(QStringLiteral("stationTile:")
                                               + QString::fromStdString((fixture / "a").string()));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->palette().color(QPalette::Window), QColor(0xb3, 0x26, 0x1e)); // a FAIL tile's
    const QString row = window.findChild<QListWidget*>(QStringLiteral("stationRecords"))->item(0)->text();
    EXPECT_TRUE(row.contains(QStringLiteral("  NOT LOGGED  "))) << row.toStdString();
    EXPECT_EQ(window.statusText(), "Stopped: a result could not be written to the log.");
    EXPECT_EQ(fileText(log.string()), whole);
}

// Started again with the module still in the fixture: it passed with these settings and
// holds them, so it is shown as passed, neither written nor logged again.
TEST_F(StationWindowTest, StartedAgainOverAModuleThatPassedItShowsItPassedWithoutANewRecord)
{
    SimulatorOptions options;
    options.identity.serialNumber = 505;
    ModuleSimulator& module = simulator(options, "a");
    StationWindow window(QString::fromStdString(toolVersion));
    window.setChoice(choice());
    window.show();
    for (int run = 0; run < 2; ++run) {
        QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
        ASSERT_TRUE(window.running()) << window.statusText().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.board().passed() + window.board().passedBefore() == 1; }, kLong));
        QTest::mouseClick(button(&window, "stationStop"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, kLong));
    }
    EXPECT_EQ(window.board().passedBefore(), 1);
    EXPECT_EQ(window.board().passed(), 0);
    EXPECT_EQ(label(&window, "stationPassedBefore"), "Passed before: 1");
    EXPECT_EQ(tileName(&window, fixture / "a"), QString::fromStdString((fixture / "a").string())
                                                    + ": PASS, Serial number 505 Passed before with these "
                                                      "settings; not configured again.");
    EXPECT_EQ(module.writes().size(), kApplyWriteCount);
    EXPECT_EQ(records(log).size(), 1u);
}

// The same module through a folder of links of its own is refused too: the claim is on the device.
TEST_F(StationWindowTest, ASecondStationOnTheSameModuleUnderAnotherNameIsRefused)
{
    ModuleSimulator& module = simulator(SimulatorOptions{}, "a");
    const fs::path others = folder.path / "others";
    fs::create_directories(others);
    fs::create_symlink(module.devicePath(), others / "same");
    StationWindow one(QString::fromStdString(toolVersion)), two(QString::fromStdString(toolVersion));
    one.setChoice(choice());
    StationChoice c = choice();
    c.portsDir = QString::fromStdString(others.string());
    c.logPath = QString::fromStdString((folder.path / "two.jsonl").string());
    two.setChoice(c);
    QTest::mouseClick(button(&one, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return one.board().passed() == 1; }, kLong));
    QTest::mouseClick(button(&two, "stationStart"), Qt::LeftButton);
    EXPECT_FALSE(two.running());
    EXPECT_TRUE(two.statusText().startsWith("the port " + QString::fromStdString((others / "same").string())
                                            + " is in use by another station (pid "))
        << two.statusText().toStdString();

    // Found there only later: its tile says it is held, and the module is left alone.
    fs::remove(others / "same");
    QTest::mouseClick(button(&two, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(two.running()) << two.statusText().toStdString();
    fs::create_symlink(module.devicePath(), others / "same");
    const QString same = QString::fromStdString((others / "same").string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileName(&two, others / "same") == same + ": Waiting, " + same + " is in use by another program"; }, kLong)) << (tileName(&two, others / "same")).toStdString();
    QTest::mouseClick(button(&two, "stationStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !two.running(); }, kLong));
    QTest::mouseClick(button(&one, "stationStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !one.running(); }, kLong));
    EXPECT_EQ(module.writes().size(), kApplyWriteCount);
    EXPECT_TRUE(records(folder.path / "two.jsonl").empty());
}

// A module pulled and put back: its tile waits where it was, no other tile moves, and the
// module that passed twice is one passed module, with both records in the log. (It waits
// with qWaitFor: a failed QTRY_ only returns, which gtest does not count.)
TEST_F(StationWindowTest, APulledModuleLeavesEveryTileInPlaceAndPassesOnce)
{
    SimulatorOptions options;
    std::vector<ModuleSimulator*> modules;
    std::uint32_t serial = 700;
    for (const char* port : {"a", "b", "c"}) {
        options.identity.serialNumber = ++serial; // three modules, not one three times
        modules.push_back(&simulator(options, port));
    }
    ModuleSimulator& pulled = *modules[0];
    StationWindow window(QString::fromStdString(toolVersion));
    window.setChoice(choice());
    window.show();
    QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(window.running()) << window.statusText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.board().rows().size() == 3; }, kLong));
    EXPECT_EQ(label(&window, "stationPassed"), "Passed: 3");
    const std::map<std::string, std::pair<int, int>> before{
        {"a", place(&window, fixture / "a")}, {"b", place(&window, fixture / "b")}, {"c", place(&window, fixture / "c")}};

    fs::remove(fixture / "a");
    const QString a = QString::fromStdString((fixture / "a").string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileName(&window, fixture / "a") == a + ": Waiting"; }, kLong))
        << tileName(&window, fixture / "a").toStdString();
    for (const auto& [port, where] : before)
        EXPECT_EQ(place(&window, fixture / port), where) << port;

    fs::create_symlink(pulled.devicePath(), fixture / "a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.board().rows().size() == 4; }, kLong));
    for (const auto& [port, where] : before)
        EXPECT_EQ(place(&window, fixture / port), where) << port;
    EXPECT_EQ(label(&window, "stationPassed"), "Passed: 3");
    QTest::mouseClick(button(&window, "stationStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, kLong));
    EXPECT_EQ(records(log).size(), 4u);
    EXPECT_EQ(pulled.writes().size(), 2 * kApplyWriteCount);
}

// Two by-id names that differ only at their end: each tile keeps both ends, the whole name in its tip.
TEST_F(StationWindowTest, ALongPortNameIsCutInTheMiddle)
{
    const std::string head = "usb-Kelto_Vyrn_Radar_Module_of_the_second_production_line_";
    SimulatorOptions options;
    options.identity.serialNumber = 801;
    simulator(options, (head + "0000A1-if00-port0").c_str());
    options.identity.serialNumber = 802;
    simulator(options, (head + "0000B2-if00-port0").c_str());
    StationWindow window(QString::fromStdString(toolVersion));
    window.setChoice(choice());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.board().tiles().size() == 2; }, kLong));
    QCoreApplication::processEvents();
    for (const char* end : {"0000A1-if00-port0", "0000B2-if00-port0"}) {
        QWidget* t = tile(&window, fixture / (head + end));
        ASSERT_NE(t, nullptr) << end;
        auto* name = t->findChild<QLabel*>(QStringLiteral("stationTilePort"));
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->text().startsWith(QStringLiteral("usb-Kelto"))) << name->text().toStdString();
        EXPECT_TRUE(name->text().contains(QChar(0x2026))) << name->text().toStdString();
        EXPECT_TRUE(name->text().endsWith(QString::fromLatin1(end).mid(4))) << name->text().toStdString();
        EXPECT_EQ(name->toolTip(), QString::fromStdString(head + end));
    }
    QTest::mouseClick(button(&window, "stationStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, kLong));
}

// Seven tiles on a narrow window: the board wraps to its width and scrolls down to the last.
TEST_F(StationWindowTest, EveryTileIsReachableOnANarrowWindow)
{
    SimulatorOptions silent;
    silent.answerLimit = 0;
    std::vector<std::string> ports;
    for (char port = 'a'; port < 'h'; ++port) {
        ports.emplace_back(1, port);
        simulator(silent, ports.back().c_str());
    }
    StationWindow window(QString::fromStdString(toolVersion));
    window.setChoice(choice());
    window.resize(560, 640);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.board().tiles().size() == 7; }, kLong));
    QCoreApplication::processEvents();
    auto* scroll = window.findChild<QScrollArea*>();
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0); // no tile beside the window's edge
    for (const std::string& port : ports) {
        QWidget* t = tile(&window, fixture / port);
        ASSERT_NE(t, nullptr) << port;
        scroll->ensureWidgetVisible(t, 0, 0);
        QCoreApplication::processEvents();
        const QRect shown(t->mapTo(scroll->viewport(), QPoint(0, 0)), t->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << port;
    }
    QTest::mouseClick(button(&window, "stationStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, kLong));
}

// The state is read from 2 m: at least 9 mm of cap height on this screen, more on a wider window.
TEST_F(StationWindowTest, TheStateIsLargeEnoughToReadFromTwoMetres)
{
    simulator(SimulatorOptions{}, "a");
    StationWindow window(QString::fromStdString(toolVersion));
    window.setChoice(choice());
    window.resize(560, 640);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.board().rows().size() == 1; }, kLong));
    QCoreApplication::processEvents();
    auto* state = tile(&window, fixture / "a")->findChild<QLabel*>(QStringLiteral("stationTileState"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), "PASS");
    const qreal nineMm = 9 / 25.4 * window.screen()->physicalDotsPerInch();
    const qreal narrow = QFontMetricsF(state->font()).capHeight();
    EXPECT_GE(narrow, nineMm);
    EXPECT_LE(QFontMetrics(state->font()).horizontalAdvance(QStringLiteral("NOT LOGGED")), state->width());

    window.resize(1400, 900);
    QCoreApplication::processEvents();
    EXPECT_GT(QFontMetricsF(state->font()).capHeight(), narrow * 1.5);
    QTest::mouseClick(button(&window, "stationStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, kLong));
}
