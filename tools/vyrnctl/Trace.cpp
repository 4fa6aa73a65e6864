// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnctl/Trace.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace vyrn::ctl {

// Formats one traced frame as local wall-clock time, a direction mark and its bytes in hex, and
// wraps that in a callback that writes each frame to standard error.
std::string traceLine(RadarTraceDirection direction, const std::uint8_t* bytes, std::size_t size)
{
    const auto now = std::chrono::system_clock::now();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(us / 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%06lld ", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<long long>(us % 1000000));
    std::string line = stamp;
    // A resent frame gets '>' as well; the note after its bytes tells it from a first send.
    line += direction == RadarTraceDirection::Received ? '<' : '>';
    // Room for a space, two digits and the terminating null: 0x5A becomes " 5A".
    char hex[4];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        line += hex;
    }
    if (direction == RadarTraceDirection::Resent)
        line += " (retry: the answer was lost or damaged)";
    return line;
}

RadarTraceCallback traceToStandardError()
{
    return [](RadarTraceDirection direction, const std::uint8_t* bytes, std::size_t size) {
        std::fprintf(stderr, "%s\n", traceLine(direction, bytes, size).c_str());
    };
}

} // namespace vyrn::ctl
