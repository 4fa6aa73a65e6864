// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "tools/vyrnsim/ModuleSimulator.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vyrn::sim {

// Several alike modules, each on a terminal of its own, served by one thread: a test rig
// with many adapters, at the cost of one wake-up where separate threads would need many.
// Module i gives the serial number of `options` plus i, as modules of one batch would.
class ModuleRack
{
public:
    ModuleRack(int count, const SimulatorOptions& options);
    ~ModuleRack();
    ModuleRack(const ModuleRack&) = delete;
    ModuleRack& operator=(const ModuleRack&) = delete;

    bool start(std::string* error);
    void stop();

    // Valid until the rack is destroyed; stop the rack, not its modules.
    ModuleSimulator& module(std::size_t i) { return *m_modules.at(i); }
    std::size_t size() const { return m_modules.size(); }

private:
    void serve();
    bool serveWithEpoll(int epoll); // false when this kernel cannot
    void serveWithPoll();

    std::vector<std::unique_ptr<ModuleSimulator>> m_modules;
    int m_wake = -1;
    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
};

} // namespace vyrn::sim
