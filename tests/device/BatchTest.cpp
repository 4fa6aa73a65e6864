// SPDX-License-Identifier: Apache-2.0
// Protocol version 3 over a real pseudo-terminal: batches, the staged configuration, and
// the single writes a module without batches gets instead.
#include "tests/device/SimulatorFixture.h"

#include "config/RadarConfig.h"
#include "device/Batch.h"
#include "device/Protocol.h"
#include "device/SerialPort.h"
#include "tools/vyrnsim/UsbLatency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>
#include <vector>

using vyrn::config::DeviceSettings;
using vyrn::config::unpackGateThreshold;
using vyrn::sim::AcceptedWrite;
using vyrn::sim::emptyScene;
using vyrn::sim::ModuleModel;
using vyrn::sim::powerUpValues;
using vyrn::sim::simulatedIdentity;
using vyrn::sim::SimulatorOptions;
using vyrn::sim::UsbLatency;

using namespace vyrn::device::protocol;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Eighteen writes as an apply makes them: range index, absence delay, sixteen thresholds.
struct Writes
{
    // Entry i of ids belongs to entry i of values. setBatch points into both at the same offset,
    // so the two must stay equally long.
    std::vector<std::uint16_t> ids;
    std::vector<std::uint32_t> values;
};

Writes eighteenWrites()
{
    Writes w;
    w.ids = {PARAM_MAX_RANGE_IDX, PARAM_INACTIVE_FRAME_NUM};
    // Both differ from the power-up values, which later tests expect to be 2 and 17, so a write
    // that took effect can be told from one that did not.
    w.values = {7, 40};
    for (std::uint32_t gate = 0; gate < 16; ++gate) {
        w.ids.push_back(PARAM_GATE_THRESHOLD);
        // The gate index sits in the low 16 bits and 100 + gate above it, so one parameter id can
        // address sixteen gates. Gate 3 gives (103 << 16) | 3 = 6750211.
        w.values.push_back(((100 + gate) << 16) | gate);
    }
    return w;
}

SimulatorOptions module(std::uint16_t version)
{
    // The version enters only through the identity. Tests that need a fault or a delay change
    // further fields of the returned options before they start the simulator.
    SimulatorOptions o;
    o.identity = simulatedIdentity(version);
    o.frameMs = 0;
    return o;
}

// Passes pointers into the two vectors without a bounds check, so from + count must not exceed
// their size. Where failed is given, the call reports the index of the refused entry through it.
std::int32_t setBatch(RadarDeviceHandle h, const Writes& w, std::size_t from, std::size_t count,
                      std::int32_t* failed = nullptr)
{
    return Kelto_Interface_RadarDevice_Protocol_SetParameters(h, static_cast<std::int32_t>(count), &w.ids[from],
                                                              &w.values[from], failed, 2000);
}

// Both batches of an apply: entries 1 to 10, then 11 to 18.
bool writeAll(RadarDeviceHandle h, const Writes& w)
{
    // Eighteen entries need two calls because eleven in one batch are refused as an invalid
    // argument. The && keeps the second batch from being sent once the first has failed.
    return setBatch(h, w, 0, 10) && setBatch(h, w, 10, 8);
}

// The eighteen values read back, 15 and 3.
std::vector<std::uint32_t> readAll(RadarDeviceHandle h)
{
    // Same order as in eighteenWrites, so that the result can be compared directly with its
    // values.
    std::vector<std::uint16_t> ids = {PARAM_MAX_RANGE_IDX, PARAM_INACTIVE_FRAME_NUM};
    std::vector<std::uint16_t> indexes = {0, 0};
    for (std::uint16_t gate = 0; gate < 16; ++gate) {
        ids.push_back(PARAM_GATE_THRESHOLD);
        indexes.push_back(gate);
    }
    // The filler equals none of the written values, so a slot that a successful call failed to
    // fill shows up in the comparison.
    std::vector<std::uint32_t> values(18, 0xDEADBEEF);
    // Fifteen is the most one read takes. The second call goes on at entry 15, which is gate 13
    // because two other parameters come first, and fetches gates 13 to 15. If either call fails
    // the result is empty and cannot equal eighteen expected values.
    if (!Kelto_Interface_RadarDevice_Protocol_GetParameters(h, 15, ids.data(), indexes.data(), values.data(), 2000)
        || !Kelto_Interface_RadarDevice_Protocol_GetParameters(h, 3, &ids[15], &indexes[15], &values[15], 2000))
        return {};
    return values;
}

