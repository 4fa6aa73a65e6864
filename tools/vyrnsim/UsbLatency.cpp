// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnsim/UsbLatency.h"

namespace vyrn::sim {

// Groups timed bytes into packets that become readable together. arrive() spreads a burst over
// time and feeds hold(), which fills one open packet and queues it once it is full or past its
// deadline; release() drains the queue from the front. Arrivals must come in time order, since the
// front is taken to be the earliest.
void UsbLatency::arrive(const std::vector<std::uint8_t>& bytes, Clock::time_point firstByte,
                        Clock::time_point lastByte)
{
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Five bytes from 0 to 8 ms land at 0, 2, 4, 6 and 8; a lone byte takes lastByte, which
        // avoids dividing by zero.
        const auto at = n < 2 ? lastByte : firstByte + (lastByte - firstByte) * static_cast<long>(i) / static_cast<long>(n - 1);
        hold(bytes[i], at);
    }
}

void UsbLatency::hold(std::uint8_t byte, Clock::time_point at)
{
    if (m_open && at >= m_open->release) {
        m_closed.push_back(std::move(*m_open));
        m_open.reset();
    }
    if (!m_open)
        m_open = Packet{at + m_latency, {}};
    m_open->bytes.push_back(byte);
    if (m_open->bytes.size() == kPacketBytes) {
        // Full before its deadline, the packet is due at once.
        m_open->release = at;
        m_closed.push_back(std::move(*m_open));
        m_open.reset();
    }
}

std::vector<std::uint8_t> UsbLatency::release(Clock::time_point now)
{
    if (m_open && now >= m_open->release) {
        m_closed.push_back(std::move(*m_open));
        m_open.reset();
    }
    std::vector<std::uint8_t> out;
    while (!m_closed.empty() && m_closed.front().release <= now) {
        out.insert(out.end(), m_closed.front().bytes.begin(), m_closed.front().bytes.end());
        m_closed.pop_front();
    }
    return out;
}

std::optional<UsbLatency::Clock::time_point> UsbLatency::nextRelease() const
{
    if (!m_closed.empty())
        return m_closed.front().release;
    if (m_open)
        return m_open->release;
    return std::nullopt;
}

void UsbLatency::clear()
{
    m_closed.clear();
    m_open.reset();
}

} // namespace vyrn::sim
