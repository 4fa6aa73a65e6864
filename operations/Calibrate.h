// SPDX-License-Identifier: Apache-2.0
// Calibrating the threshold table from the empty room: the highest energy of each gate
// over a measuring time, and the proposal stored as the ten ThresholdLevel rows. A field
// that was not empty while measuring is told, so that nobody is learnt as background.
#pragma once

#include "config/Calibration.h"
#include "config/Detection.h"
#include "device/RadarDevice.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

namespace vyrn::files {
class AppConfigDocument;
}

namespace vyrn::ops {

inline constexpr int kDefaultCalibrationSeconds = 10;
inline constexpr int kMinCalibrationSeconds = 5;
inline constexpr int kMaxCalibrationSeconds = 120;

// The module's frames in `duration` (frames of 0.3 s, a begun one counted): 34 in 10 s.
// Measuring ends after that many frames or after the duration, whichever comes first, so
// a module that reports faster (the simulator in tests) is measured over as many frames.
int calibrationFrames(std::chrono::milliseconds duration);

// The rule that tells a field with somebody in it from an empty one.
// - Presence: the module flagged presence in any report while measuring.
// - A gate above the background: one gate's highest energy exceeds kOccupiedFactor times
//   the background of the other gates, where a gate's background is the median of its
//   energies over the measurement and "the other gates' background" the median of those
//   medians. The first kNearFieldGates gates are left out on both sides: the module's own
//   near echo fills them tens of times above the rest in any room, and they lie within the
//   range that raises the presence flag. An empty room's noise stays within 1.6 times its
//   mean, and its third gate within about 4 times the farther ones' (the simulator's
//   default profile), so 6 leaves room for noise while a person standing or walking
//   within 10 m stands out far above it.
inline constexpr int kNearFieldGates = 2;
inline constexpr int kOccupiedFactor = 6;
// A background below this counts as this: a room reading near zero does not turn every
// small echo into a person.
inline constexpr int kBackgroundFloor = 16;

struct FieldCheck
{
    enum class Verdict {
        Empty,
        Presence,
        GateAboveBackground
    };
    Verdict verdict = Verdict::Empty;
    int presenceReports = 0;      // reports with the presence flag ...
    int reports = 0;              // ... of all reports taken
    int gate = -1;                // GateAboveBackground: the gate that stood out most,
    std::uint16_t energy = 0;     // its highest energy,
    std::uint16_t background = 0; // and the other gates' background
    bool empty() const { return verdict == Verdict::Empty; }
};

// The rule above over the engineering frames' energies and the presence count.
FieldCheck checkFieldEmpty(int presenceReports, int reports, const std::vector<config::GateEnergies>& energies);

// Keeps each gate's highest energy from engineering reports; others are counted apart.
class MaximaCollector
{
public:
    void add(const RadarReport& report);
    const config::GateMaxima& maxima() const { return m_maxima; }
    int frames() const { return m_frames; }            // engineering reports taken
    int skipped() const { return m_skipped; }          // presence-only reports passed over
    int presenceReports() const { return m_presence; } // of either kind
    config::CalibrationProposal proposal() const { return config::proposeThresholds(m_maxima); }
    FieldCheck field() const { return checkFieldEmpty(m_presence, m_frames + m_skipped, m_energies); }

private:
    config::GateMaxima m_maxima{};
    std::vector<config::GateEnergies> m_energies; // at most the frames of kMaxCalibrationSeconds
    int m_frames = 0;
    int m_skipped = 0;
    int m_presence = 0;
};

enum class CollectOutcome {
    Done,
    Cancelled,
    NoEnergies,
    Failed
};

struct CollectResult
{
    CollectOutcome outcome = CollectOutcome::Failed;
    MaximaCollector collected;
    RadarDeviceError error; // Failed: the line's cause
};

// Sees the time measured so far (0..1) after every batch of reports.
using CollectProgress = std::function<void(double fraction)>;

// Measures `duration` (or its frames, see calibrationFrames) on a connected module:
// engineering reports on, each report's energies into the maxima, reports back to basic at
// the end. Waits on the port, never longer than the duration (plus one read). `cancel`
// ends it early (Cancelled). A module that has no engineering reports (version 1) gives
// NoEnergies at once, one that sent none in the time at the end.
CollectResult collectMaxima(RadarDeviceHandle handle, std::chrono::milliseconds duration,
                            const CollectProgress& progress = {},
                            const std::atomic<bool>* cancel = nullptr);

// Stores the ten rows as ThresholdLevel_0..ThresholdLevel_9 of appConfig.xml and writes it;
// the rest of the record is left as it is. False when the file was not written
// (file.writeStatus() tells why).
bool storeThresholdTable(files::AppConfigDocument& file, const config::ThresholdTable& rows);

} // namespace vyrn::ops
