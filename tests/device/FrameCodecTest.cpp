// SPDX-License-Identifier: Apache-2.0
#include "device/FrameCodec.h"
#include "device/Protocol.h"

#include <gtest/gtest.h>

using namespace vyrn::device::protocol;

namespace {

using Bytes = std::vector<std::uint8_t>;

// SET_PARAM, sequence 7, gate 0 at 60000: CRC worked out apart from this code.
const Bytes kSetGate0 = {0x5A, 0xA5, 0x00, 0x07, 0x10, 0x00, 0x06, 0x00,
                         0x04, 0x00, 0x00, 0x00, 0x60, 0xEA, 0xF6, 0xE8};
// The module's OK answer to it.
const Bytes kSetGate0Answer = {0x5A, 0xA5, 0x80, 0x07, 0x10, 0x00, 0x02, 0x00, 0x00, 0x00, 0x17, 0x22};

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// next() is asked until it has nothing more after each byte, because giving up a false start can
// release a frame already waiting behind it.
std::vector<Frame> decodeByteByByte(const Bytes& bytes)
{
    FrameDecoder decoder;
    std::vector<Frame> frames;
    for (std::uint8_t b : bytes) {
        decoder.feed(&b, 1);
        while (auto f = decoder.next())
            frames.push_back(*f);
    }
    return frames;
}

} // namespace

TEST(FrameCodec, CrcCheckValue)
{
    // The usual check text for CRC algorithms; 0x29B1 is the published result for
    // CRC-16/CCITT-FALSE.
    const Bytes text = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc16CcittFalse(text.data(), text.size()), 0x29B1);
}

TEST(FrameCodec, EncodesLittleEndianFieldsAndCrc)
{
    Bytes payload;
    putU16(payload, 4);
    // Gate and value written as one number: the low half 0 gives 00 00, the high half 0xEA60,
    // which is 60000, gives 60 EA.
    putU32(payload, 0xEA600000);
    EXPECT_EQ(encodeFrame(Frame{0, 7, CMD_SET_PARAM, payload}), kSetGate0);
    EXPECT_EQ(encodeFrame(Frame{0, 1, CMD_IDENTIFY, {}}),
              (Bytes{0x5A, 0xA5, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0xF5, 0xD2}));
}

TEST(FrameCodec, DecodesWhatItEncodesUpToTheLargestPayload)
{
    // The payload repeats the second start byte, which must not be taken for a new frame.
    Frame largest{kModuleFlag, 200, CMD_GET_PARAM, Bytes(kMaxPayload, 0xA5)};
    EXPECT_EQ(decodeFrames(encodeFrame(largest)), std::vector<Frame>{largest});
    // One byte over the limit gives an empty result, not a shortened frame.
    largest.payload.push_back(0);
    EXPECT_TRUE(encodeFrame(largest).empty());
}

TEST(FrameCodec, ByteAtATimeGivesTheSameFramesAsAllAtOnce)
{
    Bytes badCrc = kSetGate0Answer;
    badCrc.back() ^= 0x01;
    // The extra 5A bytes sit right before a real 5A A5, so a decoder that drops the byte after a
    // failed match would lose the first good frame.
    const Bytes stream = join({{0x00, 0x5A, 0x5A}, kSetGate0, badCrc, {0x5A, 0xA5, 0x80, 0x07, 0x10, 0x00, 0x41, 0x00}, kSetGate0Answer, {0xA5, 0x5A}});
    const std::vector<Frame> all = decodeFrames(stream);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].command, CMD_SET_PARAM);
    EXPECT_TRUE(all[1].fromModule());
    EXPECT_EQ(decodeByteByByte(stream), all);
}

TEST(FrameCodec, DropsDamagedFramesAndFindsTheNextOne)
{
    Bytes badCrc = kSetGate0Answer;
    badCrc[9] ^= 0x01;                                                      // status byte changed, CRC kept: an OK that is not one
    const Bytes tooLong = {0x5A, 0xA5, 0x80, 0x07, 0x10, 0x00, 0x41, 0x00}; // 65 bytes claimed
    // Both start bytes occur but never as the pair 5A A5, and the last 5A touches the answer's
    // own.
    const Bytes noise = {0x13, 0x5A, 0x00, 0xA5, 0x5A};
    struct Case
    {
        const char* name;
        Bytes before;
    };
    for (const Case& c : {Case{"bad CRC", badCrc}, Case{"length above 64", tooLong}, Case{"noise", noise}}) {
        const auto frames = decodeFrames(join({c.before, kSetGate0Answer}));
        ASSERT_EQ(frames.size(), 1u) << c.name;
        // Encoding again compares flags, sequence, command and payload in one step.
        EXPECT_EQ(encodeFrame(frames[0]), kSetGate0Answer) << c.name;
    }
    EXPECT_TRUE(decodeFrames(badCrc).empty());
}

TEST(FrameCodec, ACutHeaderDoesNotHoldBackTheAnswerBehindIt)
{
    // Looks like the start of a frame of 4 bytes but never ends; the answer follows at once.
    const Bytes cut = {0x5A, 0xA5, 0x80, 0x01, 0x10, 0x00, 0x04, 0x00, 0x12};
    // The cut frame claims 8 + 4 + 2 = 14 bytes and has 9, so the first 5 bytes of the answer fill
    // it up and the CRC fails. The search must then resume just behind the false start; skipping
    // all 14 would lose the answer.
    FrameDecoder decoder;
    const Bytes stream = join({cut, kSetGate0Answer});
    decoder.feed(stream.data(), stream.size());
    const auto frame = decoder.next();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(encodeFrame(*frame), kSetGate0Answer);
    EXPECT_EQ(decoder.pending(), 0u);
}

TEST(FrameCodec, WaitsForTheRestOfACutFrame)
{
    FrameDecoder decoder;
    // Ten of the 16 bytes: the whole header and two of the six payload bytes, so the length is
    // known but not yet met.
    decoder.feed(kSetGate0.data(), 10);
    EXPECT_FALSE(decoder.next().has_value());
    decoder.feed(kSetGate0.data() + 10, kSetGate0.size() - 10);
    EXPECT_TRUE(decoder.next().has_value());
}

TEST(FrameCodec, TellsWhatADamagedFrameClaimedToBeAndNothingForNoise)
{
    Bytes badCrc = kSetGate0Answer;
    badCrc[9] ^= 0x01;
    const Bytes tooLong = {0x5A, 0xA5, 0x80, 0x07, 0x10, 0x00, 0x41, 0x00};
    FrameDecoder decoder;
    const Bytes stream = join({{0x13, 0x5A, 0x00}, tooLong, badCrc, kSetGate0Answer});
    decoder.feed(stream.data(), stream.size());
    // A single call passes over the noise and both damaged frames to reach the good one.
    ASSERT_TRUE(decoder.next().has_value());
    const std::vector<DamagedHeader> damaged = decoder.takeDamaged();
    ASSERT_EQ(damaged.size(), 1u); // the bad CRC only: noise and an impossible length claim nothing
    EXPECT_EQ(damaged[0].flags, kModuleFlag);
    EXPECT_EQ(damaged[0].sequence, 7);
    EXPECT_EQ(damaged[0].command, CMD_SET_PARAM);
    EXPECT_TRUE(decoder.takeDamaged().empty()); // taken once
}
