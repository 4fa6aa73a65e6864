// SPDX-License-Identifier: Apache-2.0
// Monitoring and calibrating: the simulator's model on virtual time, then the real line.
#include "config/AppConfigRecord.h"
#include "device/Protocol.h"
#include "files/AppConfigFile.h"
#include "operations/Calibrate.h"
#include "operations/Monitor.h"
#include "operations/ReadBack.h"
#include "tests/common/ExpectedFiles.h"
#include "tests/common/TempFolder.h"
#include "tests/device/SimulatorFixture.h"

#include <algorithm>
#include <chrono>
#include <poll.h>

using vyrn::config::CalibrationProposal;
using vyrn::config::GateRow;
using vyrn::config::LoadAppConfig;
using vyrn::config::PRESET_HIGH;
using vyrn::config::PRESET_LOW;
using vyrn::config::PRESET_MIDDLE;
using vyrn::config::PackGateThreshold;
using vyrn::config::RadarConfig;
using vyrn::config::ThresholdTable;
using vyrn::config::kLevelCount;
using vyrn::files::AppConfigDocument;
using vyrn::ops::calibrationFrames;
using vyrn::config::DeviceSettings;
using vyrn::ops::kRecorderHeader;
using vyrn::ops::collectMaxima;
using vyrn::ops::CollectOutcome;
using vyrn::ops::CollectResult;
using vyrn::ops::FieldCheck;
using vyrn::ops::MaximaCollector;
using vyrn::ops::MonitorStart;
using vyrn::ops::ReadBackResult;
using vyrn::ops::readModuleValues;
using vyrn::ops::Recorder;
using vyrn::ops::recorderRow;
using vyrn::ops::startMonitor;
using vyrn::ops::stopMonitor;
using vyrn::ops::storeThresholdTable;
using vyrn::ops::kDefaultCalibrationSeconds;
using vyrn::ops::kMaxCalibrationSeconds;
using vyrn::ops::kMinCalibrationSeconds;
using vyrn::sim::AcceptedWrite;
using vyrn::sim::defaultScene;
using vyrn::sim::emptyScene;
using vyrn::sim::ModuleModel;
using vyrn::sim::Scene;
using vyrn::sim::SceneTarget;
using vyrn::sim::simulatedIdentity;
using vyrn::sim::SimulatorOptions;
using vyrn::sim::TargetKind;

namespace {

using namespace vyrn::device::protocol;
using Clock = std::chrono::steady_clock;

// Row of the threshold table that the middle preset of an untouched RadarConfig selects. Taking it
// from the record keeps these tests on the right row if the default preset mapping changes.
const int kMiddleRow = RadarConfig{}.SensitivityLMHLevel[PRESET_MIDDLE];
// One frame stands for 300 ms of the module's time, so a minute is 60 / 0.3 = 200 frames.
constexpr int kFramesPerMinute = 200;
// 10 / 0.3 is 33.3, rounded down here. calibrationFrames() rounds up and gives 34 for the same ten
// seconds, so the two numbers differ on purpose.
constexpr int kFramesIn10Seconds = 33;

// Talks to the model as the host would, frame by frame, without a line or a clock.
class VirtualModule
{
public:
    explicit VirtualModule(Scene scene) : m_model(0, simulatedIdentity(), std::move(scene)) {}