DeviceSettings settingsOf(const Writes& w)
{
    // Starting from the power-up values makes the comparison cover the fields no write touches:
    // they must come out unchanged.
    DeviceSettings s = powerUpValues();
    s.MAX_RANGE_IDX = static_cast<std::int32_t>(w.values[0]);
    s.INACTIVE_FRAME_NUM = static_cast<std::int32_t>(w.values[1]);
    // The thresholds begin at entry 2, behind range index and absence delay, so this depends on
    // the order eighteenWrites builds.
    for (std::size_t gate = 0; gate < 16; ++gate)
        s.threshold[gate] = unpackGateThreshold(w.values[2 + gate]);
    return s;
}

} // namespace

using BatchTest = SimulatorFixture;

TEST_F(BatchTest, BatchesRoundTripAndTakeEffectTogetherAtExit)
{
    startSimulator(module(3));
    ASSERT_TRUE(openDefault()) << lastError().message;
    EXPECT_TRUE(Kelto_Interface_RadarDevice_UsesBatches(m_handle));
    const Writes w = eighteenWrites();
    ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
    ASSERT_TRUE(writeAll(m_handle, w)) << lastError().message;
    EXPECT_EQ(readAll(m_handle), w.values);           // the staged copy is what the module reads back
    EXPECT_EQ(simulator().values(), powerUpValues()); // still detecting with the old one
    ASSERT_TRUE(Kelto_Interface_RadarDevice_StopCmdMode(m_handle));
    EXPECT_EQ(simulator().values(), settingsOf(w));
    // Two requests each way, 10 + 8 written and 15 + 3 read, and no single ones below: the host
    // did not quietly fall back to single writes.
    EXPECT_EQ(simulator().requestsReceived(CMD_SET_PARAMS), 2);
    EXPECT_EQ(simulator().requestsReceived(CMD_GET_PARAMS), 2);
    EXPECT_EQ(simulator().requestsReceived(CMD_SET_PARAM) + simulator().requestsReceived(CMD_GET_PARAM), 0);
    // Counts accepted entries, not requests, hence 18 from two batches.
    EXPECT_EQ(simulator().writes().size(), 18u);
}

