// SPDX-License-Identifier: Apache-2.0
// The module's line and its restart: its line speed (parameter 5, protocol version 4) read
// and changed, a port opened at whichever speed answers, and RESTART with the wait for the
// module to come back.
#pragma once

#include "device/DeviceError.h"
#include "operations/ModuleConnection.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vyrn::ops {

// How long a restarted module is waited for: the protocol gives it 2 s, and IDENTIFY is
// asked every 100 ms until then and a little after.
inline constexpr std::chrono::milliseconds kRestartLimit{4000};
inline constexpr std::chrono::milliseconds kRestartPoll{100};

// Opens `port` at the speeds in `speeds`, in order, until a module answers: the speed it
// answered at, or none with the last cause in the connection's error().
std::optional<std::int32_t> openAtFirstSpeed(ModuleConnection& connection, const std::string& port,
                                             const std::vector<std::int32_t>& speeds);
// The protocol's speeds, 256000 first.
std::vector<std::int32_t> everyLineSpeed();
// Opens `port` at `speed`, or with kAnySpeed at the first of the protocol's speeds that answers.
inline constexpr std::int32_t kAnySpeed = 0;
bool openAtSpeed(ModuleConnection& connection, const std::string& port, std::int32_t speed);

struct LineSpeedResult
{
    bool ok = false;
    std::int32_t speed = 0; // what the module holds (after a change: the new one, checked)
    RadarDeviceError error;
    bool changed = false; // the module took the new speed (even when the check after it failed)
};

// Reads parameter 5 inside a configuration mode of its own.
LineSpeedResult readLineSpeed(RadarDeviceHandle handle);
// Sets parameter 5 (ENTER_CONFIG, SET_PARAM, EXIT_CONFIG, answered at the old speed), then
// reopens `port` at the new speed and checks with IDENTIFY that the module answers there.
LineSpeedResult changeLineSpeed(ModuleConnection& connection, const std::string& port, std::int32_t bitsPerSecond);

struct RestartResult
{
    bool ok = false;                   // it answered RESTART and then IDENTIFY again
    bool answered = false;             // it answered RESTART
    std::chrono::milliseconds away{0}; // from RESTART's answer to the first IDENTIFY answered
    RadarDeviceError error;
};

// RESTART, sent once, then IDENTIFY every kRestartPoll until the module answers or `limit`
// has passed.
RestartResult restartModule(ModuleConnection& connection, std::chrono::milliseconds limit = kRestartLimit);

} // namespace vyrn::ops
