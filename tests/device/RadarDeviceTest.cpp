// SPDX-License-Identifier: Apache-2.0
#include "tests/device/SimulatorFixture.h"

#include <algorithm>
#include <chrono>

using vyrn::sim::simulatedIdentity;
using vyrn::sim::SimulatorOptions;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the radar device's C interface against a simulated module on a serial port and checks both
// sides: what the caller gets back, and what the simulator saw. The usual path is to start the
// simulator with chosen faults, open the handle, enter configuration mode and then write. Opening
// already exchanges one IDENTIFY frame and entering configuration mode one ENTER_CONFIG, so frame
// counts and fault positions start from those two. The error is kept per handle and has to be read
// before a later failure replaces it. setParameter wraps the one accepted form of write, command 7
// with a single id and value.
std::int32_t setParameter(RadarDeviceHandle h, std::uint16_t id, std::uint32_t value)
{
    return Kelto_Interface_RadarDevice_Protocol_SetParameter(h, 7, 1, &id, &value, 2000);
}

} // namespace

using RadarDeviceTest = SimulatorFixture;

TEST_F(RadarDeviceTest, OpensAtTheGivenSpeedAndClosesAgain)
{
    startSimulator();
    EXPECT_FALSE(Kelto_Interface_RadarDevice_IsConnected(m_handle));
    ASSERT_TRUE(openDefault()) << lastError().message;
    EXPECT_TRUE(Kelto_Interface_RadarDevice_IsConnected(m_handle));
    EXPECT_EQ(simulator().lineSpeed(), 256000);
    Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    EXPECT_FALSE(Kelto_Interface_RadarDevice_IsConnected(m_handle));
    // The port is free again for the next open, at another speed.
    ASSERT_TRUE(Kelto_Interface_RadarDevice_Serial_OpenByPortName(
        m_handle, simulator().devicePath().c_str(), 115200, 2, 0, 0, 150));
    EXPECT_EQ(simulator().lineSpeed(), 115200);
}

TEST_F(RadarDeviceTest, RefusesWhatItCannotOpen)
{
    struct Case
    {
        const char* name;
        std::int32_t speed;
        RadarDeviceErrorCode code;
    };
    for (const Case& c : {Case{"ttyNoSuchPort7", 256000, RadarDeviceErrorCode::NoSuchDevice},
                          Case{"/dev/null", 256000, RadarDeviceErrorCode::NotSerialPort},
                          Case{"", 256000, RadarDeviceErrorCode::InvalidArgument}}) {
        EXPECT_FALSE(Kelto_Interface_RadarDevice_Serial_OpenByPortName(m_handle, c.name, c.speed, 2, 0, 0, 150));
        EXPECT_EQ(lastError().code, c.code) << c.name;
        EXPECT_FALSE(Kelto_Interface_RadarDevice_IsConnected(m_handle));
    }
    EXPECT_NE(lastError().message, "");
    EXPECT_FALSE(Kelto_Interface_RadarDevice_Serial_OpenByPortNum(m_handle, -1, 256000, 2, 0, 0, 150));
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::InvalidArgument);

    // The port is real this time, so the speed of 0 is the only thing wrong. The frame count of 0
    // below shows that the refusal comes before IDENTIFY is sent.
    startSimulator();
    EXPECT_FALSE(Kelto_Interface_RadarDevice_Serial_OpenByPortName(
        m_handle, simulator().devicePath().c_str(), 0, 2, 0, 0, 150));
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::InvalidArgument);
    EXPECT_EQ(simulator().framesReceived(), 0);
}

