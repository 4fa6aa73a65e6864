// SPDX-License-Identifier: Apache-2.0
#include "config/RadarConfig.h"

#include <gtest/gtest.h>

using namespace vyrn::config;
using namespace vyrn::device::protocol;

using vyrn::config::kLevelCount;

using vyrn::config::ApplyPreset;
using vyrn::config::ComputeDeviceSettings;
using vyrn::config::configAsApplied;
using vyrn::config::DeviceSettings;
using vyrn::config::DominantPreset;
using vyrn::config::EvenGate;
using vyrn::config::presetVote;
using vyrn::config::PresetVote;
using vyrn::config::FindRangeChoice;
using vyrn::config::GateBounds;
using vyrn::config::GateRow;
using vyrn::config::LevelFromShown;
using vyrn::config::PRESET_HIGH;
using vyrn::config::PRESET_LOW;
using vyrn::config::PRESET_MIDDLE;
using vyrn::config::PackGateThreshold;
using vyrn::config::RadarConfig;
using vyrn::config::rangeChoiceValues;
using vyrn::config::RangeChoices;
using vyrn::config::RestoreDefaults;
using vyrn::config::ShownFromLevel;

namespace {

// Checks the arithmetic that turns a RadarConfig into DeviceSettings, and the helpers that adjust
// a config: presets, defaults, range choices and limits. Tests build their own configs, so no
// state passes from one to another. Most of them set a few fields, run one conversion and compare
// exact results. The last test goes the other way, from module values back to a config, and
// computes the settings again to see that the two agree. The row below is what a default config
// must give, gate 0 first.
const GateRow kDefaultRow = {60000, 6000, 1000, 600, 550, 550, 550, 450, 400, 400, 400, 400, 400, 390, 390, 290};

TEST(RadarConfig, DefaultsGiveTheDocumentedDeviceSettings)
{
    // 2.25 over gates of 0.75 is 3 gates, so index 2; 5 s in frames of 0.3 s is 16.67, rounded to
    // 17.
    const DeviceSettings settings = ComputeDeviceSettings(RadarConfig{});
    EXPECT_EQ(settings.MAX_RANGE_IDX, 2);
    EXPECT_EQ(settings.INACTIVE_FRAME_NUM, 17);
    EXPECT_EQ(settings.threshold, kDefaultRow);
}

TEST(RadarConfig, RangeIndexAndFramesRoundHalvesAwayFromZero)
{
    struct Case
    {
        double range;
        std::int32_t delay;
        std::int32_t index;
        std::int32_t frames;
    };
    const Case cases[] = {
        {0.75, 1, 0, 3},      // first choice; 1 s
        {24.00, 76, 31, 253}, // last choice; 76 s
        {0.3, 5, 0, 17},      // below half a gate
        {0.375, 5, 0, 17},    // exactly half a gate rounds up to 1 gate, index 0
        {-0.75, -1, -1, -3},  // negative values stay negative
        {1.125, 0, 1, 0},     // 1.5 gates round to 2
        {1.875, 5, 2, 17},    // 2.5 gates round to 3, not to the even 2
        {-0.375, 5, -1, 17},  // -0.5 gates round to -1, not to 0
    };
    for (const Case& c : cases) {
        RadarConfig config;
        config.DetectMaxRange = c.range;
        config.InactiveTime = c.delay;
        const DeviceSettings s = ComputeDeviceSettings(config);
        EXPECT_EQ(s.MAX_RANGE_IDX, c.index) << c.range;
        EXPECT_EQ(s.INACTIVE_FRAME_NUM, c.frames) << c.delay;
    }
}

TEST(RadarConfig, PackGateThreshold)
{
    // The threshold sits in the upper 16 bits and the gate in the lower 16: 60000 is 0xEA60, and
    // 290 for gate 15 gives 0x0122 and 0x000F.
    EXPECT_EQ(PackGateThreshold(0, 60000), 0xEA600000u);
    EXPECT_EQ(PackGateThreshold(15, 290), 0x0122000Fu);
    // Only 16 bits are left for the threshold: 70000 - 65536 = 4464.
    EXPECT_EQ(PackGateThreshold(3, 70000) >> 16, 4464u); // upper bits lost on the wire
}

TEST(RadarConfig, ThresholdFollowsEachGatesLevelRow)
{
    RadarConfig config;
    // The table is indexed by level, then gate. Gate 5 is set to level 9, so its threshold must
    // come from row 9, and in full, not cut to 16 bits.
    config.ThresholdLevel[9][5] = 70000;
    config.SensitivityLevel[5] = 9;
    EXPECT_EQ(ComputeDeviceSettings(config).threshold[5], 70000);

    // The default table has the same row at each level, so levels 0 and 9 must give equal
    // thresholds.
    RadarConfig low, high;
    low.SensitivityLevel.fill(0);
    high.SensitivityLevel.fill(9);
    EXPECT_EQ(ComputeDeviceSettings(low).threshold, ComputeDeviceSettings(high).threshold);

    RadarConfig wild; // a level outside 0..9 never reads outside the table
    wild.SensitivityLevel.fill(42);
    EXPECT_EQ(ComputeDeviceSettings(wild).threshold, kDefaultRow);
}

TEST(RadarConfig, LevelsShownAndPresets)
{
    // Shown levels run from 1 to 10 and stored ones from 0 to 9. Shown values beyond either end
    // are held to it: 11 gives 9, -7 gives 0.
    EXPECT_EQ(LevelFromShown(0), 0);
    EXPECT_EQ(LevelFromShown(1), 0);
    EXPECT_EQ(LevelFromShown(5), 4);
    EXPECT_EQ(LevelFromShown(11), 9);
    EXPECT_EQ(LevelFromShown(-7), 0);
    EXPECT_EQ(ShownFromLevel(4), 5);

    RadarConfig config;
    // A preset fills all gates with its entry of SensitivityLMHLevel, which is 7 for High by
    // default.
    ApplyPreset(config, PRESET_HIGH);
    EXPECT_EQ(config.SensitivityLevel, RadarConfig::filled(7));
    // An unknown preset must leave the config as it was, so the 7s stay.
    ApplyPreset(config, 3); // not a preset
    EXPECT_EQ(config.SensitivityLevel, RadarConfig::filled(7));
}

TEST(RadarConfig, RestoreDefaultsKeepsFileOnlySettings)
{
    // The fields are moved off their defaults first, so a value that was kept can be told from one
    // that was reset.
    RadarConfig config;
    config.DetectGateDistance = 0.7;
    config.ThresholdLevel[2][0] = 123;
    // Middle is 3 here instead of the built-in 4, which shows that the reset levels come from the
    // config's own preset list.
    config.SensitivityLMHLevel = {1, 3, 8};
    config.DetectMaxRange = 9;
    config.BaudRate = 115200;
    config.InactiveTime = 60;
    config.SensitivityLevel.fill(8);
    RestoreDefaults(config);
    EXPECT_EQ(config.DetectGateDistance, 0.7);
    EXPECT_EQ(config.ThresholdLevel[2][0], 123);
    EXPECT_EQ(config.DetectMaxRange, 2.25);
    EXPECT_EQ(config.BaudRate, 256000);
    EXPECT_EQ(config.InactiveTime, 5);
    EXPECT_EQ(config.SensitivityLevel, RadarConfig::filled(3)); // the file's Middle
}

TEST(RadarConfig, RangeChoicesAndGateBounds)
{
    const auto choices = RangeChoices(0.75);
    ASSERT_EQ(choices.size(), 32u);
    EXPECT_EQ(choices.front(), "0.75");
    EXPECT_EQ(choices[2], "2.25");
    EXPECT_EQ(choices.back(), "24.00");
    // The value is the shown text read back: only two decimals count.
    EXPECT_EQ(rangeChoiceValues(0.333)[0], 0.33);

    EXPECT_DOUBLE_EQ(GateBounds(0, 0.75).lower, 0.0);
    EXPECT_DOUBLE_EQ(GateBounds(0, 0.75).upper, 0.75);
    EXPECT_DOUBLE_EQ(GateBounds(14, 0.75).upper, 11.25);
    EXPECT_DOUBLE_EQ(GateBounds(15, 0.75).lower, 11.25);
    EXPECT_DOUBLE_EQ(GateBounds(15, 0.75).upper, 24.0);
}

TEST(RadarConfig, FindRangeChoice)
{
    const auto values = rangeChoiceValues(0.75);
    const std::pair<double, int> cases[] = {{2.2, 2}, {2.25, 2}, {2.3, 2}, {2.4, 3}, {0.0, 0}, {24.05, 31}, {24.2, -1}, {30.0, -1}};
    for (const auto& [range, index] : cases)
        EXPECT_EQ(FindRangeChoice(values, range), index) << range;
}

TEST(RadarConfig, ConfigAsAppliedHoldsTheRecordToWhatTheWindowApplies)
{
    struct Case
    {
        double gate;
        double range;
        std::int32_t delay;
        double appliedRange;
        std::int32_t appliedDelay;
        std::int32_t index;
        std::int32_t frames;
    };
    const Case cases[] = {
        {0.75, 2.25, 5, 2.25, 5, 2, 17},
        {0.75, 2.3, 76, 2.25, 76, 2, 253},  // within 0.1 of a choice
        {0.75, 2.4, 1, 3.0, 1, 3, 3},       // between two choices: the larger
        {0.75, 30.0, 99, 0.75, 76, 0, 253}, // no choice fits: the first; delay held to 76
        {0.75, -3.0, 0, 0.75, 1, 0, 3},     // delay held to 1
        {0.0, 2.25, -5, 0.0, 1, 0, 3},      // gates of no length: every choice reads 0.00
    };
    for (const Case& c : cases) {
        RadarConfig record;
        record.DetectGateDistance = c.gate;
        record.DetectMaxRange = c.range;
        record.InactiveTime = c.delay;
        record.SensitivityLevel[0] = 42;
        record.SensitivityLevel[1] = -3;
        const RadarConfig applied = configAsApplied(record);
        EXPECT_EQ(applied.DetectMaxRange, c.appliedRange) << c.gate << " " << c.range;
        EXPECT_EQ(applied.InactiveTime, c.appliedDelay) << c.delay;
        EXPECT_EQ(applied.SensitivityLevel[0], 9);
        EXPECT_EQ(applied.SensitivityLevel[1], 0);
        EXPECT_EQ(applied.DetectGateDistance, c.gate);
        const DeviceSettings s = ComputeDeviceSettings(applied);
        EXPECT_EQ(s.MAX_RANGE_IDX, c.index) << c.gate << " " << c.range;
        EXPECT_EQ(s.INACTIVE_FRAME_NUM, c.frames) << c.delay;
    }
}

TEST(RadarConfig, DominantPresetVote)
{
    RadarConfig config; // presets 2, 4, 7
    // Gates 0 up to and including the given index vote, each for the preset nearest its level. All
    // are at 4 here, which is Middle.
    EXPECT_EQ(DominantPreset(config, 2), PRESET_MIDDLE);
    EXPECT_EQ(DominantPreset(config, -1), PRESET_LOW); // no gate votes

    config.SensitivityLevel[0] = 2;
    config.SensitivityLevel[1] = 7;
    EXPECT_EQ(DominantPreset(config, 1), PRESET_LOW); // one vote each: the earlier wins

    config.SensitivityLevel[0] = 3; // as near Low as Middle: Low
    EXPECT_EQ(DominantPreset(config, 0), PRESET_LOW);

    RadarConfig high;
    ApplyPreset(high, PRESET_HIGH);
    // Among gates 0 to 2 this makes one vote for Low against two for High.
    high.SensitivityLevel[0] = 2;
    EXPECT_EQ(DominantPreset(high, 2), PRESET_HIGH);
    // Index 20 lets only the sixteen gates vote: 15 High against 1 Low.
    EXPECT_EQ(DominantPreset(high, 20), PRESET_HIGH);
    for (int g = 0; g < 8; ++g)
        high.SensitivityLevel[g] = 2;
    EXPECT_EQ(DominantPreset(high, 20), PRESET_LOW); // 8 to 8: the earlier wins
}

// Where a tie chose the preset: equal vote counts, or a gate as near two presets whose vote,
// given the other way, would change the result. Presets 2, 4, 7.
TEST(RadarConfig, PresetVoteSaysWhereATieDecided)
{
    struct Case
    {
        std::vector<std::int32_t> levels; // gates 0.. in use
        int preset;
        std::vector<int> tiedWith;
        std::vector<int> evenGates; // gates whose equal distance decided
    };
    const Case cases[] = {
        {{4, 4, 4}, PRESET_MIDDLE, {}, {}},
        {{}, PRESET_LOW, {}, {}},                 // no gate in use: Low by rule, no tie
        {{2, 7}, PRESET_LOW, {PRESET_HIGH}, {}},  // one vote each
        {{3}, PRESET_LOW, {}, {0}},               // 3 is as near 2 as 4
        {{3, 4, 4}, PRESET_MIDDLE, {}, {}},       // the even gate does not change Middle
        {{3, 7}, PRESET_LOW, {PRESET_HIGH}, {0}}, // both
        {{2, 4, 7}, PRESET_LOW, {PRESET_MIDDLE, PRESET_HIGH}, {}},
    };
    for (const Case& c : cases) {
        RadarConfig config;
        for (std::size_t g = 0; g < c.levels.size(); ++g)
            config.SensitivityLevel[g] = c.levels[g];
        const PresetVote vote = presetVote(config, static_cast<int>(c.levels.size()) - 1);
        const std::string name = ::testing::PrintToString(c.levels);
        EXPECT_EQ(vote.preset, c.preset) << name;
        EXPECT_EQ(vote.preset, DominantPreset(config, static_cast<int>(c.levels.size()) - 1)) << name;
        EXPECT_EQ(vote.tiedWith, c.tiedWith) << name;
        std::vector<int> even;
        for (const EvenGate& e : vote.evenGates)
            even.push_back(e.gate);
        EXPECT_EQ(even, c.evenGates) << name;
        EXPECT_EQ(vote.decidedByTie(), !c.tiedWith.empty() || !c.evenGates.empty()) << name;
    }
    RadarConfig one;
    one.SensitivityLevel[0] = 3;
    const EvenGate gate = presetVote(one, 0).evenGates.at(0);
    EXPECT_EQ(gate.level, 3);
    EXPECT_EQ(gate.countedFor, PRESET_LOW);
    EXPECT_EQ(gate.alsoNear, PRESET_MIDDLE);
}

} // namespace

