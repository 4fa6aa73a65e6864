// SPDX-License-Identifier: Apache-2.0
// apply to many modules at once, and the station: glue over operations/LineApply and Station.
#include "tools/vyrnctl/Commands.h"

#include "config/AppConfigRecord.h"
#include "device/Protocol.h"
#include "config/SettingsFile.h"
#include "files/AppConfigFile.h"
#include "operations/LineApply.h"
#include "operations/ModuleLine.h"
#include "operations/Station.h"
#include "operations/StationRecords.h"
#include "support/PortIdentity.h"
#include "support/SafeFile.h"
#include "support/Sha256.h"
#include "support/System.h"
#include "support/Text.h"
#include "operations/ModuleStatus.h"
#include "tools/vyrnctl/Console.h"
#include "tools/vyrnctl/ExitCodes.h"
#include "tools/vyrnctl/Interrupts.h"
#include "operations/ModuleJson.h"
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

namespace vyrn::ctl {

using config::ComputeDeviceSettings;
using config::configAsApplied;
using config::LoadAppConfig;
using config::parseSettingsText;
using config::RadarConfig;
using config::SaveAppConfig;
using config::SettingsReadResult;
using files::AppConfigDocument;
using ops::configureModules;
using ops::EXIT_BAD_SETTINGS;
using ops::EXIT_FAILURE_OTHER;
using ops::EXIT_FILE_NOT_WRITTEN;
using ops::EXIT_INTERRUPTED;
using ops::EXIT_NO_ANSWER;
using ops::EXIT_OK;
using ops::LineJob;
using ops::meansNoModule;
using ops::ModuleOutcome;
using ops::ModuleResult;
using ops::PortSource;
using ops::runStation;
using ops::StationEntry;
using ops::StationHooks;
using ops::stationHostName;
using ops::StationLock;
using ops::StationRecorder;
using ops::StationTrace;
using ops::jsonLine;
using ops::moduleJson;
using ops::moduleStatus;
using ops::resultLine;
using support::FileStatus;
using support::onePortPerDevice;
using support::pathFromUtf8;
using support::pathText;
using support::PortsByDevice;
using support::readRegularFile;
using support::sha256Hex;

namespace {

using device::protocol::kDefaultSpeed;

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
        if (const FileStatus status = readRegularFile(pathFromUtf8(o.settingsPath), bytes); !status.ok())
            return fail(EXIT_BAD_SETTINGS, "cannot read " + o.settingsPath + ": " + status.cause()
                                               + " (nothing was written to any module)");
        const SettingsReadResult read = parseSettingsText(bytes);
        if (!read.settings)
            return fail(EXIT_BAD_SETTINGS, o.settingsPath + ": " + read.error + " (nothing was written to any module)");
        if (settingsSha256)
            *settingsSha256 = sha256Hex(bytes);
        job.settings = *read.settings;
        job.baud = o.baudAuto ? ops::kAnySpeed : o.baud.value_or(kDefaultSpeed);
        return EXIT_OK;
    }
    std::optional<AppConfigDocument> file;
    if (const int status = openConfigFile(o, file); status != EXIT_OK)
        return status;
    RadarConfig config;
    LoadAppConfig(*file, config);
    if (o.baud)
        config.BaudRate = *o.baud;
    const RadarConfig applied = configAsApplied(config);
    noteUncalibratedLevels(applied);
    if (!SaveAppConfig(*file, applied))
        fileStatus = fail(EXIT_FILE_NOT_WRITTEN,
                          "cannot write " + pathText(file->path()) + ": " + file->writeStatus().cause());
    job.settings = ComputeDeviceSettings(applied);
    job.baud = o.baudAuto ? ops::kAnySpeed : applied.BaudRate;
    return EXIT_OK;
}