TEST_F(RadarDeviceTest, APortHeldByAnotherHandleIsInUse)
{
    startSimulator();
    ASSERT_TRUE(openDefault());
    // This handle belongs to the test, which has to destroy it itself. Its error is read through
    // its own handle because lastError() reports on m_handle.
    RadarDeviceHandle other = Kelto_Interface_RadarDevice_Serial_Create();
    EXPECT_FALSE(Kelto_Interface_RadarDevice_Serial_OpenByPortName(
        other, simulator().devicePath().c_str(), 256000, 2, 0, 0, 150));
    EXPECT_EQ(Kelto_Interface_RadarDevice_GetLastError(other).code, RadarDeviceErrorCode::InUse);
    Kelto_Interface_RadarDevice_Serial_Destroy(other);
    // The refused open and the destroyed second handle must not disturb the connection that holds
    // the port.
    EXPECT_TRUE(Kelto_Interface_RadarDevice_IsConnected(m_handle));
}

TEST_F(RadarDeviceTest, NoModuleOnTheLineFailsWithinTheBudget)
{
    SimulatorOptions silent;
    // The simulator still counts the frames it receives but answers none, so the open uses up its
    // tries.
    silent.answerLimit = 0;
    startSimulator(silent);
    const auto begin = Clock::now();
    EXPECT_FALSE(openDefault());
    const auto spent = Clock::now() - begin;
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::NoAnswer);
    EXPECT_EQ(simulator().framesReceived(), 3); // the first send and two retries
    // Three tries of 150 ms make 450 ms; the lower bound leaves 10 ms for timer rounding and still
    // fails if a try is skipped or cut short.
    EXPECT_GE(spent, std::chrono::milliseconds(440));
    EXPECT_LT(spent, std::chrono::milliseconds(1500)); // 3 x 150 ms, with room for a busy machine
    EXPECT_FALSE(Kelto_Interface_RadarDevice_IsConnected(m_handle));
}

TEST_F(RadarDeviceTest, AnAnswerThatComesTooLateIsNotTakenForTheNextAttempt)
{
    // Tries of 600 ms, answers after 900: each lands in the middle of the next try, with the
    // old sequence, far enough from either end that a busy machine does not move it out.
    SimulatorOptions slow;
    // The tries run from 0 to 600, 600 to 1200 and 1200 to 1800 ms. The answer to the first comes
    // at about 900 and that to the second at about 1500, each while a newer sequence is awaited.
    // If the sequence were not compared, the open would succeed at 900.
    slow.answerDelayMs = 900;
    startSimulator(slow);
    EXPECT_FALSE(Kelto_Interface_RadarDevice_Serial_OpenByPortName(m_handle, simulator().devicePath().c_str(), 256000,
                                                                   2, 0, 0, 600));
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::NoAnswer);
}

TEST_F(RadarDeviceTest, WritesOnlyInConfigurationModeAndReportsTheModulesStatus)
{
    SimulatorOptions options;
    // Only writes made in configuration mode count here. The one refused before StartCmdMode is
    // not counted, or parameter 1 would be hit instead of parameter 3.
    options.refuseWrite = 2;
    startSimulator(options);
    ASSERT_TRUE(openDefault());
    EXPECT_FALSE(setParameter(m_handle, 1, 5));
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::Refused);
    EXPECT_EQ(lastError().moduleStatus, 1); // not in configuration mode

    ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
    EXPECT_TRUE(setParameter(m_handle, 1, 5));
    EXPECT_FALSE(setParameter(m_handle, 3, 40)); // the second write is refused
    EXPECT_EQ(lastError().moduleStatus, 4);
    EXPECT_NE(lastError().message.find("parameter 3"), std::string::npos);
    EXPECT_FALSE(setParameter(m_handle, 1, 32)); // out of range
    EXPECT_FALSE(setParameter(m_handle, 9, 1));  // unknown parameter
    EXPECT_EQ(lastError().moduleStatus, 3);

    std::uint32_t value = 0;
    // Reading back 5 proves that the refused 32 did not replace the earlier value.
    EXPECT_TRUE(Kelto_Interface_RadarDevice_Protocol_GetParameter(m_handle, 1, 0, &value, 2000));
    EXPECT_EQ(value, 5u);
    EXPECT_TRUE(Kelto_Interface_RadarDevice_Protocol_GetParameter(m_handle, 4, 15, &value, 2000));
    EXPECT_EQ(value, 0x0122000Fu);
    EXPECT_TRUE(Kelto_Interface_RadarDevice_StopCmdMode(m_handle));
    EXPECT_FALSE(simulator().inConfigMode());
}

