// SPDX-License-Identifier: Apache-2.0
// The station window against simulated modules on real pseudo-terminals: Start, the tiles,
// the counters, Stop, and a log whose records are the ones vyrnctl station writes.
#include "config/ModuleParameters.h"
#include "device/FirmwareImage.h"
#include "files/AppConfigFile.h"
#include "tests/common/ExpectedFiles.h"
#include "tests/common/PostgresServer.h"
#include "tests/common/TempFolder.h"
#include "tests/tools/Process.h"
#include "tools/vyrnsim/ModuleSimulator.h"
#include "ui/language/InterfaceTexts.h"
#include "ui/station/StationWindow.h"
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/WindowTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QTimer>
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

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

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

// Parses the log one line at a time. A half-written or malformed line makes json::parse throw,
// which fails the calling test. The ordered json type keeps the keys in the order they were
// written, so a later dump() shows the order as well as the values.
std::vector<json> records(const fs::path& log)
{
    std::vector<json> out;
    for (const std::string& line : lines(fileText(log.string())))
        out.push_back(json::parse(line));
    return out;
}

// Used beside a comparison of the text: the time also reveals a file that was rewritten with the
// same bytes.
fs::file_time_type modified(const fs::path& file)
{
    return fs::last_write_time(file);
}

class StationWindowTest : public ::testing::Test
{
protected:
    TempFolder folder;
    // The directory given to the station as its ports directory. Each port in it is a symbolic
    // link to a pseudo-terminal, so a test picks the port names itself.
    fs::path fixture = folder.path / "fixture";
    fs::path settings = folder.path / "Setting.xml";
    // SetUp does not create this file, so its existence shows that a station has opened or written
    // it.
    fs::path log = folder.path / "line.jsonl";
    // Held by pointer so that the reference simulator() returns stays valid when a later call
    // makes the vector grow.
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

    // A complete, valid choice that tests alter one field at a time. The operator, batch and
    // verify values must match the vyrnctl arguments in the first test, or the records compared
    // there would differ.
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
    // A tile is named by its place on the board, its state and what it shows, as shown.
    EXPECT_TRUE(tileName(&window, fixture / "a").startsWith("socket 1, PASS, Serial number "))
        << tileName(&window, fixture / "a").toStdString();
    EXPECT_EQ(tileName(&window, fixture / "c"), "socket 3, FAIL, Serial number 303, The module refused a value. "
                                                "Nothing was changed on the module.");
    EXPECT_EQ(tileName(&window, fixture / "d"), "socket 4, NO ANSWER, The port is there but no module answers on it.");
    EXPECT_EQ(tile(&window, fixture / "d")->accessibleDescription(), QString::fromStdString((fixture / "d").string()));

