// SPDX-License-Identifier: Apache-2.0
// The firmware update against the simulator's flash over a pseudo-terminal: the whole road,
// the refusals before and by the module, a cut and its resume, the trial that reverts, and a
// module whose answers make no sense or that does not come back.
#include "FirmwareImages.h"
#include "device/FirmwareCommands.h"
#include "operations/FirmwareUpdate.h"
#include "operations/ModuleConnection.h"
#include "tools/vyrnsim/ModuleSimulator.h"
#include "../common/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vyrn::device::protocol;
using vyrn::device::firmware::ImageFile;
using vyrn::ops::FirmwareOutcome;
using vyrn::ops::FirmwareUpdateOptions;
using vyrn::ops::FirmwareUpdateResult;
using vyrn::ops::ModuleConnection;
using vyrn::sim::DataFault;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;

namespace {

SimulatorOptions quickModule()
{
    SimulatorOptions o;
    o.frameMs = 0;
    o.firmware.timing = {0, 0};
    o.restartMs = 0;
    return o;
}

class FirmwareUpdateTest : public ::testing::Test
{
protected:
    void start(SimulatorOptions options = quickModule())
    {
        m_module = std::make_unique<ModuleSimulator>(std::move(options));
        std::string error;
        ASSERT_TRUE(m_module->start(&error)) << error;
    }
    FirmwareUpdateResult update(const ImageFile& image, FirmwareUpdateOptions options = {})
    {
        ModuleConnection connection;
        if (!connection.open(m_module->devicePath()))
            return {};
        options.pollInterval = std::chrono::milliseconds(5);
        return vyrn::ops::updateFirmware(connection.handle(), *connection.identity(), image, options);
    }
    ModuleSimulator& module() { return *m_module; }

    TempFolder m_folder;
    std::unique_ptr<ModuleSimulator> m_module;
};

} // namespace

TEST_F(FirmwareUpdateTest, UpdatesConfirmsAndKeepsTheConfiguration)
{
    start();
    const auto before = module().values();
    const ImageFile image = testImage(20000, 0x00020100, 3);
    const FirmwareUpdateResult r = update(image);
    ASSERT_EQ(r.outcome, FirmwareOutcome::Updated) << r.message;
    EXPECT_EQ(r.versionBefore, 0x00010000u);
    EXPECT_EQ(r.versionAfter, 0x00020100u);
    EXPECT_EQ(r.bytesSent, 20000u);
    const auto now = module().firmware();
    EXPECT_EQ(now.runningSlot, 1);
    EXPECT_EQ(now.slotState, kSlotConfirmed);
    EXPECT_EQ(now.version, 0x00020100u);
    EXPECT_EQ(now.securityCounter, 3u); // raised by the confirm
    EXPECT_EQ(module().values(), before);
    // Confirmed: a power cycle keeps the new firmware.
    module().powerCycle();
    EXPECT_EQ(module().firmware().version, 0x00020100u);
}

