// SPDX-License-Identifier: Apache-2.0
// What a module says of itself, in the three forms of the answer, and how long a request a
// host may send it.
#include "device/FrameCodec.h"
#include "device/Identity.h"
#include "device/Protocol.h"
#include "tools/vyrnsim/ModuleModel.h"

#include <gtest/gtest.h>

using namespace vyrn::device::protocol;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A version-4 answer laid out by hand from the field table.
const Bytes kVersion4Answer = {
    0x00, 0x00,             // status
    0x04, 0x00,             // protocol version
    0x04, 0x03, 0x02, 0x01, // firmware version 0x01020304
    0x0D, 0x0C, 0x0B, 0x0A, // serial number 0x0A0B0C0D
    0x31, 0x4D,             // hardware id
    0x00, 0x02,             // max request payload 512
    0x04,                   // window
    0x01,                   // running slot
    0x01,                   // slot state: trial
    0x00,                   // reserved
    0x07, 0x00, 0x00, 0x00, // security counter
    0x00, 0x00, 0x02, 0x00, // slot capacity 128 KiB
    0x00, 0x10,             // sector size 4096
};

} // namespace

TEST(Identity, ReadsEveryFieldOfTheVersion4Answer)
{
    const auto id = decodeIdentifyAnswer(kVersion4Answer);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->protocolVersion, 4);
    EXPECT_EQ(id->firmwareVersion, 0x01020304u);
    EXPECT_EQ(id->serialNumber, std::optional<std::uint32_t>(0x0A0B0C0D));
    EXPECT_EQ(id->hardwareId, 0x4D31);
    EXPECT_EQ(id->maxRequestPayload, 512);
    EXPECT_EQ(id->window, 4);
    EXPECT_EQ(id->runningSlot, 1);
    EXPECT_EQ(id->slotState, 1);
    EXPECT_EQ(id->securityCounter, 7u);
    EXPECT_EQ(id->slotCapacity, 128u * 1024u);
    EXPECT_EQ(id->sectorSize, 4096);
    EXPECT_EQ(encodeIdentifyAnswer(*id, STATUS_OK), kVersion4Answer);
}

TEST(Identity, EachVersionAnswersInItsOwnFormAndOnlyThoseSizesAreAnswers)
{
    // The simulator's defaults: serial 0x56310001, firmware 0x00010000, board 0x4D31,
    // requests up to 1024, window 8, 256 KiB slots of 4 KiB sectors.
    const Bytes v1 = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00};
    const Bytes v3 = {0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x31, 0x56};
    const Bytes v4 = {0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x31, 0x56, 0x31, 0x4D, 0x00,
                      0x04, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x10};
    EXPECT_EQ(encodeIdentifyAnswer(vyrn::sim::simulatedIdentity(1), STATUS_OK), v1);
    EXPECT_EQ(encodeIdentifyAnswer(vyrn::sim::simulatedIdentity(3), STATUS_OK), v3);
    EXPECT_EQ(encodeIdentifyAnswer(vyrn::sim::simulatedIdentity(4), STATUS_OK), v4);
    EXPECT_EQ(decodeIdentifyAnswer(v1)->serialNumber, std::nullopt);
    EXPECT_EQ(decodeIdentifyAnswer(v3)->maxRequestPayload, 0);
    EXPECT_EQ(*decodeIdentifyAnswer(v4), vyrn::sim::simulatedIdentity(4));
    for (std::size_t size : {0, 2, 7, 9, 11, 13, 29, 31, 64})
        EXPECT_FALSE(decodeIdentifyAnswer(Bytes(size, 0))) << size;
}

TEST(Identity, HostSendsMoreThan64BytesOnlyToAModuleThatAnnouncedIt)
{
    struct Case
    {
        std::uint16_t version;
        std::uint16_t announced;
        std::size_t limit;
    };
    for (const Case c : {Case{1, 0, 64}, Case{3, 0, 64}, Case{3, 1024, 64}, Case{4, 128, 128},
                         Case{4, 1024, 1024}, Case{4, 0, 64}, Case{4, 40, 64}, Case{4, 5000, 1024}}) {
        RadarModuleIdentity id;
        id.protocolVersion = c.version;
        id.maxRequestPayload = c.announced;
        EXPECT_EQ(requestPayloadLimit(id), c.limit) << c.version << " " << c.announced;
    }
    // The receiver of an older module drops a longer frame as noise; one that announced
    // more takes it.
    const Frame longRequest{0, 9, CMD_IDENTIFY, Bytes(200, 0x11)};
    EXPECT_TRUE(encodeFrame(longRequest).empty());
    const Bytes bytes = encodeFrame(longRequest, 1024);
    ASSERT_EQ(bytes.size(), 210u);
    FrameDecoder older;
    older.feed(bytes.data(), bytes.size());
    EXPECT_FALSE(older.next());
    FrameDecoder announced(1024);
    announced.feed(bytes.data(), bytes.size());
    EXPECT_EQ(announced.next(), longRequest);
}
