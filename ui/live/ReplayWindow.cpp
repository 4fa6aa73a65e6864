// SPDX-License-Identifier: Apache-2.0
#include "ui/live/ReplayWindow.h"

#include "ui/live/LiveTexts.h"
#include "ui/live/LiveView.h"
#include "ui/live/LiveWindow.h"
#include "ui/live/PlotExport.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using vyrn::device::protocol::kGateCount;

namespace vyrn::ui {

using config::DeviceSettings;
using config::kDelayMaxSeconds;
using config::kDelayMinSeconds;
using config::kFrameSeconds;

namespace {

// The timer only polls. Which frames are due is worked out from m_clock, so a late tick delays
// frames without slowing the replay. At 4x one tick covers 120 ms of the recording.
constexpr int kTickMs = 30;

// The level whose row sends `threshold` to gate `g`, the box's own first; none when no row does.
std::optional<int> levelOf(const LevelChoices& levels, int g, std::int32_t threshold)
{
    const auto gate = static_cast<std::size_t>(g);
    const int box = levels.levels[gate];
    // The box's own level is tried first because several levels may send the same value. If levels
    // 3 and 5 did and the box stood at 5, the search below alone would move it to 3. The box's
    // level must be a valid row index, as it is not checked here.
    if (thresholdAsSent(levels.rows[static_cast<std::size_t>(box)][gate]) == thresholdAsSent(threshold))
        return box;
    for (int level = 0; level < config::kLevelCount; ++level)
        if (thresholdAsSent(levels.rows[static_cast<std::size_t>(level)][gate]) == thresholdAsSent(threshold))
            return level;
    return std::nullopt;
}

// Rounds to tenths before splitting, so that a carry reaches the minutes: 59.96 gives 600 tenths
// and reads 1:00.0, not 0:60.0. 75.34 gives 753 tenths and reads 1:15.3. Negative times show as
// zero, and minutes run past 59 since there is no hour field.
QString clockText(double seconds)
{
    const int tenths = static_cast<int>(std::lround(std::max(0.0, seconds) * 10));
    return QStringLiteral("%1:%2.%3").arg(tenths / 600).arg(tenths / 10 % 60, 2, 10, QLatin1Char('0')).arg(tenths % 10);
}

} // namespace

// A frame without a value counts as absent and so ends a run. {true, true, none, true} gives [0,
// 2) and [3, 4). The end may equal the size of `presence`, so callers must test it before using it
// as an index.
std::vector<std::pair<int, int>> presenceRuns(const std::vector<std::optional<bool>>& presence)
{
    std::vector<std::pair<int, int>> runs;
    const int count = static_cast<int>(presence.size());
    for (int i = 0; i < count;) {
        if (!presence[static_cast<std::size_t>(i)].value_or(false)) {
            ++i;
            continue;
        }
        int j = i;
        while (j < count && presence[static_cast<std::size_t>(j)].value_or(false))
            ++j;
        // `j` is past `i` by at least one here, so continuing from it always moves the outer loop
        // on.
        runs.emplace_back(i, j);
        i = j;
    }
    return runs;
}

// The order matters. Values and levels are settled first, then the widgets are made, then
// evaluate() runs, which writes to m_compare, and last step(), whose addFrame reads the
// evaluation. Signals are connected after the widgets have their starting values, so setting those
// does not trigger a new evaluation.
ReplayWindow::ReplayWindow(ops::Recording recording, const QString& fileName, const LevelChoices& levels,
                           const DeviceSettings& fallback, double gateDistance, QWidget* parent)
    : QWidget(parent, Qt::Window), m_recording(std::move(recording)), m_levels(levels), m_values(fallback)
{
    setObjectName(QStringLiteral("replayWindow"));
    setWindowTitle(LiveText::replayCaption(fileName));
    m_model.setGateDistance(gateDistance);
    m_model.setWhatIfShown(true);
    // The values it was recorded with, where the file holds them.
    const auto recorded = std::find_if(m_recording.frames.begin(), m_recording.frames.end(),
                                       [](const ops::RecordedFrame& f) { return f.inForce.has_value(); });
    // The first frame that holds settings provides all the starting values. Settings that change
    // later in the recording reach the model as actual settings through addFrame and leave
    // m_values alone.
    if (recorded != m_recording.frames.end())
        m_values = *recorded->inForce;
    // Moves each gate's level to the one that matches its starting threshold, so markers and
    // values agree. Where no row sends that threshold, the level stays as passed in while m_values
    // keeps the recorded threshold.
    for (int g = 0; g < kGateCount; ++g) {
        const auto gate = static_cast<std::size_t>(g);
        if (const std::optional<int> level = levelOf(m_levels, g, m_values.threshold[gate]))
            m_levels.levels[gate] = *level;
    }
    // One engineering frame anywhere in the recording is enough to turn the energy plot on for the
    // whole replay.
    m_model.setEngineeringAvailable(std::any_of(m_recording.frames.begin(), m_recording.frames.end(),
                                                [](const ops::RecordedFrame& f) { return f.report.engineering; }));
    m_model.setPendingSettings(m_values);
    m_model.setLevelChoices(m_levels);
    QElapsedTimer* steady = new QElapsedTimer;
    steady->start();
    // std::function needs a copyable callable, so the timer is held by a shared_ptr. It lives as
    // long as the clock does and is released when setClock replaces it.
    m_clock = [steady = std::shared_ptr<QElapsedTimer>(steady)] { return steady->elapsed(); };
    m_chooseFile = [fileName](QWidget* owner) {
        // completeBaseName drops only the last suffix, so a.b.rec suggests a.b.png.
        return QFileDialog::getSaveFileName(owner, LiveText::exportPlot(), QFileInfo(fileName).completeBaseName() + QStringLiteral(".png"),
                                            LiveText::plotFilter());
    };
    m_presentMessage = [](QWidget* owner, const QString& text) { QMessageBox::critical(owner, owner->windowTitle(), text); };

    m_view = new LiveView(m_model, this);
    m_rewind = new QPushButton(LiveText::rewind(), this);
    m_rewind->setObjectName(QStringLiteral("rewind"));
    m_play = new QPushButton(LiveText::play(), this);
    m_play->setObjectName(QStringLiteral("play"));
    m_speedChoice = new QComboBox(this);
    m_speedChoice->setObjectName(QStringLiteral("speed"));
    // The item's data is the multiplier handed to play(); the visible text is not parsed.
    m_speedChoice->addItem(QStringLiteral("1×"), 1);
    m_speedChoice->addItem(QStringLiteral("4×"), 4);
    m_speedChoice->setAccessibleName(LiveText::speed());
    m_step = new QPushButton(LiveText::stepFrame(), this);
    m_step->setObjectName(QStringLiteral("step"));
    auto* delayLabel = new QLabel(LiveText::delayLabel(), this);
    m_delay = new QSpinBox(this);
    m_delay->setObjectName(QStringLiteral("delay"));
    m_delay->setRange(kDelayMinSeconds, kDelayMaxSeconds);
    m_delay->setSuffix(LiveText::secondsSuffix());
    m_delay->setValue(delaySeconds());
    delayLabel->setBuddy(m_delay);
    m_use = new QPushButton(LiveText::useTheseValues(), this);
    m_use->setObjectName(QStringLiteral("useValues"));
    auto* exportButton = new QPushButton(LiveText::exportPlot(), this);
    exportButton->setObjectName(QStringLiteral("exportPlot"));
    m_facts = new QLabel(this);
    m_facts->setObjectName(QStringLiteral("replayFacts"));
    m_facts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_compare = new QLabel(this);
    m_compare->setObjectName(QStringLiteral("replayCompare"));
    m_compare->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_compare->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_facts);
    layout->addWidget(m_compare);
    auto* controls = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_rewind, m_play, m_speedChoice, m_step})
        controls->addWidget(w);
    controls->addSpacing(12);
    controls->addWidget(delayLabel);
    controls->addWidget(m_delay);
    controls->addWidget(m_use);
    controls->addStretch(1);
    controls->addWidget(exportButton);
    layout->addLayout(controls);

    m_tick = new QTimer(this);
    m_tick->setInterval(kTickMs);
    connect(m_tick, &QTimer::timeout, this, &ReplayWindow::advance);
    connect(m_play, &QPushButton::clicked, this, [this] {
        if (playing())
            pause();
        else
            play(m_speedChoice->currentData().toInt());
    });
    // Calling play() again takes a new starting point at the last frame shown, so a change of
    // speed applies from there on and not to the time already played.
    connect(m_speedChoice, &QComboBox::currentIndexChanged, this, [this] {
        if (playing())
            play(m_speedChoice->currentData().toInt());
    });
    connect(m_step, &QPushButton::clicked, this, &ReplayWindow::step);
    connect(m_rewind, &QPushButton::clicked, this, &ReplayWindow::rewind);
    connect(m_delay, &QSpinBox::valueChanged, this, &ReplayWindow::setDelaySeconds);
    connect(m_view, &LiveView::levelRequested, this, &ReplayWindow::setLevel);
    connect(m_use, &QPushButton::clicked, this, [this] { emit valuesChosen(m_levels.levels, delaySeconds()); });
    connect(exportButton, &QPushButton::clicked, this, &ReplayWindow::exportPlot);

    evaluate();
    step(); // the first frame shows at once
    const QScreen* shown = screen();
    if (shown)
        setGeometry(liveWindowGeometry(shown->availableGeometry(), QSize(920, 680), minimumSizeHint()));
}

