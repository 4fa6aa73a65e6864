// The production station: waits for modules to appear and configures each one once.
#pragma once

#include "operations/LineApply.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct StationHooks
{
    // The ports to watch, asked again every round.
    std::function<std::vector<std::string>()> ports;
    // A module was configured, or failed to be; calls never overlap.
    std::function<void(const ModuleResult& result)> configured;
    // A port that cannot be used for another reason than an absent module, once per cause.
    std::function<void(const std::string& port, const RadarDeviceError& error)> portProblem;
    // Steps of the modules in progress.
    ModuleProgress progress;
    // Asked between rounds; true ends the station.
    std::function<bool()> stopRequested;
};

inline constexpr std::chrono::milliseconds kStationRound{250};

// Runs until `stopRequested`. A module is configured when its port appears or starts to
// answer; it is not configured again while it stays, and is again once it has gone (its
// port vanished or fell silent) and come back. A module answering with another serial
// number than the one configured there is a new module, even on a port that never fell
// silent.
void RunStation(const LineJob& job, const StationHooks& hooks,
                std::chrono::milliseconds round = kStationRound);