    // Sends one command and gives back the status, which is the first 16-bit value of the answer's
    // payload. A command the model leaves unanswered gives 0xFFFF, so a comparison with STATUS_OK
    // fails instead of reading an absent payload. The accepted write that the model reports is
    // dropped.
    std::uint16_t request(std::uint16_t command, std::vector<std::uint8_t> payload = {})
    {
        std::optional<AcceptedWrite> accepted;
        const auto answer = m_model.answer(Frame{0, ++m_sequence, command, std::move(payload)}, &accepted);
        return answer ? getU16(answer->payload.data()) : 0xFFFF;
    }
    // Writes one row of the table as the host does: into configuration mode, one write per gate,
    // out again. ASSERT_EQ needs a function returning void and leaves only this helper, so after a
    // failure the calling test runs on and is merely marked as failed.
    void writeThresholds(const GateRow& row)
    {
        ASSERT_EQ(request(CMD_ENTER_CONFIG), STATUS_OK);
        for (int g = 0; g < kGateCount; ++g) {
            // Every gate uses the same parameter number. Which gate is meant travels inside the
            // packed 32-bit value, next to its threshold.
            std::vector<std::uint8_t> payload;
            putU16(payload, PARAM_GATE_THRESHOLD);
            putU32(payload, PackGateThreshold(g, row[static_cast<std::size_t>(g)]));
            ASSERT_EQ(request(CMD_SET_PARAM, payload), STATUS_OK);
        }
        ASSERT_EQ(request(CMD_EXIT_CONFIG), STATUS_OK);
    }
    // Moves the model on by that many frames and decodes what it sends. The model keeps its state
    // between calls, so a second run() continues the scene where the first one stopped.
    std::vector<RadarReport> run(int frames)
    {
        std::vector<RadarReport> reports;
        for (const Frame& f : m_model.advanceFrames(frames))
            reports.push_back(*decodeReport(f));
        return reports;
    }
    ModuleModel& model() { return m_model; }

private:
    ModuleModel m_model;
    // Incremented before use, so the first request carries 1. Being eight bits wide, it wraps from
    // 255 to 0.
    std::uint8_t m_sequence = 0;
};

// A person who appears at scene second `from` and stays, as the end at 1e6 s lies far beyond any
// run here. Both distances are 2 m. The seed selects the noise, so a test can give the person
// other noise than the calibration had.
Scene personAt2m(TargetKind kind, double from = 0, std::uint64_t seed = 1)
{
    Scene scene = emptyScene(seed);
    scene.targets.push_back({kind, from, 1e6, 2, 2});
    return scene;
}

// Measures an empty room for 33 frames and derives the threshold rows from it. The checks are
// EXPECT because the function returns a value, which ASSERT does not allow.
CalibrationProposal calibrateOnVirtualTime(std::uint64_t seed)
{
    VirtualModule module(emptyScene(seed));
    // The mode has to be set before the frames run: basic reports carry presence only, and the
    // collector needs the energies of engineering reports.
    EXPECT_EQ(module.request(CMD_SET_REPORT_MODE, {1}), STATUS_OK);
    MaximaCollector collector;
    for (const RadarReport& r : module.run(kFramesIn10Seconds))
        collector.add(r);
    EXPECT_EQ(collector.frames(), kFramesIn10Seconds);
    return collector.proposal();
}

// Counts the reports with somebody present by adding up the flags, which works because the flag is
// 0 or 1.
int presentFrames(const std::vector<RadarReport>& reports)
{
    int n = 0;
    for (const RadarReport& r : reports)
        n += r.presence;
    return n;
}

} // namespace

TEST(LiveOnVirtualTime, ThePersonAt2mIsDetectedWithTheCalibratedMiddleRow)
{
    const CalibrationProposal proposal = calibrateOnVirtualTime(7);
    VirtualModule module(personAt2m(TargetKind::Stand));
    module.writeThresholds(proposal.rows[static_cast<std::size_t>(kMiddleRow)]);
    // No warm-up frames are skipped, so the person has to be seen from the very first frame and in
    // each of the 200.
    for (const RadarReport& r : module.run(kFramesPerMinute)) {
        ASSERT_EQ(r.presence, 1);
        ASSERT_EQ(r.nearestGate, 2); // 2 m lies in gate 2 (1.50 to 2.25 m)
    }
    // The levels now mean something: one sitting still is seen by High, not by Low.
    VirtualModule sitting(personAt2m(TargetKind::Sit));
    // The same proposal serves all three presets: each preset only picks another of its rows.
    sitting.writeThresholds(proposal.rows[static_cast<std::size_t>(RadarConfig{}.SensitivityLMHLevel[PRESET_HIGH])]);
    EXPECT_EQ(presentFrames(sitting.run(kFramesPerMinute)), kFramesPerMinute);
    sitting.writeThresholds(proposal.rows[static_cast<std::size_t>(RadarConfig{}.SensitivityLMHLevel[PRESET_LOW])]);
    // The module was reporting presence until the new row was written, and it holds the flag for
    // 17 frames without a detection. Twenty frames outlast that; without them the held flag would
    // be counted below.
    sitting.run(20); // the absence delay runs out
    EXPECT_EQ(presentFrames(sitting.run(kFramesPerMinute)), 0);
}

