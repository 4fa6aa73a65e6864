// SPDX-License-Identifier: Apache-2.0
// What the live window shows, as plain values: the last frame's gate energies against the
// module's thresholds and the ones the main window's boxes would apply, presence, and the
// last minute of presence and of the strongest gate. The widget only draws this.
#pragma once

#include "config/RadarConfig.h"
#include "device/Report.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace vyrn::ui {

inline constexpr double kLiveHistorySeconds = 60.0;
// The history keeps one point per slot of this length, so its size is bounded by time
// however fast frames come: at the module's rate (a frame every 0.3 s) every frame has a
// slot of its own; a flood of reports folds into the slot it falls in.
inline constexpr double kLiveHistorySlotSeconds = 0.1;
inline constexpr std::size_t kLiveHistoryMaxPoints =
    static_cast<std::size_t>(kLiveHistorySeconds / kLiveHistorySlotSeconds) + 2;
// Logarithmic scale: the decades from 10 to 100000 hold every 16-bit energy.
inline constexpr double kLogScaleBottom = 10.0;
inline constexpr double kLogScaleTop = 100000.0;

using GateEnergies16 = std::array<std::uint16_t, device::protocol::kGateCount>;

// One frame as the module reported it.
using LiveFrame = RadarReport;

struct HistoryPoint
{
    double time = 0;            // seconds, on the caller's clock: the slot's first frame
    bool present = false;       // any frame of the slot had presence
    int strongestGate = -1;     // -1: the frame had no energies
    std::uint16_t energy = 0;   // that gate's energy
    double ratio = 0;           // its energy over its threshold (0 without a threshold)
    std::optional<bool> whatIf; // a replay's presence under other values; none: not known
    // The slot's frame nearest to detecting: strongestGate, energy and ratio are its.
};

// Two points of the history further apart than a second: frames were lost between them
// (the module was away), and the strips break there instead of joining across.
inline bool historyBreaks(const HistoryPoint& before, const HistoryPoint& after)
{
    return after.time - before.time > 1.0;
}

