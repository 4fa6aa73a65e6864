// SPDX-License-Identifier: Apache-2.0
// A module simulator on a real pseudo-terminal and a device handle, for one test.
#pragma once

#include "device/RadarDevice.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <gtest/gtest.h>

#include <memory>

// Gives each test a fresh device handle and, on request, a simulated module to connect it to. A
// test calls startSimulator first, because openDefault and simulator() dereference the pointer it
// fills. Calling it again replaces the earlier simulator.
class SimulatorFixture : public ::testing::Test
{
protected:
    void startSimulator(vyrn::sim::SimulatorOptions options = {})
    {
        m_simulator = std::make_unique<vyrn::sim::ModuleSimulator>(std::move(options));
        std::string error;
        ASSERT_TRUE(m_simulator->start(&error)) << error;
    }
    bool openDefault()
    {
        return Kelto_Interface_RadarDevice_Serial_OpenByPortName(
                   m_handle, m_simulator->devicePath().c_str(), 256000, 2, 0, 0, 150)
               != 0;
    }
    RadarDeviceError lastError() const { return Kelto_Interface_RadarDevice_GetLastError(m_handle); }
    vyrn::sim::ModuleSimulator& simulator() { return *m_simulator; }
    void TearDown() override
    {
        // The handle goes first, so the device side is released while the simulator still exists.
        Kelto_Interface_RadarDevice_Serial_Destroy(m_handle);
        m_simulator.reset();
    }

    RadarDeviceHandle m_handle = Kelto_Interface_RadarDevice_Serial_Create();

private:
    std::unique_ptr<vyrn::sim::ModuleSimulator> m_simulator;
};
