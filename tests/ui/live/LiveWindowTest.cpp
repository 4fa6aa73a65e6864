// SPDX-License-Identifier: Apache-2.0
// The live window with real widgets on the offscreen platform: recording, calibrating and
// the scale switch, fed with frames; against the simulator on a pseudo-terminal, the view
// opened from the main window.
#include "config/ModuleParameters.h"
#include "files/AppConfigFile.h"
#include "operations/ModuleConnection.h"
#include "tests/common/ExpectedFiles.h"
#include "tests/common/TempFolder.h"
#include "ui/language/InterfaceTexts.h"
#include "ui/live/CalibrationDialog.h"
#include "ui/live/LiveTexts.h"
#include "ui/live/LiveView.h"
#include "ui/live/LiveWindow.h"
#include "ui/live/ReplayWindow.h"
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/WindowTexts.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QXmlStreamReader>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScreen>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include <functional>

using vyrn::config::kApplyWriteCount;
using vyrn::config::CalibrationProposal;
using vyrn::config::ThresholdTable;
using vyrn::config::kDefaultThresholdRow;
using vyrn::device::protocol::kNoGate;
using vyrn::files::AppConfigDocument;
using vyrn::ops::FieldCheck;
using vyrn::ops::ModuleConnection;
using vyrn::sim::emptyScene;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::Scene;
using vyrn::sim::SimulatorFlood;
using vyrn::sim::SimulatorOptions;
using vyrn::sim::TargetKind;
using vyrn::ui::GateView;
using vyrn::ui::LiveFrame;
using vyrn::ui::LiveModel;
using vyrn::ui::LiveView;
using vyrn::ui::LiveWindow;
using vyrn::ui::liveWindowGeometry;
using vyrn::ui::kLiveHistoryMaxPoints;

namespace {

RadarReport Engineering(std::uint8_t presence, std::uint8_t nearest, std::array<std::uint16_t, 16> energy)
{
    RadarReport report;
    report.engineering = true;
    report.presence = presence;
    report.nearestGate = nearest;
    report.energy = energy;
    return report;
}

// Clicks `buttonName` in the next modal window named `windowName` once it shows.
void clickInModal(const QString& windowName, const std::function<QAbstractButton*(QWidget*)>& button)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, windowName, button] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != windowName || !modal->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        if (QAbstractButton* target = button(modal))
            QTest::mouseClick(target, Qt::LeftButton);
        else
            ADD_FAILURE() << "no button in " << windowName.toStdString();
    });
    poll->start(10);
}

QAbstractButton* Named(QWidget* window, const char* name)
{
    return window->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

class LiveWindowTest : public ::testing::Test
{
protected:
    TempFolder folder;
    ModuleConnection connection;
    std::optional<AppConfigDocument> settings; // outlives the window, which stores into it
    std::unique_ptr<LiveWindow> window;
    std::vector<std::pair<QMessageBox::Icon, QString>> messages;

    void SetUp() override
    {
        settings.emplace(folder / "appConfig.xml");
        window = std::make_unique<LiveWindow>(connection.handle(), *settings, 0.75);
        window->setMessagePresenter([this](QWidget*, QMessageBox::Icon icon, const QString& text) {
            messages.emplace_back(icon, text);
        });
        window->setCalibrationCountdown(0); // the countdown's own test runs it
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
    }
    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(QString::fromLatin1(name)); }
};

TEST_F(LiveWindowTest, RecordWritesOneFlushedRowPerFrame)
{
    const std::filesystem::path csv = folder / "frames.csv";
    window->setFileChooser([&](QWidget*) { return QString::fromStdString(csv.string()); });
    QTest::mouseClick(button("record"), Qt::LeftButton);
    ASSERT_TRUE(window->recording());
    EXPECT_EQ(button("record")->text(), "Stop recording");

    window->takeReport(Engineering(1, 2, {30000, 2500, 1400, 300, 200, 200, 150, 150, 100, 100, 100, 100, 100, 90, 90, 70}));
    RadarReport basic;
    basic.presence = 0;
    window->takeReport(basic);
    window->takeReport(Engineering(0, kNoGate, {}));
    // Each row is in the file before the next frame: nothing waits in a buffer.
    std::string text = readAll(csv);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    // The indicator: elapsed time, frames, file.
    auto* indicator = window->findChild<QLabel*>(QStringLiteral("recordingIndicator"));
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return indicator->text().contains(" · 3 frames · frames.csv"); }, 10000))
        << indicator->text().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^● REC \\d+:\\d\\d · 3 frames · frames\\.csv$")).match(indicator->text()).hasMatch())
        << indicator->text().toStdString();

    QTest::mouseClick(button("record"), Qt::LeftButton);
    EXPECT_FALSE(window->recording());
    EXPECT_EQ(button("record")->text(), "Record…");
    window->takeReport(basic); // not recorded
    // One line once it stops: what, how long, where.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Recorded 3 frames in \\d+:\\d\\d to frames\\.csv$")).match(indicator->text()).hasMatch())
        << indicator->text().toStdString();

    text = readAll(csv);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], kRecordingCsvHeader);
    // No module was read here: the values in force are not known and their columns stay empty.
    const std::string rows[] = {
        "1,2,30000,2500,1400,300,200,200,150,150,100,100,100,100,100,90,90,70,,,,,,,,,,,,,,,,,,",
        "0,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,",
        "0,,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,,,,,,,,,,,,,,,,,,",
    };
    for (int i = 0; i < 3; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i) + 1];
        const std::size_t comma = line.find(',');
        ASSERT_NE(comma, std::string::npos);
        EXPECT_EQ(line.substr(comma + 1), rows[i]) << i;
        EXPECT_EQ(line.size() - rows[i].size() - 1, 24u) << line; // 2026-12-16T01:02:03.456Z
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(LiveWindowTest, RecordingThatCannotStartSaysWhyAndCancelWritesNothing)
{
    window->setFileChooser([](QWidget*) { return QString(); });
    QTest::mouseClick(button("record"), Qt::LeftButton);
    EXPECT_FALSE(window->recording());
    EXPECT_TRUE(messages.empty());

    window->setFileChooser([&](QWidget*) { return QString::fromStdString((folder / "missing" / "x.csv").string()); });
    QTest::mouseClick(button("record"), Qt::LeftButton);
    EXPECT_FALSE(window->recording());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, QMessageBox::Critical);
    EXPECT_TRUE(messages[0].second.contains("missing/x.csv")) << messages[0].second.toStdString();
}

TEST_F(LiveWindowTest, ScaleSwitchesByMouse)
{
    QCheckBox* logScale = window->findChild<QCheckBox*>(QStringLiteral("logScale"));
    EXPECT_TRUE(logScale->isChecked());
    EXPECT_EQ(window->model().scale(), LiveModel::Scale::Logarithmic);
    QTest::mouseClick(logScale, Qt::LeftButton, {}, QPoint(6, logScale->height() / 2));
    EXPECT_EQ(window->model().scale(), LiveModel::Scale::Linear);
    QTest::mouseClick(logScale, Qt::LeftButton, {}, QPoint(6, logScale->height() / 2));
    EXPECT_EQ(window->model().scale(), LiveModel::Scale::Logarithmic);
}

TEST_F(LiveWindowTest, OpensWithinTheScreensFreeArea)
{
    // The offscreen screen is 800 x 600: smaller than the window's usual size.
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry())) << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    EXPECT_TRUE(button("record")->isVisible());
    EXPECT_TRUE(available.contains(button("calibrate")->mapToGlobal(button("calibrate")->rect().bottomRight())));
}

// The calibration's proposal is taller than the offscreen screen (800 x 600, a 1600 x 1200
// screen at scale factor 2): it opens inside the free area, its buttons on screen.
TEST_F(LiveWindowTest, TheProposalOpensWithinTheScreensFreeArea)
{
    CalibrationProposal proposal{};
    vyrn::ui::CalibrationDialog dialog(proposal, 17, FieldCheck{}, 0.75, window.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return available.contains(dialog.frameGeometry()); }, 2000))
        << dialog.frameGeometry().width() << "x" << dialog.frameGeometry().height() << "+" << dialog.frameGeometry().left() << "+"
        << dialog.frameGeometry().top();
    QAbstractButton* accept = Named(&dialog, "accept");
    EXPECT_TRUE(available.contains(accept->mapToGlobal(accept->rect().bottomRight())));
}

// To a screen reader the live window is a window named by its title with the chart in it,
// not an unnamed filler.
TEST_F(LiveWindowTest, IsAWindowToTheAccessibilityInterface)
{
    QAccessibleInterface* live = QAccessible::queryAccessibleInterface(window.get());
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->role(), QAccessible::Window);
    EXPECT_EQ(live->text(QAccessible::Name), "VyrnM1 Live View");
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(window->view());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    EXPECT_FALSE(chart->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(chart->parent()->object(), window.get());
}

// Free area, usual size, minimum -> where the window opens: its usual size centred where
// there is room (a frame's room left at the top and around), else what the area holds.
TEST(LiveWindowGeometryTest, FitsTheFreeAreaAtEveryScale)
{
    struct Case
    {
        QRect available;
        QRect expected;
    } cases[] = {
        {QRect(0, 0, 1600, 1200), QRect(340, 296, 920, 640)},  // 1600 x 1200 at scale 1
        {QRect(0, 0, 800, 600), QRect(8, 40, 784, 552)},       // the same screen at scale 2
        {QRect(0, 0, 800, 570), QRect(8, 40, 784, 522)},       // ... with a panel below
        {QRect(1600, 0, 533, 400), QRect(1608, 40, 517, 352)}, // a second screen at scale 3
        {QRect(0, 0, 300, 200), QRect(8, 40, 284, 152)},       // smaller than the minimum
    };
    for (const Case& c : cases)
        EXPECT_EQ(liveWindowGeometry(c.available, QSize(920, 640), QSize(400, 300)), c.expected) << c.available.width();
}