// The runs of `history` in which `present` holds a point, as [start, end) times: a run
// ends at the next point, or a frame after its last one where the history breaks or ends.
template <typename Present>
std::vector<std::pair<double, double>> historyRuns(const std::deque<HistoryPoint>& history, Present present)
{
    std::vector<std::pair<double, double>> runs;
    for (std::size_t i = 0; i < history.size();) {
        if (!present(history[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < history.size() && present(history[j + 1]) && !historyBreaks(history[j], history[j + 1]))
            ++j;
        const bool joined = j + 1 < history.size() && !historyBreaks(history[j], history[j + 1]);
        runs.emplace_back(history[i].time, joined ? history[j + 1].time : history[j].time + config::kFrameSeconds);
        i = j + 1;
    }
    return runs;
}

struct GateView
{
    std::uint16_t energy = 0;
    std::optional<std::uint16_t> actualThreshold;  // read back from the module
    std::optional<std::uint16_t> pendingThreshold; // what Apply would write now
    bool inRange = true;                           // within the module's farthest range
    bool detecting = false;                        // in range and above its actual threshold
    bool nearest = false;                          // the gate the module named nearest
};

// What the main window's level boxes choose from: the calibrated rows (rows[0] = level 1)
// and the level, 0..9, each gate's box holds.
struct LevelChoices
{
    std::array<config::GateRow, config::kLevelCount> rows{};
    config::GateRow levels{};
};

class LiveModel
{
public:
    enum class Scale {
        Logarithmic,
        Linear
    };

    // A version-1 module sends presence only; the view then has no bars.
    void setEngineeringAvailable(bool available) { m_engineering = available; }
    bool engineeringAvailable() const { return m_engineering; }

    // The module's own values, read back when the view opens and after each apply.
    void setActualThresholds(const config::GateRow& thresholds, int rangeIndex);
    // The same with the absence delay, which the holding countdown runs from.
    void setActualSettings(const config::DeviceSettings& values);
    void clearActualThresholds()
    {
        m_actual.reset();
        m_actualDelay.reset();
        m_actualRangeRead.reset();
    }
    bool hasActualThresholds() const { return m_actual.has_value(); }
    // The gates are drawn when there is something to draw: energies, or the module's markers.
    bool showsGates() const { return m_engineering || m_actual.has_value(); }
    // The farthest range gate index the module holds (as read) and the one the boxes would
    // apply; none where not known. Unclamped: the module takes up to 31.
    std::optional<int> actualRangeIndex() const;
    std::optional<int> pendingRangeIndex() const;
    // Presence held with no gate detecting: the module is counting down its absence delay.
    bool holding() const;
    // Seconds until the module reports absence, if no gate detects meanwhile; none when
    // not holding or when the delay in force is not known.
    std::optional<double> holdingSecondsLeft() const;
    // The hold began before the first frame seen: it has run longer than counted, so the
    // seconds left are the most there can be.
    bool holdingLeftIsAtMost() const { return holding() && m_quietSinceFirstFrame; }
    // The values the main window's boxes would apply.
    void setPendingSettings(const config::DeviceSettings& settings);
    void setGateDistance(double metres) { m_gateDistance = metres; }
    double gateDistance() const { return m_gateDistance; }

    void addFrame(const LiveFrame& frame, double time, std::optional<bool> whatIf = std::nullopt);
    // Forgets every frame (a replay going back); the values and choices stay.
    void clearFrames();
    // A replay shows, beside the module's presence, what other values would have given.
    void setWhatIfShown(bool shown) { m_whatIf = shown; }
    bool whatIfShown() const { return m_whatIf; }

    std::uint64_t frameCount() const { return m_frames; }
    bool hasFrame() const { return m_frames > 0; }
    bool present() const { return m_last.presence != 0; }
    // The nearest detecting gate, or -1 when none detects.
    int nearestGate() const;
    // Where that gate starts and ends, in metres.
    config::GateSpan nearestSpan() const;
    // The farthest gate that detects: the module's range when read, else the boxes'.
    int rangeIndex() const;
    const LiveFrame& lastFrame() const { return m_last; }
    GateView gate(int g) const;
    // The last minute, oldest first, at most kLiveHistoryMaxPoints points.
    const std::deque<HistoryPoint>& history() const { return m_history; }

    Scale scale() const { return m_scale; }
    void setScale(Scale scale) { m_scale = scale; }
    // Height of `value` as a fraction 0..1 of the bar area.
    double position(double value) const;
    // Full scale of the linear view: 1, 2 or 5 times a power of ten above every energy and
    // threshold in range, so the bars do not jump with each frame's noise.
    double linearTop() const;
    // Grid values for the current scale, bottom to top.
    std::vector<double> ticks() const;

    // The rows a gate's marker snaps to; without them the markers cannot be moved.
    void setLevelChoices(const LevelChoices& choices) { m_levels = choices; }
    const std::optional<LevelChoices>& levelChoices() const { return m_levels; }
    // The farthest gate whose level box takes a value (the boxes' range), -1 without rows.
    int lastEditableGate() const;
    // The ten rows differ somewhere: until then every level gives the same thresholds.
    bool levelsCalibrated() const;
    bool levelEditable(int g) const { return g >= 0 && g <= lastEditableGate(); }
    // The threshold `level` gives gate `g`, as sent.
    std::uint16_t levelThreshold(int g, int level) const;
    // The level of the next row above (direction +1) or below (-1) gate `g`'s pending
    // threshold, the one nearest the box's level where rows tie; none at the table's end.
    std::optional<int> levelStep(int g, int direction) const;

private:
    std::optional<std::uint16_t> thresholdFor(int g) const;
    void updateLinearTop();

    bool m_engineering = true;
    bool m_whatIf = false;
    std::optional<config::GateRow> m_actual;
    int m_actualRange = -1;
    std::optional<int> m_actualDelay;
    std::optional<int> m_actualRangeRead; // as read, before clamping to the gates
    std::uint32_t m_quietFrames = 0;      // frames in a row with presence and no detecting gate
    bool m_quietSinceFirstFrame = false;
    std::optional<config::DeviceSettings> m_pending;
    std::optional<LevelChoices> m_levels;
    double m_gateDistance = 0.75;
    LiveFrame m_last{};
    std::uint64_t m_frames = 0;
    std::deque<HistoryPoint> m_history;
    Scale m_scale = Scale::Logarithmic;
    double m_linearTop = 1;
};

// The threshold a stored value reaches the module with (its low 16 bits, as packed).
std::uint16_t thresholdAsSent(std::int32_t threshold);

} // namespace vyrn::ui
