// SPDX-License-Identifier: Apache-2.0
// What a station writes to its log, whoever runs it (vyrnctl station, the station window):
// one JSON line per module or silent port, on the disk before the result is shown, and the
// claims that keep a second station off the same log and ports.
#pragma once

#include "operations/LineApply.h"
#include "operations/StationLog.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vyrn::support {
struct FileStatus;
}

namespace vyrn::ops {

// What every record of a run carries besides the module's own result.
struct StationTrace
{
    std::string toolVersion;
    std::string settingsFile;   // the name of the Setting.xml applied, without its folder
    std::string settingsSha256; // of the very bytes the values came from
    std::string host;
    std::string operatorName; // left out of the record when empty
    std::string batch;        // left out of the record when empty
    std::string stationId;    // the host name unless given
    std::string lineId;       // null in the record when empty
};

// The version of the record the station writes; the fields of version 1 keep their names.
inline constexpr int kStationRecordVersion = 2;

// A failure's code and words, as a record lists them: "refused_value", "read_back_differs",
// "no_answer", "unplugged_during_write", ...; none for a pass.
struct RecordFailure
{
    std::string code;
    std::string words;
};
std::vector<RecordFailure> recordFailures(const ModuleResult& result);

std::string stationHostName();

// What a refused claim names, for a front end to word in its own language.
struct ClaimRefusal
{
    enum class Subject {
        Log,
        PortsFolder,
        Port
    };
    Subject subject = Subject::Log;
    std::string name;     // the log's or the folder's path, or the port as given
    std::string holder;   // Held: what the holder's lock file says of it
    std::string lockFile; // Failed: the lock file that could not be made, and why
    std::string cause;
};

// The station's claims: its log, its folder of ports, and each device it serves, known by
// the device itself (its number) rather than by the name that leads to it, so that two
// stations given two names of one module (its /dev name, its by-id link, two folders of
// links) never both write it.
class StationClaims
{
public:
    // At the start: the log, the folder, and the devices the given ports or the folder's
    // entries lead to now (a given port's for the whole run, a folder entry's only while it
    // is served). Otherwise `message` says what is held and by whom (Held) or why a
    // lock file cannot be made (Failed), and nothing may be touched.
    StationLock::Result claim(const std::filesystem::path& logPath, const std::filesystem::path& portsDir,
                              const std::vector<std::string>& ports, std::string* message,
                              ClaimRefusal* refusal = nullptr);
    // The device `port` leads to now, claimed while the result lives (a given port's for the
    // whole run); empty, with `message` naming the holder, when another station has it.
    // A name that leads nowhere yet gives nothing to claim: empty, and `message` empty.
    // Safe from any thread.
    std::shared_ptr<void> claimDevice(const std::string& port, std::string* message);

private:
    StationLock::Result take(const std::filesystem::path& file, ClaimRefusal::Subject subject, const std::string& name,
                             std::shared_ptr<StationLock>* taken, std::string* message, ClaimRefusal* refusal);
    // `claimed` stays empty for a name that leads nowhere.
    StationLock::Result device(const std::string& port, std::shared_ptr<StationLock>* claimed, std::string* message,
                               ClaimRefusal* refusal = nullptr);

    std::mutex m_mutex;
    std::vector<std::shared_ptr<StationLock>> m_held; // the log, the folder, the ports given
    std::map<std::filesystem::path, std::weak_ptr<StationLock>> m_devices;
};

// One line written, or not.
struct StationEntry
{
    bool pass = false; // a module configured (never true for a silent port)
    std::optional<std::uint32_t> serial;
    bool repeated = false; // this serial number passed before in this run
    bool logged = false;   // on the disk; else `cause` says why not, and the station must stop
    bool reopened = false; // the log's path was opened anew first (moved or removed)
    std::string cause;
    std::string recordId;
};

// Writes the records of one run. Calls come one at a time (the station's hooks never overlap).
class StationRecorder
{
public:
    explicit StationRecorder(StationTrace trace) : m_trace(std::move(trace)) {}

    // Opens the log for appending; `tornTail` as StationLog::open.
    bool open(const std::filesystem::path& logPath, support::FileStatus* status = nullptr,
              std::filesystem::path* tornTail = nullptr);
    StationEntry module(const ModuleResult& result);
    StationEntry silent(const std::string& port);
    // Whether the last record of `serial` in the log as it was opened is a PASS with this
    // run's settings (the same SHA-256): a module still in the fixture after a restart.
    // Safe from any thread once open.
    bool passedBefore(std::uint32_t serial) const;
    // Such a module, found holding those values: seen in this run, no record written.
    void stillPassed(std::uint32_t serial);
    // The next record opens the log's path again (a rotation).
    void reopenBeforeNextAppend() { m_log.reopenBeforeNextAppend(); }

    // Modules seen in this run: each serial number once, and each module without one.
    int modules() const { return m_unnamedModules + static_cast<int>(m_serials.size()); }
    bool logFailed() const { return m_logFailed; }

private:
    StationEntry write(const std::string& record, StationEntry entry);

    StationTrace m_trace;
    std::filesystem::path m_logPath;
    StationLog m_log;
    std::map<std::uint32_t, int> m_serials;  // serial number seen: times it passed in this run
    std::map<std::uint32_t, bool> m_logged;  // serial number: its last record before this run passed with these settings
    std::map<std::uint32_t, int> m_attempts; // serial number: its records in the log, this run's too
    int m_unnamedModules = 0;
    bool m_logFailed = false;
};

} // namespace vyrn::ops