// A failure on the status line stays there while frames arrive and paint; here the port
// is not open, as after the module was unplugged while recording: the recording stays open.
TEST_F(LiveWindowTest, LostModuleStaysOnTheStatusLine)
{
    const std::filesystem::path csv = folder / "frames.csv";
    window->setFileChooser([&](QWidget*) { return QString::fromStdString(csv.string()); });
    QTest::mouseClick(button("record"), Qt::LeftButton);
    ASSERT_TRUE(window->recording());
    window->drainReports();
    EXPECT_TRUE(window->recording());
    EXPECT_TRUE(window->waitingForModule());
    auto* status = window->findChild<QLabel*>(QStringLiteral("status"));
    const QString gone = "Module gone, waiting for it to come back. The history and the recording go on.";
    EXPECT_EQ(status->text(), gone);
    const int painted = window->view()->paintCount();
    window->takeReport(Engineering(1, 2, {30000, 2500, 1400}));
    window->view()->framesArrived();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->view()->paintCount() > painted; }, 10000));
    EXPECT_EQ(status->text(), gone);
    EXPECT_EQ(window->fault(), gone);
}

// The chart to a screen reader: presence and the nearest gate as its name, each gate's
// energy against its threshold as its description, always the current frame's; a changed
// name is announced at most once a second (on a held clock here), an unchanged one never.
TEST(LiveViewAccessibilityTest, ReadsTheFrameAndAnnouncesChangesAtMostOnceASecond)
{
    LiveModel model;
    model.setActualThresholds(kDefaultThresholdRow, 2);
    LiveView view(model);
    qint64 now = 1000;
    view.setClock([&] { return now; });
    view.resize(600, 420);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    EXPECT_EQ(chart->text(QAccessible::Name), "Live view: Waiting for the module…");

    LiveFrame frame;
    frame.engineering = true;
    frame.presence = 1;
    frame.nearestGate = 1;
    frame.energy = {30000, 6500, 900, 700};
    model.addFrame(frame, 0);
    EXPECT_EQ(chart->text(QAccessible::Name), "Live view: PRESENT. Nearest: gate 1, 0.75–1.50 m");
    const QStringList gates = chart->text(QAccessible::Description).split(QLatin1Char('\n'));
    ASSERT_EQ(gates.size(), 16);
    EXPECT_EQ(gates[0], "Gate 0: energy 30000, below its threshold 60000");
    EXPECT_EQ(gates[1], "Gate 1: energy 6500, above its threshold 6000");
    EXPECT_EQ(gates[2], "Gate 2: energy 900, below its threshold 1000");
    EXPECT_EQ(gates[3], "Gate 3: energy 700, beyond range");

    // Presence flips with every frame, a frame each 10 ms for a second.
    for (int i = 0; i < 100; ++i) {
        frame.presence = i % 2;
        model.addFrame(frame, i * 0.01);
        view.framesArrived();
        now += 10;
    }
    EXPECT_LE(view.announcements(), 2);
    EXPECT_GE(view.announcements(), 1);
    // A new nearest gate within the second is told once the second is up.
    const int told = view.announcements();
    frame.nearestGate = 2;
    frame.energy[2] = 5000;
    model.addFrame(frame, 1.0);
    view.framesArrived();
    EXPECT_EQ(view.announcements(), told);
    now += 1000;
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.announcements() == told + 1; }, 10000));
    EXPECT_EQ(chart->text(QAccessible::Name), "Live view: PRESENT. Nearest: gate 2, 1.50–2.25 m");
    // The same headline for ten seconds: nothing more.
    for (int i = 0; i < 100; ++i) {
        model.addFrame(frame, 1.0 + i * 0.1);
        view.framesArrived();
        now += 100;
    }
    EXPECT_EQ(view.announcements(), told + 1);
}

// The axis title sits above the plot's frame: the frame's top line runs unbroken.
TEST(LiveViewPictureTest, AxisTitleLeavesTheFrameLineWhole)
{
    for (const qreal points : {9.0, 16.0}) {
        LiveModel model;
        LiveView view(model);
        QFont font = view.font();
        font.setPointSizeF(points);
        view.setFont(font);
        view.resize(820, 560);
        const QImage picture = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A grid line, or its half where smoothing splits it over two rows.
        auto gridLike = [](QRgb c) {
            auto near = [c](int r, int g, int b) {
                return std::abs(qRed(c) - r) <= 10 && std::abs(qGreen(c) - g) <= 10 && std::abs(qBlue(c) - b) <= 10;
            };
            return near(0x3b, 0x44, 0x4d) || near(0x30, 0x37, 0x3f);
        };
        // Along every horizontal line of the upper half (the frame's top and the grid),
        // nothing brighter than the grid: no text written across it.
        int lines = 0;
        for (int y = 0; y < picture.height() / 2; ++y) {
            int count = 0, last = -1;
            for (int x = 0; x < picture.width(); ++x) {
                if (gridLike(picture.pixel(x, y))) {
                    ++count;
                    last = x;
                }
            }
            if (count < 400)
                continue;
            ++lines;
            // Its right half, where the title sits (the scale's numbers are on the left).
            int bright = 0;
            for (int x = picture.width() / 2; x <= last; ++x)
                bright += qGreen(picture.pixel(x, y)) > 0x58;
            EXPECT_EQ(bright, 0) << "row " << y << " is crossed at " << points << " pt";
        }
        EXPECT_GT(lines, 0) << points;
    }
}

// Calibrates over one second of frames of an empty room with every gate at 100 and gate 0
// at 20000, accepting or rejecting the proposal in its dialog.
class CalibrateTest : public LiveWindowTest, public ::testing::WithParamInterface<bool>
{
protected:
    std::vector<ThresholdTable> stored;

    void calibrate(bool accept)
    {
        writeAll(folder / "appConfig.xml", "<?xml version=\"1.0\"?>\n<AppConfig Language=\"ENG\" />\n");
        settings.emplace(folder / "appConfig.xml");
        QObject::connect(window.get(), &LiveWindow::thresholdTableStored, [this](const ThresholdTable& rows) { stored.push_back(rows); });
        window->setCalibrationSeconds(1);
        QTimer frames;
        int sent = 0;
        QObject::connect(&frames, &QTimer::timeout, [&] {
            std::array<std::uint16_t, 16> energy{};
            energy.fill(sent % 2 ? 100 : 60);
            energy[0] = sent % 3 ? 20000 : 15000;
            window->takeReport(Engineering(0, kNoGate, energy));
            ++sent;
        });
        frames.start(20);
        clickInModal(QStringLiteral("calibrateIntro"), [](QWidget* box) { return Named(box, "startMeasuring"); });
        clickInModal(QStringLiteral("calibrationDialog"), [accept](QWidget* dialog) { return Named(dialog, accept ? "accept" : "reject"); });
        QTest::mouseClick(button("calibrate"), Qt::LeftButton);
        ASSERT_TRUE(window->calibrating());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->calibrating(); }, 10000));
        EXPECT_GT(sent, 10);
    }
};

TEST_P(CalibrateTest, AcceptStoresTheTenRowsRejectChangesNothing)
{
    const bool accept = GetParam();
    calibrate(accept);
    const std::string file = readAll(folder / "appConfig.xml");
    if (!accept) {
        EXPECT_TRUE(stored.empty());
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(file, "<?xml version=\"1.0\"?>\n<AppConfig Language=\"ENG\" />\n");
        return;
    }
    ASSERT_EQ(stored.size(), 1u);
    // Level 10 just above each gate's maximum, level 1 ten times that (at most 65535).
    EXPECT_NE(file.find("ThresholdLevel_9=\"25000, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, \""),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("ThresholdLevel_0=\"65535, 1250, 1250, 1250, 1250, 1250, 1250, 1250, 1250, 1250, 1250, 1250, 1250, 1250, 1250, 1250, \""),
              std::string::npos)
        << file;
    for (int level = 1; level < 9; ++level)
        EXPECT_NE(file.find("ThresholdLevel_" + std::to_string(level) + "=\""), std::string::npos) << level;
    EXPECT_EQ(stored[0][9][1], 125);
    EXPECT_EQ(stored[0][0][0], 65535);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, QMessageBox::Information);
}

INSTANTIATE_TEST_SUITE_P(AcceptOrReject, CalibrateTest, ::testing::Bool());

