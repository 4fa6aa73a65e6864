// SPDX-License-Identifier: Apache-2.0
#include "operations/Monitor.h"

#include "device/Protocol.h"
#include "support/System.h"
#include "support/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

using vyrn::device::protocol::kNoGate;

namespace vyrn::ops {

using support::openFileForWriting;
using support::pathText;
using support::utcTimeText;

namespace {

using device::protocol::kReportModeTimeoutMs;
using device::protocol::REPORT_MODE_BASIC;
using device::protocol::REPORT_MODE_ENGINEERING;

// Switches a radar module's reports between engineering and basic, and records frames as CSV rows.
// Both switches count a refusal as unknown command as done, which refusedAsUnknown decides from
// the last error. recorderHeader and recorderRow walk the same parameter table with the same
// filter, so their columns agree only while both loops are changed together. Recorder sends its
// rows through put, and failed turns errno into the error text, which is why errno is cleared
// before the file calls.
bool refusedAsUnknown(const RadarDeviceError& error)
{
    return error.code == RadarDeviceErrorCode::Refused
           && error.moduleStatus == device::protocol::STATUS_UNKNOWN_COMMAND;
}

} // namespace

namespace {

std::string recorderHeader()
{
    std::string header = "time,presence,nearest_gate";
    for (int g = 0; g < device::protocol::kGateCount; ++g)
        header += ",energy_" + std::to_string(g);
    for (const config::ModuleParameter& p : config::kModuleParameters)
        if (p.use == config::ParameterUse::Apply)
            for (int i = 0; i < p.indexCount; ++i)
                header += "," + config::columnName(p, i);
    return header + "\n";
}

} // namespace

const std::string kRecorderHeader = recorderHeader();

MonitorStart startMonitor(RadarDeviceHandle handle)
{
    MonitorStart start;
    if (Kelto_Interface_RadarDevice_SetReportMode(handle, REPORT_MODE_ENGINEERING, kReportModeTimeoutMs)) {
        start.ok = start.engineering = true;
        return start;
    }
    start.error = Kelto_Interface_RadarDevice_GetLastError(handle);
    start.ok = refusedAsUnknown(start.error);
    return start;
}

bool stopMonitor(RadarDeviceHandle handle)
{
    if (Kelto_Interface_RadarDevice_SetReportMode(handle, REPORT_MODE_BASIC, kReportModeTimeoutMs))
        return true;
    return refusedAsUnknown(Kelto_Interface_RadarDevice_GetLastError(handle));
}

std::string recorderRow(const RadarReport& report, std::chrono::system_clock::time_point time,
                        const std::optional<config::DeviceSettings>& inForce)
{
    std::string row = utcTimeText(time);
    row += ',';
    row += std::to_string(report.presence);
    row += ',';
    if (report.nearestGate != kNoGate)
        row += std::to_string(report.nearestGate);
    // The comma is written whether or not there is a value, so a report without energies keeps
    // every later column in its place.
    for (std::uint16_t energy : report.energy) {
        row += ',';
        if (report.engineering)
            row += std::to_string(energy);
    }
    for (const config::ModuleParameter& p : config::kModuleParameters) {
        if (p.use != config::ParameterUse::Apply)
            continue;
        for (int i = 0; i < p.indexCount; ++i) {
            row += ',';
            if (inForce)
                row += std::to_string(inForce->value(p, i));
        }
    }
    row += '\n';
    return row;
}

std::string recorderGapRow(std::chrono::system_clock::time_point time)
{
    // The row needs as many commas as the header: for three columns that is two, giving "time,,".
    // Counting them keeps the gap row right when the parameter table changes.
    const auto columns = std::count(kRecorderHeader.begin(), kRecorderHeader.end(), ',');
    return utcTimeText(time) + std::string(static_cast<std::size_t>(columns), ',') + "\n";
}

Recorder::~Recorder()
{
    // The result of this close is lost, so a caller that must know whether the file was finished
    // calls close() itself.
    close();
}

bool Recorder::failed(const std::string& what)
{
    // A stream call can fail without setting errno; EIO then stands in, so that the message does
    // not end in "Success". The false returned lets callers pass it straight on.
    m_error = what + " " + pathText(m_path) + ": " + std::strerror(errno ? errno : EIO);
    return false;
}

bool Recorder::open(const std::filesystem::path& path)
{
    // A recording still open is finished first. Whatever error that gave is cleared below, so it
    // does not show as an error of the new file.
    close();
    m_path = path;
    m_rows = 0;
    m_error.clear();
    errno = 0;
    m_file = openFileForWriting(path);
    if (!m_file)
        return failed("cannot create");
    if (std::fputs(kRecorderHeader.c_str(), m_file) == EOF || std::fflush(m_file) != 0) {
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
    if (!put(recorderRow(report, time, m_inForce)))
        return false;
    ++m_rows;
    return true;
}

bool Recorder::writeGap(std::chrono::system_clock::time_point time)
{
    if (!m_file) {
        m_error = "no recording is open";
        return false;
    }
    return put(recorderGapRow(time));
}

bool Recorder::put(const std::string& row)
{
    errno = 0;
    // After a failure the file stays open and isOpen() stays true: closing it is left to the
    // caller.
    if (std::fwrite(row.data(), 1, row.size(), m_file) != row.size() || std::fflush(m_file) != 0)
        return failed("cannot write");
    return true;
}

bool Recorder::close()
{
    if (!m_file)
        return true;
    errno = 0;
    const bool ok = std::fclose(m_file) == 0;
    // fclose ends the stream even when it fails, so the pointer is dropped either way; closing it
    // twice would be undefined.
    m_file = nullptr;
    return ok || failed("cannot finish");
}

} // namespace vyrn::ops
