#include "operations/Calibrate.h"

#include "config/AppConfigRecord.h"
#include "operations/Monitor.h"

#include <algorithm>
#include <poll.h>

void MaximaCollector::add(const RadarReport& report)
{
    if (!report.engineering) {
        ++m_skipped;
        return;
    }
    ++m_frames;
    for (std::size_t g = 0; g < m_maxima.size(); ++g)
        m_maxima[g] = std::max(m_maxima[g], report.energy[g]);
}

CollectResult CollectMaxima(RadarDeviceHandle handle, std::chrono::milliseconds duration,
                            const CollectProgress& progress, const std::atomic<bool>* cancel)
{
    using Clock = std::chrono::steady_clock;
    // Short enough that a cancel is seen at once, long enough not to spin.
    constexpr int kWaitSliceMs = 50;
    CollectResult result;
    const MonitorStart start = StartMonitor(handle);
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
    result.outcome = CollectOutcome::Done;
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
        if (progress)
            progress(std::min(1.0, std::chrono::duration<double>(now - begin) / duration));
        if (now >= end)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        pollfd p{Kelto_Interface_RadarDevice_PollFd(handle), POLLIN, 0};
        poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 1, kWaitSliceMs)));
    }
    if (result.outcome != CollectOutcome::Failed)
        StopMonitor(handle);
    if (result.outcome == CollectOutcome::Done && result.collected.frames() == 0)
        result.outcome = CollectOutcome::NoEnergies;
    return result;
}

bool StoreThresholdTable(const ThresholdTable& rows)
{
    return SaveThresholdLevels(rows);
}
