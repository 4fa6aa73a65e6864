// SPDX-License-Identifier: Apache-2.0
#include "support/Text.h"

#include <chrono>
#include <cstdio>

namespace vyrn::support {

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::string utcTimeText(std::chrono::system_clock::time_point time, int fractionDigits)
{
    const bool micro = fractionDigits > 3;
    const long long perSecond = micro ? 1000000 : 1000;
    const long long ticks = micro
                                ? std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count()
                                : std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    // Floor division: the second a time before the epoch falls in, and a fraction that is never negative.
    const long long fraction = ((ticks % perSecond) + perSecond) % perSecond;
    const long long seconds = (ticks - fraction) / perSecond;
    // The calendar of std::chrono, not gmtime: Windows' refuses a time before 1970.
    const long long secondOfDay = ((seconds % 86400) + 86400) % 86400;
    const std::chrono::sys_days day{std::chrono::days{(seconds - secondOfDay) / 86400}};
    const std::chrono::year_month_day date{day};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%0*lldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), secondOfDay / 3600,
                  secondOfDay / 60 % 60, secondOfDay % 60, micro ? 6 : 3, fraction);
    return text;
}

std::string offsetTimeText(std::chrono::system_clock::time_point time, int offsetMinutes)
{
    // The local wall clock written as UTC, then its "Z" replaced by the offset.
    std::string text = utcTimeText(time + std::chrono::minutes(offsetMinutes));
    const int away = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char offset[24];
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', away / 60, away % 60);
    text.pop_back();
    return text + offset;
}

} // namespace vyrn::support