// The rule that refuses a field with somebody in it, on energies made by hand: a room of
// 140 beyond the near field, the near field far above it.
TEST(FieldCheckRule, PresenceOrOneGateFarAboveTheOthersRefusesTheField)
{
    // One measurement and the verdict expected of it. `presence` is the number of frames with the
    // flag set, `peaks` go into a single frame, and `gate` is -1 where the verdict blames no gate.
    struct Case
    {
        const char* what;
        int presence;
        std::vector<std::pair<int, std::uint16_t>> peaks; // gate, energy in one frame
        FieldCheck::Verdict verdict;
        int gate;
    };
    // The limit is six times the background of 140, which is 840: an energy of 840 still passes
    // and 841 does not. Gates 0 and 1 may read anything, even 65535. With two gates above the
    // limit, 2500 / 140 = 17.9 wins over 1000 / 140 = 7.1.
    const Case cases[] = {
        {"quiet room, near field at 30000", 0, {}, FieldCheck::Verdict::Empty, -1},
        {"near field far above, but near", 0, {{0, 65535}, {1, 20000}}, FieldCheck::Verdict::Empty, -1},
        {"exactly six times", 0, {{5, 840}}, FieldCheck::Verdict::Empty, -1},
        {"just over six times", 0, {{5, 841}}, FieldCheck::Verdict::GateAboveBackground, 5},
        {"the last gate", 0, {{15, 3000}}, FieldCheck::Verdict::GateAboveBackground, 15},
        {"two gates: the higher ratio", 0, {{4, 1000}, {9, 2500}}, FieldCheck::Verdict::GateAboveBackground, 9},
        {"one presence flag", 1, {}, FieldCheck::Verdict::Presence, -1},
        {"presence outranks a gate", 3, {{6, 9000}}, FieldCheck::Verdict::Presence, -1},
    };
    for (const Case& c : cases) {
        MaximaCollector collector;
        for (int f = 0; f < 21; ++f) {
            RadarReport r;
            r.engineering = true;
            // Sets the flag in the first c.presence frames, so a count of 3 marks frames 0, 1 and
            // 2.
            r.presence = f < c.presence;
            // Eleven of the 21 frames read 140 and ten read 150. The background is expected to
            // come out as 140; a plain mean would give about 145 and shift the limit of 840.
            r.energy.fill(static_cast<std::uint16_t>(f % 2 ? 150 : 140));
            r.energy[0] = 30000;
            r.energy[1] = 3000;
            // The peaks appear in one frame of 21. A single strong frame must be enough to refuse
            // the field, without lifting the background it is compared with.
            if (f == 10)
                for (const auto& [gate, energy] : c.peaks)
                    r.energy[static_cast<std::size_t>(gate)] = energy;
            collector.add(r);
        }
        RadarReport basic; // a presence-only report counts among the frames, too
        collector.add(basic);
        const FieldCheck check = collector.field();
        EXPECT_EQ(check.verdict, c.verdict) << c.what;
        EXPECT_EQ(check.gate, c.gate) << c.what;
        EXPECT_EQ(check.presenceReports, c.presence) << c.what;
        // The 21 engineering frames and the basic one.
        EXPECT_EQ(check.reports, 22) << c.what;
        if (c.verdict == FieldCheck::Verdict::GateAboveBackground) {
            EXPECT_EQ(check.background, 140) << c.what;
            // Only the blamed gate's energy is reported. The case with two peaks therefore has to
            // list the gate expected to win last.
            EXPECT_EQ(check.energy, c.peaks.back().second) << c.what;
        }
    }
    // A room reading zero: an echo counts against a background of 16 at least.
    MaximaCollector zero;
    RadarReport r;
    r.engineering = true;
    r.energy[7] = 96;
    zero.add(r);
    EXPECT_TRUE(zero.field().empty());
    // 6 x 16 = 96 was still accepted, and 97 is the first value over the limit. The collector
    // keeps the earlier report, so this verdict covers both frames.
    r.energy[7] = 97;
    zero.add(r);
    EXPECT_EQ(zero.field().gate, 7);
}

