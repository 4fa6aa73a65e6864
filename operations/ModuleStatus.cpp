// SPDX-License-Identifier: Apache-2.0
#include "operations/ModuleStatus.h"

#include "config/ModuleParameters.h"

#include <cstdio>


namespace vyrn::ops {

// Turns the result of working on one radar module into an exit status and a line of words.
// moduleStatus goes by the module's outcome first and falls back to exitCodeFor on the device
// error where the outcome alone does not settle it. resultLine joins both: the status chooses PASS
// or FAIL, and resultCause gives the text, made of causeOf, then failureNote for what the apply
// left behind, then contradictionText if the claimed version was contradicted. The functions just
// read what they are given and keep nothing between calls.
ExitCode exitCodeFor(RadarDeviceErrorCode code)
{
    // Without a default case, a compiler that warns about unhandled enumerators points here when
    // an error code is added. Until it has a case, such a code ends as EXIT_FAILURE_OTHER below.
    switch (code) {
    case RadarDeviceErrorCode::None: return EXIT_OK;
    case RadarDeviceErrorCode::NoSuchDevice:
    case RadarDeviceErrorCode::NotSerialPort: return EXIT_NO_SUCH_PORT;
    case RadarDeviceErrorCode::PermissionDenied: return EXIT_NO_PERMISSION;
    case RadarDeviceErrorCode::InUse: return EXIT_PORT_IN_USE;
    case RadarDeviceErrorCode::NoAnswer: return EXIT_NO_ANSWER;
    case RadarDeviceErrorCode::Refused: return EXIT_WRITE_REFUSED;
    case RadarDeviceErrorCode::InvalidArgument: return EXIT_USAGE;
    // These four share one status, so a script sees them as the same failure; the message still
    // tells them apart.
    case RadarDeviceErrorCode::SpeedRejected:
    case RadarDeviceErrorCode::NotConnected:
    case RadarDeviceErrorCode::DeviceGone:
    case RadarDeviceErrorCode::IoError: return EXIT_PORT_FAILED;
    case RadarDeviceErrorCode::ConfigModeNotLeft: return EXIT_STILL_IN_CONFIG;
    case RadarDeviceErrorCode::Interrupted: return EXIT_INTERRUPTED;
    }
    return EXIT_FAILURE_OTHER;
}

std::string describeWrite(const ParameterWrite& w)
{
    char text[128];
    // An id that the parameter table lacks is shown with its bare numbers, as there is no
    // description to take. A gate-packed value holds two numbers in one word, so it is printed in
    // hex and unpacked beside it: in 0x03E80002 the low half is gate 2 and the high half, 0x03E8,
    // is 1000.
    const config::ModuleParameter* p = config::parameterById(w.id);
    if (!p)
        std::snprintf(text, sizeof text, "parameter %u = %u", w.id, w.value);
    else if (p->wire == config::WireForm::GatePacked)
        std::snprintf(text, sizeof text, "parameter %u = 0x%08X (gate %d, %s %d)", w.id, w.value,
                      config::wireIndex(*p, w.value), p->describedAs, config::valueFromWire(*p, w.value));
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
    case ApplyState::Unknown: return "unknown";
    }
    // Null, not an empty string: a caller must test for it before using the word.
    return nullptr;
}

namespace {

std::string writesTookEffect(std::size_t count)
{
    // Gives "1 write took effect", but "0 writes" and "2 writes".
    return std::to_string(count) + (count == 1 ? " write" : " writes") + " took effect";
}

const char* stillInConfigMode(bool configModeLeft)
{
    return configModeLeft ? "" : " (it may stay in configuration mode until powered again)";
}

} // namespace

std::string failureNote(const ApplyOutcome& o)
{
    // Each note that is not empty starts with "; ", because resultCause appends it straight to the
    // cause.
    switch (o.state) {
    case ApplyState::Verified:
    case ApplyState::Applied:
    case ApplyState::NotConnected: break;
    case ApplyState::Partial:
        if (!o.refused)
            return {};
        return "; " + writesTookEffect(o.written.size());
    case ApplyState::Unknown:
        // With three writes done and one unanswered this reads "; 3 writes took effect, 1 unknown
        // (...)", and the configuration mode warning follows if leaving it was not confirmed.
        return "; " + writesTookEffect(o.written.size()) + ", " + std::to_string(o.unknown.size())
               + " unknown (its answer never came: it may have taken effect too)" + stillInConfigMode(o.configModeLeft);
    case ApplyState::NothingChanged:
        return std::string("; nothing was changed on the module") + stillInConfigMode(o.configModeLeft);
    case ApplyState::OldOrNew:
        return "; the module holds its old or its new configuration, complete: read it back to see which";
    }
    return {};
}

