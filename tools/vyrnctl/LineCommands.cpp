// apply to many modules at once, and the station: glue over operations/LineApply and Station.
#include "tools/vyrnctl/Commands.h"

#include "config/AppConfigRecord.h"
#include "config/SettingsFile.h"
#include "files/AppConfigFile.h"
#include "operations/LineApply.h"
#include "operations/Station.h"
#include "operations/StationLog.h"
#include "support/SafeFile.h"
#include "tools/vyrnctl/Describe.h"
#include "tools/vyrnctl/ExitCodes.h"
#include "tools/vyrnctl/Interrupts.h"
#include "tools/vyrnctl/ModuleJson.h"
#include "tools/vyrnctl/Progress.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>

namespace {

constexpr std::int32_t kDefaultBaud = 256000;

int fail(int code, const std::string& message)
{
    std::fprintf(stderr, "vyrnctl: %s\n", message.c_str());
    return code;
}

// The values to apply: Setting.xml's as they stand, or appConfig.xml's as the window would
// apply them (stored first, as the window's Apply does). `fileStatus` holds a failure to
// store appConfig.xml, which does not stop the modules being configured.
int loadJob(const Options& o, LineJob& job, int& fileStatus)
{
    job.verify = o.verify;
    if (!o.settingsPath.empty()) {
        const SettingsReadResult read = ReadSettingsFile(o.settingsPath);
        if (!read.settings)
            return fail(EXIT_BAD_SETTINGS, read.error + " (nothing was written to any module)");
        job.settings = *read.settings;
        job.baud = o.baud.value_or(kDefaultBaud);
        return EXIT_OK;
    }
    OpenAppConfig(o.configPath.empty() ? DefaultAppConfigPath() : std::filesystem::path(o.configPath));
    warnAboutSettingsFolder();
    if (const FileStatus& read = AppConfigReadStatus(); !read.ok())
        return fail(EXIT_FILE_NOT_WRITTEN, "cannot read " + AppConfigPath().string() + ": " + read.cause()
                                               + " (the file is left as it is)");
    RadarConfig config;
    LoadAppConfig(config);
    if (o.baud)
        config.BaudRate = *o.baud;
    const RadarConfig applied = ConfigAsApplied(config);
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

std::vector<std::string> withoutRepeats(const std::vector<std::string>& ports)
{
    std::vector<std::string> unique;
    std::set<std::string> seen;
    for (const std::string& p : ports)
        if (seen.insert(p).second)
            unique.push_back(p);
    return unique;
}

std::string utcNow()
{
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<long long>(ms % 1000));
    return text;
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
    ports = withoutRepeats(ports);

    ProgressDisplay progress(o.all, static_cast<int>(ports.size()));
    const FinishBeforeInterrupting finishFirst([&](const std::string& notice) { progress.print(stderr, notice); });
    std::vector<int> statuses;
    std::vector<std::string> failed;
    ConfigureModules(
        ports, job,
        [&](const ModuleResult& r) {
            if (o.all && r.outcome == ModuleOutcome::NotOpened) {
                // --all takes the ports where a module answers; say why a port could not be asked.
                progress.dropped(r.port);
                if (!MeansNoModule(r.error))
                    progress.print(stderr, "vyrnctl: skipped " + r.port + ": " + r.error.message);
                return;
            }
            const int status = moduleStatus(r);
            statuses.push_back(status);
            if (status != EXIT_OK)
                failed.push_back(r.port + " (exit " + std::to_string(status) + ")");
            progress.finished(r.port, stdout, o.json ? jsonLine(moduleJson(r)) : resultLine(r));
        },
        [&](const std::string& port, int done, int total) { progress.step(port, done, total); });

    if (statuses.empty())
        return fail(EXIT_NO_ANSWER, "no module answers on any port");
    std::string summary = std::to_string(statuses.size() - failed.size()) + " of " + std::to_string(statuses.size())
                          + " modules configured";
    for (std::size_t i = 0; i < failed.size(); ++i)
        summary += (i == 0 ? "; failed: " : ", ") + failed[i];
    // With --json standard output holds the objects and nothing else.
    std::fprintf(o.json ? stderr : stdout, "%s\n", summary.c_str());
    const int worst = mostSevere(statuses);
    return worst != EXIT_OK ? worst : fileStatus;
}

int runStation(const Options& o)
{
    LineJob job;
    int unused = EXIT_OK;
    if (const int status = loadJob(o, job, unused); status != EXIT_OK)
        return status;
    if (!watchedPorts(o))
        return fail(EXIT_FAILURE_OTHER, kNoPortList);
    StationLog log;
    if (FileStatus opened; !log.open(o.logPath, &opened))
        return fail(EXIT_FILE_NOT_WRITTEN, "cannot open the log " + o.logPath + ": " + opened.cause());

    ProgressDisplay progress(false, 0);
    const FinishBeforeInterrupting finishFirst([&](const std::string& notice) { progress.print(stderr, notice); });
    int passed = 0, failedCount = 0;
    bool logFailed = false;
    StationHooks hooks;
    hooks.ports = [&] { return withoutRepeats(*watchedPorts(o)); };
    hooks.configured = [&](const ModuleResult& r) {
        nlohmann::ordered_json record;
        record["time"] = utcNow();
        record["result"] = moduleStatus(r) == EXIT_OK ? "PASS" : "FAIL";
        record.update(moduleJson(r));
        (moduleStatus(r) == EXIT_OK ? passed : failedCount)++;
        FileStatus written;
        const bool logged = log.append(jsonLine(record), &written);
        progress.finished(r.port, stdout, resultLine(r));
        if (!logged) {
            // A module the log does not hold cannot be traced: the station stops here.
            progress.print(stderr, "vyrnctl: cannot write the log " + o.logPath + ": " + written.cause()
                                       + " (the record of " + r.port + " is lost; stopping)");
            logFailed = true;
        }
    };
    hooks.portProblem = [&](const std::string& port, const RadarDeviceError& error) {
        progress.print(stderr, "vyrnctl: " + port + ": " + error.message);
    };
    hooks.progress = [&](const std::string& port, int done, int total) { progress.step(port, done, total); };
    hooks.stopRequested = [&] { return finishFirst.interrupted() || logFailed; };

    std::fprintf(stderr, "vyrnctl: station waiting for modules (interrupt to stop)\n");
    RunStation(job, hooks);
    std::fprintf(stderr, "vyrnctl: station stopped; modules: %d, passed: %d, failed: %d\n", passed + failedCount,
                 passed, failedCount);
    return logFailed ? EXIT_FILE_NOT_WRITTEN : EXIT_OK;
}