// The simulator's empty room never trips the rule, over the shortest and the longest
// measurement and many seeds; a person does, in range by the flag, beyond it by energy.
TEST(FieldCheckRule, TheSimulatorsEmptyRoomPassesAndAPersonDoesNot)
{
    // The verdict rests on the highest energy of each gate, and a maximum over more frames can
    // only grow. The longest measurement is thus the hardest for the upper limit, while the
    // shortest has the fewest frames to take a background from.
    for (const int seconds : {kMinCalibrationSeconds, kDefaultCalibrationSeconds, kMaxCalibrationSeconds}) {
        const int frames = calibrationFrames(std::chrono::seconds(seconds));
        // Fixed seeds make a failure repeatable: the message names the seconds and the seed to run
        // again.
        for (std::uint64_t seed = 1; seed <= 150; ++seed) {
            VirtualModule module(emptyScene(seed));
            ASSERT_EQ(module.request(CMD_SET_REPORT_MODE, {1}), STATUS_OK);
            MaximaCollector collector;
            for (const RadarReport& r : module.run(frames))
                collector.add(r);
            const FieldCheck check = collector.field();
            ASSERT_TRUE(check.empty()) << seconds << " s, seed " << seed << ": gate " << check.gate << " at "
                                       << check.energy << " over " << check.background;
        }
    }
    struct Person
    {
        SceneTarget target;
        FieldCheck::Verdict verdict;
        int gate;
    };
    // Gates are 0.75 m deep, so 4 / 0.75 = 5.3 falls in gate 5 and 7 / 0.75 = 9.3 in gate 9. The
    // module sets the flag only up to its maximum range, so for these two the energy rule alone
    // has to find the person.
    const Person people[] = {
        {{TargetKind::Stand, 0, 1e6, 2, 2}, FieldCheck::Verdict::Presence, -1},
        {{TargetKind::Sit, 0, 1e6, 2, 2}, FieldCheck::Verdict::Presence, -1},
        {{TargetKind::Walk, 3, 1e6, 2, 2}, FieldCheck::Verdict::Presence, -1}, // comes in after 3 s
        // Beyond the module's range (gate 2): no presence flag, but the energy tells.
        {{TargetKind::Stand, 0, 1e6, 4, 4}, FieldCheck::Verdict::GateAboveBackground, 5},
        {{TargetKind::Walk, 0, 1e6, 7, 7}, FieldCheck::Verdict::GateAboveBackground, 9},
    };
    for (const Person& p : people) {
        // The same seed for each person: the room's noise is equal throughout, and a different
        // verdict comes from the target alone.
        Scene scene = emptyScene(11);
        scene.targets.push_back(p.target);
        VirtualModule module(scene);
        ASSERT_EQ(module.request(CMD_SET_REPORT_MODE, {1}), STATUS_OK);
        MaximaCollector collector;
        const int frames = calibrationFrames(std::chrono::seconds(kDefaultCalibrationSeconds));
        for (const RadarReport& r : module.run(frames))
            collector.add(r);
        const FieldCheck check = collector.field();
        EXPECT_EQ(check.verdict, p.verdict) << p.target.from << " m";
        EXPECT_EQ(check.gate, p.gate) << p.target.from << " m";
        // On virtual time no frame is lost or added, so the count is exact. Over the line the test
        // further down can only ask for at least 34.
        EXPECT_EQ(check.reports, frames);
        // The flag must be absent, not just outranked, where a gate is blamed.
        EXPECT_EQ(check.presenceReports > 0, p.verdict == FieldCheck::Verdict::Presence);
    }
}

// The time is divided by 300 ms and rounded up, so a measurement never falls short of what was
// asked: 10 s is 33.3 frames and becomes 34, 120 s is exactly 400. 300 ms fits one frame, and a
// single millisecond more needs a second.
TEST(CalibrationFrames, AreTheModulesFramesOfTheMeasuringTime)
{
    EXPECT_EQ(calibrationFrames(std::chrono::seconds(10)), 34);
    EXPECT_EQ(calibrationFrames(std::chrono::seconds(5)), 17);
    EXPECT_EQ(calibrationFrames(std::chrono::seconds(120)), 400);
    EXPECT_EQ(calibrationFrames(std::chrono::milliseconds(300)), 1);
    EXPECT_EQ(calibrationFrames(std::chrono::milliseconds(301)), 2);
}

