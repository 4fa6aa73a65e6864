// SPDX-License-Identifier: Apache-2.0
#include "config/Calibration.h"
#include "config/Detection.h"

#include <gtest/gtest.h>

#include <vector>

using vyrn::config::CalibrationProposal;
using vyrn::config::DetectionState;
using vyrn::config::DeviceSettings;
using vyrn::config::GateEnergies;
using vyrn::config::GateMaxima;
using vyrn::config::proposeThresholds;
using vyrn::config::stepDetection;
using vyrn::config::kLevelCount;
using vyrn::config::kThresholdMax;
using vyrn::config::kThresholdMin;
using vyrn::device::protocol::kNoGate;

namespace {

// Every threshold at 100.
DeviceSettings held(std::int32_t range, std::int32_t delay)
{
    DeviceSettings values{range, delay, {}};
    values.threshold.fill(100);
    return values;
}

// Gates not listed stay at 0, below the threshold of 100 that held() gives.
GateEnergies energiesAt(const std::vector<std::pair<int, std::uint16_t>>& set)
{
    GateEnergies e{};
    for (auto [gate, value] : set)
        e[static_cast<std::size_t>(gate)] = value;
    return e;
}

TEST(Detection, OneFrameTable)
{
    struct Case
    {
        const char* name;
        GateEnergies energies;
        int range;
        bool presence;
        std::uint8_t nearest;
    };
    // The comparison is strict: 100 stays quiet and 101 detects. The range index is the last gate
    // that counts, so index 2 ignores gate 3 even at 65535 but still takes gate 2, and an index
    // past the last gate covers them all.
    const Case cases[] = {
        {"nothing above", energiesAt({{0, 100}, {5, 100}}), 15, false, kNoGate},
        {"equal is not above", energiesAt({{3, 100}}), 15, false, kNoGate},
        {"one above", energiesAt({{3, 101}}), 15, true, 3},
        {"lowest of several", energiesAt({{7, 500}, {4, 101}, {9, 900}}), 15, true, 4},
        {"beyond the range never", energiesAt({{3, 65535}}), 2, false, kNoGate},
        {"the range's own gate does", energiesAt({{2, 101}}), 2, true, 2},
        {"range 31 means gate 15", energiesAt({{15, 101}}), 31, true, 15},
        {"range 0: gate 0 only", energiesAt({{0, 101}, {1, 900}}), 0, true, 0},
        {"nearer gate out, farther in", energiesAt({{1, 50}, {2, 101}}), 5, true, 2},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh state, so presence can come only from this frame and not
        // from the wait after an earlier one.
        const DetectionState s = stepDetection({}, c.energies, held(c.range, 3));
        EXPECT_EQ(s.presence, c.presence) << c.name;
        EXPECT_EQ(s.nearestGate, c.nearest) << c.name;
    }
}

TEST(Detection, PresenceFallsAfterExactlyTheDelaysFrames)
{
    const GateEnergies someone = energiesAt({{2, 5000}});
    const GateEnergies nobody{};
    // With 0 and with 1 the first quiet frame already ends presence; 3 and 17 have a wait to
    // count.
    for (std::int32_t delay : {0, 1, 3, 17}) {
        DetectionState s = stepDetection({}, someone, held(2, delay));
        ASSERT_TRUE(s.presence);
        for (std::int32_t quiet = 1; quiet <= delay + 2; ++quiet) {
            s = stepDetection(s, nobody, held(2, delay));
            // The nearest gate is dropped at the first quiet frame, even while presence is still
            // held.
            EXPECT_EQ(s.nearestGate, kNoGate);
            // With a delay of 3, presence holds on quiet frames 1 and 2, falls on frame 3 and
            // stays down on 4 and 5. The two extra frames show that it does not come back.
            EXPECT_EQ(s.presence, quiet < delay) << "delay " << delay << ", quiet frame " << quiet;
        }
        // A detecting frame in the middle of the wait starts it again.
        s = stepDetection(s, someone, held(2, delay));
        // Delays of 0 and 1 have no middle of the wait to interrupt.
        if (delay > 1) {
            // One quiet frame is spent before the new detection. Were it still counted afterwards,
            // a delay of 3 would end presence on the second quiet frame of the loop below instead
            // of on the third.
            s = stepDetection(s, nobody, held(2, delay));
            s = stepDetection(s, someone, held(2, delay));
            for (std::int32_t quiet = 1; quiet < delay; ++quiet)
                EXPECT_TRUE((s = stepDetection(s, nobody, held(2, delay))).presence);
            EXPECT_FALSE(stepDetection(s, nobody, held(2, delay)).presence);
        }
    }
}

TEST(Calibration, RowsForKnownMaxima)
{
    GateMaxima maxima{};
    maxima[0] = 0;     // silent gate: 16 units above nothing
    maxima[1] = 400;   // a quarter over: 500, ten times: 5000
    maxima[2] = 32000; // 40000, capped far value
    maxima[3] = 65535; // nothing fits above: the ten highest values
    maxima[4] = 65525; // the last maximum that keeps every row above it
    maxima[5] = 10;
    const CalibrationProposal p = proposeThresholds(maxima);
    // One line per gate, from row 0, the highest, to row 9. The lowest row is the larger of a
    // quarter over the maximum and 16 over it: 400 gives 500, but 10 gives 26 and not 12. The top
    // row is ten times the lowest, capped at 65535, and the rows between fall by an even ratio, so
    // 5000 is followed by 3871.
    const std::int32_t expected[6][kLevelCount] = {
        {160, 124, 96, 74, 58, 45, 34, 27, 21, 16},
        {5000, 3871, 2997, 2321, 1797, 1391, 1077, 834, 646, 500},
        {65535, 62037, 58725, 55591, 52623, 49814, 47155, 44638, 42256, 40000},
        {65535, 65534, 65533, 65532, 65531, 65530, 65529, 65528, 65527, 65526},
        {65535, 65534, 65533, 65532, 65531, 65530, 65529, 65528, 65527, 65526},
        {260, 201, 156, 121, 93, 72, 56, 43, 34, 26},
    };
    // The proposal is indexed by row and then gate, the table above by gate and then row.
    for (int g = 0; g < 6; ++g)
        for (int row = 0; row < kLevelCount; ++row)
            EXPECT_EQ(p.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(g)], expected[g][row])
                << "gate " << g << " row " << row;
    EXPECT_EQ(p.maxima, maxima);
}

