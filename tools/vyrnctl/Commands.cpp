// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnctl/Commands.h"

#include "operations/ModuleLine.h"

#include "config/AppConfigRecord.h"
#include "device/Protocol.h"
#include "config/SensitivityLevels.h"
#include "files/AppConfigFile.h"
#include "files/AppConfigPlace.h"
#include "operations/ApplyAndVerify.h"
#include "operations/ExportSettings.h"
#include "operations/ReadBack.h"
#include "support/Paths.h"
#include "support/SafeFile.h"
#include "operations/ModuleStatus.h"
#include "support/System.h"
#include "tools/vyrnctl/ExitCodes.h"
#include "tools/vyrnctl/Interrupts.h"
#include "tools/vyrnctl/Trace.h"

#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <string>

using vyrn::ops::applyAndVerify;
using vyrn::ops::ApplyChecks;
using vyrn::ops::ApplyOutcome;
using vyrn::ops::ApplyState;
using vyrn::ops::ApplyStop;

namespace vyrn::ctl {

using config::AppConfigValueOutOfRange;
using config::appConfigValuesOutOfRange;
using config::configAsApplied;
using config::describeValueOutOfRange;
using config::LoadAppConfig;
using config::RadarConfig;
using config::SaveAppConfig;
using config::thresholdLevelsAllEqual;
using config::kUncalibratedLevelsNotice;
using files::AppConfigDamage;
using files::AppConfigDocument;
using files::AppConfigFolderProblem;
using files::defaultAppConfigPath;
using files::isInstalledCopy;
using ops::EXIT_FILE_NOT_WRITTEN;
using ops::EXIT_INTERRUPTED;
using ops::EXIT_OK;
using ops::EXIT_VERIFY_MISMATCH;
using ops::exportSettings;
using ops::ModuleConnection;
using ops::ParameterWrite;
using ops::ReadBackResult;
using ops::readModuleValues;
using ops::VerifyOutcome;
using ops::VerifyResult;
using ops::contradictionText;
using ops::describeWrite;
using ops::exitCodeFor;
using support::FileStatus;
using support::pathFromUtf8;
using support::pathText;

namespace {

using device::protocol::kDefaultSpeed;

// Prints one line and returns the exit status that belongs to the error code. With context
// "restart" the line reads "restart: " and the device's message, and the note follows without a
// separator, so it has to bring its own.
int failDevice(const RadarDeviceError& error, const std::string& context = {}, const std::string& note = {})
{
    // That cause names the step that failed itself.
    const bool bare = context.empty() || error.code == RadarDeviceErrorCode::ConfigModeNotLeft;
    return fail(exitCodeFor(error.code), (bare ? error.message : context + ": " + error.message) + note);
}

// Splits a failed verification in two. A value that differs gets its own exit status and shows
// what was read; anything else is a device error and takes the status of that error. Differs must
// come with stoppedAt set, as it is dereferenced there, while the other outcomes may lack it and
// are then called just "verify".
int verifyFailed(const VerifyResult& verified, const std::string& note)
{
    if (verified.outcome == VerifyOutcome::Differs) {
        // "0x", eight digits and the terminating null need 11 characters, so 16 are enough for any
        // 32-bit value.
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", verified.readBack);
        return fail(EXIT_VERIFY_MISMATCH, describeWrite(*verified.stoppedAt) + " reads back as " + text + note);
    }
    return failDevice(verified.error,
                      (verified.stoppedAt ? "reading back " + describeWrite(*verified.stoppedAt) : "verify"), note);
}

// Prints the cause and returns the status for a file that was not written. runApply once calls it
// for the message alone and returns another status.
int failFile(const std::filesystem::path& path, const FileStatus& status)
{
    return fail(EXIT_FILE_NOT_WRITTEN, "cannot write " + pathText(path) + ": " + status.cause());
}

} // namespace

// Opens the port for the commands that talk to a module. On false the cause is in
// connection.error(), and nothing has been printed about it yet; that is left to the caller.
bool openModule(ModuleConnection& connection, const Options& o, std::int32_t speed)
{
    // Set before the port is opened, so that the exchange during opening is traced too.
    if (o.trace)
        connection.setTrace(traceToStandardError());
    if (!o.baudAuto)
        return connection.open(o.port, speed);
    // With automatic speed the speed argument is not used: the speeds are tried in turn, and an
    // empty result means that none was answered.
    const std::optional<std::int32_t> answered = ops::openAtFirstSpeed(connection, o.port, ops::everyLineSpeed());
    // Goes to standard error, which leaves standard output to the command's results for a script
    // that reads them.
    if (answered)
        std::fprintf(stderr, "vyrnctl: the module answers at %d bit/s\n", *answered);
    return answered.has_value();
}

// Common start of the commands that work from a settings file. A file that cannot be read ends the
// command, while one that is damaged or has values out of range is reported and the command goes
// on. The document is built in the caller's optional, which holds it even when the status is not
// EXIT_OK.
int openConfigFile(const Options& o, std::optional<AppConfigDocument>& file)
{
    file.emplace(o.configPath.empty() ? defaultAppConfigPath() : pathFromUtf8(o.configPath));
    // Comes before the read status is looked at, so that trouble with the folder is named even
    // when the command ends on the next check.
    warnAboutSettingsFolder(*file);
    if (const FileStatus& read = file->readStatus(); !read.ok())
        return fail(EXIT_FILE_NOT_WRITTEN, "cannot read " + pathText(file->path()) + ": " + read.cause()
                                               + " (the file is left as it is)");
    warnAboutUnusedValues(*file);
    return EXIT_OK;
}

// Reports and changes nothing. Damage gives one line for the whole file; values out of range give
// one line each, so the user can mend them all in one go.
void warnAboutUnusedValues(const AppConfigDocument& file)
{
    const std::string path = pathText(file.path());
    if (const AppConfigDamage& damage = file.damage(); damage.any())
        std::fprintf(stderr, "vyrnctl: %s: line %d: %s; the file does not parse, so the defaults are in use; "
                             "it stays as it is until the next save, which keeps it as %s\n",
                     path.c_str(), damage.line, damage.description.c_str(), pathText(damage.keptAs).c_str());
    for (const AppConfigValueOutOfRange& value : appConfigValuesOutOfRange(file))
        std::fprintf(stderr, "vyrnctl: %s: %s\n", path.c_str(), describeValueOutOfRange(value).c_str());
}

// Equal threshold levels throughout are taken as a sign that the module was never calibrated. They
// are still allowed, so this is a note and has no effect on the exit status.
void noteUncalibratedLevels(const RadarConfig& config)
{
    if (thresholdLevelsAllEqual(config.ThresholdLevel))
        std::fprintf(stderr, "vyrnctl: note: %s (or: vyrnctl calibrate --save)\n", kUncalibratedLevelsNotice);
}

void warnAboutSettingsFolder(const AppConfigDocument& file)
{
    const AppConfigFolderProblem& problem = file.folderStatus();
    if (!problem.any())
        return;
    // ENOTDIR means that a file stands where the folder should be, which the user can put right by
    // moving it. The other causes are failures to make the folder and carry the system's own text.
    if (problem.status.error == ENOTDIR)
        std::fprintf(stderr, "vyrnctl: %s is a file, not a folder, so %s can neither be read nor saved; "
                             "going on with the defaults\n",
                     pathText(problem.path).c_str(), pathText(file.path()).c_str());
    else
        std::fprintf(stderr, "vyrnctl: cannot make the folder %s: %s; going on with the defaults\n",
                     pathText(problem.path).c_str(), problem.status.cause().c_str());
}

// Loads the settings, opens the module, writes and verifies, and stores the file. The exit status
// follows the first thing that went wrong: the settings file, the connection, a write or its
// check, and last the save. An interruption replaces the status of what comes after a successful
// connection.
int runApply(const Options& o)
{
    std::optional<AppConfigDocument> file;
    if (const int status = openConfigFile(o, file); status != EXIT_OK)
        return status;
    RadarConfig config;
    LoadAppConfig(*file, config);
    if (o.baud)
        config.BaudRate = *o.baud; // as the window's speed box, it is stored with the rest
    // The values the window would show and apply for this file, and store with Apply.
    const RadarConfig applied = configAsApplied(config);
    // Given the values as they will be applied, not as the file had them, so that the note matches
    // what the module gets.
    noteUncalibratedLevels(applied);

    // Declared before the connection and therefore destroyed after it, so it is still in force
    // while the port is being closed. Its stopNow() flag is handed to applyAndVerify, which can
    // then end early.
    const FinishBeforeInterrupting finishFirst({}, FinishBeforeInterrupting::Second::StopsNow);
    ModuleConnection connection;
    if (!openModule(connection, o, applied.BaudRate)) {
        // As the window's Apply: the configuration is stored whether or not a module answers.
        const RadarDeviceError error = connection.error();
        // The status from failFile is dropped on purpose: a failed save is printed, but the device
        // error decides how the command ends. That error was copied before the save.
        if (!SaveAppConfig(*file, applied))
            failFile(file->path(), file->writeStatus());
        return failDevice(error);
    }
    // Flushed after each write, so that a reader on a pipe sees the progress as it happens and the
    // lines survive if the program is stopped.
    const auto written = [](const ParameterWrite& w, bool ok) {
        std::printf("write %s: %s\n", describeWrite(w).c_str(), ok ? "ok" : "failed");
        std::fflush(stdout);
    };
    const auto verified = [](const ParameterWrite& w) { std::printf("verified %s\n", describeWrite(w).c_str()); };
    const ApplyOutcome done = applyAndVerify(applied, *file, connection.handle(),
                                             ApplyChecks{o.verify, finishFirst.stopNow()}, written, verified);
    // Stopped at once, it has said what the module holds; the status says it was interrupted.
    const auto interrupted = [&](int status) { return finishFirst.stopNow()->load() ? EXIT_INTERRUPTED : status; };
    // Joined to the failure note and to the success line alike, so a contradiction is told however
    // the run ends.
    const std::string contradiction = done.contradiction ? "; " + contradictionText(*done.contradiction) : "";
    const std::string note = failureNote(done) + contradiction;
    // Handled ahead of the switch: with no connection there are no writes for the note to
    // describe.
    if (done.state == ApplyState::NotConnected)
        return failDevice(done.error);
    // Each stop other than None returns from here, so the code below the switch runs just for a
    // completed apply. In every case the message is printed while the argument is evaluated,
    // before interrupted() may replace the status.
    switch (done.stop) {
    case ApplyStop::None: break;
    case ApplyStop::ReadBackDiffers:
    // Both read-back stops need done.verify to be set, since it is dereferenced here; verifyFailed
    // then tells the two apart by its outcome.
    case ApplyStop::ReadBackFailed: return interrupted(verifyFailed(*done.verify, note));
    case ApplyStop::WriteFailed:
        // Names the write the module refused, or else the first whose result is unknown. One of
        // the two has to be there: with no refused write, the list of unknown ones must not be
        // empty.
        return interrupted(failDevice(
            done.error, "writing " + describeWrite(done.refused ? *done.refused : done.unknown.front()), note));
    case ApplyStop::StagingFailed: return interrupted(failDevice(done.error, "staging the writes", note));
    case ApplyStop::LeavingFailed: return interrupted(failDevice(done.error, "leaving configuration mode", note));
    }
    // Says how it was verified: read back here, or checked by the module against the CRC-32.
    const bool byModule = done.verify && done.verify->method == ops::VerifyMethod::ModuleCrc;
    std::printf("applied: %zu writes%s%s\n", done.written.size(), byModule ? ", verified by the module's CRC-32 check" : "",
                contradiction.c_str());
    // The module already holds the new values at this point, and the "applied" line stays true.
    // The status tells that they were not stored in the file as well.
    if (!done.configSaved)
        return interrupted(failFile(file->path(), file->writeStatus()));
    return interrupted(EXIT_OK);
}

// Prints the module's identity and then its stored values. The values are all read before the
// first line is printed, so a failed read leaves no partial list on standard output.
int runRead(const Options& o)
{
    const FinishBeforeInterrupting finishFirst;
    ModuleConnection connection;
    if (!openModule(connection, o, o.baud.value_or(kDefaultSpeed)))
        return failDevice(connection.error());
    const ReadBackResult read = readModuleValues(connection.handle());
    if (!read.ok)
        return failDevice(read.error);
    // If the connection has no identity, a default one stands in and the serial number shows as
    // none.
    const RadarModuleIdentity identity = connection.identity().value_or(RadarModuleIdentity{});
    std::printf("protocol version: %u\nfirmware version: 0x%08X\n", identity.protocolVersion,
                identity.firmwareVersion);
    if (identity.serialNumber)
        std::printf("serial number: %u\n", *identity.serialNumber);
    else
        std::printf("serial number: none (protocol version 1)\n");
    // The parameter table drives the output, so its order is the order of the lines, and an entry
    // whose use is not Apply is passed over.
    for (const config::ModuleParameter& p : config::kModuleParameters) {
        if (p.use != config::ParameterUse::Apply)
            continue;
        // A parameter takes this branch or the loop below, not both, because the loop's condition
        // asks for a per-gate value first. With an indexCount of 16 the loop prints gates 0 to 15.
        if (!p.perGateValue())
            std::printf("%s: %u\n", p.readAs, static_cast<std::uint32_t>(read.values.value(p)));
        for (int g = 0; p.perGateValue() && g < p.indexCount; ++g)
            std::printf("gate %d %s: %d\n", g, p.readAs, read.values.value(p, g));
    }
    return EXIT_OK;
}

// Works from the settings file alone and opens no port. The values go out as loaded, without the
// configAsApplied step that runApply takes.
int runExport(const Options& o)
{
    std::optional<AppConfigDocument> file;
    if (const int status = openConfigFile(o, file); status != EXIT_OK)
        return status;
    RadarConfig config;
    LoadAppConfig(*file, config);
    // An installed program's folder is not the user's: there it goes to the current folder.
    const std::filesystem::path out = !o.outPath.empty()  ? pathFromUtf8(o.outPath)
                                      : isInstalledCopy() ? std::filesystem::path("Setting.xml")
                                                          : CombinePathNameW(GetProgramPathW(), "Setting.xml");
    // A path given by the user comes first, then the current folder for an installed copy, and
    // otherwise the program's own folder. A failure names the chosen path, which the user may not
    // have typed.
    if (FileStatus written; !exportSettings(config, out, &written))
        return failFile(out, written);
    return EXIT_OK;
}

int runRestart(const Options& o)
{
    ModuleConnection connection;
    if (!openModule(connection, o, o.baud.value_or(kDefaultSpeed)))
        return failDevice(connection.error());
    const ops::RestartResult restarted = ops::restartModule(connection);
    // The answered flag tells a module that took RESTART but failed afterwards from one that did
    // not take it, so the message shows whether a restart may have happened.
    if (!restarted.ok)
        return failDevice(restarted.error, restarted.answered ? "after RESTART" : "restart");
    std::printf("restarted: the module answers again after %lld ms\n", static_cast<long long>(restarted.away.count()));
    return EXIT_OK;
}

// Shows the line speed, or changes it when a target is given. The speed to open the port with and
// the speed to set are separate options, so a module at an unusual speed is first reached by one
// and then moved by the other.
int runLineSpeed(const Options& o)
{
    const FinishBeforeInterrupting finishFirst;
    ModuleConnection connection;
    if (!openModule(connection, o, o.baud.value_or(kDefaultSpeed)))
        return failDevice(connection.error());
    const ops::LineSpeedResult now = ops::readLineSpeed(connection.handle());
    if (!now.ok)
        return failDevice(now.error, "reading the line speed");
    // A target equal to the present speed is treated like no target: the module is not written to,
    // and the output is the same as for a plain query.
    if (!o.setSpeed || *o.setSpeed == now.speed) {
        std::printf("line speed: %d bit/s\n", now.speed);
        return EXIT_OK;
    }
    const ops::LineSpeedResult changed = ops::changeLineSpeed(connection, o.port, *o.setSpeed);
    // Two failures need different answers from the user. If the module took the new speed but is
    // silent, the next attempt has to use that speed; otherwise the change itself failed.
    if (!changed.ok)
        return failDevice(changed.error, changed.changed ? "the module took " + std::to_string(*o.setSpeed)
                                                               + " bit/s but does not answer at it"
                                                         : "setting the line speed");
    // The old speed comes from the read made before the change, which is why that result is kept
    // in a variable of its own.
    std::printf("line speed: %d bit/s (was %d; the module answers at the new speed)\n", changed.speed, now.speed);
    return EXIT_OK;
}

} // namespace vyrn::ctl