TEST(LiveOnVirtualTime, AnEmptyRoomGivesNoPresenceForAMinute)
{
    const CalibrationProposal proposal = calibrateOnVirtualTime(7);
    // Other noise than the calibration saw, with the middle and the most sensitive row.
    for (int row : {kMiddleRow, kLevelCount - 1}) {
        VirtualModule module(emptyScene(1234));
        module.writeThresholds(proposal.rows[static_cast<std::size_t>(row)]);
        const auto reports = module.run(kFramesPerMinute);
        // Without this check a module that sent nothing would pass, as an empty list has no
        // present frames either.
        ASSERT_EQ(reports.size(), static_cast<std::size_t>(kFramesPerMinute));
        EXPECT_EQ(presentFrames(reports), 0) << "row " << row;
    }
    // The default row, too, stays quiet in the empty room.
    VirtualModule plain(emptyScene(99));
    EXPECT_EQ(presentFrames(plain.run(kFramesPerMinute)), 0);
}

TEST(LiveOnVirtualTime, DefaultSceneShowsSomebodyWithinSeconds)
{
    VirtualModule module(defaultScene());
    const auto reports = module.run(kFramesPerMinute);
    // Index of the first report with presence, and -1 while there is none. The lower limit of 1
    // below therefore fails both for a scene where nobody comes and for one where somebody is
    // there in the very first frame.
    int first = -1;
    for (std::size_t i = 0; i < reports.size() && first < 0; ++i)
        if (reports[i].presence)
            first = static_cast<int>(i);
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 30);                                // within nine seconds with the default configuration
    EXPECT_LT(presentFrames(reports), kFramesPerMinute); // and leaves again
    // One seed, one run: the same energies again.
    VirtualModule again(defaultScene());
    // `again` reports energies from its first frame, while `module` already ran its 200 frames in
    // basic mode. After 200 frames each, the next five must be equal in full, which also shows
    // that the report mode does not disturb the noise sequence.
    ASSERT_EQ(again.request(CMD_SET_REPORT_MODE, {1}), STATUS_OK);
    ASSERT_EQ(module.request(CMD_SET_REPORT_MODE, {1}), STATUS_OK);
    again.run(kFramesPerMinute);
    EXPECT_EQ(again.run(5), module.run(5));
}

TEST(Recorder, RowsAreLiteral)
{
    const auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797382923456));
    RadarReport r{true, 1, 2, {}};
    // Gives each gate its own value, from 1 for gate 0 to 1501 for gate 15, so that two swapped
    // columns would show.
    for (int g = 0; g < kGateCount; ++g)
        r.energy[static_cast<std::size_t>(g)] = static_cast<std::uint16_t>(g * 100 + 1);
    // The module's values not known: their eighteen columns stay empty.
    EXPECT_EQ(recorderRow(r, time),
              "2026-12-16T01:02:03.456Z,1,2,1,101,201,301,401,501,601,701,801,901,1001,1101,1201,"
              "1301,1401,1501,,,,,,,,,,,,,,,,,,\n");
    // A basic report has no energies and 0xFF means no nearest gate. Both become empty cells, not
    // zeros, and the row keeps its 36 commas so that the columns stay aligned.
    EXPECT_EQ(recorderRow(RadarReport{false, 0, 0xFF, {}}, time),
              "2026-12-16T01:02:03.456Z,0,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\n");
    // In force: range index 2, 17 frames, the default row.
    DeviceSettings held;
    // Range index, frame count and sixteen thresholds make up the eighteen columns. They are
    // filled even when the report itself carries no energies.
    held.MAX_RANGE_IDX = 2;
    held.INACTIVE_FRAME_NUM = 17;
    held.threshold = {60000, 6000, 1000, 600, 550, 550, 550, 450, 400, 400, 400, 400, 400, 390, 390, 290};
    EXPECT_EQ(recorderRow(RadarReport{false, 1, 0xFF, {}}, time, held),
              "2026-12-16T01:02:03.456Z,1,,,,,,,,,,,,,,,,,,"
              "2,17,60000,6000,1000,600,550,550,550,450,400,400,400,400,400,390,390,290\n");
    EXPECT_EQ(kRecorderHeader, std::string(kRecordingCsvHeader) + "\n");

    TempFolder dir;
    Recorder refused;
    // open() does not create missing folders. It passes on the system's own reason, and a recorder
    // that never opened refuses each row instead of dropping it silently.
    EXPECT_FALSE(refused.open(dir / "no/such/folder/frames.csv"));
    EXPECT_NE(refused.error().find("No such file or directory"), std::string::npos) << refused.error();
    EXPECT_FALSE(refused.write(r, time));
}

