// SPDX-License-Identifier: Apache-2.0
#include "config/Calibration.h"
#include "config/SensitivityLevels.h"

#include <gtest/gtest.h>

using vyrn::config::GateMaxima;
using vyrn::config::GateRow;
using vyrn::config::ProposeThresholds;
using vyrn::config::RadarConfig;
using vyrn::config::ThresholdLevelsAllEqual;
using vyrn::config::kLevelCount;

namespace {

// Checks that a threshold table counts as uncalibrated only while its ten level rows are
// identical, whatever values they hold.
TEST(SensitivityLevels, OnlyATableOfIdenticalRowsIsUncalibrated)
{
    EXPECT_TRUE(ThresholdLevelsAllEqual(RadarConfig{}.ThresholdLevel));

    std::array<GateRow, kLevelCount> same{};
    same.fill(RadarConfig::filled(500));
    EXPECT_TRUE(ThresholdLevelsAllEqual(same));

    // One gate of one level differs: the levels are no longer the same thresholds.
    for (int level : {0, 9}) {
        // A fresh copy for each level, so only one value differs, in the first row or in the last.
        std::array<GateRow, kLevelCount> rows = RadarConfig::defaultThresholds();
        rows[level][15] += 1;
        EXPECT_FALSE(ThresholdLevelsAllEqual(rows)) << level;
    }

    // Even equal maxima for all gates must give proposed rows that differ.
    GateMaxima quiet{};
    quiet.fill(100);
    EXPECT_FALSE(ThresholdLevelsAllEqual(ProposeThresholds(quiet).rows));
}

} // namespace