TEST(RadarConfig, ModuleValuesTakenIntoTheBoxes)
{
    RadarConfig shown;
    for (int level = 0; level < kLevelCount; ++level)
        for (int g = 0; g < kGateCount; ++g)
            shown.ThresholdLevel[level][g] = 1000 - 50 * level;
    shown.SensitivityLevel.fill(4);
    DeviceSettings module = ComputeDeviceSettings(shown);
    module.MAX_RANGE_IDX = 5;
    module.INACTIVE_FRAME_NUM = 33; // 9.9 s
    module.threshold[0] = 850;      // level 3
    bool exact = false;
    RadarConfig taken = configFromModuleValues(shown, module, &exact);
    EXPECT_TRUE(exact);
    EXPECT_DOUBLE_EQ(taken.DetectMaxRange, 4.5);
    EXPECT_EQ(taken.InactiveTime, 10);
    EXPECT_EQ(taken.SensitivityLevel[0], 3);
    EXPECT_EQ(taken.SensitivityLevel[1], 4);
    EXPECT_EQ(ComputeDeviceSettings(taken), module);

    // Values the boxes cannot hold: the nearest level, the delay within 1..76 s, the range
    // within the 32 choices.
    module.threshold[1] = 660; // between levels 6 (700) and 7 (650), nearer 7
    module.INACTIVE_FRAME_NUM = 1000;
    module.MAX_RANGE_IDX = 40;
    taken = configFromModuleValues(shown, module, &exact);
    EXPECT_FALSE(exact);
    EXPECT_EQ(taken.SensitivityLevel[1], 7);
    EXPECT_EQ(taken.InactiveTime, 76);
    EXPECT_DOUBLE_EQ(taken.DetectMaxRange, 24.0);
}