TEST_F(RadarDeviceTest, OnlyTheWriteOfOneParameterIsKnown)
{
    startSimulator();
    ASSERT_TRUE(openDefault());
    ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
    const std::uint16_t id = 1;
    const std::uint32_t value = 3;
    // The id and value are single variables, so a count of 2 has to be refused before either
    // pointer is read a second time. These three calls send nothing, which the frame count at the
    // end confirms.
    EXPECT_FALSE(Kelto_Interface_RadarDevice_Protocol_SetParameter(m_handle, 7, 2, &id, &value, 2000));
    EXPECT_FALSE(Kelto_Interface_RadarDevice_Protocol_SetParameter(m_handle, 6, 1, &id, &value, 2000));
    EXPECT_FALSE(Kelto_Interface_RadarDevice_Protocol_SetParameter(m_handle, 7, 1, nullptr, &value, 2000));
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::InvalidArgument);
    EXPECT_EQ(simulator().framesReceived(), 2); // IDENTIFY and ENTER_CONFIG only
}

TEST_F(RadarDeviceTest, ADamagedAnswerIsSentAgainAtOnceTwiceAtMostAndNeverTakenAsSuccess)
{
    struct Case
    {
        int damaged;
        bool taken;
    };
    // One damaged answer needs two sends and two need three. With three, all the permitted sends
    // are spent and the write fails.
    for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.damaged);
        SimulatorOptions options;
        options.badCrcAnswer = 3; // IDENTIFY, ENTER_CONFIG, then the first write's answers
        options.faultRun = c.damaged;
        startSimulator(options);
        int resent = 0;
        // The callback holds a reference to this pass's counter, so it is cleared at the end of
        // the pass, before the counter goes out of scope.
        Kelto_Interface_RadarDevice_SetTraceCallback(m_handle, [&](RadarTraceDirection d, const std::uint8_t*, std::size_t) {
            resent += d == RadarTraceDirection::Resent;
        });
        ASSERT_TRUE(openDefault());
        ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
        const auto begin = Clock::now();
        EXPECT_EQ(setParameter(m_handle, 1, 4) != 0, c.taken) << lastError().message;
        // Sent again as soon as the damage shows, not after the write's 2 s each.
        EXPECT_LT(Clock::now() - begin, std::chrono::milliseconds(1500));
        // The first send plus one per damaged answer, capped at three: 1 gives 2, 2 gives 3, and 3
        // gives 3 rather than 4.
        const int sends = std::min(c.damaged + 1, 3);
        // Only the answer is damaged, so the module carries out the write on every send. A failed
        // result therefore does not mean that the value was not written.
        EXPECT_EQ(simulator().writes().size(), static_cast<std::size_t>(sends)); // each was taken
        // The count is for this pass alone: 1, 2 and 2, not a running total of 1, 3 and 5. It is
        // read before the extra write below.
        EXPECT_EQ(Kelto_Interface_RadarDevice_GetRetryCount(m_handle), sends - 1);
        EXPECT_EQ(resent, sends - 1);
        if (!c.taken) {
            EXPECT_EQ(lastError().code, RadarDeviceErrorCode::NoAnswer);
            EXPECT_NE(lastError().message.find("damaged"), std::string::npos) << lastError().message;
            // The run of three damaged answers is used up, so this write gets a good answer and
            // shows that the failure did not end the connection.
            EXPECT_TRUE(setParameter(m_handle, 1, 4)); // the line is good again
        }
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
        Kelto_Interface_RadarDevice_SetTraceCallback(m_handle, {});
    }
}

