// SPDX-License-Identifier: Apache-2.0
// Over a real pseudo-terminal: identity of every version, report mode, drained reports.
#include "tests/device/SimulatorFixture.h"

#include "device/FrameCodec.h"
#include "device/Protocol.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

using vyrn::sim::simulatedIdentity;
using vyrn::sim::SimulatorOptions;

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using namespace vyrn::device::protocol;

// Drains until `want` reports have come or ten seconds pass, waiting on the port's fd.
std::vector<RadarReport> drainAtLeast(RadarDeviceHandle h, std::size_t want)
{
    // May return more than `want`, since one drain hands over whatever is waiting, or fewer once
    // the time is up, so callers check the size before they index. On a lost port PollFd gives -1,
    // which poll ignores, and the loop then runs on to its deadline.
    std::vector<RadarReport> got;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (got.size() < want && Clock::now() < deadline) {
        Kelto_Interface_RadarDevice_DrainReports(h, [&](const RadarReport& r) { got.push_back(r); });
        pollfd p{Kelto_Interface_RadarDevice_PollFd(h), POLLIN, 0};
        poll(&p, 1, 50);
    }
    return got;
}

// Drains into `collect` until `done` holds, waiting on the port's fd; false after ten seconds.
template <typename Done>
bool drainUntil(RadarDeviceHandle h, const RadarReportCallback& collect, Done done)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done() && Clock::now() < deadline) {
        Kelto_Interface_RadarDevice_DrainReports(h, collect);
        // Asked again before the wait, so that a condition the drain has just met does not cost
        // another 50 ms.
        if (done())
            break;
        pollfd p{Kelto_Interface_RadarDevice_PollFd(h), POLLIN, 0};
        // poll would merely sleep on a negative fd. The loop ends instead, and the final done()
        // still decides, because a lost port can be the very thing awaited.
        if (p.fd < 0)
            break;
        poll(&p, 1, 50);
    }
    return done();
}

// Waits, without reading, until `bytes` are waiting on the port; false after ten seconds.
bool waitForWaitingBytes(RadarDeviceHandle h, int bytes)
{
    // FIONREAD reports the unread bytes without taking them, so they are still there for the drain
    // under test. If the ioctl fails, the loop ends early with the last count.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    int waiting = 0;
    while (ioctl(Kelto_Interface_RadarDevice_PollFd(h), FIONREAD, &waiting) == 0 && waiting < bytes
           && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return waiting >= bytes;
}

// A frame every 10 ms keeps the tests that wait for several reports short. The default, version 2,
// has a report mode, which version 1 lacks.
SimulatorOptions fastFrames(int protocol = 2)
{
    SimulatorOptions o;
    o.frameMs = 10;
    o.identity.protocolVersion = static_cast<std::uint16_t>(protocol);
    return o;
}

} // namespace

using LiveReportsTest = SimulatorFixture;

// One handle and one `id` go through all three versions with no close in between, so each open has
// to replace what the last module said of itself.
TEST_F(LiveReportsTest, IdentityOfEveryVersion)
{
    RadarModuleIdentity id;
    EXPECT_FALSE(Kelto_Interface_RadarDevice_GetIdentity(m_handle, &id));
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::NotConnected);

    SimulatorOptions v4; // the simulator's own
    // Counter and slot are 0 by default; other values show that they were really read from the
    // answer.
    v4.identity.securityCounter = 3;
    v4.identity.runningSlot = 1;
    startSimulator(v4);
    ASSERT_TRUE(openDefault()) << lastError().message;
    ASSERT_TRUE(Kelto_Interface_RadarDevice_GetIdentity(m_handle, &id));
    EXPECT_EQ(id.protocolVersion, 4);
    EXPECT_EQ(id.serialNumber, std::optional<std::uint32_t>(0x56310001));
    EXPECT_EQ(id.hardwareId, 0x4D31);
    EXPECT_EQ(id.maxRequestPayload, 1024);
    EXPECT_EQ(id.window, 8);
    EXPECT_EQ(id.runningSlot, 1);
    EXPECT_EQ(id.slotState, 0);
    EXPECT_EQ(id.securityCounter, 3u);
    EXPECT_EQ(id.slotCapacity, 256u * 1024u);
    EXPECT_EQ(id.sectorSize, 4096);

    SimulatorOptions v2;
    v2.identity = simulatedIdentity(2);
    v2.identity.serialNumber = 0xCAFE0042;
    startSimulator(v2);
    ASSERT_TRUE(openDefault()) << lastError().message;
    ASSERT_TRUE(Kelto_Interface_RadarDevice_GetIdentity(m_handle, &id));
    EXPECT_EQ(id.protocolVersion, 2);
    EXPECT_EQ(id.firmwareVersion, 0x00010000u);
    EXPECT_EQ(id.serialNumber, std::optional<std::uint32_t>(0xCAFE0042));

    startSimulator(fastFrames(1));
    ASSERT_TRUE(openDefault()) << lastError().message;
    ASSERT_TRUE(Kelto_Interface_RadarDevice_GetIdentity(m_handle, &id));
    EXPECT_EQ(id.protocolVersion, 1);
    // Also shows that the serial number of the version 2 module before it has not stayed behind.
    EXPECT_EQ(id.serialNumber, std::nullopt);
    // Version 1 knows no report mode, and says so; its presence reports still come.
    EXPECT_FALSE(Kelto_Interface_RadarDevice_SetReportMode(m_handle, 1, 150));
    // Refused with a module status means that the module answered; silence would give NoAnswer.
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::Refused);
    EXPECT_EQ(lastError().moduleStatus, STATUS_UNKNOWN_COMMAND);
    const auto reports = drainAtLeast(m_handle, 3);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_FALSE(reports[0].engineering);

    Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    EXPECT_FALSE(Kelto_Interface_RadarDevice_GetIdentity(m_handle, &id));
    // After a close there is no fd to wait on, and -1 says so.
    EXPECT_EQ(Kelto_Interface_RadarDevice_PollFd(m_handle), -1);
}