    QTest::mouseClick(button(&window, "stationStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, kLong));
    EXPECT_EQ(window.statusText(), "Stopped.");
    EXPECT_TRUE(button(&window, "stationStart")->isEnabled());

    // The same modules through vyrnctl station (the refusing one anew: it refuses its fifth
    // write since it started): the same records but for their times, duration and id.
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
            for (const char* key : {"time", "duration_ms", "record_id", "started_at", "finished_at"})
                r->erase(key);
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
    EXPECT_TRUE(tileName(&window, fixture / "a").contains(", Working, Step ")) << tileName(&window, fixture / "a").toStdString();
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

    // Starts again from the valid choice, so the empty log path is the one thing wrong in this
    // second attempt.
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
    EXPECT_TRUE(two.statusText().endsWith("); stop it first")) << two.statusText().toStdString();
    {
        // The refusal in the interface's language; the holder is as its lock file names it.
        InterfaceTexts texts;
        texts.install("CHS");
        QTest::mouseClick(button(&two, "stationStart"), Qt::LeftButton);
        EXPECT_FALSE(two.running());
        EXPECT_TRUE(two.statusText().startsWith(QStringLiteral("日志 ") + QString::fromStdString(log.string())
                                                + QStringLiteral(" 正被另一个工位使用 (pid ")))
            << two.statusText().toStdString();
        texts.install("eng");
    }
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

// Station… opens with what was chosen the last time, across starts of the program.
TEST_F(StationWindowTest, StationOpensWithTheLastChoices)
{
    const fs::path config = folder.path / "appConfig.xml";
    const StationChoice typed = choice();
    for (int start = 0; start < 2; ++start) {
        AppConfigDocument settings(config);
        CKeltoVyrnToolDlg main(settings);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        QTest::mouseClick(main.findChild<QPushButton*>(QString::number(IDC_STATION)), Qt::LeftButton);
        auto* station = main.findChild<StationWindow*>();
        ASSERT_NE(station, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(station));
        if (start == 0) {
            EXPECT_EQ(station->choice().settingsPath, QString());
            const std::pair<const char*, QString> fields[] = {
                {"stationSettings", typed.settingsPath}, {"stationPortsDir", typed.portsDir}, {"stationLog", typed.logPath}, {"stationOperator", typed.operatorName}, {"stationBatch", typed.batch}};
            for (const auto& [name, text] : fields) {
                auto* edit = station->findChild<QLineEdit*>(QLatin1String(name));
                edit->setFocus();
                QTest::keyClicks(edit, text);
            }
            QTest::mouseClick(station->findChild<QCheckBox*>(QStringLiteral("stationVerify")), Qt::LeftButton,
                              {}, QPoint(4, 4));
            QTest::keyClick(station, Qt::Key_Escape);
            EXPECT_FALSE(station->isVisible());
        } else {
            const StationChoice shown = station->choice();
            EXPECT_EQ(shown.settingsPath, typed.settingsPath);
            EXPECT_EQ(shown.portsDir, typed.portsDir);
            EXPECT_EQ(shown.ports, QString());
            EXPECT_EQ(shown.logPath, typed.logPath);
            EXPECT_EQ(shown.operatorName, typed.operatorName);
            EXPECT_EQ(shown.batch, typed.batch);
            EXPECT_TRUE(shown.verify);
            EXPECT_TRUE(label(station, "stationSettingsHash").startsWith(QStringLiteral("SHA-256 ")));
        }
    }
    // Kept apart: the application file holds only what the main window stores.
    EXPECT_EQ(fileText(config.string()).find("Li Na"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder.path / "station.ini"));
}

// Answers each question box that opens with a click on the button named `answer`.
class QuestionAnswer
{
public:
    explicit QuestionAnswer(QString answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            text = box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == m_answer) {
                    ++asked;
                    QTest::mouseClick(b, Qt::LeftButton);
                }
        });
        m_timer.start(10);
    }
    QString text;
    int asked = 0;

private:
    QString m_answer;
    QTimer m_timer;
};

// Closing the main window while the station writes a module asks first; stopped, the module
// finishes and is recorded, and the window closes once it is done, working meanwhile. A
// module that takes longer than the limit is ended, recorded, and left out of configuration mode.
TEST_F(StationWindowTest, ClosingTheMainWindowDuringARunAsksThenKeepsEveryRecord)
{
    struct Case
    {
        int writeDelayMs;
        std::chrono::milliseconds limit;
        const char* result;
    };
    const Case cases[] = {{60, std::chrono::seconds(20), "PASS"}, {1500, std::chrono::milliseconds(100), "FAIL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        simulators.clear();
        fs::remove_all(fixture);
        fs::create_directories(fixture);
        fs::remove(log);
        SimulatorOptions slow;
        slow.writeDelayMs = c.writeDelayMs;
        ModuleSimulator& module = simulator(slow, "a");
        AppConfigDocument settings(folder.path / "appConfig.xml");
        auto main = std::make_unique<CKeltoVyrnToolDlg>(settings);
        main->setStationCloseLimit(c.limit);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        QTest::mouseClick(main->findChild<QPushButton*>(QString::number(IDC_STATION)), Qt::LeftButton);
        auto* station = main->findChild<StationWindow*>();
        ASSERT_NE(station, nullptr);
        station->setChoice(choice());
        QTest::mouseClick(button(station, "stationStart"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return station->board().inProgress() == 1; }, kLong));
        {
            QuestionAnswer keep("&Keep working");
            main->close();
            EXPECT_EQ(keep.asked, 1);
            EXPECT_EQ(keep.text, "The production station is running.");
        }
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(station->running());
        {
            QuestionAnswer stop("&Stop the station and close");
            main->close();
            EXPECT_EQ(stop.asked, 1);
        }
        EXPECT_TRUE(main->isVisible()); // until the module is done
        EXPECT_EQ(station->statusText(), "Stopping: the modules in progress finish first…");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !main->isVisible(); }, kLong));
        EXPECT_FALSE(station->running());
        EXPECT_FALSE(module.inConfigMode());
        const std::vector<json> logged = records(log);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0]["result"], c.result);
        main.reset();
    }
}