TEST_F(RadarDeviceTest, LeavingConfigurationModeUnconfirmedHasItsOwnCause)
{
    SimulatorOptions options;
    options.ignoreExit = true;
    startSimulator(options);
    ASSERT_TRUE(openDefault());
    ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
    EXPECT_FALSE(Kelto_Interface_RadarDevice_StopCmdMode(m_handle));
    // Three unanswered sends would otherwise be NoAnswer. The separate code tells the caller that
    // the module may still be in configuration mode, as the simulator confirms below.
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::ConfigModeNotLeft);
    EXPECT_EQ(lastError().message, "the module did not leave configuration mode; power it again");
    EXPECT_EQ(simulator().framesReceived(), 2 + 3); // EXIT_CONFIG sent three times
    EXPECT_TRUE(simulator().inConfigMode());
    EXPECT_TRUE(Kelto_Interface_RadarDevice_IsConnected(m_handle));
}

TEST_F(RadarDeviceTest, NoiseReportsAndStaleAnswersDoNotDisturbTheExchange)
{
    SimulatorOptions options;
    options.noise = true;
    options.identity = simulatedIdentity(2); // takes each write at once, so values() shows it
    startSimulator(options);
    ASSERT_TRUE(openDefault());
    ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
    // Ten writes in a row, 10 to 19, give a stale answer the chance to be mistaken for the current
    // one. The last value, 19, must be what the module holds.
    for (std::uint32_t frames = 10; frames < 20; ++frames)
        EXPECT_TRUE(setParameter(m_handle, 3, frames));
    EXPECT_EQ(simulator().values().INACTIVE_FRAME_NUM, 19);
}

TEST_F(RadarDeviceTest, AModuleThatVanishesIsNoLongerConnected)
{
    startSimulator();
    ASSERT_TRUE(openDefault());
    simulator().vanish();
    // No request follows the vanishing, so the loss has to show without one, and the cause is left
    // in lastError().
    EXPECT_FALSE(Kelto_Interface_RadarDevice_IsConnected(m_handle));
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::DeviceGone);
}

TEST_F(RadarDeviceTest, AModuleThatVanishesDuringACallEndsTheConnection)
{
    SimulatorOptions options;
    options.vanishAfterFrames = 1; // answers IDENTIFY, closes on ENTER_CONFIG
    startSimulator(options);
    ASSERT_TRUE(openDefault());
    EXPECT_FALSE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::DeviceGone);
    EXPECT_FALSE(Kelto_Interface_RadarDevice_IsConnected(m_handle));
    EXPECT_FALSE(setParameter(m_handle, 1, 2));
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::DeviceGone); // until the next open or close
    // Closing drops the remembered loss: the same write that failed with DeviceGone now fails with
    // NotConnected.
    Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    EXPECT_FALSE(setParameter(m_handle, 1, 2));
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::NotConnected);
}

TEST_F(RadarDeviceTest, TraceSeesEveryFrameBothWays)
{
    SimulatorOptions quiet;
    // A periodic report would be traced as a received frame too and break the exact count of two.
    quiet.frameMs = 0; // no reports between the two frames
    startSimulator(quiet);
    std::vector<std::pair<RadarTraceDirection, std::vector<std::uint8_t>>> seen;
    // Set before the open so that IDENTIFY is seen. The bytes are copied, so the checks do not
    // depend on how long the buffer stays valid.
    Kelto_Interface_RadarDevice_SetTraceCallback(m_handle, [&](RadarTraceDirection d, const std::uint8_t* b, std::size_t n) {
        seen.emplace_back(d, std::vector<std::uint8_t>(b, b + n));
    });
    ASSERT_TRUE(openDefault());
    // This has to stop the test on a mismatch, because the lines below index both entries.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, RadarTraceDirection::Sent);
    EXPECT_EQ(seen[0].second, (std::vector<std::uint8_t>{0x5A, 0xA5, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0xF5, 0xD2}));
    EXPECT_EQ(seen[1].first, RadarTraceDirection::Received);
    // The request above is 10 bytes without payload, and the answer adds 30 to the same framing:
    // 10 + 30 = 40.
    EXPECT_EQ(seen[1].second.size(), 40u); // IDENTIFY's answer: 30 bytes of payload (version 4)
}
