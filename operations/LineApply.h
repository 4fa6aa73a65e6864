// SPDX-License-Identifier: Apache-2.0
// Configuring many modules at once, each on its own port and handle: the production line.
#pragma once

#include "config/RadarConfig.h"
#include "device/DeviceError.h"
#include "device/RadarDevice.h"
#include "operations/ApplyAndVerify.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vyrn::ops {

struct LineJob
{
    config::DeviceSettings settings;
    std::int32_t baud = device::protocol::kDefaultSpeed; // kAnySpeed: the first of the protocol's that answers
    bool verify = false;
    const std::atomic<bool>* stop = nullptr; // as ApplyChecks::stop, for every port at once
};

enum class ModuleOutcome {
    Succeeded,
    NotOpened,     // the port did not open or nothing answered on it
    WriteFailed,   // a write was refused, or the module went away while writing
    VerifyDiffers, // the module holds another value than the one written
    VerifyFailed,  // reading back did not complete
};

struct WriteAttempt
{
    ParameterWrite write;
    bool accepted = false;
};

struct ModuleResult
{
    std::string port;
    ModuleOutcome outcome = ModuleOutcome::NotOpened;
    std::optional<RadarModuleIdentity> identity; // what it said when the port opened
    std::vector<WriteAttempt> writes;            // in the order they were sent
    ApplyOutcome apply;                          // what the apply left on the module (NotConnected when
                                                 // the port did not open)
    RadarDeviceError error;                      // the cause, when it failed
    std::int64_t durationMs = 0;
    std::int32_t retries = 0; // requests sent again, their answer lost or damaged
};

// Steps done out of the steps planned for one port; called from that port's thread.
using ModuleProgress = std::function<void(const std::string& port, int done, int total)>;
// One port's result as soon as it is known; calls never overlap.
using ModuleFinished = std::function<void(const ModuleResult& result)>;

// Opens `port`, writes the job's values in one configuration mode, reads them back when asked
// (in the same configuration mode on a module that takes batches: a read-back that differs then
// leaves the module as it was), and closes the port.
ModuleResult configureModule(const std::string& port, const LineJob& job,
                             const ModuleProgress& progress = {});

// configureModule on every port at once, one thread per port. The results come back in
// the order of `ports`.
std::vector<ModuleResult> configureModules(const std::vector<std::string>& ports, const LineJob& job,
                                           const ModuleFinished& finished = {},
                                           const ModuleProgress& progress = {});

// Whether a module answers IDENTIFY on `port`; the port is closed again. The cause of a
// failure goes to `error`, and what the module said of itself to `said`, when given.
bool moduleAnswers(const std::string& port, std::int32_t baud, RadarDeviceError* error = nullptr,
                   RadarModuleIdentity* said = nullptr);
// The module's serial number, when it opened and has one (protocol version 2).
inline std::optional<std::uint32_t> serialNumberOf(const ModuleResult& result)
{
    return result.identity ? result.identity->serialNumber : std::nullopt;
}

// Failures to open that only say no module is there (yet): nothing answers, no such port.
bool meansNoModule(const RadarDeviceError& error);

} // namespace vyrn::ops
