// SPDX-License-Identifier: Apache-2.0
#include "config/AppConfigRecord.h"
#include "config/ModuleParameters.h"
#include "files/AppConfigFile.h"
#include "operations/ApplyAndVerify.h"
#include "tests/common/ExpectedFiles.h"
#include "tests/common/TempFolder.h"
#include "tests/device/SimulatorFixture.h"

#include <filesystem>
#include <unistd.h>

using namespace vyrn::config;
using namespace vyrn::device::protocol;
using namespace vyrn::files;
using namespace vyrn::ops;
using namespace vyrn::sim;
using namespace vyrn::support;

using vyrn::config::ComputeDeviceSettings;
using vyrn::config::LoadAppConfig;
using vyrn::config::RadarConfig;
using vyrn::files::AppConfigDocument;
using vyrn::ops::applyAndVerify;
using vyrn::ops::ApplyChecks;
using vyrn::ops::ApplyOutcome;
using vyrn::ops::ApplyState;
using vyrn::ops::ApplyStop;
using vyrn::ops::ParameterWrite;
using vyrn::ops::planParameterWrites;
using vyrn::ops::ReadBackResult;
using vyrn::ops::readModuleValues;
using vyrn::ops::VerifyOutcome;
using vyrn::ops::VerifyResult;
using vyrn::ops::verifyWrites;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;
using vyrn::sim::WriteRecord;

namespace {

constexpr int kWrites = static_cast<int>(kApplyWriteCount); // the writes of an apply

namespace fs = std::filesystem;

// Built by a lambda called on the spot, so the list can be const. It keeps the order of
// kDefaultApplyWrites, which the tests rely on: they compare whole vectors and also pick entries
// by position, the range and delay writes first and then the sixteen gates.
const std::vector<ParameterWrite> kDefaultWrites = [] {
    std::vector<ParameterWrite> writes;
    for (const auto& [id, value] : kDefaultApplyWrites)
        writes.push_back({id, value});
    return writes;
}();

// Reduces the simulator's records to id and value, in the order it lists them, so that they
// compare directly with a plan or with ApplyOutcome::written.
std::vector<ParameterWrite> recorded(const ModuleSimulator& simulator)
{
    std::vector<ParameterWrite> out;
    for (const WriteRecord& r : simulator.writes())
        out.push_back({r.id, r.value});
    return out;
}

// A module that takes each write at once, as every one before protocol version 3.
SimulatorOptions takingEachWrite(SimulatorOptions options = {})
{
    // Replaces whatever protocol version the caller set; the other options pass through unchanged.
    options.identity.protocolVersion = 2;
    return options;
}

class ApplyConfigurationTest : public SimulatorFixture
{
protected:
    void SetUp() override
    {
        LoadAppConfig(m_settings, m_config);
    }
    // Uses EXPECT_TRUE for the opening because gtest's ASSERT macros return without a value and so
    // cannot stand in a function that returns one. After a failed opening the apply still runs,
    // and the test goes on with its outcome.
    ApplyOutcome connectAndApply(SimulatorOptions options = {})
    {
        startSimulator(std::move(options));
        EXPECT_TRUE(openDefault()) << lastError().message;
        return applyAndVerify(m_config, m_settings, m_handle, ApplyChecks{});
    }

    // The order of these members matters: m_dir is initialised from m_temporary and m_settings
    // from m_dir. Destruction runs in reverse, so the folder object outlives the document that
    // points into it.
    TempFolder m_temporary;
    const fs::path m_dir = m_temporary.path;
    AppConfigDocument m_settings{m_dir / "appConfig.xml"};
    RadarConfig m_config;
};

} // namespace

TEST_F(ApplyConfigurationTest, WithoutAConfigurationFileWritesTheDefaultsInOneConfigurationMode)
{
    std::vector<std::pair<ParameterWrite, bool>> observed;
    startSimulator(takingEachWrite());
    ASSERT_TRUE(openDefault());
    // The callback gets each write with its result. Its count is checked below against the number
    // of planned writes, so a write that went unreported would show.
    const ApplyOutcome result = applyAndVerify(m_config, m_settings, m_handle, ApplyChecks{}, [&](const ParameterWrite& w, bool ok) {
        observed.emplace_back(w, ok);
    });
    EXPECT_EQ(result.state, ApplyState::Applied);
    EXPECT_EQ(result.written, kDefaultWrites);
    EXPECT_EQ(recorded(simulator()), kDefaultWrites);
    EXPECT_EQ(observed.size(), kApplyWriteCount);
    EXPECT_FALSE(result.refused.has_value());
    EXPECT_FALSE(simulator().inConfigMode());
    // With 18 writes this comes to 21 frames. The exact total also shows that nothing was sent
    // twice and that configuration mode was not entered again between writes.
    EXPECT_EQ(simulator().framesReceived(), 1 + 1 + kWrites + 1); // identify, enter, writes, exit
    EXPECT_TRUE(result.configSaved);
    EXPECT_TRUE(fs::exists(m_dir / "appConfig.xml"));
}

