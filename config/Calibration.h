// SPDX-License-Identifier: Apache-2.0
// A threshold table measured from the room: ten ThresholdLevel rows proposed from the
// highest energy each gate showed while the field was empty. Pure arithmetic.
#pragma once

#include "config/RadarConfig.h"

#include <array>
#include <cstdint>

namespace vyrn::config {

using GateMaxima = std::array<std::uint16_t, kGateCount>;
using ThresholdTable = std::array<GateRow, kLevelCount>;

inline constexpr std::int32_t kThresholdMin = 1;
// "Just above" the maximum m: m + max(m / 4, 16), a quarter over the quietest room's peak
// (at least 16 units), the threshold of level 10 (row 9).
inline constexpr std::int32_t kNearMarginDivisor = 4;
inline constexpr std::int32_t kNearMarginMin = 16;
// "Far above": ten times level 10's threshold, the threshold of level 1 (row 0), at most
// 65535. The rows between are spaced evenly on a logarithmic scale.
inline constexpr std::int32_t kFarFactor = 10;

struct CalibrationProposal
{
    GateMaxima maxima{};   // what the proposal was made from
    ThresholdTable rows{}; // rows[0] = level 1 (least sensitive) .. rows[9] = level 10
};

// For each gate: row 9 just above its maximum, row 0 far above, rows strictly falling from
// 0 to 9, every value within 1..65535. A maximum so high that ten values no longer fit
// above it (from 65526) gets the ten highest values, 65526..65535, instead.
CalibrationProposal proposeThresholds(const GateMaxima& maxima);

} // namespace vyrn::config
