// SPDX-License-Identifier: Apache-2.0
// The shared text helpers: trimming, and the UTC time stamp of the logs, CSV and JSON.
#include "support/Text.h"
#include "support/System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using vyrn::support::trimmed;
using vyrn::support::utcTimeText;

TEST(Text, TrimmedDropsWhiteSpaceAtEitherEndOnly)
{
    // The second case holds all six white space characters of the C locale and must shrink to
    // nothing; the last two show that white space between other characters stays.
    const struct
    {
        std::string_view in, out;
    } cases[] = {{"", ""}, {" \t\r\n\v\f", ""}, {" 12 ", "12"}, {"\t1, 2\n", "1, 2"}, {"a b", "a b"}};
    for (const auto& c : cases)
        EXPECT_EQ(trimmed(c.in), c.out) << c.in;
}

TEST(Text, UtcTimeTextInMillisecondsOrMicroseconds)
{
    using namespace std::chrono;
    const system_clock::time_point epoch{};
    // The explicit cast lets this compile whatever the tick of the system clock is, since a change
    // to a coarser unit is not made implicitly.
    const auto at = [&](microseconds us) { return epoch + duration_cast<system_clock::duration>(us); };
    // 2026-12-16T01:02:03.456789Z
    const auto t = at(seconds(1797382923) + microseconds(456789));
    // Digits beyond the precision are cut off, not rounded: .456789 becomes .456, not .457.
    EXPECT_EQ(utcTimeText(t), "2026-12-16T01:02:03.456Z");
    EXPECT_EQ(utcTimeText(t, 6), "2026-12-16T01:02:03.456789Z");
    EXPECT_EQ(utcTimeText(epoch), "1970-01-01T00:00:00.000Z");
    // Before the epoch the second is the earlier one, never a negative fraction.
    EXPECT_EQ(utcTimeText(at(microseconds(-1000))), "1969-12-31T23:59:59.999Z");
    // One microsecond before the epoch lies in second -1, with 999999 microseconds of it gone.
    EXPECT_EQ(utcTimeText(at(microseconds(-1)), 6), "1969-12-31T23:59:59.999999Z");
}

TEST(Text, OffsetTimeTextWritesTheLocalClockWithItsOffset)
{
    using namespace std::chrono;
    const system_clock::time_point t{seconds(1797382923) + milliseconds(456)}; // 2026-12-16T01:02:03.456Z
    const struct
    {
        // Minutes east of UTC, negative to the west. With -330, 01:02 less 5:30 is 19:32 of the
        // day before, so the date has to move as well; 345 is written +05:45.
        int offsetMinutes;
        const char* text;
    } cases[] = {{0, "2026-12-16T01:02:03.456+00:00"},
                 {60, "2026-12-16T02:02:03.456+01:00"},
                 {-330, "2026-12-15T19:32:03.456-05:30"},
                 {345, "2026-12-16T06:47:03.456+05:45"}};
    for (const auto& c : cases)
        EXPECT_EQ(vyrn::support::offsetTimeText(t, c.offsetMinutes), c.text) << c.offsetMinutes;
}

#ifndef _WIN32
// The zone by its TZ name, as Linux reads it.
TEST(Text, LocalUtcOffsetFollowsTheZoneAndItsSummerTime)
{
    const char* before = std::getenv("TZ");
    // Copied because the setenv calls below may invalidate the pointer; after them `before` serves
    // only to tell whether TZ was set.
    const std::string saved = before ? before : "";
    const struct
    {
        const char* zone;
        // The offset depends on the instant as well as the zone, so Berlin appears twice: 60
        // minutes in winter and 120 in summer.
        std::time_t at;
        int minutes;
    } cases[] = {{"UTC", 1797382923, 0},
                 {"Asia/Kolkata", 1797382923, 330},
                 {"Europe/Berlin", 1797382923, 60},  // December
                 {"Europe/Berlin", 1782000000, 120}, // June
                 {"America/St_Johns", 1797382923, -210}};
    for (const auto& c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        EXPECT_EQ(vyrn::support::localUtcOffsetMinutes(c.at), c.minutes) << c.zone;
    }
    // An unset TZ and an empty one mean different things to the C library, so a variable that was
    // not there is removed again, not set to "".
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}
#endif