// Runs the same operations against the simulator over a real line and on the real clock. The tests
// therefore use deadlines and lower limits where the virtual ones can be exact.
class LiveOperationsTest : public SimulatorFixture
{
protected:
    // A failed ASSERT leaves only this helper, not the test that called it.
    void connect(SimulatorOptions options)
    {
        startSimulator(std::move(options));
        ASSERT_TRUE(openDefault()) << lastError().message;
    }
    // Sends a frame every 10 ms while the scene still moves 300 ms per frame, so it runs thirty
    // times as fast: a scene minute passes in 2 s. Protocol 2 is the default because a version 1
    // module has no engineering reports.
    static SimulatorOptions fast(Scene scene, int protocol = 2)
    {
        SimulatorOptions o;
        o.frameMs = 10;
        o.scene = std::move(scene);
        o.identity.protocolVersion = static_cast<std::uint16_t>(protocol);
        return o;
    }
    // Sleeps until the line has bytes or the time is up. The result is ignored because callers
    // drain and check their own condition on each turn anyway.
    void waitForBytes(int ms)
    {
        pollfd p{Kelto_Interface_RadarDevice_PollFd(m_handle), POLLIN, 0};
        poll(&p, 1, ms);
    }
};

TEST_F(LiveOperationsTest, CalibratedOverTheLineThePersonAt2mIsDetected)
{
    // Empty for the first 60 s of scene time (2 s at 10 ms a frame), then somebody at 2 m.
    // Ten seconds of measuring end with their 34 frames, a third of a second here.
    connect(fast(personAt2m(TargetKind::Stand, 60, 5)));
    double lastProgress = 0;
    const auto begin = Clock::now();
    const CollectResult collected = collectMaxima(m_handle, std::chrono::seconds(10),
                                                  [&](double f) { lastProgress = f; });
    ASSERT_EQ(collected.outcome, CollectOutcome::Done) << collected.error.message;
    // Less than the ten seconds asked for: the measurement must end on its number of frames, not
    // on the clock.
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(8));
    EXPECT_GE(collected.collected.frames(), 34);
    EXPECT_TRUE(collected.collected.field().empty());
    EXPECT_EQ(lastProgress, 1.0);
    EXPECT_EQ(simulator().reportMode(), 0); // back to basic when done
    // The person appears at 60 s of scene time, which is frame 200. Past that point the maxima
    // could include them and the thresholds would be too high to mean anything.
    ASSERT_LT(simulator().framesMeasured(), 200u) << "the person came before the measurement ended";

    const GateRow middle = collected.collected.proposal().rows[static_cast<std::size_t>(kMiddleRow)];
    ASSERT_TRUE(Kelto_Interface_RadarDevice_StartCmdMode(m_handle, 2, 150));
    for (int g = 0; g < kGateCount; ++g) {
        const std::uint16_t id = PARAM_GATE_THRESHOLD;
        const std::uint32_t value = PackGateThreshold(g, middle[static_cast<std::size_t>(g)]);
        ASSERT_TRUE(Kelto_Interface_RadarDevice_Protocol_SetParameter(m_handle, 7, 1, &id, &value, 2000));
    }
    ASSERT_TRUE(Kelto_Interface_RadarDevice_StopCmdMode(m_handle));

    // Only thresholds were written, so the range index and the frame count must still hold their
    // defaults of 2 and 17.
    const ReadBackResult held = readModuleValues(m_handle);
    ASSERT_TRUE(held.ok) << held.error.message;
    EXPECT_EQ(held.values.MAX_RANGE_IDX, 2);
    EXPECT_EQ(held.values.INACTIVE_FRAME_NUM, 17);
    for (int g = 0; g < kGateCount; ++g)
        EXPECT_EQ(held.values.threshold[static_cast<std::size_t>(g)], middle[static_cast<std::size_t>(g)]);

    const MonitorStart start = startMonitor(m_handle);
    ASSERT_TRUE(start.ok && start.engineering) << start.error.message;
    bool seen = false;
    // Only an upper bound for a slow machine: the person is due about 2 s after the simulator
    // starts, and the loop ends with the first matching report.
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (!seen && Clock::now() < deadline) {
        const bool early = simulator().framesMeasured() < 200;
        Kelto_Interface_RadarDevice_DrainReports(m_handle, [&](const RadarReport& r) {
            if (r.presence && early)
                ADD_FAILURE() << "presence in the empty room, gate " << int(r.nearestGate);
            seen = seen || (r.presence == 1 && r.nearestGate == 2);
        });
        waitForBytes(50);
    }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(stopMonitor(m_handle));
}