// The spin box holds whole seconds within its range, so the recorded frame count is rounded and
// clamped for it. The result can differ slightly from what m_values holds, which setDelaySeconds
// takes into account.
int ReplayWindow::delaySeconds() const
{
    const auto seconds = static_cast<int>(std::lround(m_values.INACTIVE_FRAME_NUM * kFrameSeconds));
    return std::clamp(seconds, kDelayMinSeconds, kDelayMaxSeconds);
}

// Playing at the end starts over. The clock reading and the recorded time of the last frame shown
// are stored as a pair, and advance() measures from them. The rewind must come first, since it
// changes the position that m_playFrom is read from.
void ReplayWindow::play(int speed)
{
    if (m_position >= frameCount())
        rewind();
    // A speed of 0 means paused, so anything below 1 is raised to 1.
    m_speed = std::max(1, speed);
    m_playStart = m_clock();
    m_playFrom = m_position > 0 ? m_recording.frames[static_cast<std::size_t>(m_position - 1)].seconds : 0;
    m_play->setText(LiveText::pause());
    m_step->setEnabled(false);
    m_tick->start();
}

// Leaves m_position and the model as they are, so play() carries on from the frame shown.
void ReplayWindow::pause()
{
    m_speed = 0;
    m_tick->stop();
    m_play->setText(LiveText::play());
    m_step->setEnabled(true);
}