// A request longer than 64 bytes: a version-4 receiver takes it (and answers IDENTIFY's
// wrong length), an older one drops it as noise and answers only the request after it.
TEST_F(LiveReportsTest, OnlyAVersion4ReceiverTakesLongRequests)
{
    for (const int version : {3, 4}) {
        SimulatorOptions o;
        // No periodic reports, so the frames read back are answers and can be counted.
        o.frameMs = 0;
        o.identity.protocolVersion = static_cast<std::uint16_t>(version);
        startSimulator(o);
        // Opened directly so that the test decides which bytes go out. O_NOCTTY keeps the terminal
        // from becoming the test's controlling one.
        const int fd = ::open(simulator().devicePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        // Without the larger limit encodeFrame returns nothing for a 200-byte payload.
        Bytes out = encodeFrame(Frame{0, 1, CMD_IDENTIFY, Bytes(200, 0x11)}, kMaxRequestPayloadLimit);
        const Bytes after = encodeFrame(Frame{0, 2, CMD_IDENTIFY, {}});
        out.insert(out.end(), after.begin(), after.end());
        ASSERT_EQ(::write(fd, out.data(), out.size()), static_cast<ssize_t>(out.size()));
        FrameDecoder decoder;
        std::vector<Frame> answers;
        // The answer to sequence 2 is the end mark: by then the long request has been answered or
        // dropped, so a missing answer is proved without waiting for a timeout.
        while (answers.empty() || answers.back().sequence != 2) {
            pollfd p{fd, POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, 10000), 1) << "no answer from version " << version;
            std::uint8_t buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            ASSERT_GT(n, 0);
            // A read may end in the middle of a frame; the decoder keeps the part until the rest
            // arrives.
            decoder.feed(buffer, static_cast<std::size_t>(n));
            while (auto f = decoder.next())
                answers.push_back(*f);
        }
        ::close(fd);
        // Version 4 answers both requests, version 3 just the second.
        ASSERT_EQ(answers.size(), version == 4 ? 2u : 1u) << version;
        if (version == 4) {
            EXPECT_EQ(getU16(answers[0].payload.data()), STATUS_BAD_LENGTH);
        }
        EXPECT_EQ(getU16(answers.back().payload.data()), STATUS_OK);
    }
}

TEST_F(LiveReportsTest, ReportModeSwitchesWhatTheDrainHandsOver)
{
    startSimulator(fastFrames());
    ASSERT_TRUE(openDefault());
    EXPECT_GE(Kelto_Interface_RadarDevice_PollFd(m_handle), 0);
    auto basic = drainAtLeast(m_handle, 2);
    ASSERT_GE(basic.size(), 2u);
    EXPECT_FALSE(basic.back().engineering);

    ASSERT_TRUE(Kelto_Interface_RadarDevice_SetReportMode(m_handle, 1, 150)) << lastError().message;
    EXPECT_EQ(simulator().reportMode(), 1);
    Kelto_Interface_RadarDevice_DrainReports(m_handle, {}); // frames sent before the switch
    const auto engineering = drainAtLeast(m_handle, 5);
    ASSERT_GE(engineering.size(), 5u);
    // A single basic report left over from before the switch would fail here, which is why the
    // drain above comes first.
    for (const RadarReport& r : engineering) {
        EXPECT_TRUE(r.engineering);
        EXPECT_GT(r.energy[0], r.energy[15]); // the near gates far above the far ones
    }
    // Transactions in between skip the reports and still get their answers.
    std::uint32_t value = 0;
    // Reports keep arriving every 10 ms during these calls.
    ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
    ASSERT_TRUE(Kelto_Interface_RadarDevice_Protocol_GetParameter(m_handle, 1, 0, &value, 2000));
    EXPECT_EQ(value, 2u);
    ASSERT_TRUE(Kelto_Interface_RadarDevice_StopCmdMode(m_handle));

    EXPECT_FALSE(Kelto_Interface_RadarDevice_SetReportMode(m_handle, 2, 150));
    // InvalidArgument, not the Refused that a module's own answer gives: the two must stay
    // distinguishable.
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::InvalidArgument);
}

