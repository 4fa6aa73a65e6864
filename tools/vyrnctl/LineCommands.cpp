// SPDX-License-Identifier: Apache-2.0
// apply to many modules at once, and the station: glue over operations/LineApply and Station.
#include "tools/vyrnctl/Commands.h"

#include "config/AppConfigRecord.h"
#include "device/Protocol.h"
#include "config/SettingsFile.h"
#include "files/AppConfigFile.h"
#include "operations/LineApply.h"
#include "operations/Station.h"
#include "operations/StationLog.h"
#include "support/PortIdentity.h"
#include "support/SafeFile.h"
#include "support/Sha256.h"
#include "support/System.h"
#include "support/Text.h"
#include "tools/vyrnctl/Console.h"
#include "tools/vyrnctl/Describe.h"
#include "tools/vyrnctl/ExitCodes.h"
#include "tools/vyrnctl/Interrupts.h"
#include "tools/vyrnctl/ModuleJson.h"
#include "tools/vyrnctl/Progress.h"
#include "VersionStamp.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace {

using vyrn::protocol::kDefaultSpeed;

// The values to apply: Setting.xml's as they stand, or appConfig.xml's as the window would
// apply them (stored first, as the window's Apply does). `fileStatus` holds a failure to
// store appConfig.xml, which does not stop the modules being configured. `settingsSha256`
// gets the hash of the very bytes the values came from: a file read a second time may have
// changed in between.
int loadJob(const Options& o, LineJob& job, int& fileStatus, std::string* settingsSha256 = nullptr)
{
    job.verify = o.verify;
    if (!o.settingsPath.empty()) {
        std::string bytes;
        if (const FileStatus status = ReadRegularFile(o.settingsPath, bytes); !status.ok())
            return fail(EXIT_BAD_SETTINGS, "cannot read " + o.settingsPath + ": " + status.cause()
                                               + " (nothing was written to any module)");
        const SettingsReadResult read = ParseSettingsText(bytes);
        if (!read.settings)
            return fail(EXIT_BAD_SETTINGS, o.settingsPath + ": " + read.error + " (nothing was written to any module)");
        if (settingsSha256)
            *settingsSha256 = Sha256Hex(bytes);
        job.settings = *read.settings;
        job.baud = o.baud.value_or(kDefaultSpeed);
        return EXIT_OK;
    }
    if (const int status = openConfigFile(o); status != EXIT_OK)
        return status;
    RadarConfig config;
    LoadAppConfig(config);
    if (o.baud)
        config.BaudRate = *o.baud;
    const RadarConfig applied = ConfigAsApplied(config);
    noteUncalibratedLevels(applied);
    if (!SaveAppConfig(applied))
        fileStatus = fail(EXIT_FILE_NOT_WRITTEN,
                          "cannot write " + AppConfigPath().string() + ": " + AppConfigWriteStatus().cause());
    job.settings = ComputeDeviceSettings(applied);
    job.baud = applied.BaudRate;
    return EXIT_OK;
}

// The entries of `dir`, sorted; none when it is missing (/dev/serial/by-id is, with
// nothing plugged in).
std::vector<std::string> portsIn(const std::string& dir)
{
    std::vector<std::string> ports;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        ports.push_back(entry.path().string());
    std::sort(ports.begin(), ports.end());
    return ports;
}

std::optional<std::vector<std::string>> watchedPorts(const Options& o)
{
    if (!o.ports.empty())
        return o.ports;
    if (!o.portsDir.empty())
        return portsIn(o.portsDir);
    return systemPorts();
}


const char kNoPortList[] = "this build has no port list: give --port or --ports-dir";

} // namespace