TEST_F(BatchTest, AbortAndPowerLossLeaveTheOldConfigurationWhole)
{
    // Each pass starts a new simulator, so the second way of ending the session does not inherit
    // anything from the first.
    for (const bool abort : {true, false}) {
        SCOPED_TRACE(abort ? "ABORT_CONFIG" : "power cycle");
        startSimulator(module(3));
        ASSERT_TRUE(openDefault()) << lastError().message;
        const Writes w = eighteenWrites();
        ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
        ASSERT_TRUE(writeAll(m_handle, w));
        if (abort)
            EXPECT_TRUE(Kelto_Interface_RadarDevice_AbortCmdMode(m_handle)) << lastError().message;
        else
            simulator().powerCycle();
        EXPECT_FALSE(simulator().inConfigMode());
        // The staged copy exists only while a session is open, so it must be gone altogether, not
        // merely reset.
        EXPECT_FALSE(simulator().stagedValues());
        EXPECT_EQ(simulator().values(), powerUpValues());
        // The next session starts from the old configuration, not from what was discarded.
        ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
        std::uint32_t range = 0;
        // Inside a session a read is answered from the staged copy. The 2 expected below therefore
        // shows that the copy was taken anew from the active values; a leftover one would give 7.
        ASSERT_TRUE(Kelto_Interface_RadarDevice_Protocol_GetParameter(m_handle, PARAM_MAX_RANGE_IDX, 0, &range, 2000));
        EXPECT_EQ(range, 2u);
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
}

TEST_F(BatchTest, APowerCycleKeepsWhatEachVersionHadTaken)
{
    // Version 3: what EXIT_CONFIG took survives, a later staged session does not. Version 2:
    // every write was taken at once, so a cut session leaves what it reached.
    for (const std::uint16_t version : {std::uint16_t{2}, std::uint16_t{3}}) {
        SCOPED_TRACE(version);
        startSimulator(module(version));
        ASSERT_TRUE(openDefault());
        ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
        const Writes w = eighteenWrites();
        // The first ten entries include both fields checked below. The session is never closed, so
        // on version 3 nothing has been taken when the power goes, while on version 2 the same
        // call goes out as single writes that count at once.
        ASSERT_TRUE(setBatch(m_handle, w, 0, 10));
        simulator().powerCycle();
        EXPECT_EQ(simulator().values().MAX_RANGE_IDX, version == 3 ? 2 : 7);
        EXPECT_EQ(simulator().values().INACTIVE_FRAME_NUM, version == 3 ? 17 : 40);
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
}

TEST_F(BatchTest, ARefusedBatchTakesNothingAndNamesItsEntry)
{
    struct Case
    {
        const char* what;
        // Counts writes from 1, with 0 for no fault, whereas failed counts from 0: refusing the
        // 4th write must be reported as entry 3.
        int refuseWrite;      // the module's own fault
        std::size_t badEntry; // an unknown parameter here; 99 none
        int status;
        std::int32_t failed;
    };
    for (const Case& c : {Case{"value refused", 4, 99, STATUS_OUT_OF_RANGE, 3},
                          Case{"unknown parameter", 0, 6, STATUS_UNKNOWN_PARAMETER, 6}}) {
        SCOPED_TRACE(c.what);
        SimulatorOptions o = module(3);
        o.refuseWrite = c.refuseWrite;
        startSimulator(o);
        ASSERT_TRUE(openDefault());
        ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
        Writes w = eighteenWrites();
        if (c.badEntry != 99)
            w.ids[c.badEntry] = 2;
        // No entry can have this index, so a call that leaves the output unset is caught.
        std::int32_t failed = -7;
        EXPECT_FALSE(setBatch(m_handle, w, 0, 10, &failed));
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(lastError().code, RadarDeviceErrorCode::Refused);
        EXPECT_EQ(lastError().moduleStatus, c.status);
        // The entries ahead of the refused one were valid, yet none of them may be recorded: a
        // batch is taken whole or not at all.
        EXPECT_TRUE(simulator().writes().empty());
        // An empty optional equals no value, so this also shows that the session is still open
        // after the refusal.
        EXPECT_EQ(simulator().stagedValues(), powerUpValues());
        EXPECT_TRUE(Kelto_Interface_RadarDevice_UsesBatches(m_handle)); // a refusal is no "unknown command"
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
    // A read of an unknown parameter answers no value at all.
    const std::uint16_t ids[2] = {PARAM_MAX_RANGE_IDX, 2};
    const std::uint16_t indexes[2] = {0, 0};
    // Recognisable contents, to show below that a refused read leaves even the slot of its valid
    // first entry alone.
    std::uint32_t values[2] = {11, 12};
    // Reopens against the simulator of the last pass, which was started without a write fault.
    ASSERT_TRUE(openDefault());
    ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
    EXPECT_FALSE(Kelto_Interface_RadarDevice_Protocol_GetParameters(m_handle, 2, ids, indexes, values, 2000));
    EXPECT_EQ(lastError().moduleStatus, STATUS_UNKNOWN_PARAMETER);
    EXPECT_EQ(values[0], 11u);
    // Counts beyond the batch limits are the caller's mistake; nothing goes on the wire.
    const int before = simulator().framesReceived();
    // The temporary vectors live until the end of the whole call expression, so their data
    // pointers stay valid during the call. They hold eighteen entries, enough for the eleven
    // claimed.
    EXPECT_FALSE(Kelto_Interface_RadarDevice_Protocol_SetParameters(m_handle, 11, eighteenWrites().ids.data(),
                                                                    eighteenWrites().values.data(), nullptr, 2000));
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::InvalidArgument);
    // The arrays hold two entries, so a count of 16 has to be turned down before anything is read
    // from them.
    EXPECT_FALSE(Kelto_Interface_RadarDevice_Protocol_GetParameters(m_handle, 16, ids, indexes, values, 2000));
    // One count taken before both calls covers the two of them.
    EXPECT_EQ(simulator().framesReceived(), before);
}

TEST_F(BatchTest, AModuleWithoutBatchesGetsTheSingleWritesByteForByte)
{
    const Writes w = eighteenWrites();
    // What eighteen SetParameter calls put on the wire, from a fresh handle.
    const auto sentFrames = [&](RadarDeviceHandle h, auto&& write) {
        // Filled by the callback through a reference, so the handle is destroyed before this
        // vector is returned. The lambda takes over the handle it is given, and each run needs a
        // new one to start from the same state.
        std::vector<std::vector<std::uint8_t>> sent;
        // Set before the open, so that the frame the open itself sends is recorded too.
        Kelto_Interface_RadarDevice_SetTraceCallback(h, [&](RadarTraceDirection d, const std::uint8_t* b, std::size_t n) {
            if (d != RadarTraceDirection::Received)
                sent.emplace_back(b, b + n);
        });
        EXPECT_TRUE(Kelto_Interface_RadarDevice_Serial_OpenByPortName(h, simulator().devicePath().c_str(), 256000, 2, 0, 0, 150));
        EXPECT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(h, 2, 150));
        EXPECT_TRUE(write(h)) << Kelto_Interface_RadarDevice_GetLastError(h).message;
        EXPECT_TRUE(Kelto_Interface_RadarDevice_StopCmdMode(h));
        Kelto_Interface_RadarDevice_Serial_Destroy(h);
        return sent;
    };
    for (const std::uint16_t version : {std::uint16_t{1}, std::uint16_t{2}}) {
        SCOPED_TRACE(version);
        startSimulator(module(version));
        const auto single = sentFrames(Kelto_Interface_RadarDevice_Serial_Create(), [&](RadarDeviceHandle h) {
            for (std::size_t i = 0; i < 18; ++i)
                if (!Kelto_Interface_RadarDevice_Protocol_SetParameter(h, 7, 1, &w.ids[i], &w.values[i], 2000))
                    return false;
            return true;
        });
        // The same entries through the batch call. UsesBatches is asked while the connection is
        // still open, and a false answer is part of success here.
        const auto batched = sentFrames(Kelto_Interface_RadarDevice_Serial_Create(), [&](RadarDeviceHandle h) {
            return writeAll(h, w) && !Kelto_Interface_RadarDevice_UsesBatches(h);
        });
        EXPECT_EQ(batched, single);
        // One frame for the open, one to enter the session, eighteen writes and one to leave it,
        // 21 in all. Without this count two equally incomplete recordings would also match.
        EXPECT_EQ(single.size(), 1u + 1 + 18 + 1);
        // With these versions the host does not even try a batch; it knows from the open that
        // there are none.
        EXPECT_EQ(simulator().requestsReceived(CMD_SET_PARAMS), 0);
    }
}

TEST_F(BatchTest, UnknownBatchesSwitchTheConnectionToSingleWritesOnce)
{
    SimulatorOptions o = module(3);
    o.noBatches = true;
    startSimulator(o);
    ASSERT_TRUE(openDefault());
    // Still true here, although this module will refuse: after the open the answer rests on the
    // reported version, and only a refused batch changes it.
    EXPECT_TRUE(Kelto_Interface_RadarDevice_UsesBatches(m_handle));
    ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
    const Writes w = eighteenWrites();
    ASSERT_TRUE(writeAll(m_handle, w)) << lastError().message;
    EXPECT_FALSE(Kelto_Interface_RadarDevice_UsesBatches(m_handle));
    EXPECT_EQ(readAll(m_handle), w.values);
    // The first batch of ten is answered as unknown and its entries go out singly; the second
    // batch goes straight to single writes. That makes one batch request and 10 + 8 = 18 single
    // ones. Reads follow the same switch, so no batch read is tried.
    EXPECT_EQ(simulator().requestsReceived(CMD_SET_PARAMS), 1); // asked once, never again
    EXPECT_EQ(simulator().requestsReceived(CMD_GET_PARAMS), 0);
    EXPECT_EQ(simulator().requestsReceived(CMD_SET_PARAM), 18);
    EXPECT_EQ(simulator().requestsReceived(CMD_GET_PARAM), 18);
    // Nothing staged to discard on such a module: the call says so and sends nothing.
    const int before = simulator().framesReceived();
    EXPECT_FALSE(Kelto_Interface_RadarDevice_AbortCmdMode(m_handle));
    EXPECT_EQ(lastError().code, RadarDeviceErrorCode::InvalidArgument);
    EXPECT_EQ(simulator().framesReceived(), before);
    // A new connection asks again.
    ASSERT_TRUE(openDefault());
    EXPECT_TRUE(Kelto_Interface_RadarDevice_UsesBatches(m_handle));
}

TEST(SimulatedModuleV3, ChecksBatchRequestsWhole)
{
    // Talks to the model directly, without a terminal or host code, so malformed requests that the
    // host functions would not send can be tried.
    ModuleModel model(0, simulatedIdentity(3), emptyScene());
    std::uint8_t sequence = 0;
    const auto ask = [&](std::uint16_t command, std::vector<std::uint8_t> payload) {
        std::vector<AcceptedWrite> accepted;
        // Every request carries a new sequence number, starting at 1. If the model gives no answer
        // the result is an empty payload, which matches none of the expected ones.
        const auto answer = model.answer(Frame{0, ++sequence, command, std::move(payload)}, &accepted);
        return answer ? answer->payload : std::vector<std::uint8_t>{};
    };
    // An answer to a batch write is the status in two bytes, low byte first, then the index of the
    // entry at fault, or kNoEntry if no single entry is to blame.
    const std::vector<std::uint8_t> notInConfig = {STATUS_NOT_IN_CONFIG, 0, kNoEntry};
    EXPECT_EQ(ask(CMD_SET_PARAMS, encodeSetParamsRequest({{1, 5}})), notInConfig);
    EXPECT_EQ(ask(CMD_ENTER_CONFIG, {}), (std::vector<std::uint8_t>{0, 0}));
    const std::vector<std::uint8_t> badLength = {STATUS_BAD_LENGTH, 0, kNoEntry};
    // A count byte followed by eleven entries of six bytes, a two-byte id and a four-byte value.
    // The length of 67 bytes agrees with the count, so only the limit on entries can refuse it.
    std::vector<std::uint8_t> eleven = {11};
    for (int i = 0; i < 11; ++i)
        eleven.insert(eleven.end(), {1, 0, 5, 0, 0, 0});
    // In turn: no count byte, a count of zero, too many entries, a count of two with one entry
    // behind it, and one entry with a byte left over. One entry needs exactly 7 bytes.
    for (const auto& bad : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0}, eleven,
                            std::vector<std::uint8_t>{2, 1, 0, 5, 0, 0, 0}, std::vector<std::uint8_t>{1, 1, 0, 5, 0, 0, 0, 0}})
        EXPECT_EQ(ask(CMD_SET_PARAMS, bad), badLength) << bad.size();
    // Entry 0 is valid and the 32 in entry 1 is not, so the answer must name index 1.
    EXPECT_EQ(ask(CMD_SET_PARAMS, encodeSetParamsRequest({{1, 5}, {1, 32}})),
              (std::vector<std::uint8_t>{STATUS_OUT_OF_RANGE, 0, 1}));
    // In a batch read the third byte is the number of values, not an entry index, so a refusal
    // carries 0 there.
    EXPECT_EQ(ask(CMD_GET_PARAMS, {0}), (std::vector<std::uint8_t>{STATUS_BAD_LENGTH, 0, 0}));
    EXPECT_EQ(ask(CMD_GET_PARAMS, encodeGetParamsRequest({{4, 16}})), (std::vector<std::uint8_t>{STATUS_OUT_OF_RANGE, 0, 0}));
    EXPECT_EQ(ask(CMD_SET_PARAMS, encodeSetParamsRequest({{1, 5}, {3, 9}})), (std::vector<std::uint8_t>{0, 0, kNoEntry}));
    // Asked in the opposite order to the write: the values come back in the order of the request,
    // 9 before 5, each in four bytes with the low byte first, behind the status and the count of
    // 2.
    EXPECT_EQ(ask(CMD_GET_PARAMS, encodeGetParamsRequest({{3, 0}, {1, 0}})),
              (std::vector<std::uint8_t>{0, 0, 2, 9, 0, 0, 0, 5, 0, 0, 0}));
    // A new session stages afresh: what a vanished host left staged is never taken.
    EXPECT_EQ(model.stagedValues()->MAX_RANGE_IDX, 5);
    // Entering again without leaving is accepted, and the staged 5 gives way to a new copy of the
    // active values.
    EXPECT_EQ(ask(CMD_ENTER_CONFIG, {}), (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(model.stagedValues(), model.values());
    EXPECT_EQ(ask(CMD_SET_PARAMS, encodeSetParamsRequest({{1, 6}})), (std::vector<std::uint8_t>{0, 0, kNoEntry}));
    EXPECT_EQ(ask(CMD_ABORT_CONFIG, {}), (std::vector<std::uint8_t>{0, 0}));
    // The session is already closed by the line above, yet a repeated abort still succeeds.
    EXPECT_EQ(ask(CMD_ABORT_CONFIG, {}), (std::vector<std::uint8_t>{0, 0}));
    // Neither the 5 of the first session nor the 6 of the second became active.
    EXPECT_EQ(model.values().MAX_RANGE_IDX, 2);

    ModuleModel v2(0, simulatedIdentity(2), emptyScene());
    for (const std::uint16_t command : {CMD_ABORT_CONFIG, CMD_SET_PARAMS, CMD_GET_PARAMS}) {
        std::optional<AcceptedWrite> accepted;
        // An unknown command is answered with the two status bytes alone, without the entry index
        // or count that version 3 adds.
        EXPECT_EQ(v2.answer(Frame{0, 1, command, {}}, &accepted)->payload,
                  (std::vector<std::uint8_t>{STATUS_UNKNOWN_COMMAND, 0}));
    }
}

TEST(UsbLatencyRule, HoldsBytesUntilTheTimerOrAFullPacket)
{
    // The rule is handed its times as arguments, so the test can step through them without
    // waiting.
    const Clock::time_point t0{};
    const auto at = [&](int ms) { return t0 + milliseconds(ms); };
    UsbLatency usb(milliseconds(16));
    // Nothing is held yet, so there is no time to wake up for.
    EXPECT_FALSE(usb.nextRelease());
    // A short answer waits for the timer the first byte started, then goes whole.
    usb.arrive(std::vector<std::uint8_t>(12, 1), at(0), at(1));
    EXPECT_TRUE(usb.release(at(15)).empty());
    // The timer counts from the first of the two times given to arrive: 0 + 16 = 16, not 17.
    EXPECT_EQ(usb.nextRelease(), at(16));
    // Bytes arriving while it runs join the same packet.
    usb.arrive(std::vector<std::uint8_t>(10, 2), at(10), at(10));
    // 12 + 10 bytes. The second arrival at 10 did not restart the timer, or nothing would come out
    // before 26.
    EXPECT_EQ(usb.release(at(16)).size(), 22u);
    // The 62nd byte sends the packet at once; the rest starts a new timer at its own arrival.
    std::vector<std::uint8_t> big(70);
    // Each byte holds its own position, so a last byte of 61 proves that the first 62 came out in
    // order.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i);
    usb.arrive(big, at(100), at(100));
    const auto first = usb.release(at(100));
    ASSERT_EQ(first.size(), 62u);
    EXPECT_EQ(first.back(), 61);
    EXPECT_EQ(usb.nextRelease(), at(116));
    // What is left of the 70 bytes after the full packet of 62.
    EXPECT_EQ(usb.release(at(116)).size(), 8u);
    // A byte after the timer ran out starts the next packet.
    usb.arrive({1}, at(200), at(200));
    // Arrives at the very moment the first timer ends, 200 + 16 = 216. That already counts as too
    // late to join, so only the first byte is released and the second waits until 216 + 16 = 232.
    usb.arrive({2}, at(216), at(216));
    EXPECT_EQ(usb.release(at(216)), (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(usb.nextRelease(), at(232));
}

TEST_F(BatchTest, LatencyHoldsEveryVersionsAnswers)
{
    for (const std::uint16_t version : {std::uint16_t{1}, std::uint16_t{3}}) {
        SCOPED_TRACE(version);
        SimulatorOptions o = module(version);
        o.latencyMs = 60;
        startSimulator(o);
        ASSERT_TRUE(openDefault()) << lastError().message;
        const auto start = Clock::now();
        // Allows 1000 where the other tests pass 150, so that the held answer still arrives well
        // in time.
        ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 1000));
        // Only a lower bound, since a loaded machine may take longer. Together with the retry
        // count of 0 it shows that the answer was waited for and not asked for again.
        EXPECT_GE(Clock::now() - start, milliseconds(60));
        EXPECT_EQ(Kelto_Interface_RadarDevice_GetRetryCount(m_handle), 0);
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
}

namespace {

// Script and record in one: the two results and flags are what the fake call hands out, requests
// and flagsSet are what it was asked to do.
struct FakeDriver
{
    int getResult = 0;
    int setResult = 0;
    int flags = 0;
    std::vector<unsigned long> requests;
    // Stays at -1 if no set request was made.
    int flagsSet = -1;
};
// The replacement is a plain function without room for state of its own, so it finds the current
// script here. It does not check the pointer, which must be set before the replacement goes in.
FakeDriver* g_driver = nullptr;

int fakeSerialSettings(int, unsigned long request, void* settings)
{
    auto* s = static_cast<serial_struct*>(settings);
    g_driver->requests.push_back(request);
    if (request == TIOCGSERIAL) {
        s->flags = g_driver->flags;
        // Set even when the scripted result is success, so a caller that judged by errno instead
        // of the return value would go wrong in these tests.
        errno = ENOTTY;
        return g_driver->getResult;
    }
    // Any request other than the read is taken as the write and its flags are recorded, even if
    // the scripted result then refuses it.
    g_driver->flagsSet = s->flags;
    errno = EPERM;
    return g_driver->setResult;
}

} // namespace

TEST_F(BatchTest, TheOpenAsksTheDriverForLowLatencyAndGoesOnWhereRefused)
{
    struct Case
    {
        const char* what;
        FakeDriver driver;
        std::vector<unsigned long> requests;
        int flagsSet;
    };
    const int other = ASYNC_SPD_HI; // a setting of the driver's own, kept as it was
    // Copied, not bound by reference, because the fake call writes its record into c.driver and
    // the elements of the list are const. With the low latency flag already set, reading is enough
    // and no write may follow.
    for (Case c : {Case{"driver takes it", {0, 0, other, {}, -1}, {TIOCGSERIAL, TIOCSSERIAL}, other | ASYNC_LOW_LATENCY},
                   Case{"already low", {0, 0, ASYNC_LOW_LATENCY, {}, -1}, {TIOCGSERIAL}, -1},
                   Case{"no such setting", {-1, 0, 0, {}, -1}, {TIOCGSERIAL}, -1},
                   Case{"setting refused", {0, -1, 0, {}, -1}, {TIOCGSERIAL, TIOCSSERIAL}, ASYNC_LOW_LATENCY}}) {
        SCOPED_TRACE(c.what);
        startSimulator(module(3));
        g_driver = &c.driver;
        const auto previous = vyrn::device::serial::replaceSerialSettingsCall(fakeSerialSettings);
        // The result is kept and checked only after the real call is back in place, so no later
        // open can reach the fake and a script that has gone out of scope.
        const bool opened = openDefault();
        vyrn::device::serial::replaceSerialSettingsCall(previous);
        EXPECT_TRUE(opened) << lastError().message;
        EXPECT_EQ(c.driver.requests, c.requests);
        // In the first case this must be the driver's own flag plus the low latency one: the
        // settings read are changed, not built from nothing.
        EXPECT_EQ(c.driver.flagsSet, c.flagsSet);
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
    // The real call on a pseudo-terminal is refused quietly.
    startSimulator(module(3));
    EXPECT_TRUE(openDefault()) << lastError().message;
}
