// SPDX-License-Identifier: Apache-2.0
// A module that checks a staged configuration against the host's CRC-32 before it takes it
// (protocol version 4): the CRC, the module's answers, and the apply in one exchange.
#include "config/ModuleParameters.h"
#include "device/FrameCodec.h"
#include "operations/ApplyAndVerify.h"
#include "support/Crc32.h"
#include "tests/device/SimulatorFixture.h"
#include "tools/vyrnsim/ModuleModel.h"

using namespace vyrn::config;
using namespace vyrn::device::protocol;
using namespace vyrn::ops;
using vyrn::sim::ModuleModel;
using vyrn::sim::SimulatorOptions;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Differs from what a fresh module holds in the delay and the last gate.
DeviceSettings newSettings()
{
    DeviceSettings s = ComputeDeviceSettings(RadarConfig{});
    s.INACTIVE_FRAME_NUM = 40;
    s.threshold[15] = 500;
    return s;
}

Bytes crcPayload(std::uint32_t crc)
{
    Bytes out;
    putU32(out, crc);
    return out;
}

std::uint16_t statusOf(const std::optional<Frame>& answer)
{
    return getU16(answer->payload.data());
}

class CommitTest : public SimulatorFixture
{
protected:
    ApplyOutcome applyTo(SimulatorOptions options, const DeviceSettings& settings, bool verify = true)
    {
        startSimulator(std::move(options));
        EXPECT_TRUE(openDefault()) << lastError().message;
        Kelto_Interface_RadarDevice_SetTraceCallback(m_handle, [this](RadarTraceDirection d, const std::uint8_t* b,
                                                                      std::size_t n) {
            m_trace.emplace_back(d, decodeFrames(Bytes(b, b + n)).at(0).command);
        });
        return applyAndVerify(settings, m_handle, ApplyChecks{verify});
    }
    std::vector<std::pair<RadarTraceDirection, std::uint16_t>> m_trace;
};

} // namespace

// Worked out apart from this code: the 18 values as id, index, value (little-endian) of the
// default configuration, and of range 5, delay 100, every threshold 100.
TEST(ConfigurationCrc, IsZlibsCrc32OverTheEighteenValuesInTheirOrder)
{
    const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(vyrn::support::crc32(check.data(), check.size()), 0xCBF43926u);
    EXPECT_EQ(configurationCrc(defaultDeviceSettings()), 0x92BA89E0u);
    DeviceSettings other;
    other.MAX_RANGE_IDX = 5;
    other.INACTIVE_FRAME_NUM = 100;
    other.threshold.fill(100);
    EXPECT_EQ(configurationCrc(other), 0x2BA552D1u);
    other.MAX_RANGE_IDX = -1; // no wire form: nothing a module could be asked to check
    EXPECT_EQ(configurationCrc(other), std::nullopt);
}

TEST(CommitConfig, TakesTheStagedCopyOnlyWhenItIsTheOneExpectedAndEndsConfigurationMode)
{
    const std::uint32_t defaults = *configurationCrc(defaultDeviceSettings());
    struct Case
    {
        const char* name;
        std::uint16_t protocol;
        bool enter;
        Bytes payload;
        std::uint16_t status;
        bool inConfigAfter;
    };
    for (const Case& c : {Case{"expected", 4, true, crcPayload(*configurationCrc(newSettings())), STATUS_OK, false},
                          Case{"differs", 4, true, crcPayload(defaults), STATUS_CONFIG_DIFFERS, false},
                          Case{"outside configuration mode", 4, false, crcPayload(defaults), STATUS_NOT_IN_CONFIG, false},
                          Case{"three bytes", 4, true, Bytes{1, 2, 3}, STATUS_BAD_LENGTH, true},
                          Case{"version 3", 3, true, crcPayload(defaults), STATUS_UNKNOWN_COMMAND, true}}) {
        SCOPED_TRACE(c.name);
        ModuleModel model(0, vyrn::sim::simulatedIdentity(c.protocol), vyrn::sim::emptyScene());
        std::vector<vyrn::sim::AcceptedWrite> taken;
        std::uint8_t sequence = 0;
        const auto send = [&](std::uint16_t command, Bytes payload) {
            return model.answer(Frame{0, ++sequence, command, std::move(payload)}, &taken);
        };
        if (c.enter) {
            ASSERT_EQ(statusOf(send(CMD_ENTER_CONFIG, {})), STATUS_OK);
            Bytes delay;
            putU16(delay, PARAM_INACTIVE_FRAME_NUM);
            putU32(delay, 40);
            Bytes gate;
            putU16(gate, PARAM_GATE_THRESHOLD);
            putU32(gate, PackGateThreshold(15, 500));
            ASSERT_EQ(statusOf(send(CMD_SET_PARAM, delay)), STATUS_OK);
            ASSERT_EQ(statusOf(send(CMD_SET_PARAM, gate)), STATUS_OK);
        }
        EXPECT_EQ(statusOf(send(CMD_COMMIT_CONFIG, c.payload)), c.status);
        EXPECT_EQ(model.inConfigMode(), c.inConfigAfter);
        EXPECT_EQ(model.values(), c.status == STATUS_OK ? newSettings() : defaultDeviceSettings());
    }
}

