// SPDX-License-Identifier: Apache-2.0
// A recording read back: by the header's names, with gaps, older shorter rows and faults,
// and what other values make of its frames.
#include "operations/Monitor.h"
#include "operations/Recording.h"
#include "tests/common/ExpectedFiles.h"

#include <gtest/gtest.h>

using vyrn::ops::evaluatePresence;
using vyrn::ops::parseRecording;
using vyrn::ops::recorderGapRow;
using vyrn::ops::recorderRow;
using vyrn::ops::RecordingRead;

namespace {

const std::string kEnergies0 = ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
const std::string kValues = ",2,17,60000,6000,1000,600,550,550,550,450,400,400,400,400,400,390,390,290";

} // namespace

// The writer's rows read back as they were written, the gap row as a gap.
TEST(RecordingTest, ReadsWhatTheRecorderWrites)
{
    RadarReport engineering;
    engineering.engineering = true;
    engineering.presence = 1;
    engineering.nearestGate = 2;
    engineering.energy = {30000, 2500, 1400, 300, 200, 200, 150, 150, 100, 100, 100, 100, 100, 90, 90, 70};
    RadarReport basic;
    basic.presence = 1;
    const auto t0 = std::chrono::sys_days(std::chrono::year{2026} / 12 / 31) + std::chrono::hours(8);
    std::string text = std::string(kRecordingCsvHeader) + "\n";
    text += recorderRow(engineering, t0);
    text += recorderGapRow(t0 + std::chrono::milliseconds(450));
    text += recorderRow(basic, t0 + std::chrono::milliseconds(10300));
    const RecordingRead read = parseRecording(text, "x.csv");
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.recording.frames.size(), 2u);
    EXPECT_EQ(read.recording.gaps, 1);
    const auto& first = read.recording.frames[0];
    EXPECT_EQ(first.seconds, 0);
    EXPECT_TRUE(first.report.engineering);
    EXPECT_EQ(first.report.nearestGate, 2);
    EXPECT_EQ(first.report.energy, engineering.energy);
    EXPECT_FALSE(first.inForce);
    EXPECT_FALSE(first.afterGap);
    const auto& second = read.recording.frames[1];
    EXPECT_NEAR(second.seconds, 10.3, 1e-9);
    EXPECT_FALSE(second.report.engineering);
    EXPECT_EQ(second.report.nearestGate, vyrn::device::protocol::kNoGate);
    EXPECT_TRUE(second.afterGap);
}

TEST(RecordingTest, TakesTheValuesInForceAndOlderShorterFiles)
{
    const std::string header = kRecordingCsvHeader;
    const std::string older = header.substr(0, header.find(",range_index"));
    struct Case
    {
        std::string text;
        bool values;
    } cases[] = {
        {header + "\n2026-12-31T08:00:00.000Z,0," + kEnergies0 + kValues + "\n", true},
        {older + "\n2026-12-31T08:00:00.000Z,0," + kEnergies0 + "\n", false},
        {header + "\r\n2026-12-31T08:00:00.000Z,0," + kEnergies0 + kValues + "\r\n", true}, // saved by a spreadsheet
    };
    for (const Case& c : cases) {
        const RecordingRead read = parseRecording(c.text, "x.csv");
        ASSERT_TRUE(read.ok) << read.error;
        ASSERT_EQ(read.recording.frames.size(), 1u);
        ASSERT_EQ(read.recording.frames[0].inForce.has_value(), c.values);
        if (c.values) {
            EXPECT_EQ(read.recording.frames[0].inForce->MAX_RANGE_IDX, 2);
            EXPECT_EQ(read.recording.frames[0].inForce->INACTIVE_FRAME_NUM, 17);
            EXPECT_EQ(read.recording.frames[0].inForce->threshold[15], 290);
        }
    }
}

