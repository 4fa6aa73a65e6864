// SPDX-License-Identifier: Apache-2.0
// The simulator's default scene as the bytes of engineering reports, for the per-frame benchmarks.
#pragma once

#include "device/FrameCodec.h"
#include "device/Protocol.h"
#include "tools/vyrnsim/ModuleModel.h"

#include <cstdint>
#include <optional>
#include <vector>

inline std::vector<std::vector<std::uint8_t>> sceneFrames(int count)
{
    using namespace vyrn::device::protocol;
    vyrn::sim::ModuleModel module;
    std::optional<vyrn::sim::AcceptedWrite> accepted;
    module.answer(Frame{0, 1, CMD_SET_REPORT_MODE, {1}}, &accepted);
    std::vector<std::vector<std::uint8_t>> frames;
    for (const Frame& frame : module.advanceFrames(count))
        frames.push_back(encodeFrame(frame));
    return frames;
}
