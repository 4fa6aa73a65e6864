// SPDX-License-Identifier: Apache-2.0
// The bridge's one wait: for bytes from any of its modules, a wake-up from another thread,
// or the time. BridgeWaitPosix.cpp polls the ports' descriptors; BridgeWaitWindows.cpp
// asks each port in turn.
#pragma once

#include "device/RadarDevice.h"

#include <memory>
#include <vector>

namespace vyrn::bridge {

class BridgeWait
{
public:
    BridgeWait();
    ~BridgeWait();
    BridgeWait(const BridgeWait&) = delete;
    BridgeWait& operator=(const BridgeWait&) = delete;

    // From any thread: the wait in progress, or the next one, returns at once.
    void wake();
    // Until one of `handles` has bytes, wake() is called, or `timeoutMs` has passed.
    void wait(const std::vector<RadarDeviceHandle>& handles, int timeoutMs);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace vyrn::bridge