// The ports --all and the station take: the ones given, else the folder's entries, else
// the system's list. False when that list is needed and this build has none.
bool watchPorts(const Options& o, PortSource& source)
{
    if (!o.ports.empty())
        source.setGivenPorts([&o] { return o.ports; });
    else if (!o.portsDir.empty())
        source.setFolder(pathFromUtf8(o.portsDir));
    else if (PortSource::NameList system = systemPortLister())
        source.setSystemPorts(std::move(system));
    else
        return false;
    return true;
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
        PortSource source;
        if (!watchPorts(o, source))
            return fail(EXIT_FAILURE_OTHER, kNoPortList);
        ports = source.gather().names();
    }
    // A module reached under several names (its terminal, a link, its by-id name) is one.
    const PortsByDevice devices = onePortPerDevice(ports);
    if (!o.all)
        for (const auto& [repeat, first] : devices.repeats)
            std::fprintf(stderr, "vyrnctl: %s is the same port as %s; configured once\n", repeat.c_str(),
                         first.c_str());
    ports = devices.ports;

    ProgressDisplay progress(o.all, static_cast<int>(ports.size()));
    const FinishBeforeInterrupting finishFirst([&](const std::string& notice) { progress.print(stderr, notice); },
                                               FinishBeforeInterrupting::Second::StopsNow);
    job.stop = finishFirst.stopNow();
    std::vector<int> statuses;
    std::vector<std::string> failed;
    int answered = 0;
    configureModules(
        ports, job,
        [&](const ModuleResult& r) {
            // --all takes every port where a module is, or should be: a present port that
            // stays silent is a failed module; one that cannot be asked is said and skipped.
            if (o.all && r.outcome == ModuleOutcome::NotOpened && r.error.code != RadarDeviceErrorCode::NoAnswer) {
                progress.dropped(r.port);
                if (!meansNoModule(r.error))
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
    // Each module in progress has said what it holds.
    if (job.stop->load())
        return EXIT_INTERRUPTED;
    const int worst = mostSevere(statuses);
    return worst != EXIT_OK ? worst : fileStatus;
}

namespace {

volatile std::sig_atomic_t g_hangUp = 0;

extern "C" void onHangUp(int)
{
    g_hangUp = 1;
}

} // namespace

int runStation(const Options& o)
{
    LineJob job;
    int unused = EXIT_OK;
    StationTrace trace;
    if (const int status = loadJob(o, job, unused, &trace.settingsSha256); status != EXIT_OK)
        return status;
    PortSource ports;
    if (!watchPorts(o, ports))
        return fail(EXIT_FAILURE_OTHER, kNoPortList);
    trace.toolVersion = vyrn_file_version;
    trace.settingsFile = pathText(pathFromUtf8(o.settingsPath).filename());
    trace.host = stationHostName();
    trace.operatorName = o.operatorName;
    trace.batch = o.batch;

    ops::StationClaims claims;
    std::string claimed;
    switch (claims.claim(pathFromUtf8(o.logPath), pathFromUtf8(o.portsDir), o.ports, &claimed)) {
    case StationLock::Result::Taken: break;
    case StationLock::Result::Held: return fail(EXIT_FAILURE_OTHER, claimed);
    case StationLock::Result::Failed: return fail(EXIT_FILE_NOT_WRITTEN, claimed);
    }
    // A file size limit makes a write fail (and is said) rather than end the station, from
    // the move of a cut last line on; a hang-up after a rotation opens the log's path again
    // rather than ending it.
    catchStationSignals(onHangUp);
    StationRecorder log(trace);
    std::filesystem::path torn;
    if (FileStatus opened; !log.open(pathFromUtf8(o.logPath), &opened, &torn))
        return fail(EXIT_FILE_NOT_WRITTEN,
                    torn.empty() ? "cannot open the log " + o.logPath + ": " + opened.cause()
                                 : "cannot open the log " + o.logPath + ": its last line was cut short and cannot be moved to "
                                       + pathText(torn) + ": " + opened.cause() + " (the log was left as it was)");
    if (!torn.empty())
        std::fprintf(stderr, "vyrnctl: the log's last line was cut short; moved it to %s\n", pathText(torn).c_str());

    ProgressDisplay progress(false, 0);
    const FinishBeforeInterrupting finishFirst([&](const std::string& notice) { progress.print(stderr, notice); },
                                               FinishBeforeInterrupting::Second::StopsNow);
    job.stop = finishFirst.stopNow();
    int passed = 0, failedCount = 0, notLogged = 0, silentPorts = 0, passedBefore = 0;
    std::atomic<bool> logFailed{false};

    // Before each record: a hang-up asks for the log's path to be opened again.
    const auto followHangUp = [&] {
        if (g_hangUp) {
            g_hangUp = 0;
            log.reopenBeforeNextAppend();
        }
    };
    // After it: says a reopen, and stops the station on a record not written.
    const auto noteWritten = [&](const StationEntry& entry) {
        if (entry.reopened)
            progress.print(stderr, "vyrnctl: the log " + o.logPath + " was moved or removed; writing to "
                                       + o.logPath + " anew");
        if (!entry.logged)
            logFailed = true;
    };

    StationHooks hooks;
    hooks.configured = [&](const ModuleResult& r) {
        followHangUp();
        const StationEntry entry = log.module(r);
        noteWritten(entry);
        // The line's first word is the verdict: a module the log does not hold is no pass.
        const std::string head = std::string(entry.pass ? "PASS " : "FAIL ") + r.port + ": ";
        const std::string verdict = entry.logged ? head : "NOT LOGGED " + r.port + ": ";
        std::string line = verdict + "serial " + (entry.serial ? std::to_string(*entry.serial) : std::string("none"))
                           + ", " + resultLine(r).substr(head.size());
        if (entry.repeated)
            line += "; this serial number was configured before in this run";
        if (!entry.logged) {
            line += "; " + entry.cause + " (stopping)";
            ++notLogged;
        } else {
            (entry.pass ? passed : failedCount)++;
        }
        progress.finished(r.port, stdout, line);
    };
    hooks.claim = [&](const std::string& port, std::string* message) { return claims.claimDevice(port, message); };
    hooks.passedBefore = [&](std::uint32_t serial) { return log.passedBefore(serial); };
    hooks.stillPassed = [&](const ModuleResult& r) {
        log.stillPassed(*ops::serialNumberOf(r));
        ++passedBefore;
        progress.finished(r.port, stdout,
                          "PASS " + r.port + ": serial " + std::to_string(*ops::serialNumberOf(r))
                              + ", passed before with these settings and reads them back; not configured again, "
                                "no new record");
    };
    hooks.silent = [&](const std::string& port) {
        followHangUp();
        const StationEntry entry = log.silent(port);
        noteWritten(entry);
        (entry.logged ? silentPorts : notLogged)++;
        progress.print(stdout, (entry.logged ? "NO ANSWER " : "NOT LOGGED ") + port
                                   + ": the port is there but no module answers on it"
                                   + (entry.logged ? std::string() : "; " + entry.cause + " (stopping)"));
    };
    hooks.portProblem = [&](const std::string& port, const RadarDeviceError& error) {
        progress.print(stderr, "vyrnctl: " + port + ": " + error.message);
    };
    hooks.progress = [&](const std::string& port, int done, int total) { progress.step(port, done, total); };
    hooks.stopRequested = [&] { return finishFirst.interrupted() || logFailed; };

    std::fprintf(stderr, "vyrnctl: station waiting for modules (interrupt to stop)\n");
    runStation(job, ports, hooks);
    std::string summary = "vyrnctl: station stopped; modules: " + std::to_string(log.modules())
                          + ", passed: " + std::to_string(passed) + ", failed: " + std::to_string(failedCount);
    if (passedBefore > 0)
        summary += ", passed before: " + std::to_string(passedBefore);
    if (notLogged > 0)
        summary += ", not logged: " + std::to_string(notLogged);
    if (silentPorts > 0)
        summary += ", silent ports: " + std::to_string(silentPorts);
    std::fprintf(stderr, "%s\n", summary.c_str());
    if (logFailed)
        return EXIT_FILE_NOT_WRITTEN;
    return job.stop->load() ? EXIT_INTERRUPTED : EXIT_OK;
}

} // namespace vyrn::ctl
