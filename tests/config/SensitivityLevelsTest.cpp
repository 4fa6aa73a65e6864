// SPDX-License-Identifier: Apache-2.0
#include "config/Calibration.h"
#include "config/SensitivityLevels.h"

#include <gtest/gtest.h>

using vyrn::config::GateMaxima;
using vyrn::config::GateRow;
using vyrn::config::proposeThresholds;
using vyrn::config::RadarConfig;
using vyrn::config::thresholdLevelsAllEqual;
using vyrn::config::kLevelCount;

namespace {

// Checks that a threshold table counts as uncalibrated when its rows are identical, be they the
// defaults or another value, and no longer does once a row differs or calibration has proposed the
// rows.
TEST(SensitivityLevels, OnlyATableOfIdenticalRowsIsUncalibrated)
{
    EXPECT_TRUE(thresholdLevelsAllEqual(RadarConfig{}.ThresholdLevel));

    std::array<GateRow, kLevelCount> same{};
    same.fill(RadarConfig::filled(500));
    EXPECT_TRUE(thresholdLevelsAllEqual(same));

    // One gate of one level differs: the levels are no longer the same thresholds.
    for (int level : {0, 9}) {
        // Raising only the last gate, in the first and then the last level, catches a comparison
        // that stops short.
        std::array<GateRow, kLevelCount> rows = RadarConfig::defaultThresholds();
        rows[level][15] += 1;
        EXPECT_FALSE(thresholdLevelsAllEqual(rows)) << level;
    }

    GateMaxima quiet{};
    quiet.fill(100);
    EXPECT_FALSE(thresholdLevelsAllEqual(proposeThresholds(quiet).rows));
}

} // namespace
