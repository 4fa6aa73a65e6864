// SPDX-License-Identifier: Apache-2.0
// The module's unasked frame reports: REPORT (presence only) and ENGINEERING_REPORT (with
// the sixteen gate energies). Pure: a frame in, a report out, and back.
#pragma once

#include "device/FrameCodec.h"
#include "device/Protocol.h"

#include <array>
#include <cstdint>
#include <optional>

// One frame's report: presence and nearest gate; energies only when engineering.
struct RadarReport
{
    bool engineering = false;
    std::uint8_t presence = 0;
    std::uint8_t nearestGate = vyrn::device::protocol::kNoGate; // when no gate detects
    std::array<std::uint16_t, vyrn::device::protocol::kGateCount> energy{};
    bool operator==(const RadarReport&) const = default;
};

namespace vyrn::device::protocol {

// The report a module frame carries; nothing for any other frame, a host's frame, or a
// report whose payload has the wrong size.
std::optional<RadarReport> decodeReport(const Frame& frame);
// The frame a module sends for `report` (sequence 0).
Frame encodeReport(const RadarReport& report);

} // namespace vyrn::device::protocol
