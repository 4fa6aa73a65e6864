// SPDX-License-Identifier: Apache-2.0
// A USB serial adapter's receive side, as the host sees it: bytes from the module are held
// until the latency timer runs out (started by the first byte held) or a packet is full,
// then handed over together. Pure: arrival times in, release times out; no clock of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace vyrn::sim {

class UsbLatency
{
public:
    using Clock = std::chrono::steady_clock;
    // The payload of one full-speed packet of the common adapters (64 bytes less 2 of status).
    static constexpr std::size_t kPacketBytes = 62;

    explicit UsbLatency(Clock::duration latency) : m_latency(latency) {}

    // `bytes` arrive from the module one after another, evenly from `firstByte` (the first
    // byte) to `lastByte` (the last); arrivals come in time order.
    void arrive(const std::vector<std::uint8_t>& bytes, Clock::time_point firstByte, Clock::time_point lastByte);
    // The bytes released by `now`, in order.
    std::vector<std::uint8_t> release(Clock::time_point now);
    // When the next bytes are released; none while nothing is held.
    std::optional<Clock::time_point> nextRelease() const;
    void clear();

private:
    struct Packet
    {
        Clock::time_point release;
        std::vector<std::uint8_t> bytes;
    };
    void hold(std::uint8_t byte, Clock::time_point at);

    Clock::duration m_latency;
    std::deque<Packet> m_closed;  // released at their time, in order
    std::optional<Packet> m_open; // filling; released at its deadline unless filled
};

} // namespace vyrn::sim
