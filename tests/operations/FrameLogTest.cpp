// SPDX-License-Identifier: Apache-2.0
// The raw frame log: a ring of the last frames, its lines, and the log a connection keeps.
#include "device/Protocol.h"
#include "operations/FrameLog.h"
#include "operations/ModuleConnection.h"
#include "tests/operations/SimulatedModule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using vyrn::ops::frameLogLine;
using vyrn::ops::frameLogText;
using vyrn::ops::FrameLog;
using vyrn::ops::LoggedFrame;
using vyrn::ops::ModuleConnection;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Fills the frame with one repeated byte, so its first byte tells which frame it is and its size
// can vary on its own.
void add(FrameLog& log, std::uint8_t first, std::size_t size = 1)
{
    Bytes bytes(size, first);
    log.add(RadarTraceDirection::Sent, bytes.data(), bytes.size());
}

// Needs frames of at least one byte, since front() of an empty one is undefined; add() gives one
// by default.
std::vector<std::uint8_t> firstBytes(const std::vector<LoggedFrame>& frames)
{
    std::vector<std::uint8_t> firsts;
    for (const LoggedFrame& f : frames)
        firsts.push_back(f.bytes.front());
    return firsts;
}

} // namespace

TEST(FrameLog, KeepsTheLastFramesOldestFirstAndCountsAllSeen)
{
    FrameLog log(3);
    add(log, 1);
    add(log, 2);
    EXPECT_EQ(firstBytes(log.frames()), (Bytes{1, 2}));
    // Five frames into three places: 1 and 2 drop out. The sizes 40, 1 and 7 make a slot take
    // frames of unlike length.
    add(log, 3, 40);
    add(log, 4);
    add(log, 5, 7);
    const std::vector<LoggedFrame> kept = log.frames();
    EXPECT_EQ(firstBytes(kept), (Bytes{3, 4, 5}));
    EXPECT_EQ(kept[2].bytes, Bytes(7, 5)); // a reused slot holds the new frame's bytes only
    EXPECT_EQ(log.seen(), 5u);
    // One frame for each number up to 99, so from here a frame's byte equals its place in the
    // count of all seen.
    for (std::uint8_t i = 6; i < 100; ++i)
        add(log, i);
    EXPECT_EQ(firstBytes(log.frames()), (Bytes{97, 98, 99}));
    // A reader takes only what is new to it, and no more than the ring still holds.
    std::uint64_t seen = 0;
    // The argument is the count the reader had reached, not an index into the ring: after 97 come
    // 98 and 99, and the new count comes back through the pointer.
    EXPECT_EQ(firstBytes(log.framesAfter(97, &seen)), (Bytes{98, 99}));
    EXPECT_EQ(seen, 99u);
    EXPECT_TRUE(log.framesAfter(99).empty());
    // Frames 11 to 96 are already overwritten, so a reader this far behind gets the three still
    // held.
    EXPECT_EQ(firstBytes(log.framesAfter(10)), (Bytes{97, 98, 99}));
    log.clear();
    EXPECT_TRUE(log.frames().empty());
    EXPECT_EQ(log.seen(), 0u);
    add(log, 1);
    // The count restarted at the clear and is now 1. A reader still holding 99 is given what the
    // log has, where a plain comparison would leave it with nothing.
    EXPECT_EQ(firstBytes(log.framesAfter(99)), (Bytes{1})); // a count from before the clear
}

TEST(FrameLog, LinesGiveTimeDirectionAndHex)
{
    using namespace std::chrono;
    // Microseconds since the Unix epoch: 1797382923 whole seconds give 01:02:03, and the last six
    // digits, 456789, are the fraction in the lines below. The cast is needed because the clock's
    // own tick differs between platforms.
    const system_clock::time_point t{duration_cast<system_clock::duration>(microseconds(1797382923456789LL))};
    struct Case
    {
        RadarTraceDirection direction;
        Bytes bytes;
        const char* line;
    } cases[] = {
        {RadarTraceDirection::Sent, {0x5A, 0xA5, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0xF5, 0xD2}, "2026-12-16T01:02:03.456789Z > 5A A5 00 01 01 00 00 00 F5 D2"},
        {RadarTraceDirection::Received, {0x0F, 0xA0}, "2026-12-16T01:02:03.456789Z < 0F A0"},
        {RadarTraceDirection::Resent, {0xFF}, "2026-12-16T01:02:03.456789Z > FF (retry: the answer was lost or damaged)"},
    };
    std::vector<LoggedFrame> frames;
    std::string text;
    for (const Case& c : cases) {
        frames.push_back(LoggedFrame{t, c.direction, c.bytes});
        EXPECT_EQ(frameLogLine(frames.back()), c.line);
        // The text ends each line with a newline, the last one included.
        text += std::string(c.line) + "\n";
    }
    EXPECT_EQ(frameLogText(frames), text);
}

