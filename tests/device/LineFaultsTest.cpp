// SPDX-License-Identifier: Apache-2.0
// Calls keep their budgets whatever the line does, and a lost port stays the cause.
#include "config/ModuleParameters.h"
#include "files/AppConfigFile.h"
#include "operations/ApplyAndVerify.h"
#include "device/PortAccess.h"
#include "device/Protocol.h"
#include "device/SerialPort.h"
#include "tests/common/TempFolder.h"
#include "tests/device/SimulatorFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using vyrn::config::kApplyWriteCount;
using vyrn::config::RadarConfig;
using vyrn::files::AppConfigDocument;
using vyrn::ops::applyAndVerify;
using vyrn::ops::ApplyChecks;
using vyrn::ops::ApplyOutcome;
using vyrn::ops::ApplyState;
using vyrn::sim::simulatedIdentity;
using vyrn::sim::SimulatorFlood;
using vyrn::sim::SimulatorOptions;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The most a call with this budget may take on a busy machine: a call that ignores its
// budget overruns by seconds or never returns, so the room can be generous.
constexpr milliseconds noHang(milliseconds budget)
{
    return std::max(2 * budget, budget + milliseconds(1000));
}

std::int32_t setParameter(RadarDeviceHandle h, std::uint16_t id, std::uint32_t value, std::int32_t timeoutMs = 2000)
{
    return Kelto_Interface_RadarDevice_Protocol_SetParameter(h, 7, 1, &id, &value, timeoutMs);
}

// How long `call` took; a call that never returns ends the test program instead of hanging it.
template <typename Call>
milliseconds timed(Call call)
{
    const auto begin = Clock::now();
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        std::fprintf(stderr, "a device call has not returned after 30 s\n");
        std::_Exit(1);
    }
    done.get();
    return std::chrono::duration_cast<milliseconds>(Clock::now() - begin);
}

class LineFaultsTest : public SimulatorFixture
{
protected:
    TempFolder m_temporary;
    const fs::path m_dir = m_temporary.path;
    AppConfigDocument m_settings{m_dir / "appConfig.xml"};

    // The simulator's count of `command` requests once it has read `expected` of them (the
    // last send may still be on the line when the call returns), or after ten seconds.
    int received(std::uint16_t command, int expected)
    {
        return simulator().waitForRequests(command, expected, std::chrono::seconds(10));
    }
};

} // namespace

TEST_F(LineFaultsTest, AFloodedLineNeitherHidesTheAnswersNorHoldsACallPastItsBudget)
{
    using vyrn::device::protocol::CMD_EXIT_CONFIG;
    using vyrn::device::protocol::CMD_SET_PARAM;
    // A quiet line first, as the measure of what each call takes on this machine now; under
    // a flood a call makes no more sends than its budget and takes no longer than on the
    // quiet line, with room. A call that waits for the flood to pause never returns.
    constexpr std::int32_t writeTimeoutMs = 500;
    struct Times
    {
        milliseconds open, write, stop;
    };
    std::optional<Times> quiet;
    const auto room = [](milliseconds onQuiet) { return (2 * onQuiet + milliseconds(1000)).count(); };
    for (const SimulatorFlood flood : {SimulatorFlood::None, SimulatorFlood::Noise, SimulatorFlood::Reports}) {
        SCOPED_TRACE(flood == SimulatorFlood::None ? "quiet" : flood == SimulatorFlood::Noise ? "noise"
                                                                                              : "reports");
        SimulatorOptions options;
        options.flood = flood;
        options.answerLimit = 3;                 // IDENTIFY, ENTER_CONFIG and one write; then silence
        options.identity = simulatedIdentity(2); // takes the write at once, so values() shows it
        startSimulator(options);

        bool ok = false;
        Times t{};
        t.open = timed([&] { ok = openDefault(); });
        ASSERT_TRUE(ok) << lastError().message;
        EXPECT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150)) << lastError().message;
        EXPECT_TRUE(setParameter(m_handle, 3, 40)) << lastError().message;
        EXPECT_EQ(simulator().values().INACTIVE_FRAME_NUM, 40);

        // The module says nothing more, the line goes on: each call ends at its budget of
        // three sends, each given its whole timeout.
        const int writesBefore = simulator().requestsReceived(CMD_SET_PARAM);
        t.write = timed([&] { ok = setParameter(m_handle, 3, 41, writeTimeoutMs); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(lastError().code, RadarDeviceErrorCode::NoAnswer);
        EXPECT_EQ(received(CMD_SET_PARAM, writesBefore + 3), writesBefore + 3);
        EXPECT_GE(t.write, milliseconds(3 * writeTimeoutMs));
        t.stop = timed([&] { Kelto_Interface_RadarDevice_StopCmdMode(m_handle); });
        EXPECT_EQ(lastError().code, RadarDeviceErrorCode::ConfigModeNotLeft);
        EXPECT_EQ(received(CMD_EXIT_CONFIG, 3), 3);
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);

        if (!quiet) {
            quiet = t;
            continue;
        }
        EXPECT_LT(t.open.count(), room(quiet->open));
        EXPECT_LT(t.write.count(), room(quiet->write));
        EXPECT_LT(t.stop.count(), room(quiet->stop));
    }
}