TEST_F(LiveOperationsTest, RecordingWritesOneRowPerFrame)
{
    connect(fast(defaultScene()));
    ASSERT_TRUE(startMonitor(m_handle).engineering);
    // Throws away the reports that have queued up since the start, so the recording begins with
    // fresh ones.
    Kelto_Interface_RadarDevice_DrainReports(m_handle, {});
    TempFolder dir;
    Recorder recorder;
    ASSERT_TRUE(recorder.open(dir / "frames.csv")) << recorder.error();
    int reports = 0;
    while (reports < 25) {
        // One drain may deliver several reports, so the loop can end above 25. The checks after it
        // compare with `reports` for that reason. The ASSERT inside leaves only the callback, not
        // the test.
        reports += Kelto_Interface_RadarDevice_DrainReports(m_handle, [&](const RadarReport& r) {
            ASSERT_TRUE(recorder.write(r));
            // Flushed as it goes: the row is in the file before the next frame.
            const std::string sofar = readAll(dir / "frames.csv");
            // One line more than the rows, for the header.
            EXPECT_EQ(std::count(sofar.begin(), sofar.end(), '\n'), recorder.rows() + 1);
        });
        waitForBytes(50);
    }
    ASSERT_TRUE(recorder.close());
    const std::string text = readAll(dir / "frames.csv");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), reports + 1);
    EXPECT_EQ(recorder.rows(), reports);
    EXPECT_EQ(text.rfind(kRecorderHeader, 0), 0u);
    // Every row: time, presence, nearest gate, sixteen energies and the module's eighteen values.
    std::size_t lineStart = text.find('\n') + 1;
    // Walks the file line by line, starting after the header. Three leading columns, sixteen
    // energies and eighteen values are 37 columns, hence 36 commas.
    for (std::size_t end; (end = text.find('\n', lineStart)) != std::string::npos; lineStart = end + 1)
        EXPECT_EQ(std::count(text.begin() + static_cast<std::ptrdiff_t>(lineStart),
                             text.begin() + static_cast<std::ptrdiff_t>(end), ','),
                  36);
}

TEST_F(LiveOperationsTest, AVersion1ModuleGivesPresenceOnlyAndCannotBeCalibrated)
{
    connect(fast(defaultScene(), 1));
    const MonitorStart start = startMonitor(m_handle);
    EXPECT_TRUE(start.ok);
    EXPECT_FALSE(start.engineering);
    // The start counts as successful with presence only, yet the error still carries the module's
    // refusal of engineering mode, so a caller can tell why there are no energies.
    EXPECT_EQ(start.error.moduleStatus, STATUS_UNKNOWN_COMMAND);
    EXPECT_TRUE(stopMonitor(m_handle));
    const auto begin = Clock::now();
    const CollectResult collected = collectMaxima(m_handle, std::chrono::seconds(10));
    EXPECT_EQ(collected.outcome, CollectOutcome::NoEnergies);
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(5)); // no waiting out the ten seconds
}

