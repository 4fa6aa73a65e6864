// SPDX-License-Identifier: Apache-2.0
#include "operations/ModuleStatus.h"

#include "config/ModuleParameters.h"

#include <cstdio>


namespace vyrn::ops {

ExitCode exitCodeFor(RadarDeviceErrorCode code)
{
    switch (code) {
    case RadarDeviceErrorCode::None: return EXIT_OK;
    case RadarDeviceErrorCode::NoSuchDevice:
    case RadarDeviceErrorCode::NotSerialPort: return EXIT_NO_SUCH_PORT;
    case RadarDeviceErrorCode::PermissionDenied: return EXIT_NO_PERMISSION;
    case RadarDeviceErrorCode::InUse: return EXIT_PORT_IN_USE;
    case RadarDeviceErrorCode::NoAnswer: return EXIT_NO_ANSWER;
    case RadarDeviceErrorCode::Refused: return EXIT_WRITE_REFUSED;
    case RadarDeviceErrorCode::InvalidArgument: return EXIT_USAGE;
    case RadarDeviceErrorCode::SpeedRejected:
    case RadarDeviceErrorCode::NotConnected:
    case RadarDeviceErrorCode::DeviceGone:
    case RadarDeviceErrorCode::IoError: return EXIT_PORT_FAILED;
    case RadarDeviceErrorCode::ConfigModeNotLeft: return EXIT_STILL_IN_CONFIG;
    }
    return EXIT_FAILURE_OTHER;
}

std::string describeWrite(const ParameterWrite& w)
{
    char text[128];
    const config::ModuleParameter* p = config::ParameterById(w.id);
    if (!p)
        std::snprintf(text, sizeof text, "parameter %u = %u", w.id, w.value);
    else if (p->wire == config::WireForm::GatePacked)
        std::snprintf(text, sizeof text, "parameter %u = 0x%08X (gate %d, %s %d)", w.id, w.value,
                      config::WireIndex(*p, w.value), p->describedAs, config::ValueFromWire(*p, w.value));
    else
        std::snprintf(text, sizeof text, "parameter %u = %u (%s)", w.id, w.value, p->describedAs);
    return text;
}

const char* failureName(ApplyState state)
{
    switch (state) {
    case ApplyState::Verified:
    case ApplyState::Applied:
    case ApplyState::NotConnected: break;
    case ApplyState::Partial: return "partial";
    case ApplyState::NothingChanged: return "nothing_changed";
    case ApplyState::OldOrNew: return "old_or_new";
    }
    return nullptr;
}

std::string failureNote(ApplyState state, bool configModeLeft, std::size_t tookEffect, bool writeFailed)
{
    switch (state) {
    case ApplyState::Verified:
    case ApplyState::Applied:
    case ApplyState::NotConnected: break;
    case ApplyState::Partial:
        if (!writeFailed)
            return {};
        return "; " + std::to_string(tookEffect) + (tookEffect == 1 ? " write" : " writes") + " took effect";
    case ApplyState::NothingChanged:
        return configModeLeft ? "; nothing was changed on the module"
                              : "; nothing was changed on the module (it may stay in configuration mode until "
                                "powered again)";
    case ApplyState::OldOrNew:
        return "; the module holds its old or its new configuration, complete: read it back to see which";
    }
    return {};
}

int moduleStatus(const ModuleResult& r)
{
    if (r.outcome == ModuleOutcome::Succeeded)
        return EXIT_OK;
    if (r.outcome == ModuleOutcome::VerifyDiffers)
        return EXIT_VERIFY_MISMATCH;
    const int status = exitCodeFor(r.error.code);
    return status == EXIT_OK ? EXIT_FAILURE_OTHER : status;
}

namespace {

std::string causeOf(const ModuleResult& r)
{
    const std::optional<ParameterWrite> refused =
        !r.writes.empty() && !r.writes.back().accepted ? std::optional(r.writes.back().write) : std::nullopt;
    switch (r.outcome) {
    case ModuleOutcome::Succeeded:
        return std::to_string(r.writes.size()) + " writes" + (r.apply.state == ApplyState::Verified ? ", verified" : "");
    case ModuleOutcome::NotOpened:
        return r.error.message;
    case ModuleOutcome::WriteFailed:
        if (!refused && r.error.code == RadarDeviceErrorCode::ConfigModeNotLeft)
            return r.error.message;  // says what failed itself
        if (!refused && r.apply.state == ApplyState::NothingChanged)
            return "staging the writes: " + r.error.message;
        return (refused ? "writing " + describeWrite(*refused) : std::string("leaving command mode")) + ": "
               + r.error.message;
    case ModuleOutcome::VerifyDiffers: {
        char back[16];
        std::snprintf(back, sizeof back, "0x%08X", r.apply.verify->readBack);
        return describeWrite(*r.apply.verify->stoppedAt) + " reads back as " + back;
    }
    case ModuleOutcome::VerifyFailed:
        if (r.error.code == RadarDeviceErrorCode::ConfigModeNotLeft)
            return r.error.message;
        return (r.apply.verify && r.apply.verify->stoppedAt ? "reading back " + describeWrite(*r.apply.verify->stoppedAt)
                                                            : std::string("verify"))
               + ": " + r.error.message;
    }
    return r.error.message;
}

} // namespace

std::string resultCause(const ModuleResult& r)
{
    std::size_t tookEffect = 0;
    for (const WriteAttempt& w : r.writes)
        tookEffect += w.accepted ? 1 : 0;
    const bool writeFailed = !r.writes.empty() && !r.writes.back().accepted;
    return causeOf(r) + failureNote(r.apply.state, r.apply.configModeLeft, tookEffect, writeFailed);
}

std::string resultLine(const ModuleResult& r)
{
    const int status = moduleStatus(r);
    const std::string ms = std::to_string(r.durationMs) + " ms";
    if (status == EXIT_OK)
        return "PASS " + r.port + ": " + resultCause(r) + " (" + ms + ")";
    return "FAIL " + r.port + ": " + resultCause(r) + " (exit " + std::to_string(status) + ", " + ms + ")";
}

} // namespace vyrn::ops
