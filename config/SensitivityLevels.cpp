// SPDX-License-Identifier: Apache-2.0
#include "config/SensitivityLevels.h"

#include <algorithm>

namespace vyrn::config {

// Compares each row with the first through GateRow's operator==, so one differing row gives false.
bool thresholdLevelsAllEqual(const std::array<GateRow, kLevelCount>& rows)
{
    return std::all_of(rows.begin(), rows.end(), [&](const GateRow& row) { return row == rows.front(); });
}

} // namespace vyrn::config
