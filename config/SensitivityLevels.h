// SPDX-License-Identifier: Apache-2.0
// Whether the ten ThresholdLevel rows make the sensitivity levels mean anything.
#pragma once

#include "config/RadarConfig.h"

#include <array>

namespace vyrn::config {

// True while every row is the same (the default table): every level, and so every preset
// and every gate box, writes the same thresholds. A calibration makes the rows differ.
bool thresholdLevelsAllEqual(const std::array<GateRow, kLevelCount>& rows);

// What the window and vyrnctl tell the user while the rows are all the same. English; the
// window shows it in the interface language.
inline constexpr const char* kUncalibratedLevelsNotice =
    "The sensitivity levels are not calibrated: every level writes the same thresholds. "
    "Live\u2026 \u2192 Calibrate\u2026 makes them differ.";

} // namespace vyrn::config