int runLineApply(const Options& o)
{
    LineJob job;
    int fileStatus = EXIT_OK;
    if (const int status = loadJob(o, job, fileStatus); status != EXIT_OK)
        return status;
    std::vector<std::string> ports = o.ports;
    if (o.all) {
        const auto listed = watchedPorts(o);
        if (!listed)
            return fail(EXIT_FAILURE_OTHER, kNoPortList);
        ports = *listed;
    }
    // A module reached under several names (its terminal, a link, its by-id name) is one.
    const PortsByDevice devices = OnePortPerDevice(ports);
    if (!o.all)
        for (const auto& [repeat, first] : devices.repeats)
            std::fprintf(stderr, "vyrnctl: %s is the same port as %s; configured once\n", repeat.c_str(),
                         first.c_str());
    ports = devices.ports;

    ProgressDisplay progress(o.all, static_cast<int>(ports.size()));
    const FinishBeforeInterrupting finishFirst([&](const std::string& notice) { progress.print(stderr, notice); });
    std::vector<int> statuses;
    std::vector<std::string> failed;
    int answered = 0;
    ConfigureModules(
        ports, job,
        [&](const ModuleResult& r) {
            // --all takes every port where a module is, or should be: a present port that
            // stays silent is a failed module; one that cannot be asked is said and skipped.
            if (o.all && r.outcome == ModuleOutcome::NotOpened && r.error.code != RadarDeviceErrorCode::NoAnswer) {
                progress.dropped(r.port);
                if (!MeansNoModule(r.error))
                    progress.print(stderr, "vyrnctl: skipped " + r.port + ": " + r.error.message);
                return;
            }
            if (r.outcome != ModuleOutcome::NotOpened)
                ++answered;
            const int status = moduleStatus(r);
            statuses.push_back(status);
            if (status != EXIT_OK)
                failed.push_back(r.port + " (exit " + std::to_string(status) + ")");
            progress.finished(r.port, stdout, o.json ? jsonLine(moduleJson(r)) : resultLine(r));
        },
        [&](const std::string& port, int done, int total) { progress.step(port, done, total); });

    const bool tooFew = o.expect && answered < *o.expect;
    if (statuses.empty() && !tooFew)
        return fail(EXIT_NO_ANSWER, "no module answers on any port");
    std::string summary = std::to_string(statuses.size() - failed.size()) + " of " + std::to_string(statuses.size())
                          + " modules configured";
    for (std::size_t i = 0; i < failed.size(); ++i)
        summary += (i == 0 ? "; failed: " : ", ") + failed[i];
    if (tooFew)
        summary += "; expected " + std::to_string(*o.expect) + " modules, " + std::to_string(answered) + " answered";
    // With --json standard output holds the objects and nothing else.
    std::fprintf(o.json ? stderr : stdout, "%s\n", summary.c_str());
    if (tooFew)
        statuses.push_back(EXIT_NO_ANSWER);
    const int worst = mostSevere(statuses);
    return worst != EXIT_OK ? worst : fileStatus;
}

