// Calibrating the threshold table from the empty room: the highest energy of each gate
// over a measuring time, and the proposal stored as the ten ThresholdLevel rows.
#pragma once

#include "config/Calibration.h"
#include "device/RadarDevice.h"

#include <atomic>
#include <chrono>
#include <functional>

inline constexpr int kDefaultCalibrationSeconds = 10;

// Keeps each gate's highest energy from engineering reports; others are counted apart.
class MaximaCollector
{
public:
    void add(const RadarReport& report);
    const GateMaxima& maxima() const { return m_maxima; }
    int frames() const { return m_frames; }          // engineering reports taken
    int skipped() const { return m_skipped; }        // presence-only reports passed over
    CalibrationProposal proposal() const { return ProposeThresholds(m_maxima); }

private:
    GateMaxima m_maxima{};
    int m_frames = 0;
    int m_skipped = 0;
};

enum class CollectOutcome { Done, Cancelled, NoEnergies, Failed };

struct CollectResult
{
    CollectOutcome outcome = CollectOutcome::Failed;
    MaximaCollector collected;
    RadarDeviceError error;  // Failed: the line's cause
};

// Sees the time measured so far (0..1) after every batch of reports.
using CollectProgress = std::function<void(double fraction)>;

// Measures `duration` on a connected module: engineering reports on, each report's
// energies into the maxima, reports back to basic at the end. Waits on the port, never
// longer than the duration (plus one read). `cancel` ends it early (Cancelled). A module
// that has no engineering reports (version 1) gives NoEnergies at once, one that sent
// none in the time at the end.
CollectResult CollectMaxima(RadarDeviceHandle handle, std::chrono::milliseconds duration,
                            const CollectProgress& progress = {},
                            const std::atomic<bool>* cancel = nullptr);

// Stores the ten rows as ThresholdLevel_0..ThresholdLevel_9 of the open appConfig.xml and
// writes it; the rest of the record is left as it is. False when the file was not written
// (AppConfigWriteStatus() tells why).
bool StoreThresholdTable(const ThresholdTable& rows);