std::string contradictionText(const VersionContradiction& c)
{
    const char* command = c.refusedCommand == device::protocol::CMD_SET_PARAMS   ? "SET_PARAMS"
                          : c.refusedCommand == device::protocol::CMD_GET_PARAMS ? "GET_PARAMS"
                                                                                 : "a batch command";
    return "module claims version " + std::to_string(c.claimedVersion) + " but refused " + command;
}

int moduleStatus(const ModuleResult& r)
{
    if (r.outcome == ModuleOutcome::Succeeded)
        return EXIT_OK;
    if (r.outcome == ModuleOutcome::VerifyDiffers)
        return EXIT_VERIFY_MISMATCH;
    // A firmware failure that carries no firmware details skips the inner switch and is judged by
    // its error code.
    if (r.outcome == ModuleOutcome::FirmwareFailed && r.firmware) {
        switch (r.firmware->outcome) {
        case FirmwareOutcome::Refused: return EXIT_FIRMWARE_REFUSED;
        case FirmwareOutcome::Interrupted: return EXIT_FIRMWARE_INTERRUPTED;
        case FirmwareOutcome::Reverted: return EXIT_FIRMWARE_REVERTED;
        // Neither has a status of its own here, so the error code decides below.
        case FirmwareOutcome::Updated:
        case FirmwareOutcome::Failed: break;
        }
    }
    const int status = exitCodeFor(r.error.code);
    // Success has returned above, so a result that gets here has failed even if its error code is
    // None. Without this step it would exit with 0 and resultLine would print PASS.
    return status == EXIT_OK ? EXIT_FAILURE_OTHER : status;
}

namespace {

std::string causeOf(const ModuleResult& r)
{
    // A refused write can only be the last one in the list. The emptiness test comes first because
    // back() on an empty vector is undefined.
    const std::optional<ParameterWrite> refused =
        !r.writes.empty() && !r.writes.back().accepted ? std::optional(r.writes.back().write) : std::nullopt;
    switch (r.outcome) {
    case ModuleOutcome::Succeeded:
        return std::to_string(r.writes.size()) + " writes" + (r.apply.state == ApplyState::Verified ? ", verified" : "");
    case ModuleOutcome::NotOpened:
        return r.error.message;
    case ModuleOutcome::WriteFailed:
        if (!refused && r.error.code == RadarDeviceErrorCode::ConfigModeNotLeft)
            return r.error.message; // says what failed itself
        if (!refused && r.apply.stop == ApplyStop::StagingFailed)
            return "staging the writes: " + r.error.message;
        // With no refused write and the two cases above ruled out, the step left to blame is
        // leaving configuration mode.
        return (refused ? "writing " + describeWrite(*refused) : std::string("leaving configuration mode")) + ": "
               + r.error.message;
    case ModuleOutcome::VerifyDiffers: {
        char back[16];
        // This outcome must come with verify and its stoppedAt set, as both are read here without
        // a test. The text takes 10 characters and a terminator, which fits the 16 bytes.
        std::snprintf(back, sizeof back, "0x%08X", r.apply.verify->readBack);
        return describeWrite(*r.apply.verify->stoppedAt) + " reads back as " + back;
    }
    case ModuleOutcome::VerifyFailed:
        if (r.error.code == RadarDeviceErrorCode::ConfigModeNotLeft)
            return r.error.message;
        // The write is named only if the read-back stopped at a known one; otherwise the text
        // starts with plain "verify".
        return (r.apply.verify && r.apply.verify->stoppedAt ? "reading back " + describeWrite(*r.apply.verify->stoppedAt)
                                                            : std::string("verify"))
               + ": " + r.error.message;
    case ModuleOutcome::FirmwareFailed:
        return "firmware update " + std::string(r.firmware ? firmwareOutcomeName(r.firmware->outcome) : "failed") + ": "
               + (r.firmware ? r.firmware->message : r.error.message) + "; not configured";
    }
    return r.error.message;
}

} // namespace

std::string resultCause(const ModuleResult& r)
{
    // For these two outcomes the settings were not applied, so a note on the apply's state would
    // say something about writes that were not made. After a success failureNote is called too,
    // but gives nothing for Verified and Applied.
    const bool applied = r.outcome != ModuleOutcome::NotOpened && r.outcome != ModuleOutcome::FirmwareFailed;
    const std::string cause = applied ? causeOf(r) + failureNote(r.apply) : causeOf(r);
    return r.apply.contradiction ? cause + "; " + contradictionText(*r.apply.contradiction) : cause;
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