TEST_F(LiveReportsTest, DrainReturnsAtOnceAndKeepsACutFrameForTheNextCall)
{
    SimulatorOptions quiet;
    quiet.frameMs = 0;
    startSimulator(quiet);
    ASSERT_TRUE(openDefault());
    // Nothing ever comes: a drain that waits for the line would not return at all, and one
    // that waits out a call's budget takes 450 ms or more.
    const auto start = Clock::now();
    // Nothing waiting is a normal result: a count of 0 and no error.
    EXPECT_EQ(Kelto_Interface_RadarDevice_DrainReports(m_handle, {}), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::None);

    // Gate g gets 1000 * g + 7, so gate 2 holds 2007. The values all differ, and a swapped or
    // shifted gate would show in the comparison at the end.
    RadarReport sent;
    sent.engineering = true;
    sent.presence = 1;
    sent.nearestGate = 2;
    for (int g = 0; g < kGateCount; ++g)
        sent.energy[static_cast<std::size_t>(g)] = static_cast<std::uint16_t>(1000 * g + 7);
    const auto bytes = encodeFrame(encodeReport(sent));
    const auto basic = encodeFrame(encodeReport(RadarReport{false, 0, 0xFF, {}}));
    // Noise, a whole basic report and the first half of an engineering one.
    std::vector<std::uint8_t> first = {0x00, 0x5A, 0x13};
    first.insert(first.end(), basic.begin(), basic.end());
    // 20 bytes are the 8 of the header and 12 of payload, so the decoder knows how much is still
    // to come.
    first.insert(first.end(), bytes.begin(), bytes.begin() + 20);
    ASSERT_TRUE(simulator().sendRaw(first));
    std::vector<RadarReport> got;
    const auto collect = [&](const RadarReport& r) { got.push_back(r); };
    ASSERT_TRUE(drainUntil(m_handle, collect, [&] { return !got.empty(); }));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (RadarReport{false, 0, 0xFF, {}}));
    // The half frame is neither handed over nor thrown away by this extra drain.
    EXPECT_EQ(Kelto_Interface_RadarDevice_DrainReports(m_handle, collect), 0);
    // These bytes have no frame start of their own at the front; they become a report when joined
    // to the half kept from before.
    ASSERT_TRUE(simulator().sendRaw(std::vector<std::uint8_t>(bytes.begin() + 20, bytes.end())));
    ASSERT_TRUE(drainUntil(m_handle, collect, [&] { return got.size() >= 2; }));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], sent);
}

// The drain is what notices the loss: it runs until the handle no longer counts as connected.
// Later drains return 0 and still give DeviceGone, so the cause is not replaced by a plain
// NotConnected.
TEST_F(LiveReportsTest, ALostPortEndsTheDrainAndMarksTheHandleGone)
{
    startSimulator(fastFrames());
    ASSERT_TRUE(openDefault());
    simulator().vanish();
    EXPECT_TRUE(drainUntil(m_handle, {}, [&] { return !Kelto_Interface_RadarDevice_IsConnected(m_handle); }));
    EXPECT_EQ(Kelto_Interface_RadarDevice_DrainReports(m_handle, {}), 0);
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::DeviceGone);
    EXPECT_EQ(Kelto_Interface_RadarDevice_PollFd(m_handle), -1);
}

TEST_F(LiveReportsTest, ACallbackThatClosesTheHandleEndsTheDrainWithoutBlame)
{
    startSimulator(fastFrames());
    ASSERT_TRUE(openDefault());
    const auto report = encodeFrame(encodeReport(RadarReport{false, 0, 0xFF, {}}));
    // With at least three reports' worth of bytes waiting, a drain that carried on after the close
    // would call back again and `calls` would pass 1.
    ASSERT_TRUE(waitForWaitingBytes(m_handle, 3 * static_cast<int>(report.size()))); // several reports waiting
    int calls = 0;
    Kelto_Interface_RadarDevice_DrainReports(m_handle, [&](const RadarReport&) {
        ++calls;
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    });
    EXPECT_EQ(calls, 1);
    // The caller closed the port itself, so the interrupted drain is no error. The next call finds
    // a closed handle and says NotConnected, not DeviceGone.
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::None);
    EXPECT_EQ(Kelto_Interface_RadarDevice_DrainReports(m_handle, {}), 0);
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::NotConnected);
}
