// SPDX-License-Identifier: Apache-2.0
#include "ui/live/LiveModel.h"

#include <algorithm>
#include <cmath>

using vyrn::device::protocol::kGateCount;

namespace vyrn::ui {

using config::DeviceSettings;
using config::GateBounds;
using config::GateRow;
using config::GateSpan;

namespace {

// 1, 2 or 5 times a power of ten, at or above `value`.
double niceCeiling(double value)
{
    // Zero, as when no gate is in range, stops here: log10 of it has no finite value, and the
    // result of 1 keeps position() from dividing by zero.
    if (value <= 1)
        return 1;
    // 340 has the decade 100; the steps try 100, 200 and 500, and 500 is the first that covers it.
    const double decade = std::pow(10.0, std::floor(std::log10(value)));
    for (const double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * decade >= value)
            return step * decade;
    }
    // Reached only if rounding in log10 or pow put the decade one too low.
    return 10 * decade;
}

} // namespace

// The cast to unsigned comes first so that negative values wrap in a defined way: -1 is sent as
// 65535, 65536 as 0 and 70000 as 4464.
std::uint16_t thresholdAsSent(std::int32_t threshold)
{
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(threshold) & 0xFFFFu);
}

void LiveModel::setActualThresholds(const GateRow& thresholds, int rangeIndex)
{
    // The delay and the raw range are dropped because they belong to an earlier read; keeping them
    // would pair old values with new thresholds.
    m_actual = thresholds;
    m_actualRange = rangeIndex;
    m_actualDelay.reset();
    m_actualRangeRead.reset();
    updateLinearTop();
}

void LiveModel::setActualSettings(const DeviceSettings& values)
{
    // This call clears the delay and the raw range, so both are filled in after it. The clamped
    // index serves the gate loops, where -1 means that no gate is in range.
    setActualThresholds(values.threshold, std::clamp<std::int32_t>(values.MAX_RANGE_IDX, -1, kGateCount - 1));
    m_actualDelay = values.INACTIVE_FRAME_NUM;
    m_actualRangeRead = values.MAX_RANGE_IDX;
}

std::optional<int> LiveModel::actualRangeIndex() const
{
    if (!m_actual)
        return std::nullopt;
    // After setActualThresholds() alone there is no raw value, and the index given there stands
    // in.
    return m_actualRangeRead.value_or(m_actualRange);
}

std::optional<int> LiveModel::pendingRangeIndex() const
{
    if (!m_pending)
        return std::nullopt;
    return m_pending->MAX_RANGE_IDX;
}

bool LiveModel::holding() const
{
    // The frame count is tested because nearestGate() also gives -1 before the first frame.
    return m_frames > 0 && m_last.presence != 0 && nearestGate() < 0;
}

std::optional<double> LiveModel::holdingSecondsLeft() const
{
    if (!holding())
        return std::nullopt;
    // Only the module's own delay is in force: the boxes' waits for Apply.
    const std::optional<int> delay = m_actual ? m_actualDelay : std::nullopt;
    if (!delay)
        return std::nullopt;
    // Presence falls in the frame that completes the delay's count of quiet frames.
    const auto left = std::max<std::int64_t>(0, std::int64_t(*delay) - m_quietFrames);
    // A delay of 50 with 20 quiet frames counted leaves 30 frames. The 64-bit subtraction lets an
    // overrun count go negative and be held at 0 instead of wrapping.
    return left * config::kFrameSeconds;
}

void LiveModel::setPendingSettings(const DeviceSettings& settings)
{
    m_pending = settings;
    updateLinearTop();
}

int LiveModel::rangeIndex() const
{
    // The module's range goes before the boxes', and with neither known all gates count. The clamp
    // keeps loops up to this index inside the gate arrays; at -1 they do not run.
    const int index = m_actual ? m_actualRange : m_pending ? m_pending->MAX_RANGE_IDX
                                                           : kGateCount - 1;
    return std::clamp(index, -1, kGateCount - 1);
}

std::optional<std::uint16_t> LiveModel::thresholdFor(int g) const
{
    // The gate index is not checked here: callers must pass 0 to kGateCount - 1.
    if (m_actual)
        return thresholdAsSent((*m_actual)[g]);
    if (m_pending)
        return thresholdAsSent(m_pending->threshold[g]);
    return std::nullopt;
}

