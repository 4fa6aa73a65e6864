// SPDX-License-Identifier: Apache-2.0
// The module's detection rule, one frame at a time: which gates detect, the nearest of
// them, and presence held for the absence delay. Pure, so the simulator and the tests
// run it on virtual time.
#pragma once

#include "config/RadarConfig.h"

#include <array>
#include <cstdint>

namespace vyrn::config {

using GateEnergies = std::array<std::uint16_t, kGateCount>;

struct DetectionState
{
    bool presence = false;
    std::uint8_t nearestGate = kNoGate; // lowest gate that detects in this frame
    std::uint32_t quietFrames = 0;      // frames in a row without a detecting gate
    bool operator==(const DetectionState&) const = default;
};

// True when gate `gate` detects: within the range (gate <= min(rangeIndex, 15)) and its
// energy strictly above its threshold.
bool gateDetects(int gate, std::uint16_t energy, std::int32_t threshold, int rangeIndex);

// The state after one frame under the module's `values`. Presence rises in the first frame
// in which a gate detects and falls in the frame that completes INACTIVE_FRAME_NUM frames
// without one (0: in the first such frame).
DetectionState stepDetection(const DetectionState& state, const GateEnergies& energies, const DeviceSettings& values);

} // namespace vyrn::config