// Somebody in the field while measuring: by the presence flag, or by one gate's energy
// far above the rest. The proposal says so, Accept is off, and nothing is stored. The
// progress is gone by the time the proposal shows, and the table numbers the gates 0 to
// 15 with their spans.
TEST_F(LiveWindowTest, AnOccupiedFieldIsNotAcceptedAsBackground)
{
    struct Case
    {
        int presenceFrames;
        int peakGate;
        QString sentence;
    };
    const Case cases[] = {
        {3, -1, QStringLiteral("The field was not empty: presence in 3 of 17 frames.")},
        {0, 6, QStringLiteral("The field was not empty: gate 6 (4.50–5.25 m) reached 3000, more than 6 times "
                              "the other gates' background of 100.")},
    };
    writeAll(folder / "appConfig.xml", "<AppConfig Language=\"ENG\" />");
    settings.emplace(folder / "appConfig.xml");
    window->setCalibrationSeconds(5);
    for (const Case& c : cases) {
        int sent = 0;
        QTimer frames;
        QObject::connect(&frames, &QTimer::timeout, [&] {
            std::array<std::uint16_t, 16> energy{};
            energy.fill(100);
            energy[0] = 20000;
            energy[1] = 2000;
            if (sent == 8 && c.peakGate >= 0)
                energy[static_cast<std::size_t>(c.peakGate)] = 3000;
            const bool present = sent >= 4 && sent < 4 + c.presenceFrames;
            window->takeReport(Engineering(present, present ? 2 : kNoGate, energy));
            if (++sent == 17) // the frames of five seconds, the shortest measurement
                frames.stop();
        });
        bool inspected = false;
        clickInModal(QStringLiteral("calibrateIntro"), [&](QWidget* box) {
            auto* seconds = box->findChild<QSpinBox*>(QStringLiteral("calibrateSeconds"));
            EXPECT_EQ(seconds->minimum(), 5);
            EXPECT_EQ(seconds->maximum(), 120);
            frames.start(20);
            return Named(box, "startMeasuring");
        });
        // Looked at while it shows, then rejected.
        clickInModal(QStringLiteral("calibrationDialog"), [&](QWidget* dialog) -> QAbstractButton* {
            inspected = true;
            for (QWidget* top : QApplication::topLevelWidgets())
                EXPECT_FALSE(qobject_cast<QProgressDialog*>(top) && top->isVisible()) << "the progress stayed";
            auto* refused = dialog->findChild<QLabel*>(QStringLiteral("fieldNotEmpty"));
            EXPECT_TRUE(refused && refused->isVisible());
            if (refused) {
                EXPECT_TRUE(refused->text().contains(c.sentence.toHtmlEscaped())) << refused->text().toStdString();
            }
            QAbstractButton* accept = Named(dialog, "accept");
            EXPECT_FALSE(accept->isEnabled());
            QTest::mouseClick(accept, Qt::LeftButton); // does nothing
            EXPECT_TRUE(dialog->isVisible());
            auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("proposalTable"));
            EXPECT_EQ(table->rowCount(), 16);
            EXPECT_EQ(table->verticalHeaderItem(0)->text(), "Gate 0: 0.00–0.75 m");
            EXPECT_EQ(table->verticalHeaderItem(2)->text(), "Gate 2: 1.50–2.25 m");
            EXPECT_EQ(table->verticalHeaderItem(15)->text(), "Gate 15: 11.25–24.00 m");
            EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Measured maximum");
            EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Level 10");
            EXPECT_EQ(table->item(6, 0)->text(), c.peakGate == 6 ? "3000" : "100");
            return Named(dialog, "reject");
        });
        QTest::mouseClick(button("calibrate"), Qt::LeftButton);
        ASSERT_TRUE(window->calibrating());
        const auto* progress = window->findChild<QProgressDialog*>(QStringLiteral("calibrateProgress"));
        ASSERT_TRUE(progress);
        EXPECT_EQ(progress->windowTitle(), window->windowTitle());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->calibrating() && inspected; }, 10000));
        EXPECT_TRUE(inspected);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(readAll(folder / "appConfig.xml"), "<AppConfig Language=\"ENG\" />");
    }
}

// The measuring time is chosen in the calibration's first box, with the keys; it ends
// with that time's frames, and the box offers it again next time.
TEST_F(LiveWindowTest, TheMeasuringTimeIsChosenBeforeMeasuring)
{
    int proposedFrames = 0;
    window->setProposalReview([&](QWidget*, const CalibrationProposal&, int frames, const FieldCheck& field) {
        proposedFrames = frames;
        EXPECT_TRUE(field.empty());
        return false;
    });
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        std::array<std::uint16_t, 16> energy{};
        energy.fill(100);
        window->takeReport(Engineering(0, kNoGate, energy));
    });
    clickInModal(QStringLiteral("calibrateIntro"), [&](QWidget* box) {
        auto* seconds = box->findChild<QSpinBox*>(QStringLiteral("calibrateSeconds"));
        EXPECT_EQ(seconds->value(), 10);
        EXPECT_EQ(box->focusWidget(), seconds);
        QTest::keyClick(seconds, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(seconds, QStringLiteral("7"));
        EXPECT_EQ(seconds->value(), 7);
        frames.start(20);
        return Named(box, "startMeasuring");
    });
    QTest::mouseClick(button("calibrate"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->calibrating(); }, 10000));
    frames.stop();
    EXPECT_EQ(window->calibrationSeconds(), 7);
    // Seven seconds are 24 frames of 0.3 s (one more may slip in before the end is seen).
    EXPECT_GE(proposedFrames, 24);
    EXPECT_LE(proposedFrames, 25);

    clickInModal(QStringLiteral("calibrateIntro"), [&](QWidget* box) {
        EXPECT_EQ(box->findChild<QSpinBox*>(QStringLiteral("calibrateSeconds"))->value(), 7);
        return Named(box, "cancel");
    });
    QTest::mouseClick(button("calibrate"), Qt::LeftButton);
    EXPECT_FALSE(window->calibrating());
}

// Before measuring, the progress counts five seconds down for the person to leave; the
// frames of that time are not measured (somebody still in the room is not a background),
// and Cancel ends the countdown. Time moves only when the test says.
TEST_F(LiveWindowTest, ACountdownLetsThePersonLeaveBeforeMeasuring)
{
    qint64 now = 0;
    window->setCalibrationClock([&] { return now; });
    window->setCalibrationCountdown(5);
    window->setCalibrationSeconds(5);
    int proposedFrames = -1;
    FieldCheck proposedField;
    window->setProposalReview([&](QWidget*, const CalibrationProposal&, int frames, const FieldCheck& field) {
        proposedFrames = frames;
        proposedField = field;
        return false;
    });
    std::array<std::uint16_t, 16> empty{};
    empty.fill(100);
    auto label = [&] {
        auto* progress = window->findChild<QProgressDialog*>(QStringLiteral("calibrateProgress"));
        return progress ? progress->labelText() : QString();
    };
    clickInModal(QStringLiteral("calibrateIntro"), [](QWidget* box) { return Named(box, "startMeasuring"); });
    QTest::mouseClick(button("calibrate"), Qt::LeftButton);
    ASSERT_TRUE(window->calibrating());
    EXPECT_EQ(label(), "Measuring starts in 5 s — leave the room.");
    const std::pair<qint64, const char*> steps[] = {
        {300, "Measuring starts in 5 s — leave the room."},
        {1000, "Measuring starts in 4 s — leave the room."},
        {4200, "Measuring starts in 1 s — leave the room."},
    };
    for (const auto& step : steps) {
        now = step.first;
        const char* text = step.second;
        // Still in the room: present, and high on gate 2.
        std::array<std::uint16_t, 16> person = empty;
        person[2] = 30000;
        window->takeReport(Engineering(1, 2, person));
        EXPECT_TRUE(QTest::qWaitFor([&] { return label() == QString::fromUtf8(text); }, 10000)) << label().toStdString();
    }
    now = 5000;
    EXPECT_TRUE(QTest::qWaitFor([&] { return label() == "Measuring the empty room…"; }, 10000)) << label().toStdString();
    for (int i = 0; i < 17; ++i) // the frames of five seconds
        window->takeReport(Engineering(0, kNoGate, empty));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->calibrating(); }, 10000));
    EXPECT_EQ(proposedFrames, 17);
    EXPECT_TRUE(proposedField.empty());

    // Cancel during the countdown: nothing is measured, nothing proposed.
    proposedFrames = -1;
    now = 0;
    clickInModal(QStringLiteral("calibrateIntro"), [](QWidget* box) { return Named(box, "startMeasuring"); });
    clickInModal(QStringLiteral("calibrateProgress"), [](QWidget* progress) { return progress->findChild<QPushButton*>(); });
    QTest::mouseClick(button("calibrate"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->calibrating(); }, 10000));
    now = 60000;
    for (int i = 0; i < 40; ++i)
        window->takeReport(Engineering(0, kNoGate, empty));
    QCoreApplication::processEvents();
    EXPECT_EQ(proposedFrames, -1);
    EXPECT_FALSE(window->findChild<QProgressDialog*>(QStringLiteral("calibrateProgress")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(LiveWindowTest, CancelledMeasurementProposesNothing)
{
    window->setCalibrationSeconds(30);
    window->setProposalReview([](QWidget*, const CalibrationProposal&, int, const FieldCheck&) {
        ADD_FAILURE() << "a cancelled measurement was proposed";
        return true;
    });
    clickInModal(QStringLiteral("calibrateIntro"), [](QWidget* box) { return Named(box, "startMeasuring"); });
    clickInModal(QStringLiteral("calibrateProgress"), [](QWidget* progress) { return progress->findChild<QPushButton*>(); });
    QTest::mouseClick(button("calibrate"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->calibrating(); }, 10000));
    EXPECT_FALSE(std::filesystem::exists(folder / "appConfig.xml") && readAll(folder / "appConfig.xml").find("ThresholdLevel") != std::string::npos);
    EXPECT_TRUE(messages.empty());
}

// The main window connected to the simulator on a pseudo-terminal, with the live view.
class LiveFromMainWindowTest : public ::testing::Test
{
protected:
    TempFolder folder;
    std::unique_ptr<ModuleSimulator> simulator;
    std::optional<AppConfigDocument> settings; // outlives the window, which stores into it
    std::unique_ptr<CKeltoVyrnToolDlg> window;
    std::vector<CKeltoVyrnToolDlg::Message> messages;

    // With `link`, the window opens the module through that name, as through a udev link
    // that follows the adapter when it comes back.
    void connectTo(SimulatorOptions options, const std::string& attributes = {}, const std::filesystem::path& link = {})
    {
        simulator = std::make_unique<ModuleSimulator>(std::move(options));
        std::string error;
        ASSERT_TRUE(simulator->start(&error)) << error;
        const std::string port = link.empty() ? simulator->devicePath() : link.string();
        if (!link.empty())
            std::filesystem::create_symlink(simulator->devicePath(), link);
        writeAll(folder / "appConfig.xml", "<AppConfig ExtraSerialPorts=\"" + port + "\" " + attributes + "/>");
        settings.emplace(folder / "appConfig.xml");
        window = std::make_unique<CKeltoVyrnToolDlg>(*settings);
        window->setMessagePresenter([this](QWidget*, const CKeltoVyrnToolDlg::Message& message) { messages.push_back(message); });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->isPortListComplete(); }, 10000));
        EXPECT_FALSE(control(IDC_LIVE)->isEnabled()); // Live… needs a module
        auto* ports = window->findChild<QComboBox*>(QString::number(IDC_PORT_LIST));
        ports->setCurrentIndex(ports->findText(QString::fromStdString(port)));
        click(IDC_CONNECT);
        ASSERT_TRUE(messages.empty()) << messages[0].detail.toStdString();
    }
    void TearDown() override
    {
        window.reset();
        simulator.reset();
    }
    QAbstractButton* control(int id) const { return window->findChild<QAbstractButton*>(QString::number(id)); }
    void click(int id) const { QTest::mouseClick(control(id), Qt::LeftButton); }
    LiveWindow* openLive()
    {
        click(IDC_LIVE);
        LiveWindow* live = window->liveWindow();
        EXPECT_NE(live, nullptr);
        return live;
    }
    bool waitForFrames(LiveWindow* live, std::uint64_t count)
    {
        return QTest::qWaitFor([&] { return live->model().frameCount() >= count; }, 10000);
    }
    static SimulatorOptions fast(Scene scene, int protocol = 2)
    {
        SimulatorOptions options;
        options.frameMs = 20;
        options.scene = std::move(scene);
        options.identity.protocolVersion = static_cast<std::uint16_t>(protocol);
        return options;
    }
    // For a person to look at: kept in the folder VYRN_TEST_PICTURES names, else saved
    // into a temporary folder that goes with the test, never into the working folder.
    static void keepPicture(QWidget* widget, const char* name)
    {
        std::optional<TempFolder> temporary;
        std::filesystem::path folder;
        if (const char* keep = std::getenv("VYRN_TEST_PICTURES"); keep && *keep) {
            folder = keep;
            std::error_code error;
            std::filesystem::create_directories(folder, error);
            EXPECT_FALSE(error) << folder << ": " << error.message();
        } else {
            folder = temporary.emplace().path;
        }
        EXPECT_TRUE(widget->grab().save(QString::fromStdString((folder / name).string()))) << folder / name;
    }
};

