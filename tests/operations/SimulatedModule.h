// SPDX-License-Identifier: Apache-2.0
// A simulated module behind a narrow face, so the operations tests need not build against
// the simulator's headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/RadarConfig.h"

#include <gtest/gtest.h>

namespace vyrn::sim {
class ModuleSimulator;
}

struct SimulatedModuleOptions
{
    int refuseWrite = 0;               // refuse the n-th parameter write (from 1)
    bool silent = false;               // answers nothing
    int paceBitsPerSecond = 0;         // deliver bytes at this line speed; 0 at once
    std::uint32_t serialNumber = 0;    // 0: the simulator's own
    int writeDelayMs = 0;              // think this long before answering each parameter write
    std::uint16_t protocolVersion = 0; // 0: the simulator's own (the newest)
    int latencyMs = 0;                 // hold the answers as a USB adapter's latency timer does
    int misreadGate = -1;              // reading this gate's threshold back gives another value
    bool noBatches = false;            // says version 3 (or 4) but answers the batch commands "unknown command"
};

class SimulatedModule
{
public:
    explicit SimulatedModule(SimulatedModuleOptions options = {});
    ~SimulatedModule();
    bool started() const { return m_started; }
    const std::string& error() const { return m_error; }
    const std::string& devicePath() const;
    // The configuration the module holds (not one it has only staged).
    vyrn::config::DeviceSettings values() const;
    // The writes the module took, as (id, value).
    std::vector<std::pair<std::uint16_t, std::uint32_t>> writes() const;
    bool inConfigMode() const;
    // Requests of one command the module received, sent again ones included.
    int requestsReceived(std::uint16_t command) const;
    // Power lost and back: a staged configuration is discarded.
    void powerCycle();
    void vanish();

private:
    std::unique_ptr<vyrn::sim::ModuleSimulator> m_simulator;
    bool m_started = false;
    std::string m_error;
};

// A module started with `options`; a failed start is a test failure.
inline std::unique_ptr<SimulatedModule> startedSimulator(SimulatedModuleOptions options = {})
{
    auto simulator = std::make_unique<SimulatedModule>(options);
    EXPECT_TRUE(simulator->started()) << simulator->error();
    return simulator;
}