TEST_F(ApplyConfigurationTest, ARefusedWriteEndsTheSequenceAndTheConfigurationMode)
{
    SimulatorOptions options = takingEachWrite();
    // Counted from 1, so four writes succeed first: range, delay, gate 0 and gate 1. The refused
    // one is entry 4 of kDefaultWrites, and its value 0x03E80002 ends in 2, the gate's index
    // counted from 0.
    options.refuseWrite = 5; // the third gate
    const ApplyOutcome result = connectAndApply(options);
    EXPECT_EQ(result.state, ApplyState::Partial);
    EXPECT_EQ(result.stop, ApplyStop::WriteFailed);
    const std::vector<ParameterWrite> firstFour(kDefaultWrites.begin(), kDefaultWrites.begin() + 4);
    EXPECT_EQ(result.written, firstFour);
    EXPECT_EQ(recorded(simulator()), firstFour);
    ASSERT_TRUE(result.refused.has_value());
    EXPECT_EQ(*result.refused, (ParameterWrite{4, 0x03E80002u}));
    EXPECT_EQ(result.error.code, RadarDeviceErrorCode::Refused);
    EXPECT_FALSE(simulator().inConfigMode());
    EXPECT_TRUE(Kelto_Interface_RadarDevice_IsConnected(m_handle)); // no disconnect follows
}

// A left-out value shortens the plan instead of being sent as some substitute. From the full 18
// writes, a negative range drops id 1 and gives 17, a negative delay drops id 3 and gives 17, and
// both together give 16, so the plan then starts directly with the gates, id 4.
TEST_F(ApplyConfigurationTest, ANegativeRangeIndexOrDelayIsLeftOut)
{
    struct Case
    {
        double range;
        std::int32_t delay;
        std::vector<std::uint16_t> firstIds;
        std::size_t count;
    };
    for (const Case& c : {Case{-1.0, 5, {3, 4}, 17}, Case{2.25, -5, {1, 4}, 17}, Case{-3.0, -1, {4, 4}, 16}}) {
        m_config.DetectMaxRange = c.range;
        m_config.InactiveTime = c.delay;
        const std::vector<ParameterWrite> plan = planParameterWrites(ComputeDeviceSettings(m_config));
        ASSERT_EQ(plan.size(), c.count);
        EXPECT_EQ(plan[0].id, c.firstIds[0]);
        EXPECT_EQ(plan[1].id, c.firstIds[1]);
        // The last gate stays at the end in every case, so only the leading entries are affected.
        EXPECT_EQ(plan.back(), (ParameterWrite{4, 0x0122000Fu}));
    }
    // m_config still holds the last case of the loop, range -3.0 and delay -1, which is why 16
    // writes are expected here.
    const ApplyOutcome result = connectAndApply();
    EXPECT_EQ(result.state, ApplyState::Applied);
    EXPECT_EQ(recorded(simulator()).size(), 16u);
    EXPECT_EQ(simulator().values().MAX_RANGE_IDX, 2); // untouched power-up value
}

TEST_F(ApplyConfigurationTest, WithoutAConnectionStoresTheFileAndWritesNothing)
{
    // The simulator runs but no connection is opened, so the frame count of 0 below shows that the
    // apply sent nothing, not even an identify.
    startSimulator();
    m_config.InactiveTime = 9;
    const ApplyOutcome result = applyAndVerify(m_config, m_settings, m_handle, ApplyChecks{});
    EXPECT_EQ(result.state, ApplyState::NotConnected);
    EXPECT_TRUE(result.written.empty());
    EXPECT_TRUE(result.configSaved);
    EXPECT_EQ(simulator().framesReceived(), 0);
    RadarConfig reloaded;
    // Reads through a new document on the same path, so the value has to come from the stored file
    // and not from anything m_settings holds in memory.
    LoadAppConfig(AppConfigDocument(m_dir / "appConfig.xml"), reloaded);
    EXPECT_EQ(reloaded.InactiveTime, 9);
}