TEST_F(LiveFromMainWindowTest, ShowsTheModulesThresholdsAndWhatApplyWouldWrite)
{
    Scene scene = emptyScene();
    scene.targets.push_back({TargetKind::Stand, 0, 1e6, 2, 2});
    // Level 8 (High) has a row of its own, so the boxes' thresholds differ from the module's.
    connectTo(fast(scene), "ThresholdLevel_7=\"30000, 3000, 500, 300, 275, 275, 275, 225, 200, 200, 200, 200, 200, 195, 195, 145, \"");
    LiveWindow* live = openLive();
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->isVisible());
    EXPECT_TRUE(live->isWindow());
    EXPECT_FALSE(live->isModal());
    EXPECT_EQ(simulator->reportMode(), 1);
    ASSERT_TRUE(waitForFrames(live, 5));

    const LiveModel& model = live->model();
    EXPECT_TRUE(model.engineeringAvailable());
    EXPECT_TRUE(model.lastFrame().engineering);
    EXPECT_EQ(model.rangeIndex(), 2);
    for (int g = 0; g < 16; ++g) {
        const GateView view = model.gate(g);
        EXPECT_EQ(view.actualThreshold, kDefaultThresholdRow[g]) << g;
        EXPECT_EQ(view.pendingThreshold, kDefaultThresholdRow[g]) << g;
        EXPECT_EQ(view.inRange, g <= 2) << g;
        EXPECT_EQ(view.detecting, g <= 2 && view.energy > kDefaultThresholdRow[g]) << g;
    }

    // High: the second marker moves at once, the module's only after Apply.
    QTest::mouseClick(window->findChild<QRadioButton*>(QString::number(IDC_PRESET_HIGH)), Qt::LeftButton);
    ASSERT_TRUE(waitForFrames(live, model.frameCount() + 2));
    EXPECT_EQ(model.gate(2).pendingThreshold, 500);
    EXPECT_EQ(model.gate(2).actualThreshold, 1000);
    click(IDC_APPLY);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration Succeed");
    EXPECT_EQ(model.gate(2).actualThreshold, 500);
    EXPECT_EQ(model.gate(15).actualThreshold, 145);
    ASSERT_TRUE(waitForFrames(live, model.frameCount() + 3)); // reports flow again after the apply
    // The module's nearest gate is the first bar the view shows above the module's marker.
    int firstDetecting = -1;
    for (int g = 15; g >= 0; --g)
        firstDetecting = model.gate(g).detecting ? g : firstDetecting;
    EXPECT_EQ(model.nearestGate(), firstDetecting);
    EXPECT_GE(firstDetecting, 0); // somebody stands at 2 m
    EXPECT_TRUE(model.present());
    keepPicture(live, "live-window-english.png");

    // Disconnect closes the view and puts the module back to basic reports first.
    click(IDC_CONNECT);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->liveWindow() == nullptr; }, 10000));
    EXPECT_EQ(simulator->reportMode(), 0);
}

TEST_F(LiveFromMainWindowTest, AcceptedCalibrationIsWhatTheNextApplyWrites)
{
    connectTo(fast(emptyScene()));
    LiveWindow* live = openLive();
    ASSERT_TRUE(live);
    std::vector<QString> liveMessages;
    live->setMessagePresenter([&](QWidget*, QMessageBox::Icon, const QString& text) { liveMessages.push_back(text); });
    live->setCalibrationSeconds(1);
    live->setCalibrationCountdown(0);
    std::vector<ThresholdTable> stored;
    live->setProposalReview([](QWidget*, const CalibrationProposal&, int frames, const FieldCheck&) { return frames > 10; });
    QObject::connect(live, &LiveWindow::thresholdTableStored, [&](const ThresholdTable& rows) { stored.push_back(rows); });
    clickInModal(QStringLiteral("calibrateIntro"), [](QWidget* box) { return Named(box, "startMeasuring"); });
    QTest::mouseClick(live->findChild<QPushButton*>(QStringLiteral("calibrate")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !live->calibrating(); }, 10000));
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(liveMessages.size(), 1u);
    EXPECT_EQ(liveMessages[0], "The calibrated thresholds were stored.");

    // Every gate at level 5 (Middle): Apply writes row 4 of the calibrated table.
    click(IDC_APPLY);
    const auto writes = simulator->writes();
    ASSERT_EQ(writes.size(), kApplyWriteCount);
    for (int g = 0; g < 16; ++g) {
        const std::uint32_t packed = writes[static_cast<std::size_t>(g) + 2].value;
        EXPECT_EQ(packed & 0xFFFF, static_cast<std::uint32_t>(g));
        EXPECT_EQ(static_cast<std::int32_t>(packed >> 16), stored[0][4][g]) << g;
        EXPECT_NE(static_cast<std::int32_t>(packed >> 16), kDefaultThresholdRow[g]) << g;
    }
    // And the view's module markers show them once read back.
    EXPECT_EQ(live->model().gate(1).actualThreshold, stored[0][4][1]);
    const std::string file = readAll(folder / "appConfig.xml");
    EXPECT_NE(file.find("ThresholdLevel_4=\""), std::string::npos) << file;
}

// Without energies the module's own values still show: its range beside the boxes', and
// its sixteen threshold markers on the scale, read back from it.
TEST_F(LiveFromMainWindowTest, VersionOneModuleGetsThePresenceOnlyView)
{
    Scene scene = emptyScene();
    scene.targets.push_back({TargetKind::Stand, 0, 1e6, 2, 2});
    connectTo(fast(scene, 1));
    LiveWindow* live = openLive();
    ASSERT_TRUE(live);
    ASSERT_TRUE(waitForFrames(live, 3));
    EXPECT_FALSE(live->model().engineeringAvailable());
    EXPECT_FALSE(live->findChild<QPushButton*>(QStringLiteral("calibrate"))->isEnabled());
    EXPECT_TRUE(live->findChild<QCheckBox*>(QStringLiteral("logScale"))->isEnabled());
    EXPECT_TRUE(live->findChild<QPushButton*>(QStringLiteral("record"))->isEnabled());
    EXPECT_EQ(live->model().history().back().strongestGate, -1);
    EXPECT_TRUE(messages.empty());

    auto* values = live->findChild<QLabel*>(QStringLiteral("moduleValues"));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->text(), "Module: range 2.25 m (gate 2)");
    const int thresholds[16] = {60000, 6000, 1000, 600, 550, 550, 550, 450, 400, 400, 400, 400, 400, 390, 390, 290};
    for (int g = 0; g < 16; ++g)
        EXPECT_EQ(live->model().gate(g).actualThreshold, thresholds[g]) << g;
    // A screen reader hears them too.
    const QStringList details = live->view()->accessibleDetails().split('\n');
    ASSERT_EQ(details.size(), 17);
    EXPECT_EQ(details[3], "Gate 2: threshold 1000");
    EXPECT_EQ(details[4], "Gate 3: threshold 600, beyond range");
    // The module's sixteen markers are drawn: solid strips, bright in range and dim beyond.
    // Before, a version-1 module got the note alone and no marker.
    const QImage picture = live->view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int strips = 0;
    for (int y = 0; y < picture.height(); ++y) {
        int run = 0;
        for (int x = 0; x <= picture.width(); ++x) {
            const QRgb pixel = x < picture.width() ? picture.pixel(x, y) : 0;
            if (pixel == qRgb(0xf2, 0xf4, 0xf6) || pixel == qRgb(0x8a, 0x95, 0xa0)) {
                ++run;
                continue;
            }
            strips += run >= 20; // wider than the legend's sample and any letter
            run = 0;
        }
    }
    EXPECT_GE(strips, 16);
    // No bar, and so no legend for bars: not one pixel of a bar's colour.
    int barPixels = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            barPixels += picture.pixel(x, y) == qRgb(0x3f, 0xa7, 0xd6);
    EXPECT_EQ(barPixels, 0);
    keepPicture(live, "live-window-version1.png");
}

