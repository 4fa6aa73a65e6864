// SPDX-License-Identifier: Apache-2.0
// The signed firmware update of one module, for vyrnctl, the window and the station alike:
// the image checked against what the module said of itself, the body sent with the
// module's window and request size (resumed from where the module says it holds it),
// verified, activated, the trial start awaited, the configuration read back, confirmed.
// One outcome, as a value; every wait has a stated bound.
#pragma once

#include "config/ModuleParameters.h"
#include "device/FirmwareImage.h"
#include "device/RadarDevice.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vyrn::ops {

enum class FirmwareOutcome {
    Updated,     // the module runs the new firmware, confirmed
    Refused,     // the image does not fit the module, or the module refused it: nothing changed
    Interrupted, // the transfer stopped; the module runs its old firmware, having taken `heldOffset` bytes
    Reverted,    // the new firmware started but was not confirmed: the module runs its old one
    Failed,      // anything else (no module, an answer that makes no sense, no return after the restart)
};

enum class FirmwareStep {
    Checking,
    Beginning,
    Sending,
    Verifying,
    Activating,
    Restarting,
    ReadingBack,
    Confirming,
    Done
};

struct FirmwareProgress
{
    FirmwareStep step = FirmwareStep::Checking;
    std::uint32_t offset = 0; // the body bytes the module holds
    std::uint32_t length = 0;
};

struct FirmwareUpdateOptions
{
    // Of the open port, for the time an answer may take; 0 (not known): the slowest the
    // protocol has, 9600, so that a slow line is never taken for a silent module.
    std::int32_t lineSpeed = 256000;
    // From FW_ACTIVATE's answer to the trial start, at most (the module's own bound is 2 s).
    std::chrono::milliseconds restartLimit{5000};
    std::chrono::milliseconds pollInterval{100};
    const std::atomic<bool>* stop = nullptr; // a caller's stop: the transfer is kept for a resume
    std::function<void(const FirmwareProgress&)> progress;
};

struct FirmwareUpdateResult
{
    FirmwareOutcome outcome = FirmwareOutcome::Failed;
    FirmwareStep stoppedAt = FirmwareStep::Checking;
    std::string message;            // what happened, in words, for every front end
    std::uint16_t moduleStatus = 0; // the module's refusal, when it refused
    std::uint32_t resumedFrom = 0;  // what FW_BEGIN said the module held already
    std::uint32_t heldOffset = 0;   // what the module holds after an interruption
    std::uint64_t bytesSent = 0;    // body bytes sent, again-sent ones included
    std::uint32_t versionBefore = 0;
    std::uint32_t versionAfter = 0;
    bool alreadyRunning = false; // the module ran this version already: nothing was sent
    std::optional<RadarModuleIdentity> identityAfter;
    RadarDeviceError error; // the device library's cause, when one stopped it
};

// Why the image cannot go to this module, in words, before anything is sent; none when it fits.
std::optional<std::string> imageMismatch(const device::firmware::ImageFile& image, const RadarModuleIdentity& module);

// Runs the update on an open connection whose module said `identity`.
FirmwareUpdateResult updateFirmware(RadarDeviceHandle handle, const RadarModuleIdentity& identity,
                                    const device::firmware::ImageFile& image,
                                    const FirmwareUpdateOptions& options = {});

const char* firmwareOutcomeName(FirmwareOutcome outcome); // "updated", "refused", ...

} // namespace vyrn::ops