TEST_F(ApplyConfigurationTest, NoiseAndReportsBetweenAnswersDoNotDisturbIt)
{
    SimulatorOptions options;
    options.noise = true;
    const ApplyOutcome result = connectAndApply(options);
    EXPECT_EQ(result.state, ApplyState::Applied);
    // Comparing the whole list catches a write that was skipped or repeated because noise was
    // taken for an answer.
    EXPECT_EQ(recorded(simulator()), kDefaultWrites);
}

TEST_F(ApplyConfigurationTest, ALostOrDamagedAnswerIsSentAgainAndTheApplyPasses)
{
    // Answers: 1 IDENTIFY, 2 ENTER_CONFIG, 3 to 20 the writes, 21 EXIT_CONFIG. The module
    // took gate 0's write before its answer was lost, so it takes it twice, as the same value.
    std::vector<ParameterWrite> gate0Twice = kDefaultWrites;
    // Gate 0 is entry 2, after range and delay, so inserting at position 3 puts the repeat
    // directly behind it, as a resend before the next write would.
    gate0Twice.insert(gate0Twice.begin() + 3, ParameterWrite{4, 0xEA600000u});
    struct Case
    {
        const char* name;
        int drop;
        int damage;
        // Refers to gate0Twice or kDefaultWrites, which both outlive the loop.
        const std::vector<ParameterWrite>& taken;
    };
    // The numbers count answers from 1, and 0 leaves that fault off. Answer 5 belongs to the third
    // write, gate 0, since two answers come before the writes; answer 21 follows the 18 writes and
    // belongs to leaving configuration mode.
    for (const Case& c : {Case{"gate 0 dropped", 5, 0, gate0Twice}, Case{"gate 0 damaged", 0, 5, gate0Twice},
                          Case{"leaving dropped", 21, 0, kDefaultWrites},
                          Case{"leaving damaged", 0, 21, kDefaultWrites}}) {
        SCOPED_TRACE(c.name);
        SimulatorOptions options = takingEachWrite();
        options.dropAnswer = c.drop;
        options.badCrcAnswer = c.damage;
        const ApplyOutcome result = connectAndApply(options);
        EXPECT_EQ(result.state, ApplyState::Applied) << result.error.message;
        // The outcome lists a resent write once, so it stays at 18 entries even where the
        // simulator recorded 19.
        EXPECT_EQ(result.written, kDefaultWrites);
        EXPECT_EQ(recorded(simulator()), c.taken);
        // Exactly one resend is expected in every round, so the count has to start again with each
        // new connection on the same handle.
        EXPECT_EQ(Kelto_Interface_RadarDevice_GetRetryCount(m_handle), 1);
        EXPECT_FALSE(simulator().inConfigMode());
        // Ends this round's connection before the next round starts another simulator and opens
        // the handle again.
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
}

TEST_F(ApplyConfigurationTest, AModuleThatDoesNotConfirmLeavingConfigurationModeFailsTheApplyWithThatCause)
{
    SimulatorOptions options;
    options.ignoreExit = true;
    options.identity.protocolVersion = 3; // one that commits: see CommitTest
    const ApplyOutcome result = connectAndApply(options);
    // Every write was accepted, yet the apply does not count as done: the stop names the leaving
    // step, the written list is complete and no write is marked as refused.
    EXPECT_EQ(result.stop, ApplyStop::LeavingFailed);
    EXPECT_EQ(result.error.code, RadarDeviceErrorCode::ConfigModeNotLeft);
    EXPECT_EQ(result.error.message, "the module did not leave configuration mode; power it again");
    EXPECT_EQ(result.written, kDefaultWrites);
    EXPECT_FALSE(result.refused.has_value());
    EXPECT_TRUE(simulator().inConfigMode());

    // Reading back ends the same way, whatever the values read.
    const VerifyResult verified = verifyWrites(m_handle, result.written);
    EXPECT_EQ(verified.outcome, VerifyOutcome::Failed);
    // No single write is to blame, so there is no entry at which the comparison stopped; the cause
    // is found only in the error code.
    EXPECT_FALSE(verified.stoppedAt.has_value());
    EXPECT_EQ(verified.error.code, RadarDeviceErrorCode::ConfigModeNotLeft);
    const ReadBackResult read = readModuleValues(m_handle);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error.code, RadarDeviceErrorCode::ConfigModeNotLeft);
}
