// SPDX-License-Identifier: Apache-2.0
#include "operations/FrameLog.h"

#include "support/Text.h"

#include <algorithm>
#include <utility>

namespace vyrn::ops {

// Keeps the latest frames in a ring of fixed capacity, at least 1, and turns them into text. add()
// and the readers share the ring and its counters under one mutex. The change callback fires once
// and then stays quiet until framesAfter() or setChanged() arms it again, so a burst of frames
// gives one notice.
FrameLog::FrameLog(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1))
{
    m_ring.reserve(m_capacity);
}

void FrameLog::add(RadarTraceDirection direction, const std::uint8_t* bytes, std::size_t size)
{
    const auto now = std::chrono::system_clock::now();
    std::function<void()> changed;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_ring.size() < m_capacity) {
            m_ring.push_back(LoggedFrame{now, direction, std::vector<std::uint8_t>(bytes, bytes + size)});
        } else {
            // The slot's buffer is reused: a full ring allocates nothing for frames of a size it has seen.
            LoggedFrame& slot = m_ring[m_next];
            slot.time = now;
            slot.direction = direction;
            slot.bytes.assign(bytes, bytes + size);
            // m_next is both the oldest frame and the next to be overwritten. With capacity 3, the
            // fourth frame replaces slot 0 and leaves slot 1 as the oldest.
            m_next = (m_next + 1) % m_capacity;
        }
        ++m_seen;
        // The callback is copied and run after the lock is released, so it may call framesAfter()
        // without deadlock.
        if (m_changed && !m_told.exchange(true))
            changed = m_changed;
    }
    if (changed)
        changed();
}

std::vector<LoggedFrame> FrameLog::framesAfter(std::uint64_t seenBefore, std::uint64_t* seenNow) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Armed again under the lock that guards the copy, so a frame added afterwards gives a new
    // notice.
    m_told = false;
    if (seenNow)
        *seenNow = m_seen;
    // A count from before a clear is larger than what has been seen since: all is new.
    const std::uint64_t fresh = seenBefore <= m_seen ? m_seen - seenBefore : m_seen;
    // Frames already overwritten cannot be returned: 10 new ones in a ring of 4 give the latest 4.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(fresh, m_ring.size()));
    std::vector<LoggedFrame> ordered;
    ordered.reserve(count);
    // The oldest kept is at m_next once the ring is full, else at 0.
    const std::size_t oldest = m_ring.size() < m_capacity ? 0 : m_next;
    for (std::size_t i = m_ring.size() - count; i < m_ring.size(); ++i)
        ordered.push_back(m_ring[(oldest + i) % m_ring.size()]);
    return ordered;
}

std::uint64_t FrameLog::seen() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
}

void FrameLog::clear()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_ring.clear();
    m_next = 0;
    // Restarting the count lets framesAfter() recognise a larger, older count.
    m_seen = 0;
}

void FrameLog::setChanged(std::function<void()> changed)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_changed = std::move(changed);
    m_told = false;
}

std::string frameLogLine(const LoggedFrame& frame)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line = support::utcTimeText(frame.time, 6);
    line += frame.direction == RadarTraceDirection::Received ? " <" : " >";
    line.reserve(line.size() + 3 * frame.bytes.size() + 48);
    for (const std::uint8_t byte : frame.bytes) {
        line += ' ';
        // High digit first: 0x3C gives "3C".
        line += kHex[byte >> 4];
        line += kHex[byte & 0x0F];
    }
    if (frame.direction == RadarTraceDirection::Resent)
        line += " (retry: the answer was lost or damaged)";
    return line;
}

std::string frameLogText(const std::vector<LoggedFrame>& frames)
{
    std::string text;
    for (const LoggedFrame& frame : frames) {
        text += frameLogLine(frame);
        text += '\n';
    }
    return text;
}

} // namespace vyrn::ops
