// SPDX-License-Identifier: Apache-2.0
// The module's values and their table: one row per parameter holds everything the tool
// knows of it (its id and indexes on the line, unit, limits, default, the names files and
// outputs give it, its label). Setting.xml, apply, read-back, verify, the write
// descriptions, the CSV columns and the simulator walk these rows; a new value is a new row.
#pragma once

#include "device/Protocol.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vyrn::config {

using device::protocol::kGateCount;

using GateRow = std::array<std::int32_t, kGateCount>;

// The highest gate threshold the module takes: it is sent in the upper 16 bits of a write.
inline constexpr std::int32_t kThresholdMax = 65535;
inline constexpr std::int32_t kMaxRangeIndexMax = 31; // 32 range gates at most
inline constexpr std::int32_t kInactiveFrameNumMax = 65535;
inline constexpr double kFrameSeconds = 0.3; // the module counts the delay in frames of 0.3 s

inline constexpr GateRow kDefaultThresholdRow = {60000, 6000, 1000, 600, 550, 550, 550, 450,
                                                 400, 400, 400, 400, 400, 390, 390, 290};

struct ModuleParameter;

// The module's values in its own units: what an apply writes, a read-back reads, Setting.xml
// holds and the simulated module keeps. Each threshold is whole here; a write carries its low
// 16 bits packed with the gate index (PackGateThreshold). The fields are named as Setting.xml
// names them; value() and setValue() reach any of them by its row.
struct DeviceSettings
{
    std::int32_t MAX_RANGE_IDX = 0;      // farthest range gate index
    std::int32_t INACTIVE_FRAME_NUM = 0; // absence delay, in frames of 0.3 s
    GateRow threshold{};
    std::int32_t LINE_SPEED = device::protocol::kDefaultSpeed; // bit/s; set on its own, never applied
    bool operator==(const DeviceSettings&) const = default;

    std::int32_t value(const ModuleParameter& parameter, int index = 0) const;
    void setValue(const ModuleParameter& parameter, int index, std::int32_t value);
};

// How a parameter takes part in the module's configuration.
enum class ParameterUse {
    Apply,    // one of the writes of every apply; in Setting.xml, read back and verified
    OnItsOwn, // set by a command of its own (such as the line speed), never by an apply
};

// How a value and its index travel in SET_PARAM's u32 and GET_PARAM's answer.
enum class WireForm {
    Plain,      // the value itself (index 0); a negative value has no wire form
    GatePacked, // threshold << 16 | gate: the index travels in the lower half
};

// What a value counts, for the views that word it.
enum class ParameterUnit {
    RangeIndex,
    Frames,
    Threshold,
    BitsPerSecond
};

struct ModuleParameter
{
    std::uint16_t id; // device/Protocol.h
    int indexCount;   // 1, or kGateCount for a value per gate (index = gate)
    WireForm wire;
    ParameterUse use;
    ParameterUnit unit;
    double shownScale;     // a value times this is what a person reads (frames as seconds)
    const char* shownUnit; // the unit after that scale: "s"; empty when none
    std::int32_t min;
    std::int32_t max;
    std::span<const std::int32_t> defaults; // one per index: what a module powers up with
    const char* settingsAttribute;          // in Setting.xml; a value per gate is one list "v, v, ..., "
    const char* appConfigKey;               // the appConfig.xml attribute it is made from; null when none
    const char* label;                      // source text, translated in kParameterTextContext
    const char* toolTip;                    // likewise
    const char* columnName;                 // CSV column, and the key any JSON names it by; per gate "_<gate>" follows
    const char* describedAs;                // in a write's description: "parameter 1 = 2 (range index)"
    const char* readAs;                     // vyrnctl read: "range index: 2"; per gate "gate 3 threshold: 600"
    std::int32_t DeviceSettings::*scalar;   // the field of a single value, or
    GateRow DeviceSettings::*perGate;       // the field of a value per gate
    std::span<const std::int32_t> only{};   // when not empty, the only values within the limits it takes

    bool perGateValue() const { return indexCount > 1; }
};

// The context the window translates the labels and tool tips in (config/ links no Qt).
inline constexpr const char* kParameterTextContext = "CKeltoVyrnToolDlg";

inline constexpr std::int32_t kDefaultRangeIndex[] = {2};   // 2.25 m in gates of 0.75 m
inline constexpr std::int32_t kDefaultDelayFrames[] = {17}; // 5 s
inline constexpr std::int32_t kDefaultLineSpeed[] = {device::protocol::kDefaultSpeed};
// The speeds a module of version 4 takes, in the order a host tries them when none is given.
inline constexpr std::int32_t kLineSpeeds[] = {256000, 9600, 19200, 38400, 57600, 115200, 230400, 460800};

