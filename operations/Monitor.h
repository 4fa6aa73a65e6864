// SPDX-License-Identifier: Apache-2.0
// Watching the module: engineering reports on and off (the values it actually holds come
// from readModuleValues), and a recorder that keeps every frame in a CSV file. No Qt, no printing.
#pragma once

#include "config/RadarConfig.h"
#include "device/RadarDevice.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace vyrn::ops {

struct MonitorStart
{
    bool ok = false;          // reports flow (engineering or, from a version-1 module, basic)
    bool engineering = false; // the reports carry gate energies
    RadarDeviceError error;   // why it failed; for a version-1 module, the refusal it gave
};

// Asks for engineering reports. A version-1 module refuses (unknown command): that is
// still ok, with presence-only reports. Fails only when the line or the module fails.
MonitorStart startMonitor(RadarDeviceHandle handle);
// Back to basic reports; nonzero when the module took it (a version-1 module has nothing
// to switch back, which counts as done).
bool stopMonitor(RadarDeviceHandle handle);

// Writes one CSV row per report, flushed as it goes so that a crash loses at most the
// frame being written. Header: time,presence,nearest_gate,energy_0,...,energy_15,
// range_index,delay_frames,threshold_0,...,threshold_15 (a column per value of the
// parameter table's apply rows, named there).
// time is UTC in ISO 8601 with milliseconds; nearest_gate is empty when no gate detects,
// the energies are empty for a presence-only report. The parameters' columns are the
// values the module held when the frame came (as read back), empty while they are not
// known; they come after the frame's so that readers of the older, shorter rows still
// find every column where it was.
// A gap (the module went away and the recording goes on) is one row of the same columns
// with the time alone: a reader that takes each column as a number sees an empty value
// there, as for any unknown one, and the replay knows it by its empty presence.
class Recorder
{
public:
    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Creates (or truncates) `path` and writes the header; false with error() set.
    bool open(const std::filesystem::path& path);
    bool write(const RadarReport& report,
               std::chrono::system_clock::time_point time = std::chrono::system_clock::now());
    // Marks that frames were lost from `time` on; not counted as a row.
    bool writeGap(std::chrono::system_clock::time_point time = std::chrono::system_clock::now());
    // Closes the file; false when the last bytes could not be written.
    bool close();
    bool isOpen() const { return m_file != nullptr; }
    // The module's values from now on (kept across open and close); none: not known.
    void setInForce(const std::optional<config::DeviceSettings>& values) { m_inForce = values; }
    int rows() const { return m_rows; }
    // Why the last open or write failed, one line.
    const std::string& error() const { return m_error; }

private:
    bool failed(const std::string& what);
    bool put(const std::string& row);

    std::FILE* m_file = nullptr;
    std::filesystem::path m_path;
    std::optional<config::DeviceSettings> m_inForce;
    int m_rows = 0;
    std::string m_error;
};

// One CSV row for `report` at `time` under the module's values `inForce`, with its line feed.
std::string recorderRow(const RadarReport& report, std::chrono::system_clock::time_point time,
                        const std::optional<config::DeviceSettings>& inForce = std::nullopt);
// The row that marks a gap at `time`, with its line feed.
std::string recorderGapRow(std::chrono::system_clock::time_point time);
extern const std::string kRecorderHeader;

} // namespace vyrn::ops