TEST_F(CommitTest, AVersion4ApplyIsOneWriteOfFourRequestsAndTheModulesCheckIsTheVerify)
{
    const ApplyOutcome done = applyTo({}, newSettings());
    EXPECT_TRUE(done.succeeded()) << done.error.message;
    EXPECT_EQ(done.state, ApplyState::Verified);
    ASSERT_TRUE(done.verify);
    EXPECT_EQ(done.verify->method, VerifyMethod::ModuleCrc);
    EXPECT_EQ(done.written, planParameterWrites(newSettings()));
    EXPECT_EQ(simulator().values(), newSettings());
    EXPECT_FALSE(simulator().inConfigMode());
    // Four requests out before the first answer came back, then the four answers.
    using D = RadarTraceDirection;
    const std::vector<std::pair<D, std::uint16_t>> expected = {
        {D::Sent, CMD_ENTER_CONFIG}, {D::Sent, CMD_SET_PARAMS}, {D::Sent, CMD_SET_PARAMS}, {D::Sent, CMD_COMMIT_CONFIG}, {D::Received, CMD_ENTER_CONFIG}, {D::Received, CMD_SET_PARAMS}, {D::Received, CMD_SET_PARAMS}, {D::Received, CMD_COMMIT_CONFIG}};
    EXPECT_EQ(m_trace, expected);
    EXPECT_EQ(simulator().requestsReceived(CMD_GET_PARAMS) + simulator().requestsReceived(CMD_EXIT_CONFIG), 0);
}

// What each failure leaves: the module's answer says it kept its configuration, and says why;
// an exchange whose answers never all come is settled with ABORT_CONFIG.
TEST_F(CommitTest, AFailedCommitChangesNothingAndSaysWhy)
{
    struct Case
    {
        const char* name;
        SimulatorOptions options;
        ApplyStop stop;
        int moduleStatus;
        bool refused;
    };
    SimulatorOptions misreading, refusing, silentCommit;
    misreading.misreadGate = 6; // the module's CRC sees the misread cell
    refusing.refuseWrite = 2;   // the first batch, entry 1: the delay
    silentCommit.ignoreExit = true;
    for (const Case& c : {Case{"staged copy differs", misreading, ApplyStop::LeavingFailed, STATUS_CONFIG_DIFFERS, false},
                          Case{"refused batch", refusing, ApplyStop::WriteFailed, STATUS_OUT_OF_RANGE, true},
                          Case{"commit unanswered", silentCommit, ApplyStop::StagingFailed, 0, false}}) {
        SCOPED_TRACE(c.name);
        const ApplyOutcome done = applyTo(c.options, newSettings());
        EXPECT_EQ(done.state, ApplyState::NothingChanged) << done.error.message;
        EXPECT_EQ(done.stop, c.stop);
        EXPECT_EQ(done.error.moduleStatus, c.moduleStatus) << done.error.message;
        EXPECT_TRUE(done.configModeLeft);
        EXPECT_TRUE(done.written.empty());
        EXPECT_EQ(done.refused.has_value(), c.refused);
        if (c.refused) {
            EXPECT_EQ(*done.refused, planParameterWrites(newSettings())[1]);
        }
        EXPECT_EQ(simulator().values(), defaultDeviceSettings());
        EXPECT_FALSE(simulator().inConfigMode());
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
        m_trace.clear();
    }
    // The words of the module's own refusal.
    const ApplyOutcome differs = applyTo(misreading, newSettings());
    EXPECT_EQ(differs.error.message, "the module's staged configuration differed (status 6)");
}

// A refused batch of values the module already held leaves the staged copy as expected:
// the module takes it, as the protocol has it.
TEST_F(CommitTest, ARefusedBatchOfValuesTheModuleHeldStillCommits)
{
    SimulatorOptions refusing;
    refusing.refuseWrite = 2;
    const ApplyOutcome done = applyTo(refusing, defaultDeviceSettings());
    EXPECT_EQ(done.state, ApplyState::Verified) << done.error.message;
    EXPECT_EQ(simulator().values(), defaultDeviceSettings());
}
