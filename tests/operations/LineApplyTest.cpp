// SPDX-License-Identifier: Apache-2.0
#include "config/ModuleParameters.h"
#include "operations/LineApply.h"
#include "tests/operations/SimulatedModule.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

using vyrn::config::kApplyWriteCount;
using vyrn::config::ComputeDeviceSettings;
using vyrn::config::RadarConfig;
using vyrn::ops::configureModule;
using vyrn::ops::configureModules;
using vyrn::ops::LineJob;
using vyrn::ops::meansNoModule;
using vyrn::ops::ModuleOutcome;
using vyrn::ops::ModuleResult;
using vyrn::ops::ParameterWrite;
using vyrn::ops::VerifyOutcome;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

LineJob defaultsJob(bool verify)
{
    LineJob job;
    job.settings = ComputeDeviceSettings(RadarConfig{});
    job.verify = verify;
    return job;
}

// The write is counted from 1: with 5, four writes are taken and the fifth is refused.
SimulatedModuleOptions refusing(int write)
{
    SimulatedModuleOptions o;
    o.refuseWrite = write;
    o.protocolVersion = 2; // each write taken at once: the refused one ends a partial apply
    return o;
}

// The port exists but nothing answers on it, so the failure comes while opening, before any write.
SimulatedModuleOptions silent()
{
    SimulatedModuleOptions o;
    o.silent = true;
    return o;
}

} // namespace

TEST(LineApply, FourModulesAtOnceEachGetTheirOwnOutcome)
{
    auto good1 = startedSimulator();
    auto refuses5th = startedSimulator(refusing(5));
    auto quiet = startedSimulator(silent());
    auto good2 = startedSimulator();
    const std::vector<std::string> ports = {good1->devicePath(), refuses5th->devicePath(), quiet->devicePath(),
                                            good2->devicePath()};
    // Filled in the order the modules finish, while the results come back in the order of the
    // ports. The callback appends without a lock, so its calls must not overlap.
    std::vector<std::string> finishedOrder;
    const std::vector<ModuleResult> results = configureModules(
        ports, defaultsJob(true), [&](const ModuleResult& r) { finishedOrder.push_back(r.port); });

    ASSERT_EQ(results.size(), 4u);
    // The checks below pick results by index, which holds only if slow and fast modules keep their
    // places.
    for (std::size_t i = 0; i < ports.size(); ++i)
        EXPECT_EQ(results[i].port, ports[i]);
    EXPECT_EQ(finishedOrder.size(), 4u);
    EXPECT_EQ(finishedOrder.back(), quiet->devicePath()); // it takes its whole answer time

    for (const ModuleResult* ok : {&results[0], &results[3]}) {
        EXPECT_EQ(ok->outcome, ModuleOutcome::Succeeded) << ok->error.message;
        EXPECT_EQ(ok->writes.size(), kApplyWriteCount);
        ASSERT_TRUE(ok->apply.verify);
        EXPECT_EQ(ok->apply.verify->outcome, VerifyOutcome::Matched);
    }
    // The simulator's own count, set against the host's list above, shows that the writes reached
    // the module.
    EXPECT_EQ(good1->writes().size(), kApplyWriteCount);
    EXPECT_EQ(good2->writes().size(), kApplyWriteCount);

    const ModuleResult& refused = results[1];
    EXPECT_EQ(refused.outcome, ModuleOutcome::WriteFailed);
    EXPECT_EQ(refused.error.code, RadarDeviceErrorCode::Refused);
    // The host's list includes the refused write as its last entry, so it has five where the
    // module counts the four it took.
    ASSERT_EQ(refused.writes.size(), 5u);
    EXPECT_FALSE(refused.writes.back().accepted);
    EXPECT_EQ(refused.writes.back().write, (ParameterWrite{4, 0x03E80002u}));
    // A refused write ends the apply before any verify, yet the module must still be brought out
    // of configuration mode.
    EXPECT_FALSE(refused.apply.verify);
    EXPECT_EQ(refuses5th->writes().size(), 4u);
    EXPECT_FALSE(refuses5th->inConfigMode());

    EXPECT_EQ(results[2].outcome, ModuleOutcome::NotOpened);
    EXPECT_EQ(results[2].error.code, RadarDeviceErrorCode::NoAnswer);
    // Nothing could be sent to a module that never opened, and its error is one that
    // meansNoModule() reads as an empty port.
    EXPECT_TRUE(results[2].writes.empty());
    EXPECT_TRUE(meansNoModule(results[2].error));
}

TEST(LineApply, ProgressCountsEveryWriteAndReadBack)
{
    // A version-4 module checks the values itself: nothing to read back.
    auto checking = startedSimulator();
    std::vector<int> counted;
    configureModule(checking->devicePath(), defaultsJob(true), [&](const std::string&, int done, int total) {
        EXPECT_EQ(total, 18);
        counted.push_back(done);
    });
    // The first report is 0 done, before any step, so 18 writes make 19 calls.
    ASSERT_EQ(counted.size(), 19u);
    SimulatedModuleOptions v3;
    // A version 3 module has its values read back by the host: 18 writes and 18 reads make 36
    // steps, with the total the same in each call.
    v3.protocolVersion = 3;
    auto simulator = startedSimulator(v3);
    std::vector<int> steps;
    configureModule(simulator->devicePath(), defaultsJob(true), [&](const std::string&, int done, int total) {
        EXPECT_EQ(total, 36);
        steps.push_back(done);
    });
    ASSERT_EQ(steps.size(), 37u);
    // Each step is reported once and in order, from 0 to 36, so a progress bar neither jumps nor
    // goes back.
    for (int i = 0; i <= 36; ++i)
        EXPECT_EQ(steps[static_cast<std::size_t>(i)], i);
}
