// SPDX-License-Identifier: Apache-2.0
#include "bridge/BridgeWait.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vyrn::bridge {

namespace {
// Asks each port in turn without blocking, then sleeps on a condition variable for at most one
// slice, so a wake() ends the sleep at once while bytes are noticed at the next turn.
constexpr int kSliceMs = 10; // how long each turn waits for a wake-up before asking the ports again
}

struct BridgeWait::State
{
    std::mutex mutex;
    std::condition_variable woken;
    bool pending = false;
};

BridgeWait::BridgeWait() : m_state(std::make_unique<State>()) {}

BridgeWait::~BridgeWait() = default;

void BridgeWait::wake()
{
    {
        std::lock_guard lock(m_state->mutex);
        // Set under the mutex, so the flag cannot change between the waiter's test and its sleep,
        // and a wake() made before the wait still counts.
        m_state->pending = true;
    }
    m_state->woken.notify_all();
}

void BridgeWait::wait(const std::vector<RadarDeviceHandle>& handles, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The ports are asked before the clock, so a timeout of 0 still looks at them once.
        for (RadarDeviceHandle h : handles)
            if (Kelto_Interface_RadarDevice_WaitReadable(h, 0))
                return;
        std::unique_lock lock(m_state->mutex);
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return;
        const auto slice = std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(kSliceMs));
        if (m_state->woken.wait_for(lock, slice, [this] { return m_state->pending; })) {
            m_state->pending = false;
            return;
        }
    }
}

} // namespace vyrn::bridge
