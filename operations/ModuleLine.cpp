// SPDX-License-Identifier: Apache-2.0
#include "operations/ModuleLine.h"

#include "config/ModuleParameters.h"

#include <thread>

namespace vyrn::ops {

using namespace device::protocol;
using Clock = std::chrono::steady_clock;

// The order of the table is the order in which openAtFirstSpeed tries the speeds.
std::vector<std::int32_t> everyLineSpeed()
{
    return {std::begin(config::kLineSpeeds), std::end(config::kLineSpeeds)};
}

std::optional<std::int32_t> openAtFirstSpeed(ModuleConnection& connection, const std::string& port,
                                             const std::vector<std::int32_t>& speeds)
{
    for (const std::int32_t speed : speeds) {
        if (connection.open(port, speed))
            return speed;
        // Only silence is worth another speed; a port that is not there stays not there.
        if (connection.error().code != RadarDeviceErrorCode::NoAnswer)
            return std::nullopt;
    }
    // Reached when each speed met silence, or when `speeds` is empty; in that case no open was
    // tried and error() tells nothing about this port.
    return std::nullopt;
}

bool openAtSpeed(ModuleConnection& connection, const std::string& port, std::int32_t speed)
{
    if (speed != kAnySpeed)
        return connection.open(port, speed);
    return openAtFirstSpeed(connection, port, everyLineSpeed()).has_value();
}

namespace {

// Takes the handle's last error, so it has to run before any further call on the handle. Passing
// `result` in keeps what is already known, such as `changed`.
LineSpeedResult failed(RadarDeviceHandle handle, LineSpeedResult result = {})
{
    result.ok = false;
    result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
    return result;
}

} // namespace

LineSpeedResult readLineSpeed(RadarDeviceHandle handle)
{
    if (!Kelto_Interface_RadarDevice_StartCmdMode(handle, kConfigModeAttempts, kConfigModeTimeoutMs))
        return failed(handle);
    std::uint32_t value = 0;
    const bool read = Kelto_Interface_RadarDevice_Protocol_GetParameter(handle, PARAM_LINE_SPEED, 0, &value,
                                                                        kReadTimeoutMs)
                      != 0;
    LineSpeedResult result;
    // The cause is taken before StopCmdMode, whose own outcome could replace it. If both fail, the
    // read's error is the one reported; if only the leaving fails, the value read is dropped and
    // that error returned.
    if (!read)
        result = failed(handle);
    if (!Kelto_Interface_RadarDevice_StopCmdMode(handle) && read)
        return failed(handle);
    result.ok = read;
    result.speed = static_cast<std::int32_t>(value);
    return result;
}

LineSpeedResult changeLineSpeed(ModuleConnection& connection, const std::string& port, std::int32_t bitsPerSecond)
{
    const RadarDeviceHandle handle = connection.handle();
    if (!Kelto_Interface_RadarDevice_StartCmdMode(handle, kConfigModeAttempts, kConfigModeTimeoutMs))
        return failed(handle);
    const std::uint16_t id = PARAM_LINE_SPEED;
    const auto value = static_cast<std::uint32_t>(bitsPerSecond);
    if (!Kelto_Interface_RadarDevice_Protocol_SetParameter(handle, kWriteOneKind, kWriteOneCount, &id, &value,
                                                           kWriteTimeoutMs)) {
        // Saved before the mode is left, for the same reason as in readLineSpeed.
        const LineSpeedResult refused = failed(handle);
        // Staged like any write: leaving without taking it keeps the speed it had.
        if (Kelto_Interface_RadarDevice_UsesBatches(handle))
            Kelto_Interface_RadarDevice_AbortCmdMode(handle);
        else
            Kelto_Interface_RadarDevice_StopCmdMode(handle);
        return refused;
    }
    if (!Kelto_Interface_RadarDevice_StopCmdMode(handle))
        return failed(handle);
    LineSpeedResult result;
    // Set before the reopen, so a module that took the new speed but was not reached there gives
    // ok false with changed true. The caller then has to look for it at the new speed, not the old
    // one.
    result.changed = true;
    if (!connection.open(port, bitsPerSecond))
        return failed(handle, result);
    result.ok = true;
    result.speed = bitsPerSecond;
    return result;
}

// Works on the handle directly, so connection.identity() still holds what was said before the
// restart; identifyAgain refreshes it.
RestartResult restartModule(ModuleConnection& connection, std::chrono::milliseconds limit)
{
    const RadarDeviceHandle handle = connection.handle();
    RestartResult result;
    if (!Kelto_Interface_RadarDevice_Restart(handle)) {
        result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
        // Not sent again: it may have restarted already. IDENTIFY tells.
        if (result.error.code != RadarDeviceErrorCode::NoAnswer)
            return result;
    } else {
        result.answered = true;
    }
    const auto from = Clock::now();
    const auto until = from + limit;
    // The limit is tested only between polls, so the last IDENTIFY may end after it. There is no
    // sleep: an unanswered poll's own timeout sets the pace, about 40 polls of 100 ms in 4000 ms.
    // A limit of zero polls not at all.
    while (Clock::now() < until) {
        if (Kelto_Interface_RadarDevice_Identify(handle, static_cast<std::int32_t>(kRestartPoll.count()))) {
            result.ok = true;
            result.away = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
            // Drops the error left by a silent RESTART or by earlier polls.
            result.error = {};
            return result;
        }
        result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
        if (result.error.code != RadarDeviceErrorCode::NoAnswer)
            return result;
    }
    result.error.message = "the module did not answer within " + std::to_string(limit.count()) + " ms of RESTART";
    result.error.code = RadarDeviceErrorCode::NoAnswer;
    return result;
}

} // namespace vyrn::ops
