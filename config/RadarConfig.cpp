// SPDX-License-Identifier: Apache-2.0
#include "config/RadarConfig.h"

#include "support/NumberParsing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vyrn::config {

// Converts in both directions between the record the user edits and the values the module takes.
// On the way out, configAsApplied fits a stored record to what the controls can hold, and
// ComputeDeviceSettings turns metres, seconds and levels into a gate index, frames and thresholds.
// On the way back, configFromModuleValues picks the closest settings and runs the outward
// conversion again to learn whether the delay survived. Both directions take the range from the
// same list of choices. Separately, presetVote judges which preset the gate levels resemble. The
// functions share no state beyond their arguments.
std::int32_t roundToInt32(double value)
{
    const double rounded = std::round(value); // halves away from zero
    // NaN fails both range comparisons below and would reach the cast, whose result is undefined
    // for it. The limits are tested before the cast for the same reason.
    if (std::isnan(rounded))
        return 0;
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

std::int32_t clampLevel(std::int32_t level)
{
    return std::clamp(level, 0, kLevelCount - 1);
}

void ApplyPreset(RadarConfig& config, int preset)
{
    // An unknown preset leaves the record untouched.
    if (preset < 0 || preset >= kPresetCount)
        return;
    config.SensitivityLevel.fill(config.SensitivityLMHLevel[static_cast<std::size_t>(preset)]);
}

void RestoreDefaults(RadarConfig& config)
{
    // Only range, speed, delay and gate levels are reset. The gate distance, the calibrated
    // thresholds and the preset levels stay, so the gates get this record's own Middle level, not
    // the built-in one.
    const RadarConfig defaults;
    config.DetectMaxRange = defaults.DetectMaxRange;
    config.BaudRate = defaults.BaudRate;
    config.InactiveTime = defaults.InactiveTime;
    config.SensitivityLevel.fill(config.SensitivityLMHLevel[PRESET_MIDDLE]);
}

std::int32_t LevelFromShown(std::int64_t shown)
{
    // Clamping happens in 64 bits before narrowing, so a large typed number ends at level 9
    // instead of wrapping.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(shown - 1, 0, kLevelCount - 1));
}

std::vector<std::string> RangeChoices(double gateDistance)
{
    std::vector<std::string> choices;
    choices.reserve(kRangeChoiceCount);
    for (int k = 1; k <= kRangeChoiceCount; ++k)
        choices.push_back(FormatFixed(k * gateDistance, 2));
    return choices;
}

std::vector<double> rangeChoiceValues(double gateDistance)
{
    std::vector<double> values;
    values.reserve(kRangeChoiceCount);
    // Reading the shown text back keeps the value equal to what the user sees: with gates of 0.333
    // m, the second choice is 0.67, not 0.666.
    for (const std::string& text : RangeChoices(gateDistance)) {
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        values.push_back(value);
    }
    return values;
}

int FindRangeChoice(const std::vector<double>& choiceValues, double maxRange)
{
    for (std::size_t i = 0; i < choiceValues.size(); ++i) {
        // The 0.1 tolerance lets a range slightly above a choice still select it: with 0.75 m
        // gates, 2.3 selects 2.25 (index 2), while 2.4 moves on to 3.00.
        if (choiceValues[i] + 0.1 > maxRange)
            return static_cast<int>(i);
    }
    return -1;
}

GateSpan GateBounds(int gate, double gateDistance)
{
    // The last gate's span runs on to the farthest range choice: with 0.75 m gates, gate 15 covers
    // 11.25 to 24 m.
    if (gate == kGateCount - 1)
        return {gate * gateDistance, kRangeChoiceCount * gateDistance};
    return {gate * gateDistance, (gate + 1) * gateDistance};
}

int DominantPreset(const RadarConfig& config, int rangeIndex)
{
    return presetVote(config, rangeIndex).preset;
}

PresetVote presetVote(const RadarConfig& config, int rangeIndex)
{
    PresetVote vote;
    // A range index of -1 skips the loop, leaving no votes.
    for (int g = 0; g <= lastGateInUse(rangeIndex); ++g) {
        const std::int64_t level = config.SensitivityLevel[static_cast<std::size_t>(g)];
        const auto distance = [&](int p) { return std::llabs(level - config.SensitivityLMHLevel[static_cast<std::size_t>(p)]); };
        int nearest = 0;
        for (int p = 1; p < kPresetCount; ++p) {
            // Strictly nearer only: a tie stays with the earlier preset.
            if (distance(p) < distance(nearest))
                nearest = p;
        }
        // Notes the first later preset at the same distance. With preset levels 2, 4 and 7, level
        // 3 is one away from both Low and Middle: Low gets the vote and Middle is recorded.
        for (int p = nearest + 1; p < kPresetCount; ++p) {
            if (distance(p) == distance(nearest)) {
                vote.evenGates.push_back(EvenGate{g, static_cast<std::int32_t>(level), nearest, p});
                break;
            }
        }
        ++vote.votes[static_cast<std::size_t>(nearest)];
    }
    // max_element returns the first of equal maxima, so the lower preset wins a tied vote and an
    // empty one gives Low.
    const auto winner = [](const std::array<int, kPresetCount>& votes) {
        return static_cast<int>(std::max_element(votes.begin(), votes.end()) - votes.begin());
    };
    vote.preset = winner(vote.votes);
    // With no gate in use there is nothing to be even about: Low is the rule, not a tie.
    if (vote.votes[static_cast<std::size_t>(vote.preset)] > 0)
        for (int p = vote.preset + 1; p < kPresetCount; ++p)
            if (vote.votes[static_cast<std::size_t>(p)] == vote.votes[static_cast<std::size_t>(vote.preset)])
                vote.tiedWith.push_back(p);
    // Equal distances decided the preset only when giving those votes the other way would change it.
    std::array<int, kPresetCount> otherWay = vote.votes;
    for (const EvenGate& even : vote.evenGates) {
        --otherWay[static_cast<std::size_t>(even.countedFor)];
        ++otherWay[static_cast<std::size_t>(even.alsoNear)];
    }
    // Levels 2, 2 and 3 give Low three votes; moving the even one to Middle leaves 2 to 1, so Low
    // stands and the list is cleared. With a single gate at level 3 the winner would change, so
    // the list stays.
    if (winner(otherWay) == vote.preset)
        vote.evenGates.clear();
    return vote;
}

DeviceSettings ComputeDeviceSettings(const RadarConfig& config)
{
    // A value the record does not hold keeps its default.
    DeviceSettings settings = defaultDeviceSettings();
    // The range is a count of gates while the module takes the index of the last one: 2.25 / 0.75
    // = 3 gates gives index 2. A count of zero or less is passed on as it is.
    const std::int32_t gates = roundToInt32(config.DetectMaxRange / config.DetectGateDistance);
    settings.MAX_RANGE_IDX = gates > 0 ? gates - 1 : gates;
    // The delay goes to the nearest whole frame: 5 s / 0.3 = 16.67, so 17 frames.
    settings.INACTIVE_FRAME_NUM = roundToInt32(static_cast<double>(config.InactiveTime) / kFrameSeconds);
    for (int g = 0; g < kGateCount; ++g) {
        // Levels are clamped whenever they are read from the window or the file; clamp
        // again so that no record can index outside the table.
        const std::int32_t level = clampLevel(config.SensitivityLevel[static_cast<std::size_t>(g)]);
        settings.threshold[static_cast<std::size_t>(g)] = config.ThresholdLevel[static_cast<std::size_t>(level)][static_cast<std::size_t>(g)];
    }
    return settings;
}

RadarConfig configAsApplied(const RadarConfig& record)
{
    RadarConfig applied = record;
    const std::vector<double> choices = rangeChoiceValues(record.DetectGateDistance);
    // The range must match a choice before ComputeDeviceSettings divides it by the gate distance.
    // The list always has 32 entries, so falling back to the first is a valid access.
    const int index = FindRangeChoice(choices, record.DetectMaxRange);
    applied.DetectMaxRange = choices[static_cast<std::size_t>(std::max(index, 0))];
    applied.InactiveTime = std::clamp(record.InactiveTime, kDelayMinSeconds, kDelayMaxSeconds);
    for (std::int32_t& level : applied.SensitivityLevel)
        level = clampLevel(level);
    return applied;
}

std::int32_t levelNearestThreshold(const std::array<GateRow, kLevelCount>& rows, int gate, std::int32_t threshold,
                                   bool* exact)
{
    std::int32_t best = 0;
    // -1 means that no row has been compared yet. Later rows must be strictly nearer to replace
    // the best one, which leaves the lowest level on a tie.
    std::int64_t bestDistance = -1;
    for (std::int32_t level = 0; level < kLevelCount; ++level) {
        // Subtracting in 64 bits keeps thresholds far apart from overflowing.
        const std::int64_t distance =
            std::abs(static_cast<std::int64_t>(rows[static_cast<std::size_t>(level)][static_cast<std::size_t>(gate)]) - threshold);
        if (bestDistance < 0 || distance < bestDistance) {
            best = level;
            bestDistance = distance;
        }
    }
    if (exact)
        *exact = bestDistance == 0;
    return best;
}

RadarConfig configFromModuleValues(const RadarConfig& shown, const DeviceSettings& module, bool* exact)
{
    // Starting from a copy keeps what the module values don't cover here, such as the threshold
    // table and the gate distance.
    RadarConfig taken = shown;
    const std::vector<double> choices = rangeChoiceValues(shown.DetectGateDistance);
    // The clamp keeps the index inside the 32 choices; an index it had to move makes the result
    // inexact.
    const std::int32_t index = std::clamp(module.MAX_RANGE_IDX, 0, kMaxRangeIndexMax);
    taken.DetectMaxRange = choices[static_cast<std::size_t>(index)];
    // Whole seconds can't hold every frame count: 17 frames are 5.1 s and become 5, and 0 frames
    // become the minimum of 1 s.
    taken.InactiveTime = std::clamp(roundToInt32(module.INACTIVE_FRAME_NUM * kFrameSeconds), kDelayMinSeconds, kDelayMaxSeconds);
    bool all = index == module.MAX_RANGE_IDX;
    for (int g = 0; g < kGateCount; ++g) {
        const std::size_t i = static_cast<std::size_t>(g);
        // Uncalibrated rows hold one threshold at every level: a box that already gives the
        // module's threshold keeps its level.
        const std::int32_t current = clampLevel(shown.SensitivityLevel[i]);
        bool held = shown.ThresholdLevel[static_cast<std::size_t>(current)][i] == module.threshold[i];
        if (!held)
            taken.SensitivityLevel[i] = levelNearestThreshold(shown.ThresholdLevel, g, module.threshold[i], &held);
        all = all && held;
    }
    // The delay counts as exact when its seconds convert back to the same frames. 17 frames give 5
    // s and 17 again, but 16 frames (4.8 s) also give 5 s and return as 17, so they are inexact.
    if (exact)
        *exact = all && ComputeDeviceSettings(taken).INACTIVE_FRAME_NUM == module.INACTIVE_FRAME_NUM;
    return taken;
}

} // namespace vyrn::config