// In the order an apply writes them.
inline constexpr std::array kModuleParameters = {
    ModuleParameter{device::protocol::PARAM_MAX_RANGE_IDX, 1, WireForm::Plain, ParameterUse::Apply,
                    ParameterUnit::RangeIndex, 1.0, "", 0, kMaxRangeIndexMax, kDefaultRangeIndex,
                    "MAX_RANGE_IDX", "DetectMaxRange", "Max. Detect Range(m)",
                    "The farthest range gate in which the module detects somebody.", "range_index",
                    "range index", "range index", &DeviceSettings::MAX_RANGE_IDX, nullptr},
    ModuleParameter{device::protocol::PARAM_INACTIVE_FRAME_NUM, 1, WireForm::Plain, ParameterUse::Apply,
                    ParameterUnit::Frames, kFrameSeconds, "s", 0, kInactiveFrameNumMax, kDefaultDelayFrames,
                    "INACTIVE_FRAME_NUM", "InactiveTime", "Abs. Report Delay(s)",
                    "How long nobody is detected before the module reports absence.", "delay_frames",
                    "delay in frames", "frame count", &DeviceSettings::INACTIVE_FRAME_NUM, nullptr},
    ModuleParameter{device::protocol::PARAM_GATE_THRESHOLD, kGateCount, WireForm::GatePacked,
                    ParameterUse::Apply, ParameterUnit::Threshold, 1.0, "", 0, kThresholdMax,
                    kDefaultThresholdRow, "threshold", "SensitivityLevel",
                    "Customized Sensibility for Each Range",
                    "A gate detects when its energy is above its threshold; the level picks the threshold "
                    "from the calibrated rows.",
                    "threshold", "threshold", "threshold", nullptr, &DeviceSettings::threshold},
    // Neither in Setting.xml nor in appConfig.xml: the files read and write as before, and an
    // apply never changes the speed a module is reached at.
    ModuleParameter{device::protocol::PARAM_LINE_SPEED, 1, WireForm::Plain, ParameterUse::OnItsOwn,
                    ParameterUnit::BitsPerSecond, 1.0, "bit/s", 9600, 460800, kDefaultLineSpeed, nullptr, nullptr,
                    "Line speed(bit/s)", "The speed the module's serial line runs at; changed on its own, never by Apply.",
                    "line_speed", "line speed", "line speed", &DeviceSettings::LINE_SPEED, nullptr, kLineSpeeds},
};

// How many writes an apply makes: every index of every apply row.
constexpr std::size_t applyWriteCount()
{
    std::size_t count = 0;
    for (const ModuleParameter& p : kModuleParameters)
        count += p.use == ParameterUse::Apply ? static_cast<std::size_t>(p.indexCount) : 0;
    return count;
}
inline constexpr std::size_t kApplyWriteCount = applyWriteCount();

// The row of `id`; null for an id the table does not hold.
const ModuleParameter* parameterById(std::uint16_t id);
// Whether a module takes `value` for `parameter`: within its limits, and one of its only
// values when it has them.
bool takesValue(const ModuleParameter& parameter, std::int32_t value);
// The values a module powers up with: every row's defaults.
DeviceSettings defaultDeviceSettings();

std::uint32_t PackGateThreshold(int gate, std::int32_t threshold);
// The threshold a packed gate value carries (its upper half).
inline std::int32_t unpackGateThreshold(std::uint32_t packed) { return static_cast<std::int32_t>(packed >> 16); }

// The u32 a write carries for `value` at `index`; none when the value has no wire form (a
// negative plain value, which an apply leaves out).
std::optional<std::uint32_t> wireValue(const ModuleParameter& parameter, int index, std::int32_t value);
// The index a wire value of `parameter` names (the gate of a packed threshold, else 0).
int wireIndex(const ModuleParameter& parameter, std::uint32_t wire);
// The value a wire value carries.
std::int32_t valueFromWire(const ModuleParameter& parameter, std::uint32_t wire);
// The CRC-32 a module checks before it commits a staged configuration: over every index of
// every apply row in the table's order, each as id (u16), index (u16), wire value (u32),
// little-endian. None when a value has no wire form.
std::optional<std::uint32_t> configurationCrc(const DeviceSettings& settings);
// The name of one value in a CSV header or a JSON object: "range_index", "threshold_3".
std::string columnName(const ModuleParameter& parameter, int index);

} // namespace vyrn::config
