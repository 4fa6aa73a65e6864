// SPDX-License-Identifier: Apache-2.0
// The last frames on a module's line, for a support engineer: each with its direction and
// time, kept in a ring of fixed length so that a long session costs no more memory than a
// short one, and cheap enough to take on the line's own thread.
#pragma once

#include "device/RadarDevice.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vyrn::ops {

struct LoggedFrame
{
    std::chrono::system_clock::time_point time;
    RadarTraceDirection direction = RadarTraceDirection::Sent;
    std::vector<std::uint8_t> bytes;
};

class FrameLog
{
public:
    // About ten minutes of reports with gate energies, and every request between them.
    static constexpr std::size_t kDefaultCapacity = 2000;

    explicit FrameLog(std::size_t capacity = kDefaultCapacity);
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // Keeps a copy of the frame, the oldest going once the ring is full. Safe from any thread.
    void add(RadarTraceDirection direction, const std::uint8_t* bytes, std::size_t size);
    // What is kept, oldest first.
    std::vector<LoggedFrame> frames() const { return framesAfter(0); }
    // Those of the frames kept that came after the first `seenBefore` seen, oldest first,
    // and in `seenNow` how many have been seen now: a reader copies only what is new to it.
    std::vector<LoggedFrame> framesAfter(std::uint64_t seenBefore, std::uint64_t* seenNow = nullptr) const;
    // Frames seen since the log began, including those the ring no longer holds.
    std::uint64_t seen() const;
    std::size_t capacity() const { return m_capacity; }
    void clear();

    // Called after an add, on the adding thread, once until the next read of the frames: a
    // reader that shows the log wakes once per batch of frames, not once per frame.
    void setChanged(std::function<void()> changed);

private:
    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::vector<LoggedFrame> m_ring;
    std::size_t m_next = 0; // where the next frame goes once the ring is full
    std::uint64_t m_seen = 0;
    std::function<void()> m_changed;
    mutable std::atomic<bool> m_told{false};
};

// "2026-03-01T09:30:00.123456Z > 5A A5 00 ..." ('>' sent, '<' received), without a line feed.
std::string frameLogLine(const LoggedFrame& frame);
// Every line, each ended by a line feed.
std::string frameLogText(const std::vector<LoggedFrame>& frames);

} // namespace vyrn::ops
