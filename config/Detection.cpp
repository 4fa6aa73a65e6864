// SPDX-License-Identifier: Apache-2.0
#include "config/Detection.h"

#include <algorithm>

namespace vyrn::config {

// Advances presence detection by one frame without keeping any state of its own. stepDetection
// copies the caller's state, asks gateDetects about each gate from the nearest outwards and stops
// at the first that detects. The caller must pass each result into the next call, or the count of
// quiet frames never builds up.
bool gateDetects(int gate, std::uint16_t energy, std::int32_t threshold, int rangeIndex)
{
    return gate >= 0 && gate <= std::min(rangeIndex, kGateCount - 1) && energy > threshold;
}

DetectionState stepDetection(const DetectionState& state, const GateEnergies& energies, const DeviceSettings& values)
{
    // A negative delay counts as 0; converted to unsigned as it is, it would become a huge one.
    const auto delay = static_cast<std::uint32_t>(std::max(values.INACTIVE_FRAME_NUM, 0));
    DetectionState next = state;
    next.nearestGate = kNoGate;
    for (int g = 0; g < kGateCount; ++g) {
        const auto i = static_cast<std::size_t>(g);
        if (gateDetects(g, energies[i], values.threshold[i], values.MAX_RANGE_IDX)) {
            next.nearestGate = static_cast<std::uint8_t>(g);
            break;
        }
    }
    if (next.nearestGate != kNoGate) {
        next.presence = true;
        next.quietFrames = 0;
        return next;
    }
    // The count stops at the delay, so a long absence can't overflow it. With a delay of 2, the
    // first quiet frame keeps presence and the second ends it.
    if (next.quietFrames < delay)
        ++next.quietFrames;
    if (next.presence && next.quietFrames >= delay)
        next.presence = false;
    return next;
}

} // namespace vyrn::config