// The range the boxes would apply shows beside the module's until Apply writes it; then
// the window reads the module again and only one range shows.
TEST_F(LiveFromMainWindowTest, TheBoxesRangeShowsBesideTheModulesUntilApply)
{
    connectTo(fast(emptyScene()));
    LiveWindow* live = openLive();
    ASSERT_TRUE(live);
    auto* values = live->findChild<QLabel*>(QStringLiteral("moduleValues"));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->text(), "Module: range 2.25 m (gate 2)");

    auto* range = window->findChild<QComboBox*>(QString::number(IDC_RANGE_LIST));
    QTest::keyClick(range, Qt::Key_Down);
    ASSERT_EQ(range->currentText(), "3.00");
    EXPECT_TRUE(QTest::qWaitFor([&] { return values->text().contains("after Apply"); }, 10000));
    EXPECT_EQ(values->text(), "Module: range 2.25 m (gate 2)  ·  after Apply: range 3.00 m (gate 3)");

    click(IDC_APPLY);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(values->text(), "Module: range 3.00 m (gate 3)");
    EXPECT_EQ(live->model().rangeIndex(), 3);
}

// What the module reports while its absence delay runs: presence 1 and no nearest gate.
// The view says so and counts the delay in force down, in step with the frames.
TEST_F(LiveFromMainWindowTest, HoldingPresenceCountsTheAbsenceDelayDown)
{
    Scene scene = emptyScene();
    scene.targets.push_back({TargetKind::Stand, 0, 6, 2, 2}); // 20 frames at 2 m, then gone
    SimulatorOptions options = fast(scene);
    options.frameMs = 100; // the module's 17 frames of delay: 1.7 s here
    connectTo(options);
    LiveWindow* live = openLive();
    ASSERT_TRUE(live);
    const LiveModel& model = live->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.holding(); }, 20000));
    const QString first = live->view()->accessibleHeadline();
    const QRegularExpression shown(QStringLiteral("PRESENT\\. holding: absence after (\\d+\\.\\d) s$"));
    const QRegularExpressionMatch match = shown.match(first);
    ASSERT_TRUE(match.hasMatch()) << first.toStdString();
    const double left = match.captured(1).toDouble();
    EXPECT_GE(left, 0.3);
    EXPECT_LE(left, 4.8); // (17 - 1) x 0.3 s at the first quiet frame
    keepPicture(live, "live-window-holding.png");
    // The next frame, if it still holds, is one frame nearer.
    const std::uint64_t frames = model.frameCount();
    ASSERT_TRUE(waitForFrames(live, frames + 1));
    if (model.holding() && model.frameCount() == frames + 1) {
        EXPECT_NEAR(model.holdingSecondsLeft().value_or(-1), left - 0.3, 1e-9);
    }
    // Then the module reports absence, and the line no longer holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.hasFrame() && !model.present(); }, 20000));
    EXPECT_FALSE(live->view()->accessibleHeadline().contains("holding"));
}

// While recording, every row carries the module's values in force; an Apply in between
// changes them from the next frame on. The indicator counts, and the summary matches the file.
TEST_F(LiveFromMainWindowTest, RecordingCarriesTheValuesInForce)
{
    connectTo(fast(emptyScene()));
    LiveWindow* live = openLive();
    ASSERT_TRUE(live);
    const std::filesystem::path csv = folder / "live.csv";
    live->setFileChooser([&](QWidget*) { return QString::fromStdString(csv.string()); });
    QTest::mouseClick(live->findChild<QPushButton*>(QStringLiteral("record")), Qt::LeftButton);
    ASSERT_TRUE(live->recording());
    ASSERT_TRUE(waitForFrames(live, live->model().frameCount() + 3));

    auto* range = window->findChild<QComboBox*>(QString::number(IDC_RANGE_LIST));
    QTest::keyClick(range, Qt::Key_Down);
    click(IDC_APPLY);
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_TRUE(waitForFrames(live, live->model().frameCount() + 3));
    auto* indicator = live->findChild<QLabel*>(QStringLiteral("recordingIndicator"));
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return indicator->text().startsWith("● REC ") && !indicator->text().contains(" 0 frames"); }, 10000))
        << indicator->text().toStdString();
    QTest::mouseClick(live->findChild<QPushButton*>(QStringLiteral("record")), Qt::LeftButton);
    ASSERT_FALSE(live->recording());

    const std::string text = readAll(csv);
    std::vector<std::string> rows;
    for (std::size_t start = text.find('\n') + 1, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(text.substr(start, end - start));
    const std::string before = ",2,17,60000,6000,1000,600,550,550,550,450,400,400,400,400,400,390,390,290";
    const std::string after = ",3,17,60000,6000,1000,600,550,550,550,450,400,400,400,400,400,390,390,290";
    std::size_t i = 0;
    while (i < rows.size() && rows[i].ends_with(before))
        ++i;
    EXPECT_GE(i, 3u);
    const std::size_t changed = i;
    while (i < rows.size() && rows[i].ends_with(after))
        ++i;
    EXPECT_EQ(i, rows.size()) << rows[i]; // one change, and nothing else
    EXPECT_GE(rows.size() - changed, 3u);
    EXPECT_TRUE(indicator->text().startsWith(QStringLiteral("Recorded %1 frames in ").arg(rows.size())))
        << indicator->text().toStdString();
    EXPECT_TRUE(indicator->text().endsWith(" to live.csv")) << indicator->text().toStdString();
}

// Pulled, the module leaves the view open with its history and its recording; another
// module on the port is named and kept out; the same one back, the view and the file go on,
// with one gap row of the time alone.
TEST_F(LiveFromMainWindowTest, ALostModuleIsWaitedForAndTheRecordingGoesOn)
{
    const std::filesystem::path link = folder / "ttyVYRN";
    connectTo(fast(emptyScene()), {}, link);
    LiveWindow* live = openLive();
    ASSERT_TRUE(live);
    const std::filesystem::path csv = folder / "live.csv";
    live->setFileChooser([&](QWidget*) { return QString::fromStdString(csv.string()); });
    QTest::mouseClick(live->findChild<QPushButton*>(QStringLiteral("record")), Qt::LeftButton);
    ASSERT_TRUE(waitForFrames(live, 3));
    auto* status = live->findChild<QLabel*>(QStringLiteral("status"));
    const auto comeBack = [&](std::uint32_t serial) {
        SimulatorOptions options = fast(emptyScene());
        options.identity.serialNumber = serial;
        auto module = std::make_unique<ModuleSimulator>(options);
        std::string error;
        EXPECT_TRUE(module->start(&error)) << error;
        std::filesystem::remove(link);
        std::filesystem::create_symlink(module->devicePath(), link);
        return module;
    };

    simulator->vanish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return live->waitingForModule(); }, 10000));
    const std::uint64_t before = live->model().frameCount();
    EXPECT_EQ(window->liveWindow(), live);
    EXPECT_TRUE(live->recording());
    EXPECT_TRUE(status->text().startsWith("Module gone, waiting for it to come back.")) << status->text().toStdString();
    EXPECT_TRUE(messages.empty()); // the view says it; no box over it
    EXPECT_FALSE(control(IDC_LIVE)->isEnabled());

    const auto serial = *vyrn::sim::simulatedIdentity().serialNumber;
    std::unique_ptr<ModuleSimulator> other = comeBack(serial + 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().startsWith("Another module"); }, 10000));
    EXPECT_TRUE(status->text().contains(QStringLiteral("serial number %1, not %2").arg(serial + 7).arg(serial)))
        << status->text().toStdString();
    EXPECT_EQ(other->reportMode(), 0); // never switched to this view's reports
    EXPECT_EQ(live->model().frameCount(), before);
    EXPECT_FALSE(control(IDC_LIVE)->isEnabled()); // and the main window is not connected to it
    other.reset();

    simulator = comeBack(serial);
    ASSERT_TRUE(QTest::qWaitFor([&] { return live->model().frameCount() >= before + 3; }, 10000));
    EXPECT_FALSE(live->waitingForModule());
    EXPECT_EQ(status->text(), "");
    EXPECT_EQ(simulator->reportMode(), 1);
    EXPECT_TRUE(control(IDC_LIVE)->isEnabled());
    EXPECT_TRUE(window->windowTitle().endsWith(QString::fromStdString(link.string())));
    QTest::mouseClick(live->findChild<QPushButton*>(QStringLiteral("record")), Qt::LeftButton);
    ASSERT_FALSE(live->recording());
    EXPECT_TRUE(messages.empty());

    const std::string text = readAll(csv);
    std::vector<std::string> rows;
    for (std::size_t start = text.find('\n') + 1, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(text.substr(start, end - start));
    const std::string header = kRecordingCsvHeader;
    const auto columns = std::count(header.begin(), header.end(), ',');
    const std::string gapTail(static_cast<std::size_t>(columns), ',');
    std::vector<std::size_t> gaps;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(std::count(rows[i].begin(), rows[i].end(), ','), columns) << rows[i];
        if (rows[i].size() == 24 + gapTail.size() && rows[i].ends_with(gapTail))
            gaps.push_back(i);
    }
    ASSERT_EQ(gaps.size(), 1u) << text;
    EXPECT_GE(gaps[0], 3u);
    EXPECT_GE(rows.size() - gaps[0] - 1, 3u);
}

// A module that restarts powers up with presence-only reports: the view asks for its
// energies again, and the bars come back by themselves.
TEST_F(LiveFromMainWindowTest, TheBarsComeBackAfterTheModuleRestarts)
{
    connectTo(fast(emptyScene()));
    LiveWindow* live = openLive();
    ASSERT_TRUE(live);
    ASSERT_TRUE(waitForFrames(live, 3));
    ASSERT_EQ(simulator->requestsReceived(vyrn::device::protocol::CMD_SET_REPORT_MODE), 1);
    simulator->powerCycle();
    EXPECT_EQ(simulator->reportMode(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulator->requestsReceived(vyrn::device::protocol::CMD_SET_REPORT_MODE) == 2; }, 10000));
    const std::uint64_t asked = live->model().frameCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return live->model().frameCount() > asked + 2 && live->model().lastFrame().engineering; }, 10000));
    EXPECT_EQ(simulator->reportMode(), 1);
    EXPECT_TRUE(live->model().engineeringAvailable());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(live->fault(), "");
}