void ReplayWindow::advance()
{
    if (!playing())
        return;
    // Recorded time reached by now: starting from 10 s, 500 ms on the clock at 4x gives 12 s.
    // Frames up to and including that time are added below.
    const double due = m_playFrom + (m_clock() - m_playStart) / 1000.0 * m_speed;
    bool added = false;
    while (m_position < frameCount()) {
        const ops::RecordedFrame& next = m_recording.frames[static_cast<std::size_t>(m_position)];
        // The time the module was away is passed over at once.
        if (next.afterGap && next.seconds > due) {
            // Restarts the measurement at the frame after the gap. `due` keeps its earlier value
            // for the rest of this tick, so the frames behind this one wait for their own time,
            // unless they follow a gap as well.
            m_playStart = m_clock();
            m_playFrom = next.seconds;
        } else if (next.seconds > due) {
            break;
        }
        addFrame(m_position++);
        added = true;
    }
    // The view is told once per tick, however many frames were added.
    if (added) {
        m_view->framesArrived();
        updateFacts();
    }
    // Also ends playback of an empty recording at its first tick.
    if (m_position >= frameCount())
        pause();
}

void ReplayWindow::step()
{
    if (m_position >= frameCount())
        return;
    addFrame(m_position++);
    m_view->framesArrived();
    updateFacts();
}

// Forgetting m_shownInForce makes the first frame's settings go to the model again. As step()
// shows that frame, the position afterwards is 1, or 0 for an empty recording.
void ReplayWindow::rewind()
{
    m_position = 0;
    m_model.clearFrames();
    m_shownInForce.reset();
    step();
}

void ReplayWindow::addFrame(int index)
{
    const ops::RecordedFrame& frame = m_recording.frames[static_cast<std::size_t>(index)];
    // Passes settings on only when they differ from the last ones passed. A frame that holds none
    // leaves the model's actual settings as they were.
    if (frame.inForce && frame.inForce != m_shownInForce) {
        m_model.setActualSettings(*frame.inForce);
        m_shownInForce = frame.inForce;
    }
    // Needs m_presence to have an entry for this index, so evaluate() must have run before a frame
    // is added.
    m_model.addFrame(frame.report, frame.seconds, m_presence[static_cast<std::size_t>(index)]);
}

void ReplayWindow::setLevel(int gate, int level)
{
    // Both numbers index fixed tables below, so a request outside them is dropped without any
    // change.
    if (gate < 0 || gate >= kGateCount || level < 0 || level >= config::kLevelCount)
        return;
    const auto g = static_cast<std::size_t>(gate);
    m_levels.levels[g] = level;
    // The level and its threshold must change together: valuesChosen sends the levels, while the
    // evaluation uses the thresholds.
    m_values.threshold[g] = m_levels.rows[static_cast<std::size_t>(level)][g];
    m_model.setLevelChoices(m_levels);
    m_model.setPendingSettings(m_values);
    // evaluate() has to precede rebuild(), which copies the new results into the model frame by
    // frame.
    evaluate();
    rebuild();
}