namespace {

volatile std::sig_atomic_t g_hangUp = 0;

extern "C" void onHangUp(int)
{
    g_hangUp = 1;
}

std::string hex32(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// The station's claims: its log, and its folder of ports or each port it was given. A
// second station on any of them is refused before it touches a module.
int lockStation(const Options& o, std::vector<std::unique_ptr<StationLock>>& locks)
{
    const auto take = [&](const std::filesystem::path& file, const std::string& what) -> int {
        auto lock = std::make_unique<StationLock>();
        std::string holder;
        FileStatus status;
        switch (lock->take(file, &holder, &status)) {
        case StationLock::Result::Taken: locks.push_back(std::move(lock)); return EXIT_OK;
        case StationLock::Result::Held:
            return fail(EXIT_FAILURE_OTHER, what + " is in use by another station (" + holder + "); stop it first");
        case StationLock::Result::Failed: break;
        }
        return fail(EXIT_FILE_NOT_WRITTEN, "cannot make the lock file " + file.string() + ": " + status.cause());
    };
    std::error_code ec;
    std::filesystem::path log = std::filesystem::weakly_canonical(std::filesystem::absolute(o.logPath, ec), ec);
    if (ec)
        log = o.logPath;
    log += ".lock";
    if (const int status = take(log, "the log " + o.logPath); status != EXIT_OK)
        return status;
    if (!o.portsDir.empty())
        return take(PortsFolderLockFile(o.portsDir), "the folder of ports " + o.portsDir);
    for (const std::string& port : o.ports)
        if (const std::optional<PortIdentity> id = IdentifyPort(port))
            if (const int status = take(PortsFolderLockFile("/vyrnctl-port/" + std::to_string(id->device) + "-"
                                                            + std::to_string(id->inode)),
                                        "the port " + port);
                status != EXIT_OK)
                return status;
    return EXIT_OK;
}

// What every record of this run carries besides the module's own result.
struct RunTrace
{
    std::string settingsFile;
    std::string settingsSha256;
    std::string host;
    std::string operatorName;
    std::string batch;
};

} // namespace

int runStation(const Options& o)
{
    LineJob job;
    int unused = EXIT_OK;
    RunTrace trace;
    if (const int status = loadJob(o, job, unused, &trace.settingsSha256); status != EXIT_OK)
        return status;
    if (!watchedPorts(o))
        return fail(EXIT_FAILURE_OTHER, kNoPortList);
    trace.settingsFile = std::filesystem::path(o.settingsPath).filename().string();
    trace.host = HostName();
    trace.operatorName = o.operatorName;
    trace.batch = o.batch;

    std::vector<std::unique_ptr<StationLock>> locks;
    if (const int status = lockStation(o, locks); status != EXIT_OK)
        return status;
    StationLog log;
    std::filesystem::path torn;
    if (FileStatus opened; !log.open(o.logPath, &opened, &torn))
        return fail(EXIT_FILE_NOT_WRITTEN, "cannot open the log " + o.logPath + ": " + opened.cause());
    if (!torn.empty())
        std::fprintf(stderr, "vyrnctl: the log's last line was cut short; moved it to %s\n", PathText(torn).c_str());
    // A file size limit makes a write fail (and is said) rather than end the station; a
    // hang-up after a rotation opens the log's path again rather than ending it.
    catchStationSignals(onHangUp);

    ProgressDisplay progress(false, 0);
    const FinishBeforeInterrupting finishFirst([&](const std::string& notice) { progress.print(stderr, notice); });
    int passed = 0, failedCount = 0, notLogged = 0, silentPorts = 0, unnamedModules = 0;
    std::map<std::uint32_t, int> serials;  // serial number: times configured in this run
    std::atomic<bool> logFailed{false};

    // Writes the record and says whether it is on the disk; the caller prints after it.
    const auto record = [&](nlohmann::ordered_json entry, std::string* cause) {
        if (g_hangUp) {
            g_hangUp = 0;
            log.reopenBeforeNextAppend();
        }
        entry["tool_version"] = std::string(vyrn_file_version);
        entry["settings_file"] = trace.settingsFile;
        entry["settings_sha256"] = trace.settingsSha256;
        entry["host"] = trace.host;
        if (!trace.operatorName.empty())
            entry["operator"] = trace.operatorName;
        if (!trace.batch.empty())
            entry["batch"] = trace.batch;
        FileStatus written;
        bool reopened = false;
        if (log.append(jsonLine(entry), &written, &reopened)) {
            if (reopened)
                progress.print(stderr, "vyrnctl: the log " + o.logPath + " was moved or removed; writing to "
                                           + o.logPath + " anew");
            return true;
        }
        *cause = "cannot write the log " + o.logPath + ": " + written.cause();
        // A module the log does not hold cannot be traced: the station stops here.
        logFailed = true;
        return false;
    };

    StationHooks hooks;
    hooks.ports = [&] { return *watchedPorts(o); };
    hooks.configured = [&](const ModuleResult& r) {
        const bool pass = moduleStatus(r) == EXIT_OK;
        bool repeated = false;
        const std::optional<std::uint32_t> serial = SerialNumberOf(r);
        if (serial)
            repeated = serials[*serial]++ > 0;
        else
            ++unnamedModules;
        nlohmann::ordered_json entry;
        entry["time"] = UtcTimeText(std::chrono::system_clock::now());
        entry["result"] = pass ? "PASS" : "FAIL";
        entry.update(moduleJson(r));
        // Written as read shows it.
        entry["firmware_version"] = r.identity ? nlohmann::ordered_json(hex32(r.identity->firmwareVersion))
                                               : nlohmann::ordered_json(nullptr);
        entry["serial_configured_before"] = repeated;
        std::string cause;
        const bool logged = record(entry, &cause);
        const std::string head = std::string(pass ? "PASS " : "FAIL ") + r.port + ": ";
        std::string line = head + "serial " + (serial ? std::to_string(*serial) : std::string("none"))
                           + ", " + resultLine(r).substr(head.size());
        if (repeated)
            line += "; this serial number was configured before in this run";
        if (!logged) {
            line += "; NOT LOGGED: " + cause + " (stopping)";
            ++notLogged;
        } else {
            (pass ? passed : failedCount)++;
        }
        progress.finished(r.port, stdout, line);
    };
    hooks.silent = [&](const std::string& port) {
        nlohmann::ordered_json entry;
        entry["time"] = UtcTimeText(std::chrono::system_clock::now());
        entry["result"] = "NO ANSWER";
        entry["port"] = port;
        entry["exit_status"] = EXIT_NO_ANSWER;
        entry["error"] = "no answer: the port is there but no module answers on it";
        std::string cause;
        const bool logged = record(entry, &cause);
        ++silentPorts;
        progress.print(stdout, "NO ANSWER " + port + ": the port is there but no module answers on it"
                                   + (logged ? std::string() : "; NOT LOGGED: " + cause + " (stopping)"));
    };
    hooks.portProblem = [&](const std::string& port, const RadarDeviceError& error) {
        progress.print(stderr, "vyrnctl: " + port + ": " + error.message);
    };
    hooks.progress = [&](const std::string& port, int done, int total) { progress.step(port, done, total); };
    hooks.stopRequested = [&] { return finishFirst.interrupted() || logFailed; };

    std::fprintf(stderr, "vyrnctl: station waiting for modules (interrupt to stop)\n");
    RunStation(job, hooks);
    const int modules = unnamedModules + static_cast<int>(serials.size());
    std::string summary = "vyrnctl: station stopped; modules: " + std::to_string(modules)
                          + ", passed: " + std::to_string(passed) + ", failed: " + std::to_string(failedCount);
    if (notLogged > 0)
        summary += ", not logged: " + std::to_string(notLogged);
    if (silentPorts > 0)
        summary += ", silent ports: " + std::to_string(silentPorts);
    std::fprintf(stderr, "%s\n", summary.c_str());
    return logFailed ? EXIT_FILE_NOT_WRITTEN : EXIT_OK;
}