// Opened from the main window on a screen smaller than its usual size (the test runs again at
// scale factor 2), it opens inside the screen's free area, and what does not fit scrolls.
TEST_F(StationWindowTest, ItOpensInsideTheScreenAndScrollsWhatDoesNotFit)
{
    AppConfigDocument settings(folder.path / "appConfig.xml");
    CKeltoVyrnToolDlg main(settings);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QTest::mouseClick(main.findChild<QPushButton*>(QString::number(IDC_STATION)), Qt::LeftButton);
    auto* station = main.findChild<StationWindow*>();
    ASSERT_NE(station, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(station));
    const QRect available = station->screen()->availableGeometry();
    ASSERT_TRUE(QTest::qWaitFor([&] { return available.contains(station->frameGeometry()); }, kLong))
        << station->frameGeometry().width() << "x" << station->frameGeometry().height() << " on "
        << available.width() << "x" << available.height();
    auto* page = station->findChild<QScrollArea*>(QStringLiteral("stationPage"));
    ASSERT_NE(page, nullptr);
    for (const char* name : {"stationSettings", "stationStart"}) {
        QWidget* control = station->findChild<QWidget*>(QLatin1String(name));
        page->ensureWidgetVisible(control, 0, 0);
        QCoreApplication::processEvents();
        // Where a click lands: its middle is brought into view, whatever its width.
        const QPoint middle = control->mapTo(page->viewport(), control->rect().center());
        EXPECT_TRUE(page->viewport()->rect().contains(middle)) << name;
    }
    QTest::mouseClick(button(station, "stationStart"), Qt::LeftButton); // reached, and it answers
    EXPECT_EQ(station->statusText(), "Choose the Setting.xml to apply.");
}

TEST_F(StationWindowTest, StartIsKaiShiInChinese)
{
    InterfaceTexts texts;
    // Installed before the window is built, because the texts are checked straight after
    // construction.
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
              "socket 1, NOT LOGGED, Serial number 404, The result could not be written to the log. "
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
    EXPECT_EQ(tileName(&window, fixture / "a"), "socket 1, PASS, Serial number 505, Passed before with these "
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileName(&two, others / "same").endsWith(", Waiting, " + same + " is in use by another program"); }, kLong)) << (tileName(&two, others / "same")).toStdString();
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileName(&window, fixture / "a") == "socket 1, Waiting"; }, kLong))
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