void ReplayWindow::setDelaySeconds(int seconds)
{
    // As the main window's box turns its seconds into the module's frames.
    const auto frames = static_cast<std::int32_t>(std::lround(seconds / kFrameSeconds));
    // Asking for the delay already shown changes nothing, which keeps a recorded count that is not
    // a whole number of seconds. If kFrameSeconds were 0.1, 52 frames would show as 5 s, and
    // choosing 5 would keep 52 instead of setting 50.
    if (seconds == delaySeconds() || frames == m_values.INACTIVE_FRAME_NUM)
        return;
    // Must be stored before the spin box is set. setValue emits valueChanged, which calls this
    // method again, and the nested call then finds the delay already in place and returns.
    m_values.INACTIVE_FRAME_NUM = frames;
    m_model.setPendingSettings(m_values);
    if (m_delay->value() != seconds)
        m_delay->setValue(seconds);
    evaluate();
    rebuild();
}

void ReplayWindow::evaluate()
{
    // Evaluates the whole recording, not just the frames shown, so results are looked up by frame
    // index and the comparison covers frames not yet played.
    m_presence = ops::evaluatePresence(m_recording, m_values);
    compare();
}

// The last minute up to the frame shown, drawn again with the new evaluation.
void ReplayWindow::rebuild()
{
    // m_position stays as it is throughout, so a replay that is running goes on from the same
    // frame.
    const int shown = m_position;
    m_model.clearFrames();
    m_shownInForce.reset();
    if (shown > 0) {
        const double last = m_recording.frames[static_cast<std::size_t>(shown - 1)].seconds;
        int from = shown - 1;
        // Walks back while the earlier frame is no more than kLiveHistorySeconds older than the
        // last one shown. Refilling just that stretch keeps a marker change quick in a long
        // recording.
        while (from > 0 && m_recording.frames[static_cast<std::size_t>(from - 1)].seconds >= last - kLiveHistorySeconds)
            --from;
        for (int i = from; i < shown; ++i)
            addFrame(i);
    }
    m_view->framesArrived();
    m_view->update();
    updateFacts();
}

// Where the frame stands, and where presence starts and ends: the module's and the values'.
void ReplayWindow::updateFacts()
{
    // m_position counts frames shown, so the current frame is one before it. The clamp covers
    // position 0, and the test below covers a recording without frames.
    const int shown = std::max(0, m_position - 1);
    const double seconds = frameCount() ? m_recording.frames[static_cast<std::size_t>(shown)].seconds : 0;
    m_facts->setText(LiveText::replayPosition(m_position, frameCount(), clockText(seconds), m_recording.gaps));
}

// Where presence starts and ends over the whole recording: the module's and the values'.
void ReplayWindow::compare()
{
    // Held as optionals, though each frame has a value, so that presenceRuns serves the module's
    // presence and the evaluated one alike.
    std::vector<std::optional<bool>> module;
    module.reserve(m_recording.frames.size());
    for (const ops::RecordedFrame& frame : m_recording.frames)
        module.emplace_back(frame.report.presence != 0);
    const auto describe = [this](const std::vector<std::pair<int, int>>& runs) {
        QStringList parts;
        for (const auto& [start, end] : runs) {
            // Lists at most four runs and marks the rest with an ellipsis, which keeps the label
            // short for a long recording.
            if (parts.size() == 4) {
                parts << QStringLiteral("…");
                break;
            }
            const double from = m_recording.frames[static_cast<std::size_t>(start)].seconds;
            // The end is the time of the first frame without presence. A run that lasts to the
            // last frame has no such frame to read, so a text stands in its place.
            const QString to = end < frameCount() ? clockText(m_recording.frames[static_cast<std::size_t>(end)].seconds) : LiveText::endOfRecording();
            parts << QStringLiteral("%1–%2").arg(clockText(from), to);
        }
        return parts.isEmpty() ? LiveText::nobodyAtAll() : parts.join(QStringLiteral(", "));
    };
    int differing = 0;
    // Adds 1 for each frame where the evaluation disagrees with the module. Frames the evaluation
    // has no answer for are not counted, although presenceRuns treats them as absent.
    for (std::size_t i = 0; i < m_presence.size(); ++i)
        differing += m_presence[i] && *m_presence[i] != module[i].value_or(false);
    m_compare->setText(LiveText::replayComparison(describe(presenceRuns(module)), describe(presenceRuns(m_presence)), differing));
}

void ReplayWindow::exportPlot()
{
    const QString path = m_chooseFile(this);
    if (path.isEmpty())
        return;
    // The window title becomes the SVG's title. `error` lives for this statement only and is
    // filled by savePlot when it returns false.
    if (QString error; !savePlot(*m_view, windowTitle(), path, &error))
        m_presentMessage(this, LiveText::exportFailed() + QLatin1Char('\n') + error);
}

} // namespace vyrn::ui
