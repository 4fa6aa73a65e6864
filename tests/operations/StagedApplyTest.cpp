// SPDX-License-Identifier: Apache-2.0
// Applies to a module that stages its writes (protocol 3) and what each kind of failure
// leaves on it; the request counts keep the older modules' exchanges as they were.
#include "config/ModuleParameters.h"
#include "operations/ApplyAndVerify.h"
#include "tests/device/SimulatorFixture.h"

#include <atomic>
#include <chrono>

using namespace vyrn::config;
using namespace vyrn::device::protocol;
using namespace vyrn::ops;
using namespace vyrn::sim;

using vyrn::ops::ParameterWrite;
using vyrn::ops::planParameterWrites;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;

namespace {

constexpr int kWrites = static_cast<int>(kApplyWriteCount); // the writes of an apply

using namespace vyrn::device::protocol;

// Runs whole applies and read-backs against a simulated module and compares the reported result,
// the number of requests per command and the values the module holds afterwards. The fixture's
// start opens the connection and keeps the values from before, which a failed apply must leave in
// place; newSettings gives the values to reach. A version 3 module stages batches until the exit
// takes them or an abort drops them, while versions 1 and 2 take each write at once.
struct Requests
{
    // The tests fill these by position, so the order matters: {1, 0, 2, 0, 0, 1, 0} is one enter,
    // two write batches and one exit.
    int enter, setParam, setParams, getParam, getParams, exit, abort;
    bool operator==(const Requests&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Requests. A failed comparison then prints named counts.
void PrintTo(const Requests& r, std::ostream* os)
{
    *os << "enter " << r.enter << ", set " << r.setParam << ", set batch " << r.setParams << ", get " << r.getParam
        << ", get batch " << r.getParams << ", exit " << r.exit << ", abort " << r.abort;
}

// Differs from what a fresh simulated module holds in the delay and the last gate.
DeviceSettings newSettings()
{
    DeviceSettings s = ComputeDeviceSettings(RadarConfig{});
    // Without these two changes the target would equal the module's starting values, and a check
    // for old or new values could not tell whether an apply took effect.
    s.INACTIVE_FRAME_NUM = 40;
    s.threshold[15] = 500;
    return s;
}

SimulatorOptions version(std::uint16_t protocol, SimulatorOptions options = {})
{
    options.identity.protocolVersion = protocol;
    // A version 1 identity has no serial number at all, so the optional is emptied rather than set
    // to 0.
    if (protocol < 2)
        options.identity.serialNumber.reset();
    return options;
}

class StagedApplyTest : public SimulatorFixture
{
protected:
    void start(SimulatorOptions options)
    {
        startSimulator(std::move(options));
        ASSERT_TRUE(openDefault()) << lastError().message;
        m_before = simulator().values();
    }
    Requests requests()
    {
        ModuleSimulator& s = simulator();
        return {s.requestsReceived(CMD_ENTER_CONFIG), s.requestsReceived(CMD_SET_PARAM),
                s.requestsReceived(CMD_SET_PARAMS), s.requestsReceived(CMD_GET_PARAM),
                s.requestsReceived(CMD_GET_PARAMS), s.requestsReceived(CMD_EXIT_CONFIG),
                s.requestsReceived(CMD_ABORT_CONFIG)};
    }
    DeviceSettings m_before;
};

} // namespace

TEST_F(StagedApplyTest, EachVersionGetsItsOwnExchangesAndEndsWithTheNewValues)
{
    struct Case
    {
        std::uint16_t protocol;
        bool verify;
        Requests expected;
    };
    for (const Case& c : {Case{3, false, {1, 0, 2, 0, 0, 1, 0}}, Case{3, true, {1, 0, 2, 0, 2, 1, 0}},
                          Case{2, false, {1, kWrites, 0, 0, 0, 1, 0}}, Case{2, true, {2, kWrites, 0, kWrites, 0, 2, 0}},
                          Case{1, true, {2, kWrites, 0, kWrites, 0, 2, 0}}}) {
        SCOPED_TRACE("version " + std::to_string(c.protocol) + (c.verify ? " with verify" : ""));
        start(version(c.protocol));
        int seen = 0;
        int verified = 0;
        const ApplyOutcome done =
            applyAndVerify(
                newSettings(), m_handle, ApplyChecks{c.verify}, [&](const ParameterWrite&, bool) { ++seen; },
                [&](const ParameterWrite&) { ++verified; });
        EXPECT_TRUE(done.succeeded()) << done.error.message;
        EXPECT_EQ(done.state, c.verify ? ApplyState::Verified : ApplyState::Applied);
        EXPECT_EQ(done.staged, c.protocol == 3);
        EXPECT_EQ(done.written, planParameterWrites(newSettings()));
        EXPECT_EQ(seen, kWrites);
        EXPECT_EQ(verified, c.verify ? kWrites : 0);
        if (c.verify) {
            EXPECT_EQ(done.verify->outcome, VerifyOutcome::Matched);
        }
        EXPECT_EQ(requests(), c.expected);
        EXPECT_EQ(simulator().values(), newSettings());
        EXPECT_FALSE(simulator().inConfigMode());

        const ReadBackResult read = readModuleValues(m_handle);
        ASSERT_TRUE(read.ok) << read.error.message;
        EXPECT_EQ(read.values, newSettings());
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
}

TEST_F(StagedApplyTest, ReadingBackAStagingModuleIsTwoBatchesInOneConfigurationMode)
{
    start(version(3));
    const ReadBackResult read = readModuleValues(m_handle);
    ASSERT_TRUE(read.ok) << read.error.message;
    EXPECT_EQ(read.values, m_before);
    EXPECT_EQ(requests(), (Requests{1, 0, 0, 0, 2, 1, 0}));
}

// A refused batch, in either half: nothing of the apply reaches the module's configuration.
TEST_F(StagedApplyTest, ARefusedBatchIsDiscardedAndNothingChanges)
{
    const std::vector<ParameterWrite> plan = planParameterWrites(newSettings());
    for (const int refuse : {5, 13}) {
        SCOPED_TRACE("refuse write " + std::to_string(refuse));
        SimulatorOptions options = version(3);
        options.refuseWrite = refuse;
        start(options);
        std::vector<std::pair<ParameterWrite, bool>> seen;
        const ApplyOutcome r = applyAndVerify(newSettings(), m_handle, ApplyChecks{},
                                              [&](const ParameterWrite& w, bool ok) { seen.emplace_back(w, ok); });
        EXPECT_EQ(r.stop, ApplyStop::WriteFailed);
        EXPECT_EQ(r.state, ApplyState::NothingChanged);
        EXPECT_TRUE(r.configModeLeft);
        EXPECT_EQ(r.error.code, RadarDeviceErrorCode::Refused);
        ASSERT_TRUE(r.refused);
        EXPECT_EQ(*r.refused, plan[static_cast<std::size_t>(refuse - 1)]);
        EXPECT_TRUE(r.written.empty());
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), std::make_pair(plan[static_cast<std::size_t>(refuse - 1)], false));
        EXPECT_EQ(requests(), (Requests{1, 0, refuse <= 10 ? 1 : 2, 0, 0, 0, 1}));
        EXPECT_EQ(simulator().values(), m_before);
        EXPECT_FALSE(simulator().inConfigMode());
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
}

// Verifying reads the staged copy before it is taken: a module that reads back another value
// keeps its old configuration. One that takes each write at once already holds the new ones.
TEST_F(StagedApplyTest, AReadBackThatDiffersDiscardsTheStagedWrites)
{
    for (const std::uint16_t protocol : {3, 2}) {
        SCOPED_TRACE("version " + std::to_string(protocol));
        SimulatorOptions options = version(protocol);
        options.misreadGate = 3;
        start(options);
        const ApplyOutcome done = applyAndVerify(newSettings(), m_handle, ApplyChecks{true});
        EXPECT_EQ(done.stop, ApplyStop::ReadBackDiffers);
        ASSERT_TRUE(done.verify);
        EXPECT_EQ(done.verify->outcome, VerifyOutcome::Differs);
        ASSERT_TRUE(done.verify->stoppedAt);
        EXPECT_EQ(done.verify->stoppedAt->value & 0xFFFF, 3u);
        if (protocol == 3) {
            EXPECT_EQ(done.state, ApplyState::NothingChanged);
            EXPECT_EQ(simulator().values(), m_before);
            EXPECT_EQ(requests().abort, 1);
        } else {
            EXPECT_EQ(done.state, ApplyState::Applied);
            EXPECT_EQ(simulator().values(), newSettings());
        }
        EXPECT_FALSE(simulator().inConfigMode());
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
}

// The line goes in the middle of the batches: the module, powered again, holds the old values.
TEST_F(StagedApplyTest, AModuleLostWhileStagingKeepsItsOldConfiguration)
{
    SimulatorOptions options = version(3);
    options.vanishAfterFrames = 3; // IDENTIFY, ENTER_CONFIG, the first SET_PARAMS
    start(options);
    const ApplyOutcome r = applyAndVerify(newSettings(), m_handle, ApplyChecks{});
    EXPECT_EQ(r.stop, ApplyStop::StagingFailed);
    EXPECT_EQ(r.state, ApplyState::NothingChanged);
    EXPECT_FALSE(r.configModeLeft);
    EXPECT_FALSE(r.refused); // no entry was refused: the line failed
    EXPECT_TRUE(r.written.empty());
    simulator().powerCycle();
    EXPECT_EQ(simulator().values(), m_before);
    EXPECT_FALSE(simulator().inConfigMode());
}

TEST_F(StagedApplyTest, AnUnconfirmedExitLeavesTheOldOrTheNewConfigurationWhole)
{
    SimulatorOptions options = version(3);
    options.ignoreExit = true;
    start(options);
    const ApplyOutcome r = applyAndVerify(newSettings(), m_handle, ApplyChecks{});
    EXPECT_EQ(r.stop, ApplyStop::LeavingFailed);
    EXPECT_EQ(r.state, ApplyState::OldOrNew);
    EXPECT_EQ(r.error.code, RadarDeviceErrorCode::ConfigModeNotLeft);
    EXPECT_EQ(requests().abort, 0);
    simulator().powerCycle();
    const DeviceSettings held = simulator().values();
    EXPECT_TRUE(held == m_before || held == newSettings());
}

// A module that says version 3 but answers the batches "unknown command" gets single
// writes, and a refusal among them is the partial failure of the older modules.
TEST_F(StagedApplyTest, AVersionThreeModuleWithoutBatchesGetsSingleWrites)
{
    const std::vector<ParameterWrite> plan = planParameterWrites(newSettings());
    for (const int refuse : {0, 13}) {
        SCOPED_TRACE("refuse write " + std::to_string(refuse));
        SimulatorOptions options = version(3);
        options.noBatches = true;
        options.refuseWrite = refuse;
        start(options);
        int seen = 0;
        const ApplyOutcome r =
            applyAndVerify(newSettings(), m_handle, ApplyChecks{}, [&](const ParameterWrite&, bool) { ++seen; });
        EXPECT_FALSE(r.staged);
        if (refuse == 0) {
            EXPECT_EQ(r.state, ApplyState::Applied) << r.error.message;
            EXPECT_EQ(simulator().values(), newSettings());
            EXPECT_EQ(seen, kWrites);
        } else {
            EXPECT_EQ(r.state, ApplyState::Partial);
            EXPECT_EQ(r.written, std::vector<ParameterWrite>(plan.begin(), plan.begin() + refuse - 1));
            ASSERT_TRUE(r.refused);
            EXPECT_EQ(*r.refused, plan[static_cast<std::size_t>(refuse - 1)]);
            EXPECT_EQ(seen, refuse);
        }
        EXPECT_EQ(requests().setParams, 1); // asked once, never again on this connection
        EXPECT_FALSE(simulator().inConfigMode());
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
}

// Such a module took each write at once, so verifying reads them back afterwards, one by one,
// as on the older modules: a value that differs is found, and nothing passes unread.
TEST_F(StagedApplyTest, AVersionThreeModuleWithoutBatchesIsReadBackAfterItsSingleWrites)
{
    for (const int misread : {-1, 3}) {
        SCOPED_TRACE("misread gate " + std::to_string(misread));
        SimulatorOptions options = version(3);
        options.noBatches = true;
        options.misreadGate = misread;
        start(options);
        const ApplyOutcome r = applyAndVerify(newSettings(), m_handle, ApplyChecks{true});
        ASSERT_TRUE(r.verify);
        EXPECT_EQ(r.state, misread < 0 ? ApplyState::Verified : ApplyState::Applied);
        EXPECT_EQ(r.stop, misread < 0 ? ApplyStop::None : ApplyStop::ReadBackDiffers);
        EXPECT_EQ(requests().getParam, misread < 0 ? kWrites : 6); // up to the gate that differs
        EXPECT_EQ(simulator().values(), newSettings());
        EXPECT_FALSE(simulator().inConfigMode());
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
}

// The module's answers contradict the version it announced: the outcome names the batch
// command it refused, on the apply that found it and on those after it.
TEST_F(StagedApplyTest, AVersionThreeModuleWithoutBatchesIsNamedInTheOutcome)
{
    SimulatorOptions options = version(3);
    options.noBatches = true;
    start(options);
    for (int apply = 0; apply < 2; ++apply) {
        const ApplyOutcome r = applyAndVerify(newSettings(), m_handle, ApplyChecks{true});
        EXPECT_EQ(r.state, ApplyState::Verified);
        ASSERT_TRUE(r.contradiction);
        EXPECT_EQ(r.contradiction->claimedVersion, 3);
        EXPECT_EQ(r.contradiction->refusedCommand, CMD_SET_PARAMS);
    }
    const ApplyOutcome plain = [&] {
        SimulatorOptions honest = version(3);
        start(honest);
        return applyAndVerify(newSettings(), m_handle, ApplyChecks{true});
    }();
    EXPECT_FALSE(plain.contradiction);
}

// A module that takes SET_PARAMS but not GET_PARAMS still stages: read back one by one, a
// value that differs is discarded with ABORT_CONFIG, not taken.
TEST_F(StagedApplyTest, AModuleThatRefusesOnlyTheBatchReadStillDiscardsWhatDiffers)
{
    SimulatorOptions options = version(3);
    options.misreadGate = 3;
    options.noBatchReads = true;
    start(options);
    const ApplyOutcome r = applyAndVerify(newSettings(), m_handle, ApplyChecks{true});
    EXPECT_EQ(r.stop, ApplyStop::ReadBackDiffers);
    EXPECT_EQ(r.state, ApplyState::NothingChanged);
    EXPECT_TRUE(r.configModeLeft);
    EXPECT_EQ(requests().abort, 1);
    EXPECT_EQ(simulator().values(), m_before);
    ASSERT_TRUE(r.contradiction);
    EXPECT_EQ(r.contradiction->refusedCommand, CMD_GET_PARAMS);
}

// A stop between two requests: what is staged is discarded, single writes end where they
// are and configuration mode is left; the module holds what the outcome says.
TEST_F(StagedApplyTest, AStopEndsTheApplyAndLeavesConfigurationMode)
{
    const std::vector<ParameterWrite> plan = planParameterWrites(newSettings());
    for (const std::uint16_t protocol : {3, 2}) {
        SCOPED_TRACE("protocol " + std::to_string(protocol));
        start(version(protocol));
        std::atomic<bool> stop{false};
        int seen = 0;
        const ApplyOutcome r = applyAndVerify(newSettings(), m_handle, ApplyChecks{true, &stop},
                                              [&](const ParameterWrite&, bool accepted) {
                                                  if (accepted && ++seen == 3)
                                                      stop = true;
                                              });
        EXPECT_EQ(r.error.code, RadarDeviceErrorCode::Interrupted);
        EXPECT_FALSE(simulator().inConfigMode());
        EXPECT_TRUE(r.configModeLeft);
        if (protocol == 3) {
            EXPECT_EQ(r.state, ApplyState::NothingChanged);
            EXPECT_EQ(requests().setParams, 1);
            EXPECT_EQ(requests().abort, 1);
            EXPECT_EQ(simulator().values(), m_before);
        } else {
            EXPECT_EQ(r.state, ApplyState::Partial);
            EXPECT_EQ(r.written, std::vector<ParameterWrite>(plan.begin(), plan.begin() + 3));
            ASSERT_TRUE(r.refused); // never sent
            EXPECT_EQ(*r.refused, plan[3]);
            EXPECT_EQ(requests().setParam, 3);
            EXPECT_EQ(requests().exit, 1);
            EXPECT_EQ(simulator().values().INACTIVE_FRAME_NUM, newSettings().INACTIVE_FRAME_NUM);
            EXPECT_EQ(simulator().values().threshold[15], m_before.threshold[15]);
        }
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
}

// A stop while a write waits for an answer that would take 20 s ends the wait: the write
// went out, so whether it took effect is unknown.
TEST_F(StagedApplyTest, AStopEndsAWaitForAnAnswerAndThatWriteIsUnknown)
{
    const std::vector<ParameterWrite> plan = planParameterWrites(newSettings());
    SimulatorOptions options = version(2);
    options.slowWrite = 4;
    options.writeDelayMs = 20000;
    start(options);
    std::atomic<bool> stop{false};
    int writesSent = 0;
    Kelto_Interface_RadarDevice_SetTraceCallback(
        m_handle, [&](RadarTraceDirection direction, const std::uint8_t* bytes, std::size_t size) {
            if (direction == RadarTraceDirection::Sent && size > 5 && bytes[4] == CMD_SET_PARAM && ++writesSent == 4)
                stop = true;
        });
    const auto begin = std::chrono::steady_clock::now();
    const ApplyOutcome r = applyAndVerify(newSettings(), m_handle, ApplyChecks{false, &stop});
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3)); // the bound is the behaviour
    EXPECT_EQ(r.state, ApplyState::Unknown);
    EXPECT_EQ(r.error.code, RadarDeviceErrorCode::Interrupted);
    EXPECT_EQ(r.written, std::vector<ParameterWrite>(plan.begin(), plan.begin() + 3));
    EXPECT_EQ(r.unknown, std::vector<ParameterWrite>{plan[3]});
    EXPECT_FALSE(r.refused);
}

// A write whose answer was lost is sent again; a power cut in between makes the module refuse
// the resend ("not in configuration mode") though it took the first send: unknown, not refused.
TEST_F(StagedApplyTest, AWriteRefusedOnlyWhenSentAgainIsUnknown)
{
    const std::vector<ParameterWrite> plan = planParameterWrites(newSettings());
    SimulatorOptions options = version(2);
    options.dropAnswer = 4; // IDENTIFY, ENTER_CONFIG, the range, then the delay's answer
    start(options);
    Kelto_Interface_RadarDevice_SetTraceCallback(m_handle, [&](RadarTraceDirection direction, const std::uint8_t*,
                                                               std::size_t) {
        if (direction == RadarTraceDirection::Resent)
            simulator().powerCycle();
    });
    const ApplyOutcome r = applyAndVerify(newSettings(), m_handle, ApplyChecks{});
    EXPECT_EQ(r.state, ApplyState::Unknown);
    EXPECT_EQ(r.error.code, RadarDeviceErrorCode::Refused);
    EXPECT_EQ(r.written, std::vector<ParameterWrite>{plan[0]});
    EXPECT_EQ(r.unknown, std::vector<ParameterWrite>{plan[1]});
    EXPECT_FALSE(r.refused);
    EXPECT_EQ(simulator().values().INACTIVE_FRAME_NUM, 40); // its first send took effect
}

// Powered off and on after the last batch or read, before EXIT_CONFIG: the module lost what
// it staged and says it is not in configuration mode; that is nothing changed, not a pass.
TEST_F(StagedApplyTest, APowerCutJustBeforeLeavingIsNothingChanged)
{
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "verify" : "no verify");
        start(version(3));
        Kelto_Interface_RadarDevice_SetTraceCallback(
            m_handle, [&](RadarTraceDirection direction, const std::uint8_t* bytes, std::size_t size) {
                if (direction == RadarTraceDirection::Sent && size > 5 && bytes[4] == CMD_EXIT_CONFIG)
                    simulator().powerCycle();
            });
        const ApplyOutcome r = applyAndVerify(newSettings(), m_handle, ApplyChecks{verify});
        EXPECT_EQ(r.stop, ApplyStop::LeavingFailed);
        EXPECT_EQ(r.state, ApplyState::NothingChanged) << r.error.message;
        EXPECT_TRUE(r.written.empty());
        EXPECT_EQ(r.error.code, RadarDeviceErrorCode::Refused);
        EXPECT_EQ(simulator().values(), m_before);
        EXPECT_FALSE(simulator().inConfigMode());
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
}
