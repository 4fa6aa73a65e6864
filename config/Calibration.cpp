// SPDX-License-Identifier: Apache-2.0
#include "config/Calibration.h"

#include <algorithm>
#include <cmath>

namespace vyrn::config {

namespace {

// Level 10's threshold and level 1's for a gate whose empty-room maximum is `maximum`.
std::pair<std::int32_t, std::int32_t> gateSpan(std::int32_t maximum)
{
    // There are nine steps between ten levels, so the near value stops at 65526 to leave nine
    // larger integers for the other rows. An empty-room maximum of 400 gives 400 + 100 = 500 and a
    // far value of 5000; a maximum of 0 still gets the minimum margin, so 16 and 160.
    const std::int32_t last = kLevelCount - 1;
    std::int32_t nearValue = maximum + std::max(maximum / kNearMarginDivisor, kNearMarginMin);
    nearValue = std::clamp(nearValue, kThresholdMin, kThresholdMax - last);
    const std::int64_t farValue = std::min<std::int64_t>(std::int64_t{nearValue} * kFarFactor, kThresholdMax);
    return {nearValue, static_cast<std::int32_t>(std::max<std::int64_t>(farValue, nearValue + last))};
}

} // namespace

// Works on one gate at a time: its ten thresholds are built as a column, made strictly falling,
// then copied across the rows of the table.
CalibrationProposal proposeThresholds(const GateMaxima& maxima)
{
    CalibrationProposal proposal;
    proposal.maxima = maxima;
    const int last = kLevelCount - 1;
    for (int g = 0; g < kGateCount; ++g) {
        const auto gi = static_cast<std::size_t>(g);
        const auto [nearValue, farValue] = gateSpan(maxima[gi]);
        // The ratio is below 1, and its fractional powers space the rows evenly on a logarithmic
        // scale. From 5000 down to 500 it is 0.1, so row 3 gets 5000 * 0.1^(3/9), rounded to 2321.
        const double ratio = static_cast<double>(nearValue) / farValue;
        std::array<std::int32_t, kLevelCount> column{};
        for (int row = 0; row <= last; ++row)
            column[static_cast<std::size_t>(row)] =
                static_cast<std::int32_t>(std::lround(farValue * std::pow(ratio, static_cast<double>(row) / last)));
        // Both ends are set to their exact integers, so they don't depend on floating-point
        // rounding.
        column[0] = farValue;
        column[static_cast<std::size_t>(last)] = nearValue;
        // Rounding may tie neighbours on a narrow span: lift each one above the next.
        for (int row = last - 1; row >= 0; --row) {
            // The walk goes from row 8 up to row 0 because each row is compared with the final
            // value of the row after it.
            auto& value = column[static_cast<std::size_t>(row)];
            value = std::max(value, column[static_cast<std::size_t>(row) + 1] + 1);
        }
        for (int row = 0; row <= last; ++row)
            proposal.rows[static_cast<std::size_t>(row)][gi] = column[static_cast<std::size_t>(row)];
    }
    return proposal;
}

} // namespace vyrn::config
