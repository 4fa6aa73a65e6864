// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnctl/Commands.h"

#include "config/AppConfigRecord.h"
#include "device/Protocol.h"
#include "config/SensitivityLevels.h"
#include "files/AppConfigFile.h"
#include "operations/ApplyConfiguration.h"
#include "operations/ExportRecord.h"
#include "operations/ReadBack.h"
#include "support/KeltoCommon.h"
#include "support/SafeFile.h"
#include "support/System.h"
#include "tools/vyrnctl/Describe.h"
#include "tools/vyrnctl/ExitCodes.h"
#include "tools/vyrnctl/Interrupts.h"
#include "tools/vyrnctl/Trace.h"

#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <string>

namespace {

using vyrn::protocol::kDefaultSpeed;
using vyrn::protocol::kOpenAttempts;
using vyrn::protocol::kOpenTimeoutMs;

int failDevice(const RadarDeviceError& error, const std::string& context = {})
{
    // That cause names the step that failed itself.
    const bool bare = context.empty() || error.code == RadarDeviceErrorCode::ConfigModeNotLeft;
    return fail(exitCodeFor(error.code), bare ? error.message : context + ": " + error.message);
}

// The handle for the length of one command; the port closes with it.
class Session
{
public:
    Session() : m_handle(Kelto_Interface_RadarDevice_Serial_Create()) {}
    ~Session() { Kelto_Interface_RadarDevice_Serial_Destroy(m_handle); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool open(const Options& o, std::int32_t baud)
    {
        if (o.trace)
            enableTrace(m_handle);
        return Kelto_Interface_RadarDevice_Serial_OpenByPortName(m_handle, o.port.c_str(), baud,
                                                                 kOpenAttempts, 0, 0, kOpenTimeoutMs)
               != 0;
    }
    RadarDeviceHandle handle() const { return m_handle; }
    RadarDeviceError error() const { return Kelto_Interface_RadarDevice_GetLastError(m_handle); }

private:
    RadarDeviceHandle m_handle;
};

int verifyWrites(Session& session, const std::vector<ParameterWrite>& writes)
{
    const VerifyResult verified = VerifyWrites(session.handle(), writes, [](const ParameterWrite& w) {
        std::printf("verified %s\n", describeWrite(w).c_str());
    });
    switch (verified.outcome) {
    case VerifyOutcome::Matched:
        return EXIT_OK;
    case VerifyOutcome::Differs: {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", verified.readBack);
        return fail(EXIT_VERIFY_MISMATCH, describeWrite(*verified.stoppedAt) + " reads back as " + text);
    }
    case VerifyOutcome::Failed:
        break;
    }
    return failDevice(verified.error, verified.stoppedAt ? "reading back " + describeWrite(*verified.stoppedAt) : "verify");
}

int failFile(const std::filesystem::path& path, const FileStatus& status)
{
    return fail(EXIT_FILE_NOT_WRITTEN, "cannot write " + path.string() + ": " + status.cause());
}

} // namespace

int openConfigFile(const Options& o)
{
    // Without --config, the program's own file: an installed copy makes its folder first.
    if (o.configPath.empty())
        OpenAppConfig();
    else
        OpenAppConfig(std::filesystem::path(o.configPath));
    warnAboutSettingsFolder();
    if (const FileStatus& read = AppConfigReadStatus(); !read.ok())
        return fail(EXIT_FILE_NOT_WRITTEN, "cannot read " + AppConfigPath().string() + ": " + read.cause()
                                               + " (the file is left as it is)");
    return EXIT_OK;
}

void noteUncalibratedLevels(const RadarConfig& config)
{
    if (ThresholdLevelsAllEqual(config.ThresholdLevel))
        std::fprintf(stderr, "vyrnctl: note: %s (or: vyrnctl calibrate --save)\n", kUncalibratedLevelsNotice);
}

void warnAboutSettingsFolder()
{
    const AppConfigFolderProblem& problem = AppConfigFolderStatus();
    if (!problem.any())
        return;
    if (problem.status.error == ENOTDIR)
        std::fprintf(stderr, "vyrnctl: %s is a file, not a folder, so %s can neither be read nor saved; "
                             "going on with the defaults\n",
                     PathText(problem.path).c_str(), PathText(AppConfigPath()).c_str());
    else
        std::fprintf(stderr, "vyrnctl: cannot make the folder %s: %s; going on with the defaults\n",
                     PathText(problem.path).c_str(), problem.status.cause().c_str());
}

int runApply(const Options& o)
{
    if (const int status = openConfigFile(o); status != EXIT_OK)
        return status;
    RadarConfig config;
    LoadAppConfig(config);
    if (o.baud)
        config.BaudRate = *o.baud;  // as the window's speed box, it is stored with the rest
    // The values the window would show and apply for this file, and store with Apply.
    const RadarConfig applied = ConfigAsApplied(config);
    noteUncalibratedLevels(applied);

    const FinishBeforeInterrupting finishFirst;
    Session session;
    if (!session.open(o, applied.BaudRate)) {
        // As the window's Apply: the configuration is stored whether or not a module answers.
        const RadarDeviceError error = session.error();
        if (!SaveAppConfig(applied))
            failFile(AppConfigPath(), AppConfigWriteStatus());
        return failDevice(error);
    }
    const ApplyResult result = ApplyConfiguration(applied, session.handle(), [](const ParameterWrite& w, bool ok) {
        std::printf("write %s: %s\n", describeWrite(w).c_str(), ok ? "ok" : "failed");
        std::fflush(stdout);
    });
    if (result.outcome == ApplyOutcome::NotConnected)
        return failDevice(result.error);
    if (result.outcome == ApplyOutcome::Failed)
        return failDevice(result.error, result.refused ? "writing " + describeWrite(*result.refused) : "leaving command mode");
    std::printf("applied: %zu writes\n", result.written.size());
    if (o.verify)
        if (const int status = verifyWrites(session, result.written); status != EXIT_OK)
            return status;
    if (!result.configSaved)
        return failFile(AppConfigPath(), AppConfigWriteStatus());
    return EXIT_OK;
}

int runRead(const Options& o)
{
    const FinishBeforeInterrupting finishFirst;
    Session session;
    if (!session.open(o, o.baud.value_or(kDefaultSpeed)))
        return failDevice(session.error());
    const ReadBackResult read = ReadModuleValues(session.handle());
    if (!read.ok)
        return failDevice(read.error);
    RadarModuleIdentity identity;
    Kelto_Interface_RadarDevice_GetIdentity(session.handle(), &identity);
    std::printf("protocol version: %u\nfirmware version: 0x%08X\n", identity.protocolVersion,
                identity.firmwareVersion);
    if (identity.serialNumber)
        std::printf("serial number: %u\n", *identity.serialNumber);
    else
        std::printf("serial number: none (protocol version 1)\n");
    std::printf("range index: %u\nframe count: %u\n", static_cast<std::uint32_t>(read.values.MAX_RANGE_IDX),
                static_cast<std::uint32_t>(read.values.INACTIVE_FRAME_NUM));
    for (int g = 0; g < kGateCount; ++g)
        std::printf("gate %d threshold: %d\n", g, read.values.threshold[static_cast<std::size_t>(g)]);
    return EXIT_OK;
}

int runExport(const Options& o)
{
    if (const int status = openConfigFile(o); status != EXIT_OK)
        return status;
    RadarConfig config;
    LoadAppConfig(config);
    // An installed program's folder is not the user's: there it goes to the current folder.
    const std::filesystem::path out = !o.outPath.empty() ? std::filesystem::path(o.outPath)
                                      : IsInstalledCopy() ? std::filesystem::path("Setting.xml")
                                                          : CombinePathNameW(GetProgramPathW(), "Setting.xml");
    if (FileStatus written; !ExportRecord(config, out, &written))
        return failFile(out, written);
    return EXIT_OK;
}