int LiveModel::nearestGate() const
{
    // A reported index of kGateCount or more means that no gate detects, so it must not be used to
    // index an array.
    if (!m_frames || m_last.nearestGate >= kGateCount)
        return -1;
    return m_last.nearestGate;
}

GateSpan LiveModel::nearestSpan() const
{
    const int g = nearestGate();
    return g < 0 ? GateSpan{0, 0} : GateBounds(g, m_gateDistance);
}

GateView LiveModel::gate(int g) const
{
    GateView view;
    if (g < 0 || g >= kGateCount)
        return view;
    view.energy = m_last.energy[g];
    if (m_actual)
        view.actualThreshold = thresholdAsSent((*m_actual)[g]);
    if (m_pending)
        view.pendingThreshold = thresholdAsSent(m_pending->threshold[g]);
    view.inRange = g <= rangeIndex();
    // Strictly above: an energy equal to the threshold does not detect. Pending thresholds never
    // count here, so without the module's own nothing is marked as detecting.
    view.detecting = view.inRange && view.actualThreshold && view.energy > *view.actualThreshold;
    view.nearest = g == nearestGate();
    return view;
}

void LiveModel::clearFrames()
{
    // The linear top is worked out last, from the zeroed energies and the thresholds that stay.
    m_last = {};
    m_frames = 0;
    m_quietFrames = 0;
    m_quietSinceFirstFrame = false;
    m_history.clear();
    updateLinearTop();
}

void LiveModel::addFrame(const LiveFrame& frame, double time, std::optional<bool> whatIf)
{
    m_last = frame;
    const bool quiet = frame.presence != 0 && frame.nearestGate >= kGateCount;
    // One frame with a detecting gate, or without presence, starts the count again from 0.
    m_quietFrames = quiet ? m_quietFrames + 1 : 0;
    // Must run before m_frames is raised, since 0 there marks the first frame. Once a frame is not
    // quiet this stays false until clearFrames().
    m_quietSinceFirstFrame = quiet && (m_frames == 0 || m_quietSinceFirstFrame);
    // Presence and nearest gate are kept, but energies without an engineering report would draw
    // false bars.
    if (!m_engineering || !frame.engineering)
        m_last.energy.fill(0);
    ++m_frames;

    HistoryPoint point;
    point.time = time;
    point.present = frame.presence != 0;
    point.whatIf = whatIf;
    if (m_engineering && frame.engineering) {
        // The strongest gate is the one nearest to detecting: energy over threshold. Raw
        // energy would always name gate 0, whose background is hundreds of times the rest.
        double best = -1;
        // Energy 20000 over threshold 40000 gives 0.5 and loses to 300 over 200, which gives 1.5.
        // A missing or zero threshold ranks by raw energy and stores a ratio of 0. Starting from
        // -1 lets a gate with zero energy be named, and equal ratios keep the lower gate.
        for (int g = 0; g <= rangeIndex(); ++g) {
            const auto threshold = thresholdFor(g);
            const double ratio = threshold && *threshold > 0 ? double(frame.energy[g]) / *threshold : frame.energy[g];
            if (ratio > best) {
                best = ratio;
                point.strongestGate = g;
                point.energy = frame.energy[g];
                point.ratio = threshold && *threshold > 0 ? ratio : 0;
            }
        }
    }
    // A frame in the slot of the last point folds into it: presence if any frame had it,
    // and the frame nearest to detecting.
    if (!m_history.empty()
        && std::floor(m_history.back().time / kLiveHistorySlotSeconds) == std::floor(time / kLiveHistorySlotSeconds)) {
        // Times 12.31 and 12.38 share slot 123. The point keeps its first time.
        HistoryPoint& last = m_history.back();
        last.present = last.present || point.present;
        // An unknown result leaves the slot's earlier answer alone.
        if (point.whatIf)
            last.whatIf = last.whatIf.value_or(false) || *point.whatIf;
        // Without thresholds both ratios are 0, and the larger energy decides.
        const bool stronger = point.strongestGate >= 0
                              && (last.strongestGate < 0 || point.ratio > last.ratio
                                  || (point.ratio == last.ratio && point.energy > last.energy));
        if (stronger) {
            last.strongestGate = point.strongestGate;
            last.energy = point.energy;
            last.ratio = point.ratio;
        }
    } else {
        m_history.push_back(point);
    }
    while (!m_history.empty() && m_history.front().time < time - kLiveHistorySeconds)
        m_history.pop_front();
    // A clock that steps back must not let it grow either.
    while (m_history.size() > kLiveHistoryMaxPoints)
        m_history.pop_front();
    updateLinearTop();
}

