// SPDX-License-Identifier: Apache-2.0
#include "operations/StationRecords.h"
#include "support/System.h"

#include "operations/ModuleJson.h"
#include "operations/ModuleStatus.h"
#include "config/ModuleParameters.h"
#include "support/PortIdentity.h"
#include "support/SafeFile.h"
#include "support/Text.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string_view>
#include <unistd.h>

namespace vyrn::ops {

using support::FileStatus;
using support::hostName;
using support::identifyPort;
using support::pathText;
using support::localUtcOffsetMinutes;
using support::offsetTimeText;
using support::PortIdentity;
using support::randomUuid;
using support::utcTimeText;

namespace {

// Claims the locks a station works under and turns each module attempt into one JSON line of its
// log. StationClaims takes lock files for the log, the ports and the folder of ports: m_held keeps
// those of the whole run, while m_devices refers weakly to device locks under a mutex.
// StationRecorder::open comes first, as it reads the log into m_logged and m_attempts, which
// passedBefore and the attempt number rest on. After that module and silent build records from the
// shared m_trace and hand them to write, which sets m_logFailed when a line cannot be appended.
std::string hex32(std::uint32_t value)
{
    // "0x" and eight digits with the terminator take 11 bytes; 26 gives 0x0000001A.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Where the value of `key` starts in one of our records: a key's quotes are never inside a
// string, where every quote is escaped, and the top level's come before the nested ones.
std::size_t valueOf(std::string_view line, std::string_view key)
{
    std::size_t at = line.find(key);
    if (at == std::string::npos)
        return at;
    at += key.size();
    // The key is passed with its colon, so both "result":"PASS" and "result": "PASS" lead to the
    // opening quote of the value.
    while (at < line.size() && line[at] == ' ')
        ++at;
    return at;
}

// Each serial number's last record in the log: whether it is a PASS with the settings of
// `sha256`. Looked up by its keys rather than parsed whole: a year's log is read at the
// start in well under a second. A line that is no record of ours is passed over.
std::map<std::uint32_t, bool> LastResults(const std::filesystem::path& logPath, const std::string& sha256,
                                          std::map<std::uint32_t, int>* records)
{
    std::map<std::uint32_t, bool> last;
    std::string text;
    // A log that cannot be read gives an empty map, so no serial number counts as passed before.
    if (!support::readRegularFile(logPath, text, std::numeric_limits<std::size_t>::max()).ok())
        return last;
    // The quotes are part of what is compared, so a longer value that merely starts with PASS does
    // not match.
    const std::string passed = "\"PASS\"";
    const std::string hash = '"' + sha256 + '"';
    // A line counts when its line feed is there; a cut last line is not looked at.
    for (std::size_t start = 0, end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        // A view into `text`, so a long log is scanned without copying its lines.
        const std::string_view line(text.data() + start, end - start);
        const std::size_t serialAt = valueOf(line, "\"serial_number\":");
        std::uint32_t serial = 0;
        // from_chars needs a digit at the value: null, or a number too large for 32 bits, passes
        // the line over, as does a record without the key, such as the one silent writes.
        if (serialAt == std::string::npos
            || std::from_chars(line.data() + serialAt, line.data() + line.size(), serial).ec != std::errc())
            continue;
        // Counted whatever the result, so attempt numbers go on after a restart: three records in
        // the log make the next one attempt 4.
        ++(*records)[serial];
        const std::size_t resultAt = valueOf(line, "\"result\":");
        const std::size_t hashAt = valueOf(line, "\"settings_sha256\":");
        // Each later record overwrites the earlier one: a PASS followed by a FAIL leaves false,
        // and so does a PASS made with other settings. The npos tests come first because compare
        // throws on a position past the end.
        last[serial] = resultAt != std::string::npos && line.compare(resultAt, passed.size(), passed) == 0
                       && hashAt != std::string::npos && line.compare(hashAt, hash.size(), hash) == 0;
    }
    return last;
}

} // namespace

std::string stationHostName()
{
    return hostName();
}

namespace {

std::string subjectWords(ClaimRefusal::Subject subject, const std::string& name)
{
    switch (subject) {
    case ClaimRefusal::Subject::Log: return "the log " + name;
    case ClaimRefusal::Subject::PortsFolder: return "the folder of ports " + name;
    case ClaimRefusal::Subject::Port: break;
    }
    return "the port " + name;
}

} // namespace

// On Taken sets *taken alone. Otherwise *taken keeps what it held, and *message and, when given,
// *refusal say why; `message` must not be null.
StationLock::Result StationClaims::take(const std::filesystem::path& file, ClaimRefusal::Subject subject,
                                        const std::string& name, std::shared_ptr<StationLock>* taken,
                                        std::string* message, ClaimRefusal* refusal)
{
    // Shared because the lock lasts as long as its last owner: the destructor of StationLock
    // removes the file and lets go.
    auto lock = std::make_shared<StationLock>();
    std::string holder;
    FileStatus status;
    const StationLock::Result result = lock->take(file, &holder, &status);
    if (result == StationLock::Result::Taken) {
        *taken = std::move(lock);
        return result;
    }
    if (result == StationLock::Result::Held)
        *message = subjectWords(subject, name) + " is in use by another station (" + holder + ")";
    else
        *message = "cannot make the lock file " + pathText(file) + ": " + status.cause();
    // Held fills in the holder and leaves file and cause empty; a failure does the reverse.
    if (refusal)
        *refusal = result == StationLock::Result::Held ? ClaimRefusal{subject, name, holder, {}, {}}
                                                       : ClaimRefusal{subject, name, {}, pathText(file), status.cause()};
    return result;
}

namespace {

// One file per device in the system's lock folder, whichever name leads to it.
std::filesystem::path deviceLockFile(const PortIdentity& id)
{
    // Device 5 with inode 312 becomes "/vyrnctl-port/5-312", so two paths to the same port end at
    // the same lock file.
    return portsFolderLockFile("/vyrnctl-port/" + std::to_string(id.device) + "-" + std::to_string(id.inode));
}

} // namespace

StationLock::Result StationClaims::device(const std::string& port, std::shared_ptr<StationLock>* claimed,
                                          std::string* message, ClaimRefusal* refusal)
{
    const std::optional<PortIdentity> id = identifyPort(port);
    // A port without an identity is not refused, but nothing is claimed and *claimed stays as it
    // was.
    if (!id)
        return StationLock::Result::Taken;
    const std::filesystem::path file = deviceLockFile(*id);
    // Held over both the look-up and the taking. Otherwise two threads could miss the same device
    // in m_devices, and the second would be refused by its own station's lock.
    const std::lock_guard<std::mutex> lock(m_mutex);
    // An unknown or already released device gives null here, which also drops whatever lock
    // *claimed held before.
    if ((*claimed = m_devices[file].lock()))
        return StationLock::Result::Taken; // this station's own, under another name or from the start
    const StationLock::Result result = take(file, ClaimRefusal::Subject::Port, port, claimed, message, refusal);
    // Kept as a weak reference, so this entry does not prolong the claim: once the last owner lets
    // go, the next call takes the file anew.
    if (result == StationLock::Result::Taken)
        m_devices[file] = *claimed;
    return result;
}

// The port stays claimed while the caller keeps the returned pointer. Null has two meanings, told
// apart by *message: empty when the port has no identity, filled when the claim was refused.
std::shared_ptr<void> StationClaims::claimDevice(const std::string& port, std::string* message)
{
    std::shared_ptr<StationLock> claimed;
    message->clear();
    device(port, &claimed, message);
    return claimed;
}

// Takes the log first, then the given ports, the folder of ports and last the devices in it,
// stopping at the first refusal. What was taken for the whole run before that stays in m_held.
StationLock::Result StationClaims::claim(const std::filesystem::path& logPath, const std::filesystem::path& portsDir,
                                         const std::vector<std::string>& ports, std::string* message,
                                         ClaimRefusal* refusal)
{
    const auto refused = [&](StationLock::Result result) {
        // Advice for Held alone: after a failure to make the lock file there is no other station
        // to stop.
        if (result == StationLock::Result::Held)
            *message += "; stop it first";
        return result;
    };
    std::error_code ec;
    // Relative names and links are resolved so that different spellings of one log share a lock;
    // the weak form accepts a log that does not exist yet. From /srv/line, both log.jsonl and
    // ./log.jsonl lead to /srv/line/log.jsonl.lock.
    std::filesystem::path log = std::filesystem::weakly_canonical(std::filesystem::absolute(logPath, ec), ec);
    if (ec)
        log = logPath;
    log += ".lock";
    std::shared_ptr<StationLock> taken;
    if (const auto result = take(log, ClaimRefusal::Subject::Log, pathText(logPath), &taken, message, refusal);
        result != StationLock::Result::Taken)
        return refused(result);
    // The move leaves `taken` null, so the test in the loop below sees a lock only when device has
    // just supplied one.
    m_held.push_back(std::move(taken));
    // The ports given are this station's for the whole run.
    for (const std::string& port : ports) {
        if (const auto result = device(port, &taken, message, refusal); result != StationLock::Result::Taken)
            return refused(result);
        if (taken)
            m_held.push_back(std::move(taken));
    }
    if (portsDir.empty())
        return StationLock::Result::Taken;
    if (const auto result = take(portsFolderLockFile(portsDir), ClaimRefusal::Subject::PortsFolder, pathText(portsDir),
                                 &taken, message, refusal);
        result != StationLock::Result::Taken)
        return refused(result);
    m_held.push_back(std::move(taken));
    // The folder's modules only while they are in it: each is claimed again as it is served,
    // and given up when it leaves, for the station it is taken to next.
    for (const auto& entry : std::filesystem::directory_iterator(portsDir, ec)) {
        // `taken` is not moved to m_held here: the next device's lock replaces it and the last
        // goes when claim returns. A device also among the given ports stays claimed through
        // m_held.
        if (const auto result = device(pathText(entry.path()), &taken, message, refusal);
            result != StationLock::Result::Taken)
            return refused(result);
    }
    return StationLock::Result::Taken;
}

// m_trace must hold its settings hash by now, as past results are judged against it. When the log
// cannot be opened, m_logged and m_attempts are left as they were.
bool StationRecorder::open(const std::filesystem::path& logPath, FileStatus* status, std::filesystem::path* tornTail)
{
    m_logPath = logPath;
    if (!m_log.open(logPath, status, tornTail))
        return false;
    m_logged = LastResults(logPath, m_trace.settingsSha256, &m_attempts);
    return true;
}

// Answers from the log as open found it; module does not update m_logged, so passes of this run do
// not show here.
bool StationRecorder::passedBefore(std::uint32_t serial) const
{
    const auto it = m_logged.find(serial);
    return it != m_logged.end() && it->second;
}

// Counts as a pass of this run, so a later module call with this serial number reports it as
// repeated.
void StationRecorder::stillPassed(std::uint32_t serial)
{
    ++m_serials[serial];
}

// Takes the entry by value and returns it with the outcome of the append filled in. A later
// success does not clear m_logFailed.
StationEntry StationRecorder::write(const std::string& record, StationEntry entry)
{
    FileStatus written;
    entry.logged = m_log.append(record, &written, &entry.reopened);
    if (!entry.logged) {
        entry.cause = "cannot write the log " + pathText(m_logPath) + ": " + written.cause();
        // A module the log does not hold cannot be traced: the station stops here.
        m_logFailed = true;
    }
    return entry;
}

namespace {

std::string localTimeText(std::chrono::system_clock::time_point time)
{
    // The offset is the one in force at `time`, not now, so an attempt across a clock change gets
    // the right offset at each end.
    return offsetTimeText(time, localUtcOffsetMinutes(std::chrono::system_clock::to_time_t(time)));
}

nlohmann::ordered_json failuresJson(const std::vector<RecordFailure>& failures)
{
    // Made an array explicitly: without failures the record then holds [] rather than null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const RecordFailure& f : failures)
        list.push_back({{"code", f.code}, {"words", f.words}});
    return list;
}

// What every record of version 2 adds; `started` and `finished` bound the attempt.
void addVersion2(nlohmann::ordered_json& entry, const StationTrace& trace, const std::string& recordId,
                 std::chrono::system_clock::time_point started, std::chrono::system_clock::time_point finished,
                 const std::vector<RecordFailure>& failures)
{
    entry["record_version"] = kStationRecordVersion;
    entry["record_id"] = recordId;
    entry["station_id"] = trace.stationId;
    // The key is written even without a line, as null, unlike operator and batch in addTrace,
    // which are left out when empty.
    entry["line_id"] = trace.lineId.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(trace.lineId);
    entry["started_at"] = localTimeText(started);
    entry["finished_at"] = localTimeText(finished);
    entry["failures"] = failuresJson(failures);
}

// The values the module was found holding, by the parameter table's names: every write when
// it verified, else those read before the one that differs (with what it read) or could not
// be read. Without a read-back, the writes in effect.
nlohmann::ordered_json readValues(const ModuleResult& r)
{
    // Each write with the wire value to report for it; the two differ just for the write that read
    // back something else.
    std::vector<std::pair<ParameterWrite, std::uint32_t>> held;
    const std::optional<VerifyResult>& verify = r.apply.verify;
    for (const ParameterWrite& w : r.apply.written) {
        // With writes A=1, B=2, C=3 and B read back as 7, the record gets A=1 and B=7, and C is
        // left out. If B could not be read, it gets A=1 alone.
        if (verify && verify->outcome != VerifyOutcome::Matched && verify->stoppedAt && *verify->stoppedAt == w) {
            if (verify->outcome == VerifyOutcome::Differs)
                held.emplace_back(w, verify->readBack);
            break;
        }
        if (verify && verify->outcome != VerifyOutcome::Matched && !verify->stoppedAt)
            break; // nothing is known to have been read
        held.emplace_back(w, w.value);
    }
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const auto& [write, wire] : held) {
        const config::ModuleParameter* parameter = config::parameterById(write.id);
        if (!parameter)
            continue;
        // The name comes from the value written and the content from the value read, so a wrong
        // read-back is still listed under the parameter that was meant.
        values[config::columnName(*parameter, config::wireIndex(*parameter, write.value))] =
            config::valueFromWire(*parameter, wire);
    }
    return values;
}

} // namespace

// Empty whenever moduleStatus is EXIT_OK, the same test module uses for PASS, so a PASS record
// carries no failures. Otherwise the outcome, refined by the device error, picks a code, and a
// version contradiction adds a second entry with its own words.
std::vector<RecordFailure> recordFailures(const ModuleResult& r)
{
    std::vector<RecordFailure> failures;
    if (moduleStatus(r) == EXIT_OK)
        return failures;
    const std::string words = resultCause(r);
    const auto add = [&](const char* code) { failures.push_back({code, words}); };
    const RadarDeviceErrorCode error = r.error.code;
    switch (r.outcome) {
    case ModuleOutcome::Succeeded:
        // Reached when the outcome is Succeeded but the status is not EXIT_OK, for instance
        // because the module did not leave its config mode.
        add(r.apply.stop == ApplyStop::LeavingFailed ? "config_mode_not_left" : "other");
        break;
    case ModuleOutcome::NotOpened: add(error == RadarDeviceErrorCode::NoAnswer ? "no_answer" : "port_failed"); break;
    case ModuleOutcome::WriteFailed:
        if (error == RadarDeviceErrorCode::Refused)
            add("refused_value");
        else if (error == RadarDeviceErrorCode::DeviceGone || error == RadarDeviceErrorCode::IoError)
            add("unplugged_during_write");
        else if (error == RadarDeviceErrorCode::NoAnswer)
            add("no_answer");
        else if (error == RadarDeviceErrorCode::ConfigModeNotLeft)
            add("config_mode_not_left");
        else if (error == RadarDeviceErrorCode::Interrupted)
            add("interrupted");
        else
            add("write_failed");
        break;
    case ModuleOutcome::VerifyDiffers: add("read_back_differs"); break;
    case ModuleOutcome::VerifyFailed: add("read_back_failed"); break;
    case ModuleOutcome::FirmwareFailed: add("firmware_update_failed"); break;
    }
    if (r.apply.contradiction)
        failures.push_back({"version_contradiction", contradictionText(*r.apply.contradiction)});
    return failures;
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
    result.serial = serialNumberOf(r);
    if (result.serial) {
        // Only a pass counts: a module tried again after a failure is not a repeat.
        int& passes = m_serials[*result.serial];
        // Read before this pass is added, so a first pass is no repeat of itself: FAIL, PASS, PASS
        // gives false, false, true.
        result.repeated = passes > 0;
        passes += result.pass ? 1 : 0;
    } else
        ++m_unnamedModules;
    const auto finished = std::chrono::system_clock::now();
    nlohmann::ordered_json entry;
    entry["time"] = utcTimeText(finished);
    // Set ahead of the keys of moduleJson, because LastResults takes the first "result" it finds
    // in the line.
    entry["result"] = result.pass ? "PASS" : "FAIL";
    // Replaces keys of the same name set above, and the lines below replace its own in turn, so
    // the place of this call decides which value is kept.
    entry.update(moduleJson(r));
    // Written as read shows it.
    entry["firmware_version"] = r.identity ? nlohmann::ordered_json(hex32(r.identity->firmwareVersion))
                                           : nlohmann::ordered_json(nullptr);
    if (r.firmware) {
        // Only a station given a firmware image writes these.
        entry["firmware_before"] = hex32(r.firmware->versionBefore);
        entry["firmware_after"] = hex32(r.firmware->versionAfter);
        // alreadyRunning goes before the outcome: the image was on the module beforehand.
        entry["firmware_update"] = r.firmware->alreadyRunning ? "already_running" : firmwareOutcomeName(r.firmware->outcome);
    }
    // Rests on m_serials, which open does not fill from the log: a pass of an earlier run counts
    // here once stillPassed has been called for it.
    entry["serial_configured_before"] = result.repeated;
    addTrace(entry, m_trace);
    result.recordId = randomUuid();
    // The start is worked back from the end: 5000 ms finished at 10:00:05 gives 10:00:00.
    addVersion2(entry, m_trace, result.recordId, finished - std::chrono::milliseconds(r.durationMs), finished,
                recordFailures(r));
    // Two records already in the log make this attempt 3; a module without a serial number gets 1
    // each time.
    entry["attempt"] = result.serial ? 1 + m_attempts[*result.serial] : 1;
    entry["values"] = readValues(r);
    // The same unless the firmware was updated on the way.
    if (!r.firmware) {
        // Copied after firmware_version took its final form, so all three agree, null included
        // when the module was not identified.
        entry["firmware_before"] = entry["firmware_version"];
        entry["firmware_after"] = entry["firmware_version"];
    }
    result = write(jsonLine(entry), result);
    // Counted once the line is in the log, so a failed append does not use up an attempt number.
    if (result.logged && result.serial)
        ++m_attempts[*result.serial];
    return result;
}

// Records a port where no module answers. There is no serial number, so neither m_serials,
// m_attempts nor m_unnamedModules changes, and start and finish are the same moment.
StationEntry StationRecorder::silent(const std::string& port)
{
    const auto now = std::chrono::system_clock::now();
    nlohmann::ordered_json entry;
    entry["time"] = utcTimeText(now);
    entry["result"] = "NO ANSWER";
    entry["port"] = port;
    entry["exit_status"] = EXIT_NO_ANSWER;
    entry["error"] = "no answer: the port is there but no module answers on it";
    addTrace(entry, m_trace);
    StationEntry result;
    result.recordId = randomUuid();
    addVersion2(entry, m_trace, result.recordId, now, now, {{"no_answer", entry["error"].get<std::string>()}});
    return write(jsonLine(entry), result);
}

} // namespace vyrn::ops
