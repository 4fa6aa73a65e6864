// SPDX-License-Identifier: Apache-2.0
// Takes pictures of the main window as a person sees it: run under a real X server
// (Xvfb), so that the balloon, a window of its own, is in the picture too.
//   window-shots --language ENG|CHS [--balloon | --live SECONDS | --station | --replay] [--dark] [--focus-export] --out FILE.png [--config DIR]
// Without --config, appConfig.xml is where the program itself keeps it. --live (with
// --config) connects to a simulated module in which a person walks in, opens the live
// window and takes it after that many seconds. --replay (with --config) records a person
// walking in and out of a simulated module, plays it back and tries a lower threshold and
// a shorter delay.
#include "files/AppConfigFile.h"
#include "files/AppConfigPlace.h"
#include "operations/ModuleConnection.h"
#include "operations/Monitor.h"
#include "operations/ReadBack.h"
#include "tools/vyrnsim/ModuleSimulator.h"
#include "ui/language/InterfaceTexts.h"
#include "ui/live/LiveView.h"
#include "ui/live/ReplayWindow.h"
#include "ui/palette/DesktopPalette.h"
#include "ui/station/StationWindow.h"
#include "ui/window/KeltoVyrnToolDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QMessageBox>
#include <QCursor>
#include <QTimer>
#include <QToolTip>
#include <QPalette>
#include <QStyleFactory>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <cstdio>

using vyrn::files::AppConfigDocument;
using vyrn::files::defaultAppConfigPath;
using vyrn::sim::emptyScene;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;
using vyrn::sim::TargetKind;
using vyrn::ui::InterfaceTexts;
using vyrn::ui::StationBoard;
using vyrn::ui::StationChoice;
using vyrn::ui::StationWindow;

namespace {

// A dark desktop theme as Fusion draws it, disabled colours included.

} // namespace

