// SPDX-License-Identifier: Apache-2.0
#include "support/Text.h"

#include <cstdio>
#include <ctime>

std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::string UtcTimeText(std::chrono::system_clock::time_point time, int fractionDigits)
{
    const bool micro = fractionDigits > 3;
    const long long perSecond = micro ? 1000000 : 1000;
    const long long ticks = micro
        ? std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count()
        : std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    // Floor division: the second a time before the epoch falls in, and a fraction that is never negative.
    const long long fraction = ((ticks % perSecond) + perSecond) % perSecond;
    const auto seconds = static_cast<std::time_t>((ticks - fraction) / perSecond);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%0*lldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, micro ? 6 : 3, fraction);
    return text;
}