// A module that stops answering as the view opens is told as not answering, not as a
// version-1 module; one that only fails the thresholds' read says so. Either failure stays
// on the status line while reports arrive and paint.
TEST_F(LiveFromMainWindowTest, FailuresWhileOpeningStayOnTheStatusLine)
{
    struct Case
    {
        int answers; // requests answered before the module falls silent
        const char* fault;
        bool messageBox;
    } cases[] = {
        // Connect asks IDENTIFY and reads the module's values (ENTER_CONFIG, 18 reads, EXIT_CONFIG).
        {21, "The module does not answer.", true},                 // Connect only
        {22, "The module's thresholds could not be read.", false}, // and SET_REPORT_MODE
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        SimulatorOptions options = fast(emptyScene());
        options.answerLimit = c.answers;
        connectTo(options);
        QString told;
        if (c.messageBox) {
            clickInModal(QStringLiteral("liveMessage"), [&told](QWidget* box) {
                told = static_cast<QMessageBox*>(box)->text();
                return static_cast<QAbstractButton*>(static_cast<QMessageBox*>(box)->button(QMessageBox::Ok));
            });
        }
        LiveWindow* live = openLive();
        ASSERT_TRUE(live);
        EXPECT_EQ(told, c.messageBox ? QString::fromUtf8(c.fault) : QString());
        EXPECT_TRUE(live->model().engineeringAvailable());
        EXPECT_FALSE(live->view()->accessibleDetails().contains("version 1"));
        auto* status = live->findChild<QLabel*>(QStringLiteral("status"));
        EXPECT_EQ(status->text(), QString::fromUtf8(c.fault));
        // Reports keep coming (basic ones, or engineering ones) and the view repaints.
        const int painted = live->view()->paintCount();
        ASSERT_TRUE(waitForFrames(live, 5));
        EXPECT_TRUE(QTest::qWaitFor([&] { return live->view()->paintCount() > painted; }, 10000));
        EXPECT_EQ(status->text(), QString::fromUtf8(c.fault));
        window.reset();
        simulator.reset();
        messages.clear();
    }
}

// A flood of reports: the view paints only as often as its clock allows (held still here,
// so a paint counter shows it), the history stays bounded, and nothing is lost once time
// moves on.
TEST_F(LiveFromMainWindowTest, FloodOfReportsPaintsAtTheScreensPaceWithBoundedHistory)
{
    SimulatorOptions options = fast(emptyScene());
    options.flood = SimulatorFlood::Reports;
    connectTo(options);
    LiveWindow* live = openLive();
    ASSERT_TRUE(live);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(live));
    LiveView* view = live->view();
    qint64 now = 0;
    view->setClock([&] { return now; });
    view->repaint(); // the last paint is now, on the held clock
    const int painted = view->paintCount();
    const std::uint64_t before = live->model().frameCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return live->model().frameCount() >= before + 20000; }, 60000));
    EXPECT_LE(view->paintCount() - painted, 1);
    EXPECT_TRUE(view->repaintPending());
    EXPECT_LE(live->model().history().size(), kLiveHistoryMaxPoints);

    now += 1000;
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->paintCount() > painted; }, 10000));
}

} // namespace

// ---- working in the view: markers, tooltips, pause ------------------------------------------

namespace {

using vyrn::ui::LevelChoices;

// Ten rows that differ: level n (0..9) is the default row times (14 - n) / 10, at most the
// module's highest threshold; Middle (level 5) is the module's own row.
ThresholdTable FallingRows()
{
    ThresholdTable rows{};
    for (int level = 0; level < 10; ++level) {
        for (int g = 0; g < 16; ++g)
            rows[static_cast<std::size_t>(level)][static_cast<std::size_t>(g)] =
                std::min(65535, kDefaultThresholdRow[static_cast<std::size_t>(g)] * (14 - level) / 10);
    }
    return rows;
}

std::string FallingRowsAttributes()
{
    const ThresholdTable rows = FallingRows();
    std::string text;
    for (int level = 0; level < 10; ++level) {
        text += "ThresholdLevel_" + std::to_string(level) + "=\"";
        for (const std::int32_t value : rows[static_cast<std::size_t>(level)])
            text += std::to_string(value) + ", ";
        text += "\" ";
    }
    return text;
}

// Drags from `from` to `to` in a few steps, the left button held.
void DragTo(QWidget* widget, QPoint from, QPoint to)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(widget, from + (to - from) * step / 4);
}

} // namespace

// Dragging gate 1's dashed marker snaps it to the rows and, on release, puts the level in
// the gate's box through its check: the model, and so Apply, follow at once.
TEST_F(LiveFromMainWindowTest, DraggingAMarkerSetsThatGatesLevelBox)
{
    connectTo(fast(emptyScene()), FallingRowsAttributes());
    LiveWindow* live = openLive();
    ASSERT_TRUE(live);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(live));
    LiveView* view = live->view();
    const LiveModel& model = live->model();
    auto* box1 = window->findChild<QLineEdit*>(QStringLiteral("edit%1").arg(IDC_GATE_BOX_FIRST + 1));
    auto* box2 = window->findChild<QLineEdit*>(QStringLiteral("edit%1").arg(IDC_GATE_BOX_FIRST + 2));
    ASSERT_TRUE(box1 && box2);
    ASSERT_EQ(box1->text(), "5"); // Middle
    ASSERT_EQ(model.gate(1).pendingThreshold, 6000);

    // Up to level 2's row (7800), passing level 3's and 4's on the way.
    ASSERT_TRUE(waitForFrames(live, 1));
    DragTo(view, view->pendingMarkerPosition(1), view->levelPosition(1, 1));
    EXPECT_EQ(view->dragLevel(), 1);
    EXPECT_TRUE(QToolTip::text().endsWith("Release for level 2: threshold 7800")) << QToolTip::text().toStdString();
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->levelPosition(1, 1));
    EXPECT_FALSE(view->dragLevel());
    EXPECT_EQ(box1->text(), "2");
    EXPECT_EQ(model.gate(1).pendingThreshold, 7800);
    EXPECT_EQ(model.levelChoices()->levels[1], 1);
    EXPECT_EQ(view->pendingMarkerPosition(1), view->levelPosition(1, 1));
    EXPECT_EQ(model.gate(1).actualThreshold, 6000); // the module's only after Apply

    // Escape drops a drag: the box keeps its level.
    DragTo(view, view->pendingMarkerPosition(2), view->levelPosition(2, 9));
    EXPECT_EQ(view->dragLevel(), 9);
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->levelPosition(2, 9));
    EXPECT_EQ(box2->text(), "5");

    // Beyond the boxes' range (2.25 m: gates 0..2) a marker does not move.
    const QString box5 = window->findChild<QLineEdit*>(QStringLiteral("edit%1").arg(IDC_GATE_BOX_FIRST + 5))->text();
    DragTo(view, view->pendingMarkerPosition(5), view->levelPosition(5, 0));
    EXPECT_FALSE(view->dragLevel());
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->levelPosition(5, 0));
    EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("edit%1").arg(IDC_GATE_BOX_FIRST + 5))->text(), box5);

    // Apply writes what the marker shows.
    EXPECT_EQ(box1->text(), "2");
    EXPECT_EQ(model.gate(1).pendingThreshold, 7800);
    click(IDC_APPLY);
    EXPECT_EQ(box1->text(), "2");
    EXPECT_EQ(model.gate(1).pendingThreshold, 7800);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Configuration Succeed");
    EXPECT_EQ(model.gate(1).actualThreshold, 7800);
}

// A clicked gate takes the keyboard: Up and Down move its marker one row, Tab walks the gates
// whose box takes a level and then leaves the view.
TEST_F(LiveFromMainWindowTest, ArrowKeysMoveAFocusedGatesMarkerOneRow)
{
    connectTo(fast(emptyScene()), FallingRowsAttributes());
    LiveWindow* live = openLive();
    ASSERT_TRUE(live);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(live));
    live->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(live));
    LiveView* view = live->view();
    auto* box1 = window->findChild<QLineEdit*>(QStringLiteral("edit%1").arg(IDC_GATE_BOX_FIRST + 1));
    ASSERT_TRUE(waitForFrames(live, 1));

    // A click below the marker focuses the gate without dragging.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->levelPosition(1, 9) + QPoint(0, 20));
    EXPECT_TRUE(view->hasFocus());
    EXPECT_EQ(view->focusedGate(), 1);
    EXPECT_EQ(box1->text(), "5");

    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(box1->text(), "4");
    EXPECT_EQ(live->model().gate(1).pendingThreshold, 6600);
    EXPECT_TRUE(QToolTip::text().contains("Threshold after Apply: 6600 (level 4)")) << QToolTip::text().toStdString();
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(box1->text(), "6");
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(box1->text(), "10"); // the last row: Down goes no further

    // What a screen reader hears for the focused gate is what the tooltip says.
    QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(view)->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(QAccessible::Name), view->gateFacts(1).join(". "));
    EXPECT_TRUE(focused->text(QAccessible::Name).startsWith("Gate 1: 0.75–1.50 m. Energy: "));

    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(view->focusedGate(), 2);
    EXPECT_TRUE(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_FALSE(view->hasFocus());
}

namespace {

// Range gate 2, the falling rows calibrated, every gate at level 5 (shown); the levels set.
LevelChoices atFallingLevels(LiveModel& model)
{
    model.setActualThresholds(kDefaultThresholdRow, 2);
    vyrn::config::DeviceSettings pending;
    pending.MAX_RANGE_IDX = 2;
    const ThresholdTable rows = FallingRows();
    pending.threshold = rows[4];
    model.setPendingSettings(pending);
    LevelChoices levels;
    levels.rows = rows;
    levels.levels.fill(4);
    model.setLevelChoices(levels);
    return levels;
}

} // namespace