// The station after a round of a fixture: two modules passed, one refused a value, one port
// silent, and a slow module still being written.
int shootStation(const std::filesystem::path& folder, const QString& out)
{
    const std::filesystem::path fixture = folder / "fixture";
    std::error_code ignored;
    std::filesystem::remove_all(fixture, ignored); // links to the terminals of an earlier run
    std::filesystem::create_directories(fixture);
    std::vector<std::unique_ptr<ModuleSimulator>> modules;
    const auto plug = [&](const char* name, SimulatorOptions simulated, std::uint32_t serial) {
        simulated.identity.serialNumber = serial;
        modules.push_back(std::make_unique<ModuleSimulator>(simulated));
        std::string error;
        if (!modules.back()->start(&error))
            return false;
        std::filesystem::create_symlink(modules.back()->devicePath(), fixture / name, ignored);
        return true;
    };
    SimulatorOptions good, refusing, silent, slow;
    refusing.refuseWrite = 5;
    silent.answerLimit = 0;
    slow.writeDelayMs = 400;
    // Staged batches answered one by one: a refusal is a FAIL and a slow write is seen in
    // progress (version 4 takes a configuration it already holds in one exchange).
    refusing.identity.protocolVersion = 3;
    slow.identity.protocolVersion = 3;
    if (!plug("usb-fixture-1", good, 2026001) || !plug("usb-fixture-2", good, 2026002)
        || !plug("usb-fixture-3", refusing, 2026003) || !plug("usb-fixture-4", silent, 2026004)
        || !plug("usb-fixture-5", slow, 2026005)) {
        std::fprintf(stderr, "window-shots: cannot start the simulated modules\n");
        return 1;
    }
    if (FILE* file = std::fopen((folder / "Setting.xml").c_str(), "w")) {
        std::fputs("<?xml version=\"1.0\"?>\n<Setting MAX_RANGE_IDX=\"2\" INACTIVE_FRAME_NUM=\"17\" threshold=\"60000, "
                   "6000, 1000, 600, 550, 550, 550, 450, 400, 400, 400, 400, 400, 390, 390, 290, \" />\n",
                   file);
        std::fclose(file);
    }
    StationWindow station(QStringLiteral("1.0"));
    StationChoice choice;
    choice.settingsPath = QString::fromStdString((folder / "Setting.xml").string());
    choice.portsDir = QString::fromStdString(fixture.string());
    choice.logPath = QString::fromStdString((folder / "line.jsonl").string());
    choice.operatorName = QStringLiteral("Li Na");
    choice.batch = QStringLiteral("B-7");
    choice.verify = true;
    station.setChoice(choice);
    station.show();
    if (!QTest::qWaitForWindowExposed(&station))
        return 1;
    QTest::mouseClick(station.findChild<QPushButton*>(QStringLiteral("stationStart")), Qt::LeftButton);
    const auto settled = [&] {
        const StationBoard& board = station.board();
        return board.passed() + board.failed() + board.noAnswer() == 4 && board.inProgress() == 1;
    };
    for (int i = 0; i < 300 && !settled(); ++i)
        QTest::qWait(50);
    QTest::qWait(300);
    const QPixmap shot = station.screen()->grabWindow(0, station.frameGeometry().x(), station.frameGeometry().y(),
                                                      station.frameGeometry().width(), station.frameGeometry().height());
    QTest::mouseClick(station.findChild<QPushButton*>(QStringLiteral("stationStop")), Qt::LeftButton);
    if (!shot.save(out)) {
        std::fprintf(stderr, "window-shots: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

// Calibrated rows for markers to snap to; Middle keeps the module's own row.
std::string calibratedRows()
{
    std::string rows;
    for (int level = 0; level < vyrn::config::kLevelCount; ++level) {
        rows += " ThresholdLevel_" + std::to_string(level) + "=\"";
        for (const std::int32_t value : vyrn::config::kDefaultThresholdRow)
            rows += std::to_string(std::min(vyrn::config::kThresholdMax, value * (14 - level) / 10)) + ", ";
        rows += "\"";
    }
    return rows;
}

// A person walking in to 1.5 m, standing and walking out, recorded from a simulated
// module as Record would, with the times of frames 0.3 s apart.
bool makeRecording(const std::filesystem::path& csv)
{
    SimulatorOptions simulated;
    simulated.frameMs = 10;
    simulated.scene = emptyScene(7);
    simulated.scene.targets.push_back({TargetKind::Walk, 8, 15, 6.0, 1.5});
    simulated.scene.targets.push_back({TargetKind::Stand, 15, 26, 1.5, 1.5});
    simulated.scene.targets.push_back({TargetKind::Walk, 26, 32, 1.5, 6.0});
    ModuleSimulator module(simulated);
    std::string error;
    vyrn::ops::ModuleConnection connection;
    if (!module.start(&error) || !connection.open(module.devicePath()) || !vyrn::ops::startMonitor(connection.handle()).ok)
        return false;
    vyrn::ops::Recorder recorder;
    const vyrn::ops::ReadBackResult values = vyrn::ops::readModuleValues(connection.handle());
    recorder.setInForce(values.ok ? std::optional(values.values) : std::nullopt);
    if (!recorder.open(csv))
        return false;
    const auto start = std::chrono::system_clock::now();
    int frames = 0;
    for (int turn = 0; turn < 2000 && frames < 180; ++turn) {
        QTest::qWait(10);
        Kelto_Interface_RadarDevice_DrainReports(connection.handle(), [&](const RadarReport& report) {
            if (frames < 180)
                recorder.write(report, start + std::chrono::milliseconds(300 * frames++));
        });
    }
    return recorder.close() && frames == 180;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addOption({QStringLiteral("language"), QStringLiteral("ENG or CHS"), QStringLiteral("code"), QStringLiteral("ENG")});
    options.addOption({QStringLiteral("balloon"), QStringLiteral("type an out-of-bound delay and leave the box")});
    options.addOption({QStringLiteral("live"), QStringLiteral("the live window after this many seconds of a person walking in"), QStringLiteral("seconds")});
    options.addOption({QStringLiteral("station"), QStringLiteral("the station window over a fixture of simulated modules (with --config)")});
    options.addOption({QStringLiteral("out"), QStringLiteral("PNG file to write"), QStringLiteral("file")});
    options.addOption({QStringLiteral("config"), QStringLiteral("folder for appConfig.xml"), QStringLiteral("dir")});
    options.addOption({QStringLiteral("dark"), QStringLiteral("Fusion with a dark palette")});
    options.addOption({QStringLiteral("drag"), QStringLiteral("with --live: a gate's dashed marker held mid-drag, its tooltip shown"), QStringLiteral("gate")});
    options.addOption({QStringLiteral("focus-export"), QStringLiteral("put the keyboard focus on Export")});
    options.addOption({QStringLiteral("replay"), QStringLiteral("a recording played again with a lower threshold tried (with --config)")});
    options.process(app);

    if (options.isSet(QStringLiteral("dark"))) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(vyrn::ui::darkPalette());
    }
    std::unique_ptr<ModuleSimulator> module;
    std::filesystem::path settingsPath = defaultAppConfigPath();
    if (options.isSet(QStringLiteral("config"))) {
        const std::filesystem::path appConfig = std::filesystem::path(options.value(QStringLiteral("config")).toStdString()) / "appConfig.xml";
        if (options.isSet(QStringLiteral("live"))) {
            // At the module's own rate: from 9 m to 1.5 m between 2 s and 12 s, then standing.
            SimulatorOptions simulated;
            simulated.scene = emptyScene(7);
            simulated.scene.targets.push_back({TargetKind::Walk, 2, 12, 9.0, 1.5});
            simulated.scene.targets.push_back({TargetKind::Stand, 12, 1e6, 1.5, 1.5});
            module = std::make_unique<ModuleSimulator>(simulated);
            std::string error;
            if (!module->start(&error)) {
                std::fprintf(stderr, "window-shots: %s\n", error.c_str());
                return 1;
            }
            // The farthest range 9.00 m (applied below), so the person is seen all the way in.
            // For a drag, calibrated rows to snap to; Middle keeps the module's own row.
            const std::string rows = options.isSet(QStringLiteral("drag")) ? calibratedRows() : std::string();
            FILE* file = std::fopen(appConfig.c_str(), "w");
            if (file) {
                std::fprintf(file, "<AppConfig ExtraSerialPorts=\"%s\" DetectMaxRange=\"9.0\"%s />\n", module->devicePath().c_str(), rows.c_str());
                std::fclose(file);
            }
        }
        if (options.isSet(QStringLiteral("replay"))) {
            if (FILE* file = std::fopen(appConfig.c_str(), "w")) {
                std::fprintf(file, "<AppConfig%s />\n", calibratedRows().c_str());
                std::fclose(file);
            }
        }
        settingsPath = appConfig;
    } else if (options.isSet(QStringLiteral("live")) || options.isSet(QStringLiteral("replay"))) {
        std::fprintf(stderr, "window-shots: --live and --replay need --config\n");
        return 2;
    }
    AppConfigDocument settings(settingsPath);
    InterfaceTexts texts;
    texts.install(options.value(QStringLiteral("language")).toLatin1().constData());

    if (options.isSet(QStringLiteral("station"))) {
        if (!options.isSet(QStringLiteral("config"))) {
            std::fprintf(stderr, "window-shots: --station needs --config\n");
            return 2;
        }
        return shootStation(std::filesystem::path(options.value(QStringLiteral("config")).toStdString()),
                            options.value(QStringLiteral("out")));
    }

    CKeltoVyrnToolDlg window(settings);
    window.setMessagePresenter([](QWidget*, const CKeltoVyrnToolDlg::Message&) {});
    window.show();
    window.activateWindow();
    // The pictures show the whole port list, which comes after the window is shown.
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitFor([&] { return window.isPortListComplete(); }, 10000))
        return 1;
    if (options.isSet(QStringLiteral("balloon"))) {
        auto* delay = window.findChild<QLineEdit*>(QStringLiteral("edit1016"));
        delay->setFocus();
        delay->selectAll();
        QTest::keyClicks(delay, QStringLiteral("99"));
        QTest::keyClick(delay, Qt::Key_Tab);
    }
    if (options.isSet(QStringLiteral("focus-export"))) {
        // As after Tab: the focus frame shows only for keyboard focus.
        auto* exportButton = window.findChild<QPushButton*>(QStringLiteral("1019"));
        exportButton->setFocus(Qt::TabFocusReason);
    }
    QWidget* pictured = &window;
    if (options.isSet(QStringLiteral("replay"))) {
        const std::filesystem::path csv = std::filesystem::path(options.value(QStringLiteral("config")).toStdString()) / "walk-in-and-out.csv";
        if (!makeRecording(csv)) {
            std::fprintf(stderr, "window-shots: could not record the simulated module\n");
            return 1;
        }
        window.OpenRecording(QString::fromStdString(csv.string()));
        vyrn::ui::ReplayWindow* replay = window.replayWindow();
        if (!replay || !QTest::qWaitForWindowExposed(replay))
            return 1;
        pictured = replay;
        while (replay->position() < replay->frameCount())
            replay->step();
        // Gate 1's marker dragged down to level 10, the delay down to 2 s.
        auto* view = replay->view();
        const QPoint from = view->pendingMarkerPosition(1), to = view->levelPosition(1, 9);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(view, from + (to - from) * step / 4);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        replay->findChild<QSpinBox*>(QStringLiteral("delay"))->setValue(2);
        QTest::mouseMove(replay->findChild<QWidget*>(QStringLiteral("replayFacts")));
        QToolTip::hideText();
    }
    if (module) {
        auto* ports = window.findChild<QComboBox*>(QStringLiteral("1001"));
        ports->setCurrentIndex(ports->findText(QString::fromStdString(module->devicePath())));
        // Connect offers the module's values (its range differs from the file's): keep the boxes.
        QTimer keepBoxes;
        QObject::connect(&keepBoxes, &QTimer::timeout, [] {
            if (auto* offer = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); offer && offer->defaultButton())
                offer->defaultButton()->click();
        });
        keepBoxes.start(50);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("1004")), Qt::LeftButton);
        keepBoxes.stop();
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("1018")), Qt::LeftButton);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("1020")), Qt::LeftButton);
        pictured = window.findChild<QWidget*>(QStringLiteral("liveWindow"));
        if (!pictured || !QTest::qWaitForWindowExposed(pictured)) {
            std::fprintf(stderr, "window-shots: the live window did not open\n");
            return 1;
        }
        pictured->raise();
        QTest::qWait(static_cast<int>(options.value(QStringLiteral("live")).toDouble() * 1000));
        if (options.isSet(QStringLiteral("drag"))) {
            // Held two rows above where it sits: the rows, the one it would take and the tooltip.
            auto* view = pictured->findChild<vyrn::ui::LiveView*>();
            const int gate = options.value(QStringLiteral("drag")).toInt();
            const auto& levels = view->model().levelChoices();
            const int level = levels ? std::max(0, levels->levels[static_cast<std::size_t>(gate)] - 2) : 0;
            const QPoint from = view->pendingMarkerPosition(gate), to = view->levelPosition(gate, level);
            // The pointer itself goes there too: the screen's own pointer elsewhere would
            // take the tooltip away as it leaves the gate.
            QCursor::setPos(view->mapToGlobal(to));
            QTest::mousePress(view, Qt::LeftButton, {}, from);
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(view, from + (to - from) * step / 4);
            if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000))
                std::fprintf(stderr, "window-shots: the drag's tooltip did not show\n");
        }
    }
    QTest::qWait(400);

    // The window's frame and the balloon beside it, cut from the screen.
    const QRect area = pictured != &window ? pictured->frameGeometry() : window.frameGeometry().adjusted(-8, -8, 260, 80);
    const QPixmap shot = pictured->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (!shot.save(options.value(QStringLiteral("out")))) {
        std::fprintf(stderr, "window-shots: cannot write %s\n", qPrintable(options.value(QStringLiteral("out"))));
        return 1;
    }
    return 0;
}
