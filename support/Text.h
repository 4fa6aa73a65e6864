// SPDX-License-Identifier: Apache-2.0
// Small text helpers that several rooms share.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vyrn::support {

// `text` without the white space (space, tab, line breaks, vertical tab, form feed) at
// either end.
std::string_view trimmed(std::string_view text);

// `time` in UTC as ISO 8601 with `fractionDigits` (3 or 6) places of the second:
// 2026-03-01T09:30:00.123Z. Times before 1970 count down correctly.
std::string utcTimeText(std::chrono::system_clock::time_point time, int fractionDigits = 3);

// `time` as RFC 3339 with milliseconds and the offset given: 2026-03-01T10:30:00.123+01:00.
std::string offsetTimeText(std::chrono::system_clock::time_point time, int offsetMinutes);

} // namespace vyrn::support