// A module pulled in the middle of its write keeps its tile, in its place, with its FAIL and
// why, until the next module in that socket is configured.
TEST_F(StationWindowTest, AModulePulledDuringItsWriteKeepsItsFail)
{
    SimulatorOptions slow;
    // Two staged batches, each answered after a while: pulled after the first, the module is
    // in the middle of its write. (Version 4 sends the whole write at once.)
    slow.writeDelayMs = 500;
    slow.identity.protocolVersion = 3;
    slow.identity.serialNumber = 901;
    ModuleSimulator& pulled = simulator(slow, "a");
    simulator(SimulatorOptions{}, "b");
    StationWindow window(QString::fromStdString(toolVersion));
    window.setChoice(choice());
    window.show();
    QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(window.running()) << window.statusText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.board().tiles().size() == 2 && window.board().inProgress() >= 1
                                             && !pulled.writes().empty(); }, kLong));
    const auto before = place(&window, fixture / "a");
    // Held without reading, so that no other test's terminal takes the number while this
    // station still knows it.
    const int keepNumber = ::open(pulled.devicePath().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    fs::remove(fixture / "a");
    pulled.vanish();

    ASSERT_TRUE(QTest::qWaitFor([&] { return tileName(&window, fixture / "a").contains("Unplugged during its write."); }, kLong))
        << tileName(&window, fixture / "a").toStdString();
    EXPECT_TRUE(tileName(&window, fixture / "a").startsWith("socket 1, FAIL, Serial number 901, Unplugged during its write."))
        << tileName(&window, fixture / "a").toStdString();
    EXPECT_EQ(place(&window, fixture / "a"), before);
    EXPECT_EQ(window.board().failed(), 1);

    // Rounds without the port keep it; the next module there starts afresh.
    ModuleSimulator& next = simulator(SimulatorOptions{}, "a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileName(&window, fixture / "a").startsWith("socket 1, PASS"); }, kLong))
        << tileName(&window, fixture / "a").toStdString();
    EXPECT_EQ(next.writes().size(), kApplyWriteCount);
    QTest::mouseClick(button(&window, "stationStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, kLong));
    const std::vector<json> logged = records(log);
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [](const json& r) { return r["result"] == "FAIL"; }), 1);
    if (keepNumber >= 0)
        ::close(keepNumber);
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
    window.resize(820, 640); // two tiles side by side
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
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("stationTiles"));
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

// An image typed into the firmware field: one that cannot be used is refused at Start with
// the field that is wrong, touching nothing; a good one updates the module before it is
// configured, and its record says so.
TEST_F(StationWindowTest, TheFirmwareFieldUpdatesEachModuleBeforeItIsConfigured)
{
    std::ifstream keyFile(std::string(VYRN_TEST_KEY_DIR) + "/TEST-ONLY-firmware-signing.key", std::ios::binary);
    vyrn::device::firmware::SecretKey key{};
    keyFile.read(reinterpret_cast<char*>(key.data()), key.size());
    const std::vector<std::uint8_t> image =
        vyrn::device::firmware::packImage(std::vector<std::uint8_t>(6000, 0x5A), 0x4D31, 0x00020000, 1, key);
    const fs::path good = folder.path / "new.vfw", cut = folder.path / "cut.vfw";
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size() - 10);
    SimulatorOptions quick;
    quick.firmware.timing = {0, 0};
    quick.restartMs = 0;
    ModuleSimulator& module = simulator(quick, "a");

    StationWindow window(QString::fromStdString(toolVersion));
    window.setChoice(choice());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("stationFirmware"));
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClicks(field, QString::fromStdString(cut.string()));
    QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
    EXPECT_FALSE(window.running());
    EXPECT_TRUE(window.statusText().startsWith("cut.vfw cannot be used: the body length says 6000 bytes"))
        << window.statusText().toStdString();
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(module.requestsReceived(vyrn::device::protocol::CMD_IDENTIFY), 0);

    field->selectAll();
    QTest::keyClicks(field, QString::fromStdString(good.string()));
    QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(window.running()) << window.statusText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.board().passed() == 1; }, kLong));
    QTest::mouseClick(button(&window, "stationStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, kLong));
    const std::vector<json> written = records(log);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0]["firmware_before"], "0x00010000");
    EXPECT_EQ(written[0]["firmware_after"], "0x00020000");
    EXPECT_EQ(written[0]["firmware_update"], "updated");
    EXPECT_EQ(module.firmware().version, 0x00020000u);
    EXPECT_EQ(module.writes().size(), kApplyWriteCount);
}

// The database field, typed as an operator types it: the counter shows what waits while the
// database is down, and falls to none once it is back; the log is written all the same.
TEST_F(StationWindowTest, TheCounterShowsWhatWaitsForTheDatabase)
{
    PostgresServer database;
    std::string error;
    ASSERT_TRUE(database.start(&error)) << error;
    const fs::path pgpass = folder.path / "pgpass";
    std::ofstream(pgpass) << "127.0.0.1:" << database.port() << ":*:" << PostgresServer::kUser << ":"
                          << PostgresServer::kPassword << "\n";
    fs::permissions(pgpass, fs::perms::owner_read | fs::perms::owner_write);
    ::setenv("PGPASSFILE", pgpass.c_str(), 1);
    database.stop();

    StationWindow window(QString::fromStdString(toolVersion));
    window.setChoice(choice());
    window.show();
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("stationDatabase"));
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, QString::fromStdString(database.url()));
    QTest::mouseClick(button(&window, "stationStart"), Qt::LeftButton);
    ASSERT_TRUE(window.running()) << window.statusText().toStdString();
    SimulatorOptions one;
    one.identity.serialNumber = 501;
    simulator(one, "a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return label(&window, "stationUploadWaiting") == "Waiting to upload: 1"; },
                                kLong))
        << label(&window, "stationUploadWaiting").toStdString();
    EXPECT_EQ(records(log).size(), 1u);
    ASSERT_TRUE(database.resume(&error)) << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return label(&window, "stationUploadWaiting") == "Waiting to upload: 0"; },
                                kLong))
        << window.statusText().toStdString();
    EXPECT_EQ(database.sql("SELECT serial FROM station_records"), "501\n");
    QTest::mouseClick(button(&window, "stationStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, kLong));
    EXPECT_EQ(window.statusText(), "Stopped.");
    ::unsetenv("PGPASSFILE");
}
