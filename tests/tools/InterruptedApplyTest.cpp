// SPDX-License-Identifier: Apache-2.0
// vyrnctl killed at each step of an apply, the module powered off and on: a module that
// stages its writes holds the old or the new configuration whole; one that takes each write
// at once is left with a mix.
#include "tests/common/TempFolder.h"
#include "tests/tools/Process.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

using namespace vyrn::config;
using namespace vyrn::device::protocol;
using namespace vyrn::sim;

using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;

namespace {

// Differs from a fresh simulated module in every value.
const char kNewSettings[] = R"(<?xml version="1.0"?>
<Setting MAX_RANGE_IDX="3" INACTIVE_FRAME_NUM="40"
	threshold="50000, 5000, 1100, 700, 650, 640, 630, 520, 480, 470, 460, 450, 440, 430, 420, 410, " />
)";

DeviceSettings newValues()
{
    DeviceSettings s;
    s.MAX_RANGE_IDX = 3;
    s.INACTIVE_FRAME_NUM = 40;
    s.threshold = {50000, 5000, 1100, 700, 650, 640, 630, 520, 480, 470, 460, 450, 440, 430, 420, 410};
    return s;
}

// Waits until the module has received `frames` requests; false when the apply ended first.
bool waitForRequests(const ModuleSimulator& module, int frames, pid_t applying)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (module.framesReceived() < frames) {
        int status = 0;
        if (waitpid(applying, &status, WNOHANG) == applying || std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

struct Interrupted
{
    DeviceSettings before;
    DeviceSettings after; // after the kill and a power cycle
    bool killedInTime = false;
    int received = 0; // requests the module had when vyrnctl was gone
};

// Starts vyrnctl on a module of `protocol` and kills it once the module received `frames`
// requests (IDENTIFY is the first).
Interrupted killAt(std::uint16_t protocol, int frames, const std::string& settingsFile)
{
    SimulatorOptions options;
    options.identity.protocolVersion = protocol;
    options.latencyMs = 16; // each answer waits as on a USB adapter, so a kill lands before it
    options.frameMs = 0;
    ModuleSimulator module(options);
    std::string error;
    EXPECT_TRUE(module.start(&error)) << error;
    Interrupted result;
    result.before = module.values();
    RunningProcess applying =
        startProcess({VYRNCTL_PATH, "apply", "--port", module.devicePath(), "--settings", settingsFile});
    result.killedInTime = waitForRequests(module, frames, applying.pid);
    stopProcess(applying, SIGKILL);
    result.received = module.framesReceived();
    module.powerCycle();
    result.after = module.values();
    return result;
}

class InterruptedApplyTest : public ::testing::Test
{
protected:
    void SetUp() override { std::ofstream(m_settings) << kNewSettings; }
    TempFolder m_dir;
    const std::string m_settings = (m_dir.path / "Setting.xml").string();
};

} // namespace

TEST_F(InterruptedApplyTest, AStagingModuleHoldsTheOldOrTheNewConfigurationWhole)
{
    // 2 ENTER_CONFIG, 3 and 4 the batches, 5 EXIT_CONFIG.
    for (const int frames : {2, 3, 4, 5}) {
        SCOPED_TRACE("killed after request " + std::to_string(frames));
        const Interrupted r = killAt(3, frames, m_settings);
        ASSERT_TRUE(r.killedInTime);
        // A kill slowed past the answer may let EXIT_CONFIG through: then either is whole.
        if (r.received < 5)
            EXPECT_EQ(r.after, r.before);
        else
            EXPECT_TRUE(r.after == r.before || r.after == newValues());
    }
}

// What the staged configuration mends: a module taking each write at once keeps the
// writes that reached it before the kill.
TEST_F(InterruptedApplyTest, AModuleTakingEachWriteAtOnceIsLeftWithAMix)
{
    const Interrupted r = killAt(2, 8, m_settings); // ENTER_CONFIG and six writes
    ASSERT_TRUE(r.killedInTime);
    ASSERT_LT(r.received, 20); // not every write reached it
    EXPECT_NE(r.after, r.before);
    EXPECT_NE(r.after, newValues());
    EXPECT_EQ(r.after.INACTIVE_FRAME_NUM, 40);
}