// Hover shows a gate's facts; Tab into the chart and the arrows show them for the focused
// gate, and the accessible name of the focused gate says the same.
TEST(LiveViewGateTest, HoverAndFocusShowTheGatesFacts)
{
    LiveModel model;
    atFallingLevels(model);
    model.addFrame(Engineering(1, 1, {30000, 6500, 900, 700, 20}), 0);

    QWidget panel;
    auto* before = new QPushButton("before", &panel);
    auto* view = new LiveView(model, &panel);
    before->setGeometry(0, 0, 80, 30);
    view->setGeometry(0, 40, 820, 560);
    panel.resize(820, 600);
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));

    QTest::mouseMove(view, view->levelPosition(1, 0) + QPoint(0, 30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QToolTip::text() == "Gate 1: 0.75–1.50 m\nEnergy: 6500\nModule threshold: 6000\nThreshold after Apply: 6000 (level 5)"; }, 5000)) << (QToolTip::text()).toStdString();
    QTest::mouseMove(view, view->levelPosition(4, 0) + QPoint(0, 30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QToolTip::text() == "Gate 4: 3.00–3.75 m\nEnergy: 20\nBeyond range\nModule threshold: 550\nThreshold after Apply: 550 (level 5)"; }, 5000)) << (QToolTip::text()).toStdString();

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(view->hasFocus());
    EXPECT_EQ(view->focusedGate(), 0);
    EXPECT_EQ(QToolTip::text(), "Gate 0: 0.00–0.75 m\nEnergy: 30000\nModule threshold: 60000\nThreshold after Apply: 60000 (level 5)");
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->focusedGate(), 1);
    QAccessibleInterface* gate = QAccessible::queryAccessibleInterface(view)->focusChild();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->text(QAccessible::Name), "Gate 1: 0.75–1.50 m. Energy: 6500. Module threshold: 6000. Threshold after Apply: 6000 (level 5)");
    EXPECT_TRUE(gate->state().focused);
}

// A gate's slider says which gate it is even before energies come, and holds as its value
// the level Apply would write, which the arrow keys change.
TEST(LiveViewGateTest, GateSlidersAreNamedAndHoldTheirLevel)
{
    LiveModel model;
    LevelChoices levels = atFallingLevels(model);
    model.setEngineeringAvailable(false); // a module that reports presence only, as yet
    LiveView view(model);
    // The main window's part: the box takes the level and the view is told.
    QObject::connect(&view, &LiveView::levelRequested, [&](int gate, int level) {
        levels.levels[static_cast<std::size_t>(gate)] = level;
        model.setLevelChoices(levels);
    });
    view.resize(820, 560);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QAccessibleInterface* gate1 = QAccessible::queryAccessibleInterface(&view)->child(1);
    ASSERT_NE(gate1, nullptr);
    EXPECT_EQ(gate1->role(), QAccessible::Slider);
    EXPECT_EQ(gate1->text(QAccessible::Name), "Gate 1: 0.75–1.50 m"); // no facts without energies
    QAccessibleValueInterface* value = gate1->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue(), QVariant(5));
    EXPECT_EQ(value->minimumValue(), QVariant(1));
    EXPECT_EQ(value->maximumValue(), QVariant(10));
    EXPECT_EQ(gate1->text(QAccessible::Value), "Level 5");

    model.setEngineeringAvailable(true);
    model.addFrame(Engineering(1, 1, {30000, 6500, 900, 700, 20}), 0);
    view.setFocus();
    view.setFocusedGate(1);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(value->currentValue(), QVariant(4));
    EXPECT_EQ(gate1->text(QAccessible::Value), "Level 4");
    EXPECT_TRUE(gate1->text(QAccessible::Name).startsWith("Gate 1: 0.75–1.50 m. Energy: 6500"));
}

// While the ten rows are the same there is no other row to move a marker to: a drag or an
// arrow key says so instead of doing nothing silently. Once they differ, it is not said.
TEST(LiveViewGateTest, AMarkerOfUncalibratedLevelsSaysWhyItDoesNotMove)
{
    const QString why = QStringLiteral("The levels are not calibrated yet: every level gives the same threshold, "
                                       "so the marker cannot move. Use Calibrate… first.");
    LiveModel model;
    model.setActualThresholds(kDefaultThresholdRow, 2);
    vyrn::config::DeviceSettings pending;
    pending.MAX_RANGE_IDX = 2;
    pending.threshold = kDefaultThresholdRow;
    model.setPendingSettings(pending);
    LevelChoices levels;
    levels.rows.fill(kDefaultThresholdRow);
    levels.levels.fill(4);
    model.setLevelChoices(levels);
    model.addFrame(Engineering(0, kNoGate, {100, 100, 100, 100}), 0);

    LiveView view(model);
    int requested = 0;
    QObject::connect(&view, &LiveView::levelRequested, [&] { ++requested; });
    view.resize(820, 560);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));

    QToolTip::hideText();
    DragTo(&view, view.pendingMarkerPosition(1), view.pendingMarkerPosition(1) - QPoint(0, 80));
    EXPECT_FALSE(view.dragLevel());
    EXPECT_TRUE(QToolTip::text().endsWith(why)) << QToolTip::text().toStdString();
    QTest::mouseRelease(&view, Qt::LeftButton, {}, view.pendingMarkerPosition(1) - QPoint(0, 80));
    QToolTip::hideText();
    ASSERT_EQ(view.focusedGate(), 1);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_TRUE(QToolTip::text().endsWith(why)) << QToolTip::text().toStdString();
    EXPECT_EQ(requested, 0);

    levels.rows = FallingRows();
    model.setLevelChoices(levels);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(requested, 1);
    EXPECT_FALSE(QToolTip::text().contains(why)) << QToolTip::text().toStdString();
}

// Pause holds the picture still while the frames go on into the recording; Resume shows
// them all at once.
TEST_F(LiveFromMainWindowTest, PauseFreezesThePictureButRecordsEveryFrame)
{
    connectTo(fast(emptyScene()));
    LiveWindow* live = openLive();
    ASSERT_TRUE(live);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(live));
    const std::filesystem::path csv = folder / "paused.csv";
    live->setFileChooser([&](QWidget*) { return QString::fromStdString(csv.string()); });
    auto* record = live->findChild<QPushButton*>(QStringLiteral("record"));
    auto* pause = live->findChild<QPushButton*>(QStringLiteral("pause"));
    ASSERT_TRUE(record && pause);
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(waitForFrames(live, 3));

    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_TRUE(live->paused());
    EXPECT_TRUE(pause->isChecked());
    EXPECT_EQ(pause->text(), "Resume");
    auto rows = [&] {
        const std::string text = readAll(csv);
        return std::count(text.begin(), text.end(), '\n');
    };
    // What arrived before the pause is still painted; nothing after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !live->view()->repaintPending(); }, 10000));
    QCoreApplication::processEvents();
    const std::uint64_t shown = live->model().frameCount();
    const auto recorded = rows();
    const int painted = live->view()->paintCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() >= recorded + 10; }, 10000));
    EXPECT_EQ(live->model().frameCount(), shown);
    EXPECT_EQ(live->view()->paintCount(), painted);

    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_FALSE(live->paused());
    EXPECT_EQ(pause->text(), "Pause");
    // Every frame recorded so far is in the model at once (the header is the first row).
    EXPECT_GE(live->model().frameCount(), static_cast<std::uint64_t>(rows() - 1));
    EXPECT_GE(live->model().frameCount(), shown + 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return live->view()->paintCount() > painted; }, 10000));

    // From the keyboard: Tab from the scale box meets the buttons in the order they stand,
    // and Space presses Pause.
    live->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(live));
    auto* logScale = live->findChild<QCheckBox*>(QStringLiteral("logScale"));
    logScale->setFocus(Qt::TabFocusReason);
    std::vector<QString> order;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(order, (std::vector<QString>{"pause", "record", "calibrate"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), pause);
    QTest::keyClick(pause, Qt::Key_Space);
    EXPECT_TRUE(live->paused());
}

// The new words of the view in Chinese: the tooltip's lines, the axes and the pause.
TEST(LiveViewGateTest, TheWordsOfWorkingInTheViewAreInChinese)
{
    namespace LiveText = vyrn::ui::LiveText;
    vyrn::ui::InterfaceTexts texts;
    ASSERT_EQ(texts.install("CHS"), "zh-cn");
    EXPECT_EQ(LiveText::thresholdLine(), "阈值");
    EXPECT_EQ(LiveText::secondsAgo(60), "−60 秒");
    EXPECT_EQ(LiveText::now(), "现在");
    EXPECT_EQ(LiveText::pause(), "暂停");
    EXPECT_EQ(LiveText::resume(), "继续");
    EXPECT_EQ(LiveText::holdingAtMost(0.9), "保持中：0.9 秒内判为无人");
    EXPECT_EQ(LiveText::energyIs(12), "能量: 12");
    EXPECT_EQ(LiveText::moduleThresholdIs(600), "模块阈值: 600");
    EXPECT_EQ(LiveText::moduleThresholdUnread(), "模块阈值: 未读取");
    EXPECT_EQ(LiveText::pendingThresholdAtLevel(550, 5), "应用后的阈值: 550 (级别 5)");
    EXPECT_EQ(LiveText::pendingThresholdIs(550), "应用后的阈值: 550");
    EXPECT_EQ(LiveText::dropAtLevel(3, 720), "松开即设为级别 3: 阈值 720");
    EXPECT_EQ(LiveText::levelsNotCalibrated(), "灵敏度级别尚未校准: 各级别的阈值都相同, 因此标记无法移动。请先使用“校准…”。");
    EXPECT_EQ(LiveText::measuringStartsIn(4), "4 秒后开始测量，请离开房间。");
    texts.install("eng");
}

// Moving the keyboard between gates repaints the two gates' columns, not the chart.
TEST(LiveViewGateTest, MovingTheFocusRepaintsOnlyThoseGates)
{
    LiveModel model;
    model.setActualThresholds(kDefaultThresholdRow, 15);
    LiveView view(model);
    view.resize(820, 560);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.levelPosition(4, 0) + QPoint(0, 20));
    ASSERT_EQ(view.focusedGate(), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.changedRegion().isEmpty(); }, 10000));

    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.focusedGate(), 5);
    const QRect changed = view.changedRegion().boundingRect();
    EXPECT_FALSE(changed.isEmpty());
    // Two of sixteen slots, with a pixel or two to spare.
    EXPECT_LE(changed.width(), view.width() * 2 / 16 + 4);
    EXPECT_LT(changed.left(), view.levelPosition(4, 0).x());
    EXPECT_GT(changed.right(), view.levelPosition(5, 0).x());
}

