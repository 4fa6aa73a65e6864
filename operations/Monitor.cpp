// SPDX-License-Identifier: Apache-2.0
#include "operations/Monitor.h"

#include "device/Protocol.h"
#include "support/System.h"
#include "support/Text.h"

#include <cerrno>
#include <cstring>
#include <ctime>

using vyrn::device::protocol::kNoGate;

namespace vyrn::ops {

using support::OpenFileForWriting;
using support::PathText;
using support::UtcTimeText;

namespace {

using device::protocol::kReportModeTimeoutMs;
using device::protocol::REPORT_MODE_BASIC;
using device::protocol::REPORT_MODE_ENGINEERING;

// Switches a module between engineering and basic reports, and records reports as CSV rows.
// StartMonitor and StopMonitor both count a refusal as unknown command as done, which is the test
// made here. Recorder::open writes the header, write then adds one RecorderRow per report using
// the values last given to setInForce, and close ends the file. File errors are worded from errno,
// so each of these steps clears it first.
bool refusedAsUnknown(const RadarDeviceError& error)
{
    return error.code == RadarDeviceErrorCode::Refused
           && error.moduleStatus == device::protocol::STATUS_UNKNOWN_COMMAND;
}

} // namespace

// Names 37 columns: 3 for the frame, 16 energies, 2 settings and 16 thresholds. RecorderRow writes
// its fields in this same order, so the two must change together.
const char kRecorderHeader[] = "time,presence,nearest_gate,energy_0,energy_1,energy_2,energy_3,"
                               "energy_4,energy_5,energy_6,energy_7,energy_8,energy_9,energy_10,"
                               "energy_11,energy_12,energy_13,energy_14,energy_15,"
                               "range_index,delay_frames,threshold_0,threshold_1,threshold_2,"
                               "threshold_3,threshold_4,threshold_5,threshold_6,threshold_7,"
                               "threshold_8,threshold_9,threshold_10,threshold_11,threshold_12,"
                               "threshold_13,threshold_14,threshold_15\n";

MonitorStart StartMonitor(RadarDeviceHandle handle)
{
    MonitorStart start;
    if (Kelto_Interface_RadarDevice_SetReportMode(handle, REPORT_MODE_ENGINEERING, kReportModeTimeoutMs)) {
        start.ok = start.engineering = true;
        return start;
    }
    start.error = Kelto_Interface_RadarDevice_GetLastError(handle);
    // For a version-1 module ok becomes true while error stays filled and engineering stays false,
    // so callers must test ok and not error.
    start.ok = refusedAsUnknown(start.error);
    return start;
}

bool StopMonitor(RadarDeviceHandle handle)
{
    if (Kelto_Interface_RadarDevice_SetReportMode(handle, REPORT_MODE_BASIC, kReportModeTimeoutMs))
        return true;
    return refusedAsUnknown(Kelto_Interface_RadarDevice_GetLastError(handle));
}

std::string RecorderRow(const RadarReport& report, std::chrono::system_clock::time_point time,
                        const std::optional<config::DeviceSettings>& inForce)
{
    std::string row = UtcTimeText(time);
    row += ',';
    row += std::to_string(report.presence);
    row += ',';
    // An empty field keeps "no gate" apart from gate 0.
    if (report.nearestGate != kNoGate)
        row += std::to_string(report.nearestGate);
    // The comma is written even without an energy, so a presence-only row keeps its later columns
    // in place.
    for (std::uint16_t energy : report.energy) {
        row += ',';
        if (report.engineering)
            row += std::to_string(energy);
    }
    if (inForce) {
        row += ',';
        row += std::to_string(inForce->MAX_RANGE_IDX);
        row += ',';
        row += std::to_string(inForce->INACTIVE_FRAME_NUM);
        for (std::int32_t threshold : inForce->threshold) {
            row += ',';
            row += std::to_string(threshold);
        }
    } else {
        // One comma per empty field: 2 settings plus 16 thresholds give 18, as many as the branch
        // above writes.
        row.append(2 + std::tuple_size_v<config::GateRow>, ',');
    }
    row += '\n';
    return row;
}

// The result of close is dropped here; a caller who must know whether the last bytes were written
// calls close itself.
Recorder::~Recorder()
{
    close();
}

bool Recorder::failed(const std::string& what)
{
    // stdio may fail without setting errno, and strerror(0) would describe a success, so EIO
    // stands in.
    m_error = what + " " + PathText(m_path) + ": " + std::strerror(errno ? errno : EIO);
    return false;
}

bool Recorder::open(const std::filesystem::path& path)
{
    close();
    m_path = path;
    m_rows = 0;
    m_error.clear();
    errno = 0;
    m_file = OpenFileForWriting(path);
    if (!m_file)
        return failed("cannot create");
    // Flushing the header makes an unwritable target show at open, not at the first frame.
    if (std::fputs(kRecorderHeader, m_file) == EOF || std::fflush(m_file) != 0) {
        // The message is made before fclose, which may change errno.
        failed("cannot write");
        std::fclose(m_file);
        m_file = nullptr;
        return false;
    }
    return true;
}

bool Recorder::write(const RadarReport& report, std::chrono::system_clock::time_point time)
{
    if (!m_file) {
        m_error = "no recording is open";
        return false;
    }
    errno = 0;
    const std::string row = RecorderRow(report, time, m_inForce);
    // A row that fails is not counted, and the file stays open.
    if (std::fwrite(row.data(), 1, row.size(), m_file) != row.size() || std::fflush(m_file) != 0)
        return failed("cannot write");
    ++m_rows;
    return true;
}

bool Recorder::close()
{
    // Having nothing open counts as success, so open and the destructor can call this
    // unconditionally.
    if (!m_file)
        return true;
    errno = 0;
    const bool ok = std::fclose(m_file) == 0;
    // fclose ends the stream even when it fails, so the pointer is cleared either way; closing it
    // twice is undefined.
    m_file = nullptr;
    return ok || failed("cannot finish");
}

} // namespace vyrn::ops