TEST(Calibration, EveryMaximumGivesOrderedRowsAboveItWithin16Bits)
{
    // Small maxima, where rounding brings neighbouring rows closest, are tried one by one. The
    // steps of 37 end at 65529, so a maximum with too little room above it is tried as well.
    for (std::int32_t m = 0; m <= 65535; m += (m < 2000 ? 1 : 37)) {
        GateMaxima maxima{};
        maxima.fill(static_cast<std::uint16_t>(m));
        const CalibrationProposal p = proposeThresholds(maxima);
        for (int row = 0; row < kLevelCount; ++row) {
            // All gates have the same maximum, so gate 0 stands for the others.
            const std::int32_t v = p.rows[static_cast<std::size_t>(row)][0];
            ASSERT_GE(v, kThresholdMin) << m;
            ASSERT_LE(v, kThresholdMax) << m;
            // Ten different rows fit above a maximum only up to 65525. Beyond that just the bounds
            // and the falling order are required.
            if (m <= kThresholdMax - kLevelCount) {
                ASSERT_GT(v, m) << "row " << row << " of maximum " << m;
            }
            if (row > 0) {
                ASSERT_LT(v, p.rows[static_cast<std::size_t>(row - 1)][0]) << "row " << row << " of maximum " << m;
            }
        }
    }
}

} // namespace