TEST(FrameLog, TellsAReaderOncePerBatchAndTakesFramesFromAnyThread)
{
    FrameLog log(64);
    int told = 0;
    log.setChanged([&] { ++told; });
    add(log, 1);
    add(log, 2);
    // The callback runs inside add(), so the count can be checked at once. The second frame finds
    // the reader already told; the frames() call below is the read that lets the third tell it
    // again.
    EXPECT_EQ(told, 1); // not again until the reader has read
    EXPECT_EQ(log.frames().size(), 2u);
    add(log, 3);
    EXPECT_EQ(told, 2);

    // The callback goes before the threads start, since told is a plain int that several writers
    // must not touch.
    log.setChanged({});
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&log] {
            for (int i = 0; i < 1000; ++i)
                add(log, 7, 20);
        });
    // The counts below are exact only once all writers have ended: 3 frames from above and 4 times
    // 1000 make 4003, of which the ring holds 64.
    for (std::thread& w : writers)
        w.join();
    EXPECT_EQ(log.seen(), 4003u);
    EXPECT_EQ(log.frames().size(), 64u);
}

TEST(ModuleConnectionFrameLog, KeepsEveryFrameOfTheLineBesideTheTraceAndAcrossOpens)
{
    auto module = startedSimulator();
    ModuleConnection connection;
    std::vector<RadarTraceDirection> traced;
    connection.setTrace([&](RadarTraceDirection d, const std::uint8_t*, std::size_t) { traced.push_back(d); });
    // Sixteen places are more than the eight frames this test makes, so none drops out and each
    // exchange shows as two more. The reference is used until the end, across a close, a second
    // open and a move of the connection.
    FrameLog& log = connection.keepFrameLog(16);
    ASSERT_TRUE(connection.open(module->devicePath())) << connection.error().message;
    std::vector<LoggedFrame> frames = log.frames();
    // Opening asks the module for its identity: one request and one answer.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].direction, RadarTraceDirection::Sent);
    EXPECT_EQ(frames[1].direction, RadarTraceDirection::Received);
    // The request as it went on the wire: sync, flags, sequence, IDENTIFY, no payload, CRC.
    ASSERT_EQ(frames[0].bytes.size(), 10u);
    EXPECT_EQ(frames[0].bytes[0], 0x5A);
    EXPECT_EQ(frames[0].bytes[3], 0x01);
    EXPECT_EQ(traced.size(), 2u); // the trace still sees what it saw

    // Asked again: the same module answers, and the log has the exchange.
    ASSERT_TRUE(connection.identifyAgain()) << connection.error().message;
    // One IDENTIFY came from open() and one from identifyAgain().
    EXPECT_EQ(module->requestsReceived(vyrn::device::protocol::CMD_IDENTIFY), 2);
    ASSERT_TRUE(connection.identity());
    EXPECT_EQ(log.frames().size(), 4u);

    connection.close();
    ASSERT_TRUE(connection.open(module->devicePath())) << connection.error().message;
    EXPECT_EQ(log.frames().size(), 6u);
    ModuleConnection moved = std::move(connection);
    ASSERT_TRUE(moved.identifyAgain());
    // The log has to stay at the same address when its connection is moved, or references handed
    // out earlier would dangle.
    EXPECT_EQ(moved.frameLog(), &log);
    EXPECT_EQ(log.frames().size(), 8u);
}

TEST(ModuleConnectionFrameLog, AskingAgainOfAGoneModuleFailsAndKeepsWhatItSaid)
{
    SimulatedModuleOptions options;
    // A chosen number, so the identity checked at the end can be told to be the one read at open.
    options.serialNumber = 4242;
    auto module = startedSimulator(options);
    ModuleConnection connection;
    ASSERT_TRUE(connection.open(module->devicePath())) << connection.error().message;
    module->vanish();
    EXPECT_FALSE(connection.identifyAgain());
    EXPECT_NE(connection.error().code, RadarDeviceErrorCode::None);
    // A failed question sets the error but leaves the last known identity in place.
    ASSERT_TRUE(connection.identity());
    EXPECT_EQ(connection.identity()->serialNumber, 4242u);

    ModuleConnection closed;
    EXPECT_FALSE(closed.identifyAgain());
    EXPECT_EQ(closed.error().code, RadarDeviceErrorCode::NotConnected);
}
