// SPDX-License-Identifier: Apache-2.0
#include "operations/Calibrate.h"

#include "config/AppConfigRecord.h"
#include "operations/Monitor.h"

#include <algorithm>
#include <cmath>

using vyrn::device::protocol::kGateCount;

namespace vyrn::ops {

using config::GateEnergies;
using config::saveThresholdLevels;
using config::ThresholdTable;
using config::kFrameSeconds;
using files::AppConfigDocument;

namespace {

// Frames kept for the medians: four times the longest measurement, so a module that
// floods reports cannot grow the collector without end.
constexpr std::size_t kKeptFrames = 4 * 400;

// Takes its own copy because nth_element reorders the values. An even count yields the upper of
// the two middle values, not their mean: {10, 20, 30, 40} gives index 2, so 30.
std::uint16_t median(std::vector<std::uint16_t> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

// Rounds up, so a started frame counts as a whole one: were a frame 100 ms, 250 ms would give (250
// + 99) / 100 = 3. The minimum of 1 also keeps collectMaxima from dividing by zero.
int calibrationFrames(std::chrono::milliseconds duration)
{
    const auto frameMs = static_cast<long long>(std::lround(kFrameSeconds * 1000));
    return static_cast<int>(std::max<long long>(1, (duration.count() + frameMs - 1) / frameMs));
}

// One presence report settles the verdict before any energy is looked at. Otherwise each gate's
// highest energy is compared with the typical level of the other gates, and the gate with the
// largest ratio above kOccupiedFactor is named. Gates below kNearFieldGates are neither judged nor
// part of the reference.
FieldCheck checkFieldEmpty(int presenceReports, int reports, const std::vector<GateEnergies>& energies)
{
    FieldCheck check;
    check.presenceReports = presenceReports;
    check.reports = reports;
    if (presenceReports > 0) {
        check.verdict = FieldCheck::Verdict::Presence;
        return check;
    }
    if (energies.empty())
        return check;
    std::array<std::uint16_t, kGateCount> background{};
    std::array<std::uint16_t, kGateCount> highest{};
    for (int g = kNearFieldGates; g < kGateCount; ++g) {
        std::vector<std::uint16_t> column;
        column.reserve(energies.size());
        for (const GateEnergies& frame : energies)
            column.push_back(frame[static_cast<std::size_t>(g)]);
        // Has to come before the median, which takes the column away by move.
        highest[static_cast<std::size_t>(g)] = *std::max_element(column.begin(), column.end());
        background[static_cast<std::size_t>(g)] = median(std::move(column));
    }
    // Largest ratio so far; on a tie the lower gate stays.
    double worst = 0;
    for (int g = kNearFieldGates; g < kGateCount; ++g) {
        // The gate's own background is left out, so that a target standing in it all along cannot
        // raise the level it is measured against.
        std::vector<std::uint16_t> others;
        for (int h = kNearFieldGates; h < kGateCount; ++h)
            if (h != g)
                others.push_back(background[static_cast<std::size_t>(h)]);
        const std::uint16_t reference = median(std::move(others));
        // The floor keeps a very quiet background from turning a small energy into a large ratio.
        // With a reference of 200 (floor not above it), a highest of 900 gives 4.5.
        const double ratio = highest[static_cast<std::size_t>(g)] / double(std::max<int>(reference, kBackgroundFloor));
        if (ratio > kOccupiedFactor && ratio > worst) {
            worst = ratio;
            check.verdict = FieldCheck::Verdict::GateAboveBackground;
            check.gate = g;
            check.energy = highest[static_cast<std::size_t>(g)];
            check.background = reference;
        }
    }
    return check;
}

// Presence is counted from every report, but only engineering reports count as frames.
void MaximaCollector::add(const RadarReport& report)
{
    if (report.presence)
        ++m_presence;
    if (!report.engineering) {
        ++m_skipped;
        return;
    }
    ++m_frames;
    for (std::size_t g = 0; g < m_maxima.size(); ++g)
        m_maxima[g] = std::max(m_maxima[g], report.energy[g]);
    // Past the limit the maxima above still follow each frame; only the medians rest on the first
    // 1600.
    if (m_energies.size() < kKeptFrames) {
        GateEnergies energies{};
        std::copy_n(report.energy.begin(), energies.size(), energies.begin());
        m_energies.push_back(energies);
    }
}

CollectResult collectMaxima(RadarDeviceHandle handle, std::chrono::milliseconds duration,
                            const CollectProgress& progress, const std::atomic<bool>* cancel)
{
    using Clock = std::chrono::steady_clock;
    // Short enough that a cancel is seen at once, long enough not to spin.
    constexpr int kWaitSliceMs = 50;
    CollectResult result;
    const MonitorStart start = startMonitor(handle);
    if (!start.ok) {
        result.error = start.error;
        return result;
    }
    if (!start.engineering) {
        // Nothing to wait for: a version-1 module never sends energies.
        result.outcome = CollectOutcome::NoEnergies;
        result.error = start.error;
        return result;
    }
    const auto begin = Clock::now();
    const auto end = begin + duration;
    const int frames = calibrationFrames(duration);
    result.outcome = CollectOutcome::Done;
    // Draining comes before the connection and time checks, so reports already received are still
    // counted when the line drops or time runs out.
    for (;;) {
        if (cancel && cancel->load()) {
            result.outcome = CollectOutcome::Cancelled;
            break;
        }
        Kelto_Interface_RadarDevice_DrainReports(handle, [&](const RadarReport& r) { result.collected.add(r); });
        if (!Kelto_Interface_RadarDevice_IsConnected(handle)) {
            result.outcome = CollectOutcome::Failed;
            result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
            break;
        }
        const auto now = Clock::now();
        const double byFrames = result.collected.frames() / double(frames);
        // Whichever is further along, frames or time, since either one ends the loop.
        if (progress)
            progress(std::min(1.0, std::max(byFrames, std::chrono::duration<double>(now - begin) / duration)));
        if (now >= end || byFrames >= 1)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        // Less than a millisecond left truncates to 0, hence the lower bound of 1.
        Kelto_Interface_RadarDevice_WaitReadable(handle, static_cast<int>(std::clamp<long long>(left, 1, kWaitSliceMs)));
    }
    // After a failure the module is no longer connected, so there is nothing to stop.
    if (result.outcome != CollectOutcome::Failed)
        stopMonitor(handle);
    if (result.outcome == CollectOutcome::Done && result.collected.frames() == 0)
        result.outcome = CollectOutcome::NoEnergies;
    return result;
}

bool storeThresholdTable(AppConfigDocument& file, const ThresholdTable& rows)
{
    return saveThresholdLevels(file, rows);
}

} // namespace vyrn::ops
