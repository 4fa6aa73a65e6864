// SPDX-License-Identifier: Apache-2.0
// A recording played again with the live view's plots, at 1x, 4x or frame by frame. The
// thresholds' markers and the absence delay can be changed while it plays: the view then
// shows, beside what the module said, where presence would have started and ended with
// those values, by the module's own detection rule.
#pragma once

#include "operations/Recording.h"
#include "ui/live/LiveModel.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace vyrn::ui {

class LiveView;

class ReplayWindow : public QWidget
{
    Q_OBJECT

public:
    // `levels`: the rows the main window's boxes choose from and their levels now;
    // `fallback`: the values to start from where the recording holds none.
    ReplayWindow(ops::Recording recording, const QString& fileName, const LevelChoices& levels,
                 const config::DeviceSettings& fallback, double gateDistance, QWidget* parent = nullptr);

    // Milliseconds on a steady clock; replaceable so tests move time on themselves.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Asks where to export the plot (.svg: SVG, else PNG); an empty name cancels.
    using FileChooser = std::function<QString(QWidget* owner)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // Shows a failure; replaceable so tests can read it.
    using MessagePresenter = std::function<void(QWidget* owner, const QString& text)>;
    void setMessagePresenter(MessagePresenter presenter) { m_presentMessage = std::move(presenter); }

    void play(int speed); // 1 or 4 times the recorded pace
    void pause();
    bool playing() const { return m_speed > 0; }
    // One frame on, while paused; back to the first frame.
    void step();
    void rewind();
    // Shows the frames that are due on the clock; the timer calls it while playing.
    void advance();

    int position() const { return m_position; } // frames shown
    int frameCount() const { return static_cast<int>(m_recording.frames.size()); }
    const ops::Recording& recording() const { return m_recording; }
    const LiveModel& model() const { return m_model; }
    LiveView* view() const { return m_view; }

    // The values the view evaluates with, and what they give frame by frame.
    const config::DeviceSettings& values() const { return m_values; }
    const std::vector<std::optional<bool>>& presence() const { return m_presence; }
    const config::GateRow& levels() const { return m_levels.levels; }
    // As dragging gate `gate`'s marker to `level` does.
    void setLevel(int gate, int level);
    void setDelaySeconds(int seconds);
    // The boxes' delay for the values in use: the recorded delay in whole seconds until changed.
    int delaySeconds() const;

signals:
    // "Use these values": the levels and the delay for the main window's boxes.
    void valuesChosen(const config::GateRow& levels, int delaySeconds);

private:
    void evaluate();
    void rebuild();
    void addFrame(int index);
    void updateFacts();
    void compare();
    void exportPlot();

    ops::Recording m_recording;
    LiveModel m_model;
    LevelChoices m_levels;
    config::DeviceSettings m_values;
    std::vector<std::optional<bool>> m_presence;
    int m_position = 0;
    int m_speed = 0; // 0: paused
    qint64 m_playStart = 0;
    double m_playFrom = 0;
    Clock m_clock;
    FileChooser m_chooseFile;
    MessagePresenter m_presentMessage;
    std::optional<config::DeviceSettings> m_shownInForce;

    LiveView* m_view = nullptr;
    QPushButton* m_play = nullptr;
    QComboBox* m_speedChoice = nullptr;
    QPushButton* m_step = nullptr;
    QPushButton* m_rewind = nullptr;
    QSpinBox* m_delay = nullptr;
    QPushButton* m_use = nullptr;
    QLabel* m_facts = nullptr;
    QLabel* m_compare = nullptr;
    QTimer* m_tick = nullptr;
};

// Where presence starts and ends, as frame indexes [start, end): runs of `presence`.
std::vector<std::pair<int, int>> presenceRuns(const std::vector<std::optional<bool>>& presence);

} // namespace vyrn::ui
