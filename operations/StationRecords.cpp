// SPDX-License-Identifier: Apache-2.0
#include "operations/StationRecords.h"
#include "support/System.h"

#include "operations/ModuleJson.h"
#include "operations/ModuleStatus.h"
#include "support/PortIdentity.h"
#include "support/SafeFile.h"
#include "support/Text.h"

#include <chrono>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace vyrn::ops {

using support::FileStatus;
using support::HostName;
using support::IdentifyPort;
using support::PathText;
using support::PortIdentity;
using support::UtcTimeText;

namespace {

std::string hex32(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Each serial number's last record in the log: whether it is a PASS with the settings of
// `sha256`. A line that is no record of ours (or not whole) is passed over.
std::map<std::uint32_t, bool> LastResults(const std::filesystem::path& logPath, const std::string& sha256)
{
    std::map<std::uint32_t, bool> last;
    std::string text;
    if (!support::ReadRegularFile(logPath, text, std::numeric_limits<std::size_t>::max()).ok())
        return last;
    for (const std::string& line : ReadLogLines(text)) {
        const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        if (!record.is_object())
            continue;
        const auto serial = record.find("serial_number");
        if (serial == record.end() || !serial->is_number_unsigned())
            continue;
        const auto result = record.find("result");
        const auto hash = record.find("settings_sha256");
        last[serial->get<std::uint32_t>()] = result != record.end() && *result == "PASS" && hash != record.end()
                                             && *hash == sha256;
    }
    return last;
}

} // namespace

std::string StationHostName()
{
    return HostName();
}

StationLock::Result ClaimStation(const std::filesystem::path& logPath, const std::filesystem::path& portsDir,
                                 const std::vector<std::string>& ports,
                                 std::vector<std::unique_ptr<StationLock>>& locks, std::string* message)
{
    const auto take = [&](const std::filesystem::path& file, const std::string& what) {
        auto lock = std::make_unique<StationLock>();
        std::string holder;
        FileStatus status;
        const StationLock::Result result = lock->take(file, &holder, &status);
        if (result == StationLock::Result::Taken)
            locks.push_back(std::move(lock));
        else if (result == StationLock::Result::Held)
            *message = what + " is in use by another station (" + holder + "); stop it first";
        else
            *message = "cannot make the lock file " + PathText(file) + ": " + status.cause();
        return result;
    };
    std::error_code ec;
    std::filesystem::path log = std::filesystem::weakly_canonical(std::filesystem::absolute(logPath, ec), ec);
    if (ec)
        log = logPath;
    log += ".lock";
    if (const auto result = take(log, "the log " + PathText(logPath)); result != StationLock::Result::Taken)
        return result;
    if (!portsDir.empty())
        return take(PortsFolderLockFile(portsDir), "the folder of ports " + PathText(portsDir));
    for (const std::string& port : ports)
        if (const std::optional<PortIdentity> id = IdentifyPort(port))
            if (const auto result = take(PortsFolderLockFile("/vyrnctl-port/" + std::to_string(id->device) + "-"
                                                             + std::to_string(id->inode)),
                                         "the port " + port);
                result != StationLock::Result::Taken)
                return result;
    return StationLock::Result::Taken;
}

bool StationRecorder::open(const std::filesystem::path& logPath, FileStatus* status, std::filesystem::path* tornTail)
{
    m_logPath = logPath;
    if (!m_log.open(logPath, status, tornTail))
        return false;
    m_logged = LastResults(logPath, m_trace.settingsSha256);
    return true;
}

bool StationRecorder::passedBefore(std::uint32_t serial) const
{
    const auto it = m_logged.find(serial);
    return it != m_logged.end() && it->second;
}

void StationRecorder::stillPassed(std::uint32_t serial)
{
    ++m_serials[serial];
}

StationEntry StationRecorder::write(std::string record, StationEntry entry)
{
    FileStatus written;
    entry.logged = m_log.append(record, &written, &entry.reopened);
    if (!entry.logged) {
        entry.cause = "cannot write the log " + PathText(m_logPath) + ": " + written.cause();
        // A module the log does not hold cannot be traced: the station stops here.
        m_logFailed = true;
    }
    return entry;
}

namespace {

void addTrace(nlohmann::ordered_json& entry, const StationTrace& trace)
{
    entry["tool_version"] = trace.toolVersion;
    entry["settings_file"] = trace.settingsFile;
    entry["settings_sha256"] = trace.settingsSha256;
    entry["host"] = trace.host;
    if (!trace.operatorName.empty())
        entry["operator"] = trace.operatorName;
    if (!trace.batch.empty())
        entry["batch"] = trace.batch;
}

} // namespace

StationEntry StationRecorder::module(const ModuleResult& r)
{
    StationEntry result;
    result.pass = moduleStatus(r) == EXIT_OK;
    result.serial = SerialNumberOf(r);
    if (result.serial) {
        // Only a pass counts: a module tried again after a failure is not a repeat.
        int& passes = m_serials[*result.serial];
        result.repeated = passes > 0;
        passes += result.pass ? 1 : 0;
    } else
        ++m_unnamedModules;
    nlohmann::ordered_json entry;
    entry["time"] = UtcTimeText(std::chrono::system_clock::now());
    entry["result"] = result.pass ? "PASS" : "FAIL";
    entry.update(moduleJson(r));
    // Written as read shows it.
    entry["firmware_version"] = r.identity ? nlohmann::ordered_json(hex32(r.identity->firmwareVersion))
                                           : nlohmann::ordered_json(nullptr);
    entry["serial_configured_before"] = result.repeated;
    addTrace(entry, m_trace);
    return write(jsonLine(entry), result);
}

StationEntry StationRecorder::silent(const std::string& port)
{
    nlohmann::ordered_json entry;
    entry["time"] = UtcTimeText(std::chrono::system_clock::now());
    entry["result"] = "NO ANSWER";
    entry["port"] = port;
    entry["exit_status"] = EXIT_NO_ANSWER;
    entry["error"] = "no answer: the port is there but no module answers on it";
    addTrace(entry, m_trace);
    return write(jsonLine(entry), StationEntry{});
}

} // namespace vyrn::ops