TEST_F(LiveOperationsTest, CancelEndsTheMeasurementAndLostModuleFailsIt)
{
    connect(fast(emptyScene()));
    // Set before the measurement starts, so the very first look at it has to end the run. Even
    // then the module must be put back to basic reports.
    std::atomic<bool> cancel{true};
    const auto begin = Clock::now();
    EXPECT_EQ(collectMaxima(m_handle, std::chrono::seconds(30), {}, &cancel).outcome, CollectOutcome::Cancelled);
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(10)); // not the thirty seconds asked for
    EXPECT_EQ(simulator().reportMode(), 0);

    cancel = false;
    int progressCalls = 0;
    const CollectResult lost = collectMaxima(m_handle, std::chrono::seconds(30), [&](double) {
        // Removes the module once progress has been reported three times, so the loss falls in a
        // running measurement and not in its setup. The cause must be given as a lost device,
        // distinct from a cancelled run.
        if (++progressCalls == 3)
            simulator().vanish();
    });
    EXPECT_EQ(lost.outcome, CollectOutcome::Failed);
    EXPECT_EQ(lost.error.code, RadarDeviceErrorCode::DeviceGone);
}

TEST(StoreThresholdTable, WritesTheTenRowsAndKeepsTheRest)
{
    TempFolder dir;
    // Starts with a single threshold row, and that one holds only two values: the store has to
    // replace one attribute and add nine.
    writeAll(dir / "appConfig.xml", "<?xml version=\"1.0\"?>\n<AppConfig\n\tLanguage=\"eng\"\n\tInactiveTime=\"9\"\n"
                                    "\tThresholdLevel_3=\"1, 2\" />\n");
    AppConfigDocument settings(dir / "appConfig.xml");
    ThresholdTable table{};
    // Each cell gets its own number: row 0, gate 0 is 1000 x 10 + 0 = 10000, and row 9, gate 15 is
    // 1015. A swapped row or gate would change the file.
    for (int row = 0; row < kLevelCount; ++row)
        for (int g = 0; g < kGateCount; ++g)
            table[static_cast<std::size_t>(row)][static_cast<std::size_t>(g)] = 1000 * (kLevelCount - row) + g;
    ASSERT_TRUE(storeThresholdTable(settings, table));

    std::string expected = "<?xml version=\"1.0\"?>\n<AppConfig\n\tLanguage=\"eng\"\n\tInactiveTime=\"9\"\n";
    // Each number, the last one included, is followed by a comma and a space. The comparison is
    // byte for byte, so this belongs to the format.
    const char* rows[kLevelCount] = {
        "10000, 10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010, 10011, 10012, 10013, 10014, 10015, ",
        "9000, 9001, 9002, 9003, 9004, 9005, 9006, 9007, 9008, 9009, 9010, 9011, 9012, 9013, 9014, 9015, ",
        "8000, 8001, 8002, 8003, 8004, 8005, 8006, 8007, 8008, 8009, 8010, 8011, 8012, 8013, 8014, 8015, ",
        "7000, 7001, 7002, 7003, 7004, 7005, 7006, 7007, 7008, 7009, 7010, 7011, 7012, 7013, 7014, 7015, ",
        "6000, 6001, 6002, 6003, 6004, 6005, 6006, 6007, 6008, 6009, 6010, 6011, 6012, 6013, 6014, 6015, ",
        "5000, 5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010, 5011, 5012, 5013, 5014, 5015, ",
        "4000, 4001, 4002, 4003, 4004, 4005, 4006, 4007, 4008, 4009, 4010, 4011, 4012, 4013, 4014, 4015, ",
        "3000, 3001, 3002, 3003, 3004, 3005, 3006, 3007, 3008, 3009, 3010, 3011, 3012, 3013, 3014, 3015, ",
        "2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010, 2011, 2012, 2013, 2014, 2015, ",
        "1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, ",
    };
    // Row 3 keeps its place; the others follow in order.
    std::string tail;
    for (int row = 0; row < kLevelCount; ++row) {
        const std::string line = "\tThresholdLevel_" + std::to_string(row) + "=\"" + rows[row] + "\"";
        if (row == 3)
            expected += line + "\n";
        else
            tail += line + "\n";
    }
    expected += tail;
    // The closing mark moves to whatever attribute is now last: it goes in front of the final line
    // break, behind row 9.
    expected.insert(expected.size() - 1, " />");
    EXPECT_EQ(readAll(dir / "appConfig.xml"), expected);

    RadarConfig loaded;
    // Reading the file back must give the same table in spite of the trailing commas, and the
    // unrelated InactiveTime must survive the store.
    LoadAppConfig(settings, loaded);
    EXPECT_EQ(loaded.ThresholdLevel, table);
    EXPECT_EQ(loaded.InactiveTime, 9);
}