namespace {

struct CsvFrame
{
    int presence = 0;
    std::array<int, 16> energy{};
    int range = 0;
    int delay = 0;
    std::array<int, 16> threshold{};
};

// The recording as the test reads it, by the columns the header names.
std::vector<CsvFrame> ReadCsvFrames(const std::string& text)
{
    std::vector<CsvFrame> frames;
    std::size_t start = text.find('\n') + 1;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::vector<std::string> fields;
        std::stringstream line(text.substr(start, end - start));
        for (std::string field; std::getline(line, field, ',');)
            fields.push_back(field);
        fields.resize(37);
        CsvFrame frame;
        frame.presence = std::stoi(fields[1]);
        for (int g = 0; g < 16; ++g) {
            frame.energy[g] = std::stoi(fields[3 + g]);
            frame.threshold[g] = std::stoi(fields[21 + g]);
        }
        frame.range = std::stoi(fields[19]);
        frame.delay = std::stoi(fields[20]);
        frames.push_back(frame);
    }
    return frames;
}

// The module's rule in the words of its protocol: a gate detects when it is within the
// range and its energy is above its threshold; presence is 1 from the first frame in which
// a gate detects, and 0 again after `delay` frames without one.
std::vector<std::optional<bool>> RuleOfTheProtocol(const std::vector<CsvFrame>& frames, int range, const std::array<int, 16>& threshold, int delay)
{
    std::vector<std::optional<bool>> presence;
    bool present = !frames.empty() && frames[0].presence != 0;
    int quiet = 0;
    for (const CsvFrame& frame : frames) {
        bool detects = false;
        for (int g = 0; g <= std::min(range, 15); ++g)
            detects = detects || frame.energy[g] > threshold[g];
        if (detects) {
            present = true;
            quiet = 0;
        } else if (++quiet >= delay) {
            present = false;
        }
        presence.push_back(present);
    }
    return presence;
}

} // namespace

// A recording of the simulator played again through File → Open recording: with the values
// it was recorded with the replay gives the module's presence column exactly; with a marker
// dragged and the delay changed, what the protocol's rule gives. "Use these values" puts
// them in the main window's boxes.
TEST_F(LiveFromMainWindowTest, AReplayGivesTheModulesPresenceAndWhatOtherValuesWouldHave)
{
    Scene scene = emptyScene();
    scene.targets.push_back({TargetKind::Walk, 8, 11, 6, 2});
    scene.targets.push_back({TargetKind::Stand, 11, 16, 2, 2});
    scene.targets.push_back({TargetKind::Walk, 16, 19, 2, 6});
    connectTo(fast(scene), FallingRowsAttributes());
    LiveWindow* live = openLive();
    ASSERT_TRUE(live);
    const std::filesystem::path csv = folder / "walk.csv";
    live->setFileChooser([&](QWidget*) { return QString::fromStdString(csv.string()); });
    QTest::mouseClick(live->findChild<QPushButton*>(QStringLiteral("record")), Qt::LeftButton);
    ASSERT_TRUE(live->recording());
    ASSERT_LT(simulator->framesMeasured(), 20u); // the recording starts before the person comes
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulator->framesMeasured() > 110; }, 20000));
    QTest::mouseClick(live->findChild<QPushButton*>(QStringLiteral("record")), Qt::LeftButton);
    const std::vector<CsvFrame> frames = ReadCsvFrames(readAll(csv));
    ASSERT_GT(frames.size(), 80u);

    window->setRecordingChooser([&](QWidget*) { return QString::fromStdString(csv.string()); });
    window->findChild<QAction*>(QStringLiteral("openRecordingAction"))->trigger();
    vyrn::ui::ReplayWindow* replay = window->replayWindow();
    ASSERT_TRUE(replay);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(replay));
    ASSERT_EQ(replay->frameCount(), static_cast<int>(frames.size()));
    // Played at 4x on a clock the test moves.
    qint64 now = 0;
    replay->setClock([&] { return now; });
    QTest::keyClick(replay->findChild<QComboBox*>(QStringLiteral("speed")), Qt::Key_Down);
    QTest::mouseClick(replay->findChild<QPushButton*>(QStringLiteral("play")), Qt::LeftButton);
    ASSERT_TRUE(replay->playing());
    now = 1000; // 4 s of the recording
    ASSERT_TRUE(QTest::qWaitFor([&] { return replay->position() > 1; }, 10000));
    const double shown = replay->recording().frames[static_cast<std::size_t>(replay->position() - 1)].seconds;
    EXPECT_LE(shown, 4.0);
    if (replay->position() < replay->frameCount()) {
        EXPECT_GT(replay->recording().frames[static_cast<std::size_t>(replay->position())].seconds, 4.0);
    }
    now = 1000000;
    ASSERT_TRUE(QTest::qWaitFor([&] { return replay->position() == replay->frameCount(); }, 10000));
    EXPECT_FALSE(replay->playing());

    std::vector<std::optional<bool>> recorded;
    for (const CsvFrame& frame : frames)
        recorded.emplace_back(frame.presence != 0);
    EXPECT_EQ(replay->presence(), recorded);
    EXPECT_TRUE(std::find(recorded.begin(), recorded.end(), true) != recorded.end()); // somebody came

    // Gate 2's marker dragged to level 10 (half the threshold), the delay to 2 s.
    LiveView* view = replay->view();
    DragTo(view, view->pendingMarkerPosition(2), view->levelPosition(2, 9));
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->levelPosition(2, 9));
    EXPECT_EQ(replay->levels()[2], 9);
    auto* delay = replay->findChild<QSpinBox*>(QStringLiteral("delay"));
    delay->setFocus();
    QTest::keyClick(delay, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(delay, "2");
    EXPECT_EQ(replay->values().INACTIVE_FRAME_NUM, 7);
    std::array<int, 16> thresholds = frames[0].threshold;
    thresholds[2] = FallingRows()[9][2];
    EXPECT_EQ(thresholds[2], 500);
    const std::vector<std::optional<bool>> expected = RuleOfTheProtocol(frames, frames[0].range, thresholds, 7);
    EXPECT_EQ(replay->presence(), expected);
    EXPECT_NE(expected, recorded);
    // Beside the module's presence in the last minute.
    // (Its last point holds every frame of its tenth of a second.)
    const auto& played = replay->recording().frames;
    const auto slot = [](double seconds) { return std::floor(seconds / vyrn::ui::kLiveHistorySlotSeconds); };
    bool lastSlot = false;
    for (std::size_t i = 0; i < played.size(); ++i)
        lastSlot = lastSlot || (slot(played[i].seconds) == slot(played.back().seconds) && *expected[i]);
    EXPECT_EQ(replay->model().history().back().whatIf, lastSlot);
    EXPECT_TRUE(replay->findChild<QLabel*>(QStringLiteral("replayCompare"))->text().contains("With these values:"));
    keepPicture(replay, "replay-what-if.png");

    QTest::mouseClick(replay->findChild<QPushButton*>(QStringLiteral("useValues")), Qt::LeftButton);
    EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("edit%1").arg(IDC_GATE_BOX_FIRST + 2))->text(), "10");
    EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("edit%1").arg(IDC_DELAY))->text(), "2");
    EXPECT_EQ(live->model().gate(2).pendingThreshold, 500); // and the live view follows the boxes
    EXPECT_TRUE(messages.empty());
}

// "Export plot…" writes the view as PNG at its size, or as an SVG document drawn from the
// model that parses and holds the plot's parts: sixteen bars, their markers, the lanes.
TEST_F(LiveWindowTest, ExportsThePlotAsPngAndSvg)
{
    vyrn::config::DeviceSettings pending;
    pending.threshold = {60000, 6000, 1000, 600, 550, 550, 550, 450, 400, 400, 400, 400, 400, 390, 390, 290};
    pending.MAX_RANGE_IDX = 2;
    window->setPendingSettings([&] { return pending; });
    for (int i = 0; i < 20; ++i)
        window->takeReport(Engineering(i >= 10, i >= 10 ? 2 : kNoGate, {30000, 2500, static_cast<std::uint16_t>(i >= 10 ? 1400 : 300), 300, 200}));
    window->view()->framesArrived();

    const std::filesystem::path png = folder / "plot.png", svg = folder / "plot.svg";
    for (const auto& path : {png, svg}) {
        window->setPlotFileChooser([&](QWidget*) { return QString::fromStdString(path.string()); });
        QTest::mouseClick(button("exportPlot"), Qt::LeftButton);
    }
    EXPECT_TRUE(messages.empty());
    const QImage picture(QString::fromStdString(png.string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), window->view()->size() * window->view()->devicePixelRatio());

    QFile file(QString::fromStdString(svg.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    std::map<QString, int> classes;
    std::set<QString> ids;
    QString root;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (root.isEmpty())
            root = reader.name().toString();
        ++classes[reader.attributes().value(QStringLiteral("class")).toString()];
        ids.insert(reader.attributes().value(QStringLiteral("id")).toString());
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(root, "svg");
    EXPECT_EQ(classes["energy"], 16);
    EXPECT_EQ(classes["pending"], 16);
    EXPECT_EQ(classes["run"], 1); // the ten frames with presence
    for (const char* id : {"gates", "scale", "presence", "strongest"})
        EXPECT_TRUE(ids.contains(QString::fromLatin1(id))) << id;

    // A folder that is not there: said, with the path.
    window->setPlotFileChooser([&](QWidget*) { return QString::fromStdString((folder / "missing" / "plot.svg").string()); });
    QTest::mouseClick(button("exportPlot"), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].second.contains("missing/plot.svg")) << messages[0].second.toStdString();
}