// A fault names the file and the line, and nothing of the file is used.
TEST(RecordingTest, AFaultNamesItsLine)
{
    const std::string header = std::string(kRecordingCsvHeader) + "\n";
    const std::string good = "2026-12-31T08:00:00.000Z,0," + kEnergies0 + kValues + "\n";
    struct Case
    {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "x.csv:1: empty file, not a recording"},
        {"a,b\n1,2\n", "x.csv:1: no time and presence columns, not a recording"},
        {header + good + "2026-12-31 08:00:00,0," + kEnergies0 + "\n", "x.csv:3: time \"2026-12-31 08:00:00\" is not of the form"},
        {header + "2026-12-31T08:00:00.000Z,2," + kEnergies0 + "\n", "x.csv:2: presence \"2\" is neither 0 nor 1"},
        {header + "2026-12-31T08:00:00.000Z,1,16" + kEnergies0 + "\n", "x.csv:2: nearest gate \"16\" is not a gate"},
        {header + "2026-12-31T08:00:00.000Z,0,,70000" + kEnergies0.substr(2) + "\n", "x.csv:2: energy_0 \"70000\" is not a 16-bit"},
        {header + "2026-12-31T08:00:00.000Z,0,,5,,,,,,,,,,,,,,\n", "x.csv:2: some energies of the frame are missing"},
        {header + good.substr(0, good.size() - 1) + ",9\n", "x.csv:2: more columns than the header names"},
    };
    for (const Case& c : cases) {
        const RecordingRead read = parseRecording(c.text, "x.csv");
        EXPECT_FALSE(read.ok) << c.error;
        EXPECT_TRUE(read.error.starts_with(c.error)) << read.error;
        EXPECT_TRUE(read.recording.frames.empty());
    }
}

// The rule as the protocol states it, frame by frame: rises in the first frame with a
// detecting gate, falls in the frame that completes the delay's count of frames without
// one; unknown without energies; after a gap it starts again from the recorded presence.
TEST(RecordingTest, EvaluatesTheRuleUnderOtherValues)
{
    vyrn::ops::Recording recording;
    const int energy[] = {0, 1200, 900, 0, 0, 0, 1200, -1, 0}; // gate 2's; -1: presence only
    for (int i = 0; i < 9; ++i) {
        vyrn::ops::RecordedFrame frame;
        frame.seconds = 0.3 * i;
        frame.report.engineering = energy[i] >= 0;
        frame.report.energy[2] = static_cast<std::uint16_t>(std::max(0, energy[i]));
        frame.report.presence = i == 8;
        frame.afterGap = i == 8;
        recording.frames.push_back(frame);
    }
    struct Case
    {
        std::int32_t threshold2, delay, range;
        std::vector<int> expected; // -1: not known
    } cases[] = {
        {1000, 2, 2, {0, 1, 1, 0, 0, 0, 1, -1, 1}},
        {1000, 1, 2, {0, 1, 0, 0, 0, 0, 1, -1, 0}},
        {800, 2, 2, {0, 1, 1, 1, 0, 0, 1, -1, 1}},
        {1000, 0, 2, {0, 1, 0, 0, 0, 0, 1, -1, 0}},
        {1000, 2, 1, {0, 0, 0, 0, 0, 0, 0, -1, 1}}, // gate 2 beyond the range
        {1200, 2, 2, {0, 0, 0, 0, 0, 0, 0, -1, 1}}, // equal is not above
    };
    for (const Case& c : cases) {
        vyrn::config::DeviceSettings values;
        values.threshold.fill(60000);
        values.threshold[2] = c.threshold2;
        values.INACTIVE_FRAME_NUM = c.delay;
        values.MAX_RANGE_IDX = c.range;
        std::vector<int> got;
        for (const std::optional<bool>& p : evaluatePresence(recording, values))
            got.push_back(p ? int(*p) : -1);
        EXPECT_EQ(got, c.expected) << c.threshold2 << " " << c.delay << " " << c.range;
    }
}
