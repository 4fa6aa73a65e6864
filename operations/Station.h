// SPDX-License-Identifier: Apache-2.0
// The production station: waits for modules to appear and configures each one once.
#pragma once

#include "operations/LineApply.h"
#include "operations/PortSource.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vyrn::ops {

// What the station found when it looked again at a module it configured.
enum class PortCheck {
    Same,    // it answers with the serial number it had (or, before version 2, answers)
    InUse,   // another program holds the port: the module is neither gone nor new
    Gone,    // silent or vanished: the next module there is a new one
    Another, // another serial number answers: a new module, configured at once
};

// Called from the ports' own threads, one call at a time across all of them.
struct StationHooks
{
    // A module was configured, or failed to be.
    std::function<void(const ModuleResult& result)> configured;
    // A port that is there but on which nothing ever answered, once each time it appears.
    std::function<void(const std::string& port)> silent;
    // A port that cannot be used for another reason than an absent module, once per cause.
    std::function<void(const std::string& port, const RadarDeviceError& error)> portProblem;
    // Each look at a module already configured; lets a test wait for the station's turns.
    std::function<void(const std::string& port, PortCheck check)> checked;
    // Claims the device a port leads to before the port is served, held while the result
    // lives; empty when another station has it (`message` says which), and the port is then
    // said once through `portProblem` and asked again each round. Empty with no message: the
    // name leads nowhere now, nothing to claim.
    std::function<std::shared_ptr<void>(const std::string& port, std::string* message)> claim;
    // Asked of each module found when the station starts, before it is configured: whether
    // the log's last record of its serial number is a PASS with these settings (a restart
    // with modules still in the fixture). Such a module that reads back the job's values is
    // `stillPassed` instead: no writes, no record.
    std::function<bool(std::uint32_t serial)> passedBefore;
    std::function<void(const ModuleResult& result)> stillPassed;
    // Steps of the modules in progress; these calls may overlap.
    ModuleProgress progress;
    // Asked often from every thread; true ends the station once the modules in progress
    // are done.
    std::function<bool()> stopRequested;
};

inline constexpr std::chrono::milliseconds kStationRound{250};

// Runs until `stopRequested`. Each port is served on its own, from the scan that finds it:
// a slow or silent module holds up no other. A module is configured when its port appears
// or starts to answer; it is not configured again while it stays, and is again once it
// has gone (its port vanished or fell silent) and come back. A port another program holds
// for a while is waited for, then asked again: the same serial number is the same module.
// A module answering with another serial number than the one configured there is a new
// module, even on a port that never fell silent. `round` is how often `ports` gathers a
// round (names of one device count once) and each module is looked at again.
void runStation(const LineJob& job, PortSource& ports, const StationHooks& hooks,
                std::chrono::milliseconds round = kStationRound);

} // namespace vyrn::ops
