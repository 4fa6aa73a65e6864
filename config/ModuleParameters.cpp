// SPDX-License-Identifier: Apache-2.0
#include "config/ModuleParameters.h"

#include "support/Crc32.h"

#include <algorithm>
#include <vector>

namespace vyrn::config {

// Reads, writes, checks and encodes module values by walking the parameter table instead of naming
// fields. A row's member pointers lead value and setValue to the right field, and its wire form
// decides how wireValue packs a number and how wireIndex and valueFromWire take it apart again.
// configurationCrc joins these steps over the rows an apply writes, so the table's order is part
// of its result.
std::int32_t DeviceSettings::value(const ModuleParameter& parameter, int index) const
{
    if (parameter.perGate)
        return (this->*parameter.perGate)[static_cast<std::size_t>(index)];
    return this->*parameter.scalar;
}

// The index matters only for a value per gate, where it is not checked and must lie within 0..15;
// a single value ignores it.
void DeviceSettings::setValue(const ModuleParameter& parameter, int index, std::int32_t value)
{
    if (parameter.perGate)
        (this->*parameter.perGate)[static_cast<std::size_t>(index)] = value;
    else
        this->*parameter.scalar = value;
}

const ModuleParameter* parameterById(std::uint16_t id)
{
    for (const ModuleParameter& p : kModuleParameters)
        if (p.id == id)
            return &p;
    return nullptr;
}

bool takesValue(const ModuleParameter& parameter, std::int32_t value)
{
    if (value < parameter.min || value > parameter.max)
        return false;
    return parameter.only.empty() || std::find(parameter.only.begin(), parameter.only.end(), value) != parameter.only.end();
}

DeviceSettings defaultDeviceSettings()
{
    DeviceSettings values;
    // A row's defaults must hold at least indexCount entries, since each index reads its own.
    for (const ModuleParameter& p : kModuleParameters)
        for (int i = 0; i < p.indexCount; ++i)
            values.setValue(p, i, p.defaults[static_cast<std::size_t>(i)]);
    return values;
}

std::uint32_t PackGateThreshold(int gate, std::int32_t threshold)
{
    // Threshold 600 at gate 3 becomes 0x02580003. The masks keep each half to its 16 bits, so a
    // negative gate can't spill into the threshold.
    return ((static_cast<std::uint32_t>(threshold) & 0xFFFFu) << 16) | (static_cast<std::uint32_t>(gate) & 0xFFFFu);
}

std::optional<std::uint32_t> wireValue(const ModuleParameter& parameter, int index, std::int32_t value)
{
    // The packed form always yields a value, because a threshold outside 16 bits is cut to its low
    // half: 65536 would travel as 0. Check with takesValue first where that matters.
    if (parameter.wire == WireForm::GatePacked)
        return PackGateThreshold(index, value);
    if (value < 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

int wireIndex(const ModuleParameter& parameter, std::uint32_t wire)
{
    return parameter.wire == WireForm::GatePacked ? static_cast<int>(wire & 0xFFFFu) : 0;
}

std::int32_t valueFromWire(const ModuleParameter& parameter, std::uint32_t wire)
{
    return parameter.wire == WireForm::GatePacked ? unpackGateThreshold(wire) : static_cast<std::int32_t>(wire);
}

std::string columnName(const ModuleParameter& parameter, int index)
{
    if (!parameter.perGateValue())
        return parameter.columnName;
    return std::string(parameter.columnName) + "_" + std::to_string(index);
}

std::optional<std::uint32_t> configurationCrc(const DeviceSettings& settings)
{
    std::vector<std::uint8_t> bytes;
    for (const ModuleParameter& p : kModuleParameters) {
        // Values set by a command of their own, such as the line speed, stay out of the checksum.
        if (p.use != ParameterUse::Apply)
            continue;
        for (int i = 0; i < p.indexCount; ++i) {
            // One value without a wire form voids the whole result, as a checksum over the
            // remaining entries would describe a different configuration. A full run covers 18
            // entries: two single values and 16 thresholds.
            const auto wire = wireValue(p, i, settings.value(p, i));
            if (!wire)
                return std::nullopt;
            device::protocol::putU16(bytes, p.id);
            device::protocol::putU16(bytes, static_cast<std::uint16_t>(i));
            device::protocol::putU32(bytes, *wire);
        }
    }
    return support::crc32(bytes.data(), bytes.size());
}

} // namespace vyrn::config
