// SPDX-License-Identifier: Apache-2.0
#include "tests/operations/SimulatedModule.h"

#include "tools/vyrnsim/ModuleSimulator.h"

using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;
using vyrn::sim::WriteRecord;

// Wraps a ModuleSimulator so that its users deal in plain option fields, pairs and settings rather
// than the simulator's own types. The constructor translates the options, creates the simulator
// and starts it; the other methods forward to that one instance.
SimulatedModule::SimulatedModule(SimulatedModuleOptions options)
{
    SimulatorOptions o;
    o.refuseWrite = options.refuseWrite;
    // A silent module gets a limit of 0 answers; otherwise -1 is passed.
    o.answerLimit = options.silent ? 0 : -1;
    o.paceBitsPerSecond = options.paceBitsPerSecond;
    o.writeDelayMs = options.writeDelayMs;
    o.latencyMs = options.latencyMs;
    o.misreadGate = options.misreadGate;
    o.noBatches = options.noBatches;
    // Zero means not chosen: the identity keeps the simulator's own default, as with the serial
    // number below.
    if (options.protocolVersion != 0)
        o.identity.protocolVersion = options.protocolVersion;
    if (options.serialNumber != 0)
        o.identity.serialNumber = options.serialNumber;
    m_simulator = std::make_unique<ModuleSimulator>(o);
    // A failed start does not throw: the result and its error text are kept in members, and the
    // object is still constructed.
    m_started = m_simulator->start(&m_error);
}

// Defaulted here, where ModuleSimulator is a complete type, as a unique_ptr needs to delete it.
SimulatedModule::~SimulatedModule() = default;

const std::string& SimulatedModule::devicePath() const
{
    return m_simulator->devicePath();
}

vyrn::config::DeviceSettings SimulatedModule::values() const
{
    return m_simulator->values();
}

std::vector<std::pair<std::uint16_t, std::uint32_t>> SimulatedModule::writes() const
{
    std::vector<std::pair<std::uint16_t, std::uint32_t>> out;
    // Keeps the simulator's order and repeats, reducing each record to its id and value.
    for (const WriteRecord& r : m_simulator->writes())
        out.emplace_back(r.id, r.value);
    return out;
}

bool SimulatedModule::inConfigMode() const
{
    return m_simulator->inConfigMode();
}

int SimulatedModule::requestsReceived(std::uint16_t command) const
{
    return m_simulator->requestsReceived(command);
}

void SimulatedModule::powerCycle()
{
    m_simulator->powerCycle();
}

void SimulatedModule::vanish()
{
    m_simulator->vanish();
}