// Checked against IDENTIFY before anything is sent, or refused by the module at FW_BEGIN
// before any data: the module runs its old firmware, nothing written.
TEST_F(FirmwareUpdateTest, RefusalsSayWhyAndSendNoData)
{
    const auto otherKey = vyrn::device::firmware::generateKeyPair();
    struct Case
    {
        const char* name;
        ImageFile image;
        std::uint32_t moduleCounter;
        std::uint16_t moduleStatus; // 0: refused before FW_BEGIN
        const char* words;
    } cases[] = {
        {"another board", testImage(4096, 0x00020000, 1, 0x1234), 0, 0, "board 0x1234"},
        {"a downgrade", testImage(4096, 0x00020000, 2), 5, 0, "downgrade"},
        {"too large", testImage(256 * 1024 + 1), 0, 0, "larger than the module's slot"},
        {"an untrusted key", testImage(4096, 0x00020000, 1, 0x4D31, otherKey.secretKey), 0, STATUS_BAD_SIGNATURE,
         "not trusted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorOptions o = quickModule();
        o.identity.securityCounter = c.moduleCounter;
        start(o);
        const FirmwareUpdateResult r = update(c.image);
        EXPECT_EQ(r.outcome, FirmwareOutcome::Refused);
        EXPECT_EQ(r.moduleStatus, c.moduleStatus);
        EXPECT_NE(r.message.find(c.words), std::string::npos) << r.message;
        EXPECT_EQ(module().requestsReceived(CMD_FW_BEGIN), c.moduleStatus ? 1 : 0);
        EXPECT_EQ(module().requestsReceived(CMD_FW_DATA), 0);
        EXPECT_EQ(module().firmware().version, 0x00010000u);
    }
}

TEST_F(FirmwareUpdateTest, AModuleBeforeVersionFourIsOfferedNoUpdate)
{
    SimulatorOptions o = quickModule();
    o.identity = vyrn::sim::simulatedIdentity(3);
    start(o);
    const FirmwareUpdateResult r = update(testImage(4096));
    EXPECT_EQ(r.outcome, FirmwareOutcome::Refused);
    EXPECT_NE(r.message.find("protocol version 3"), std::string::npos) << r.message;
    EXPECT_EQ(module().requestsReceived(CMD_FW_BEGIN), 0);
}

// After a cut in the data phase the module holds whole sectors; the update again sends from
// there, and sends again at most the window's bytes and one sector.
TEST_F(FirmwareUpdateTest, ACutInTheDataPhaseResumesFromTheModulesOffset)
{
    const ImageFile image = testImage(64 * 1024);
    SimulatorOptions o = quickModule();
    o.firmware.flashPath = (m_folder / "flash").string();
    o.cutAtByte = 30000;
    start(o);
    const FirmwareUpdateResult cut = update(image);
    ASSERT_EQ(cut.outcome, FirmwareOutcome::Interrupted) << cut.message;
    EXPECT_NE(cut.message.find("runs its old firmware"), std::string::npos) << cut.message;
    EXPECT_TRUE(module().firmware().powerCut);

    o.cutAtByte = 0;
    start(o); // the power back, on the same flash
    EXPECT_EQ(module().firmware().version, 0x00010000u);
    const FirmwareUpdateResult again = update(image);
    ASSERT_EQ(again.outcome, FirmwareOutcome::Updated) << again.message;
    EXPECT_GT(again.resumedFrom, 0u);
    EXPECT_EQ(again.resumedFrom % 4096, 0u);
    EXPECT_LE(cut.bytesSent + again.bytesSent - image.body.size(), 8u * 1020u + 4096u);
}

// A trial that is not confirmed goes back to the slot before at the next start.
TEST_F(FirmwareUpdateTest, ATrialNotConfirmedRevertsAtTheNextStart)
{
    SimulatorOptions o = quickModule();
    start(o);
    ModuleConnection connection;
    ASSERT_TRUE(connection.open(module().devicePath()));
    const ImageFile image = testImage(8192);
    std::vector<std::uint8_t> answer;
    const auto request = [&](std::uint16_t command, const std::vector<std::uint8_t>& payload, std::size_t size) {
        EXPECT_TRUE(Kelto_Interface_RadarDevice_Request(connection.handle(), command, payload, size, 500, &answer));
        return getU16(answer.data());
    };
    ASSERT_EQ(request(CMD_FW_ACTIVATE, {}, kStatusPayload), STATUS_NO_UPDATE); // nothing verified
    ASSERT_EQ(request(CMD_FW_BEGIN, image.headerBytes, kFwOffsetAnswer), STATUS_OK);
    ASSERT_EQ(request(CMD_FW_VERIFY, {}, kFwVerifyAnswer), STATUS_BODY_INCOMPLETE);
    for (std::uint32_t at = 0; at < 8192; at += 1000)
        request(CMD_FW_DATA, encodeDataRequest(at, image.body.data() + at, std::min<std::size_t>(1000, 8192 - at)),
                kFwOffsetAnswer);
    ASSERT_EQ(request(CMD_FW_VERIFY, {}, kFwVerifyAnswer), STATUS_OK);
    ASSERT_EQ(request(CMD_FW_ACTIVATE, {}, kStatusPayload), STATUS_OK);
    EXPECT_EQ(module().firmware().slotState, kSlotTrial);
    EXPECT_EQ(module().firmware().version, 0x00020000u);
    ASSERT_EQ(request(CMD_FW_BEGIN, image.headerBytes, kFwOffsetAnswer), STATUS_NO_UPDATE); // confirm first
    module().powerCycle();
    EXPECT_EQ(module().firmware().slotState, kSlotConfirmed);
    EXPECT_EQ(module().firmware().runningSlot, 0);
    EXPECT_EQ(module().firmware().version, 0x00010000u);
}

// A new firmware whose configuration does not read back as the old one's is not confirmed:
// the module is restarted and runs its old firmware.
TEST_F(FirmwareUpdateTest, ANewFirmwareThatFailsTheReadBackIsReverted)
{
    SimulatorOptions o = quickModule();
    o.firmware.trialMisreadGate = 3;
    start(o);
    const FirmwareUpdateResult r = update(testImage(8192));
    EXPECT_EQ(r.outcome, FirmwareOutcome::Reverted) << r.message;
    EXPECT_NE(r.message.find("another configuration"), std::string::npos) << r.message;
    EXPECT_EQ(module().requestsReceived(CMD_RESTART), 1);
    EXPECT_EQ(module().requestsReceived(CMD_FW_CONFIRM), 0);
    EXPECT_EQ(module().firmware().version, 0x00010000u);
    EXPECT_EQ(module().firmware().slotState, kSlotConfirmed);
}

// Answers that make no sense, and a module that does not come back: each ends within its
// bound with the module on its old firmware.
TEST_F(FirmwareUpdateTest, AModuleThatMisleadsOrStaysAwayEndsTheUpdate)
{
    struct Case
    {
        const char* name;
        DataFault fault;
        int restartMs;
        const char* words;
    } cases[] = {
        {"an offset past the body", DataFault::PastTheEnd, 0, "of a body of"},
        {"back to the start forever", DataFault::BackToZero, 0, "keeps asking"},
        {"no return after the activation", DataFault::None, 1500, "did not come back within 200 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorOptions o = quickModule();
        o.firmware.dataFault = c.fault;
        o.restartMs = c.restartMs;
        start(o);
        FirmwareUpdateOptions options;
        options.restartLimit = std::chrono::milliseconds(200);
        const FirmwareUpdateResult r = update(testImage(16 * 1024), options);
        EXPECT_EQ(r.outcome, FirmwareOutcome::Failed);
        EXPECT_NE(r.message.find(c.words), std::string::npos) << r.message;
        module().powerCycle(); // not confirmed: the old firmware
        EXPECT_EQ(module().firmware().version, 0x00010000u);
    }
}