TEST_F(LineFaultsTest, AReaderSlowerThanTheLineStillEndsEachCallInTime)
{
    SimulatorOptions options;
    options.flood = SimulatorFlood::Reports;
    startSimulator(options);
    ASSERT_TRUE(openDefault()) << lastError().message;
    // As a trace to a slow terminal does: bytes are always waiting when the reader comes back.
    Kelto_Interface_RadarDevice_SetTraceCallback(m_handle, [](RadarTraceDirection, const std::uint8_t*, std::size_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Whether the answers get through the backlog does not matter here; the time does.
    EXPECT_LT(timed([&] { Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150); }), noHang(milliseconds(3 * 150)));
    EXPECT_LT(timed([&] { setParameter(m_handle, 3, 41); }), noHang(milliseconds(3 * 2000)));
    EXPECT_LT(timed([&] { Kelto_Interface_RadarDevice_StopCmdMode(m_handle); }), noHang(milliseconds(3 * 150)));
    std::uint32_t value = 0;
    EXPECT_LT(timed([&] { Kelto_Interface_RadarDevice_Protocol_GetParameter(m_handle, 3, 0, &value, 500); }),
              noHang(milliseconds(3 * 500)));
}

TEST_F(LineFaultsTest, EachSendOfAWriteHasTwoSecondsForItsAnswer)
{
    // 2300 ms: every answer comes after its send's two seconds, during the next send, and
    // is not taken for it; the third send's is too late as well.
    struct Case
    {
        int delayMs;
        bool taken;
        int sends;
    };
    for (const Case c : {Case{1000, true, 1}, Case{2300, false, 3}}) {
        SCOPED_TRACE(c.delayMs);
        SimulatorOptions options;
        options.writeDelayMs = c.delayMs;
        startSimulator(options);
        ASSERT_TRUE(openDefault());
        ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
        bool ok = false;
        const milliseconds spent = timed([&] { ok = setParameter(m_handle, 1, 7); });
        EXPECT_EQ(ok, c.taken) << lastError().message;
        EXPECT_GE(spent, milliseconds(c.taken ? c.delayMs : c.sends * 2000));
        EXPECT_LT(spent, noHang(milliseconds(c.sends * 2000)));
        EXPECT_EQ(simulator().framesReceived(), 2 + c.sends);
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
}

TEST_F(LineFaultsTest, ApplyWaitsForASlowWrite)
{
    SimulatorOptions options;
    options.writeDelayMs = 1000;
    options.slowWrite = 1;
    startSimulator(options);
    ASSERT_TRUE(openDefault());
    const ApplyOutcome result = applyAndVerify(RadarConfig{}, m_settings, m_handle, ApplyChecks{});
    EXPECT_EQ(result.state, ApplyState::Applied) << result.error.message;
    EXPECT_EQ(result.written.size(), kApplyWriteCount);
    EXPECT_FALSE(simulator().inConfigMode());
}

// What a lost line leaves is told by what reached the module: nothing written is nothing
// changed, and a write whose answer never came is unknown, not counted as taken.
TEST_F(LineFaultsTest, AModuleThatVanishesAroundTheWritesMakesTheApplyFailAsGone)
{
    struct Case
    {
        const char* when;
        std::uint16_t protocol;
        int vanishAfter; // requests served: IDENTIFY, ENTER_CONFIG, then the writes
        ApplyState state;
        std::size_t written;
        bool refused;
        std::size_t unknown;
    };
    const Case cases[] = {
        {"entering, staged", 3, 1, ApplyState::NothingChanged, 0, false, 0},
        {"first batch, staged", 3, 2, ApplyState::NothingChanged, 0, false, 0},
        {"entering, single writes", 2, 1, ApplyState::NothingChanged, 0, true, 0},
        {"first write", 2, 2, ApplyState::Unknown, 0, false, 1},
        {"fourth write", 2, 5, ApplyState::Unknown, 3, false, 1},
        {"leaving", 2, 2 + static_cast<int>(kApplyWriteCount), ApplyState::Partial, kApplyWriteCount, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        SimulatorOptions options;
        options.vanishAfterFrames = c.vanishAfter;
        options.identity.protocolVersion = c.protocol;
        startSimulator(options);
        ASSERT_TRUE(openDefault());
        const ApplyOutcome result = applyAndVerify(RadarConfig{}, m_settings, m_handle, ApplyChecks{});
        EXPECT_EQ(result.state, c.state);
        EXPECT_EQ(result.error.code, RadarDeviceErrorCode::DeviceGone);
        EXPECT_NE(result.error.message.find("is gone"), std::string::npos) << result.error.message;
        EXPECT_EQ(result.written.size(), c.written);
        EXPECT_EQ(result.refused.has_value(), c.refused);
        EXPECT_EQ(result.unknown.size(), c.unknown);
        EXPECT_FALSE(result.configModeLeft);
        EXPECT_FALSE(Kelto_Interface_RadarDevice_IsConnected(m_handle));
    }
}

TEST_F(LineFaultsTest, VanishAfterZeroClosesAtTheFirstRequest)
{
    SimulatorOptions options;
    options.vanishAfterFrames = 0;
    startSimulator(options);
    EXPECT_FALSE(openDefault());
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::DeviceGone);
    EXPECT_EQ(simulator().framesReceived(), 1);
    EXPECT_TRUE(simulator().vanished());
}

TEST_F(LineFaultsTest, APathThatIsNoDeviceIsNoSuchPort)
{
    struct Case
    {
        std::string path;
        RadarDeviceErrorCode code;
    };
    const std::vector<Case> cases = {
        {m_dir.string(), RadarDeviceErrorCode::NotSerialPort},
        {"/dev/" + std::string(300, 'x'), RadarDeviceErrorCode::NoSuchDevice}, // name too long
        {"/" + std::string(5000, 'x'), RadarDeviceErrorCode::NoSuchDevice},    // path too long
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Kelto_Interface_RadarDevice_Serial_OpenByPortName(m_handle, c.path.c_str(), 256000, 2, 0, 0, 150));
        EXPECT_EQ(lastError().code, c.code) << c.path.substr(0, 40) << ": " << lastError().message;
    }
}

TEST_F(LineFaultsTest, PermissionAdviceNamesTheGroupOnlyWhenItMayUseTheDevice)
{
    // Root never sees EACCES, so the cause is built from the errno and the node's mode.
    const fs::path node = m_dir / "ttyPrivate0";
    std::ofstream(node).put('\n');
    struct stat st
    {};
    ASSERT_EQ(::stat(node.c_str(), &st), 0);
    const group* g = getgrgid(st.st_gid);
    const std::string groupName = g ? g->gr_name : std::to_string(st.st_gid);

    struct Case
    {
        mode_t mode;
        bool namesGroup;
    };
    for (const Case c : {Case{0660, true}, Case{0600, false}, Case{0640, false}, Case{0620, false}}) {
        ASSERT_EQ(::chmod(node.c_str(), c.mode), 0);
        const RadarDeviceError e = vyrn::device::serial::openError(EACCES, node.string());
        EXPECT_EQ(e.code, RadarDeviceErrorCode::PermissionDenied);
        EXPECT_NE(e.message.find("no permission to open " + node.string()), std::string::npos) << e.message;
        EXPECT_EQ(e.message.find("group '" + groupName + "'") != std::string::npos, c.namesGroup)
            << std::oct << c.mode << ": " << e.message;
        EXPECT_EQ(e.message.find("sudo usermod -aG " + groupName + " \"$USER\"") != std::string::npos, c.namesGroup)
            << e.message;
        EXPECT_EQ(e.message.find("administrator") != std::string::npos, !c.namesGroup) << e.message;
        EXPECT_EQ(vyrn::device::serial::owningGroup(node.string()), c.namesGroup ? groupName : "");
    }
}