void LiveModel::updateLinearTop()
{
    double highest = 0;
    // Gates beyond the range are left out, so their energies may exceed the top; position() clamps
    // them.
    for (int g = 0; g <= rangeIndex(); ++g) {
        highest = std::max<double>(highest, m_last.energy[g]);
        if (const auto threshold = thresholdFor(g))
            highest = std::max<double>(highest, *threshold);
        if (m_pending)
            highest = std::max<double>(highest, thresholdAsSent(m_pending->threshold[g]));
    }
    // With a top of 5000, a highest value of 1800 changes nothing, while 1200 is below the
    // quarter, 1250, and brings the top to 2000.
    const double wanted = niceCeiling(highest);
    // Rise at once; fall only when everything sits well below, so noise does not rescale.
    if (wanted > m_linearTop || highest < m_linearTop / 4)
        m_linearTop = wanted;
}

double LiveModel::linearTop() const
{
    return m_linearTop;
}

double LiveModel::position(double value) const
{
    if (m_scale == Scale::Linear)
        return std::clamp(value / m_linearTop, 0.0, 1.0);
    // Catches 0 as well, which has no logarithm.
    if (value <= kLogScaleBottom)
        return 0;
    // 1000 lies two of the four decades up, so it gives 0.5.
    const double fraction = std::log10(value / kLogScaleBottom) / std::log10(kLogScaleTop / kLogScaleBottom);
    return std::clamp(fraction, 0.0, 1.0);
}

std::vector<double> LiveModel::ticks() const
{
    std::vector<double> values;
    if (m_scale == Scale::Logarithmic) {
        for (double v = kLogScaleBottom; v <= kLogScaleTop; v *= 10)
            values.push_back(v);
        return values;
    }
    // A top of 2 x 10^n divides into four steps, 1 and 5 x 10^n into five.
    const double mantissa = m_linearTop / std::pow(10.0, std::floor(std::log10(m_linearTop)));
    const int steps = std::lround(mantissa) == 2 ? 4 : 5;
    for (int i = 0; i <= steps; ++i)
        values.push_back(m_linearTop * i / steps);
    return values;
}

int LiveModel::lastEditableGate() const
{
    if (!m_levels || !m_pending)
        return -1;
    return std::clamp(m_pending->MAX_RANGE_IDX, -1, kGateCount - 1);
}

bool LiveModel::levelsCalibrated() const
{
    return m_levels && std::any_of(m_levels->rows.begin() + 1, m_levels->rows.end(), [&](const config::GateRow& row) {
               return row != m_levels->rows[0];
           });
}

std::uint16_t LiveModel::levelThreshold(int g, int level) const
{
    if (!m_levels || g < 0 || g >= kGateCount)
        return 0;
    const int row = std::clamp(level, 0, config::kLevelCount - 1);
    return thresholdAsSent(m_levels->rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(g)]);
}

std::optional<int> LiveModel::levelStep(int g, int direction) const
{
    if (!m_levels || g < 0 || g >= kGateCount || direction == 0)
        return std::nullopt;
    const int current = std::clamp(m_levels->levels[static_cast<std::size_t>(g)], 0, config::kLevelCount - 1);
    const std::uint16_t from = levelThreshold(g, current);
    std::optional<int> best;
    for (int level = 0; level < config::kLevelCount; ++level) {
        const std::uint16_t value = levelThreshold(g, level);
        // Rows equal to the current threshold are skipped too, so a step always changes the value
        // sent.
        if (direction > 0 ? value <= from : value >= from)
            continue;
        if (!best) {
            best = level;
            continue;
        }
        // With rows 900, 700, 700, 500 and the box on index 3, a step up passes 900 for 700 at
        // index 1, then takes index 2 as closer to the box. At equal distance the lower index
        // stays.
        const std::uint16_t bestValue = levelThreshold(g, *best);
        const bool nearer = direction > 0 ? value < bestValue : value > bestValue;
        if (nearer || (value == bestValue && std::abs(level - current) < std::abs(*best - current)))
            best = level;
    }
    return best;
}

} // namespace vyrn::ui
