// SPDX-License-Identifier: Apache-2.0
// The configuration the user edits and its conversion into the values the module takes.
#pragma once

#include "config/ModuleParameters.h"
#include "device/Protocol.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vyrn::config {

using device::protocol::kGateCount;
using device::protocol::kNoGate;
inline constexpr int kLevelCount = 10;                          // levels 0..9, shown as 1..10
inline constexpr int kPresetCount = 3;                          // Low, Middle, High
inline constexpr int kRangeChoiceCount = kMaxRangeIndexMax + 1; // farthest range: 1..32 gates
inline constexpr std::int32_t kDelayMinSeconds = 1;             // what the delay box accepts
inline constexpr std::int32_t kDelayMaxSeconds = 76;

enum Preset {
    PRESET_LOW = 0,
    PRESET_MIDDLE = 1,
    PRESET_HIGH = 2
};

using enum device::protocol::Parameter;

struct RadarConfig
{
    std::int32_t BaudRate = device::protocol::kDefaultSpeed;
    double DetectGateDistance = 0.75;
    double DetectMaxRange = 2.25;
    std::int32_t InactiveTime = 5;
    std::array<std::int32_t, kPresetCount> SensitivityLMHLevel = {2, 4, 7};
    GateRow SensitivityLevel = filled(4);
    std::array<GateRow, kLevelCount> ThresholdLevel = defaultThresholds();

    static constexpr GateRow filled(std::int32_t v)
    {
        GateRow row{};
        row.fill(v);
        return row;
    }
    static constexpr std::array<GateRow, kLevelCount> defaultThresholds()
    {
        std::array<GateRow, kLevelCount> rows{};
        rows.fill(kDefaultThresholdRow);
        return rows;
    }
};

struct GateSpan
{
    double lower;
    double upper;
};

// Rounds half away from zero and converts to 32 bits, saturating outside that range.
std::int32_t roundToInt32(double value);

void ApplyPreset(RadarConfig& config, int preset);
void RestoreDefaults(RadarConfig& config);
std::int32_t LevelFromShown(std::int64_t shown);
inline std::int32_t ShownFromLevel(std::int32_t level) { return level + 1; }
std::int32_t clampLevel(std::int32_t level);

// The 32 range choices as shown ("%.2f" of k * gateDistance, k = 1..32).
std::vector<std::string> RangeChoices(double gateDistance);
// Each choice's value: its shown text read back as a number.
std::vector<double> rangeChoiceValues(double gateDistance);
// Index of the first choice c with c + 0.1 > maxRange; -1 when there is none.
int FindRangeChoice(const std::vector<double>& choiceValues, double maxRange);
GateSpan GateBounds(int gate, double gateDistance);
// Highest gate in use for the chosen range index (-1: none).
inline int lastGateInUse(int rangeIndex) { return rangeIndex < kGateCount ? rangeIndex : kGateCount - 1; }

int DominantPreset(const RadarConfig& config, int rangeIndex);

// A gate whose level is as near a later preset as the one it counts for.
struct EvenGate
{
    int gate = 0;
    std::int32_t level = 0;
    int countedFor = 0; // the earlier preset, which takes the vote
    int alsoNear = 0;   // the later one, as near
};
// The vote behind DominantPreset and where a tie decided it.
struct PresetVote
{
    int preset = PRESET_LOW;
    std::array<int, kPresetCount> votes{};
    std::vector<int> tiedWith;       // later presets with as many votes as the one chosen
    std::vector<EvenGate> evenGates; // votes given to the earlier preset on equal distances
    bool decidedByTie() const { return !tiedWith.empty() || !evenGates.empty(); }
};
PresetVote presetVote(const RadarConfig& config, int rangeIndex);
DeviceSettings ComputeDeviceSettings(const RadarConfig& config);

// The stored record as the window shows and applies it: the range becomes the value of
// the choice that FindRangeChoice selects (the first choice when none fits, as the window
// reads a list without a selection), the delay is held to 1..76 s and every level to 0..9.
// The window and vyrnctl both go through it, so one file gives the same module values.
RadarConfig configAsApplied(const RadarConfig& record);
// The level whose calibrated row holds the threshold nearest to `threshold` at `gate` (the
// lowest such level on a tie); `exact` tells whether a row holds it exactly.
std::int32_t levelNearestThreshold(const std::array<GateRow, kLevelCount>& rows, int gate, std::int32_t threshold,
                                   bool* exact = nullptr);
// `shown` with the module's values taken in as the window's controls can hold them: the
// range choice of MAX_RANGE_IDX + 1 gates, the delay in whole seconds within 1..76 s, each
// gate at its own level when that row holds the module's threshold, else at the nearest. `exact` is false when some value had to be moved.
RadarConfig configFromModuleValues(const RadarConfig& shown, const DeviceSettings& module, bool* exact = nullptr);

} // namespace vyrn::config
