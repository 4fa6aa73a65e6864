// SPDX-License-Identifier: Apache-2.0
// The value type of a numeric edit box, its 8-byte value cell, one bound entry, and the
// display text of a value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyrn::ui {

enum DigitalValueType : std::int32_t {
    DV_INT32 = 0,
    DV_UINT32 = 1,
    DV_INT64 = 2,
    DV_UINT64 = 3,
    DV_FLOAT = 4,
    DV_DOUBLE = 5,
};

// Which member is meant is decided by the box's value type when the cell is read; every
// member starts at the first byte, and a 32-bit read ignores the upper four bytes.
union DigitalValue {
    std::int32_t i32;
    std::uint32_t u32;
    std::int64_t i64;
    std::uint64_t u64;
    float f32;
    double f64;

    static DigitalValue fromInt32(std::int32_t v)
    {
        DigitalValue c{};
        c.i32 = v;
        return c;
    }
    static DigitalValue fromUInt32(std::uint32_t v)
    {
        DigitalValue c{};
        c.u32 = v;
        return c;
    }
    static DigitalValue fromInt64(std::int64_t v)
    {
        DigitalValue c{};
        c.i64 = v;
        return c;
    }
    static DigitalValue fromUInt64(std::uint64_t v)
    {
        DigitalValue c{};
        c.u64 = v;
        return c;
    }
    static DigitalValue fromFloat(float v)
    {
        DigitalValue c{};
        c.f32 = v;
        return c;
    }
    static DigitalValue fromDouble(double v)
    {
        DigitalValue c{};
        c.f64 = v;
        return c;
    }
};
static_assert(sizeof(DigitalValue) == 8, "the value cell is 8 bytes");

struct DigitalLimit
{
    std::int32_t type = DV_INT32; // value type when the bound was set; recorded only
    DigitalValue value{};
    double tolerance = 0.0; // margin for DV_FLOAT and DV_DOUBLE
    std::string label;      // "MinValue" or "MaxValue"
};

// Ordered, owning: the setters keep at most one entry each.
using DigitalLimitArray = std::vector<DigitalLimit>;

// The cell read by `type` and widened to double; 64-bit unsigned values stay positive.
// Types outside DV_INT32..DV_DOUBLE are read as DV_INT32.
double digitalValueToDouble(DigitalValue value, DigitalValueType type);

// "%d", "%u", "%lld", "%llu"; floating types as fixed-point with CountDecimalPlaces
// places. "." is the decimal point whatever the process locale.
std::string FormatValue(DigitalValue value, DigitalValueType type);

// 0 to 10 places, found by peeling off the integer part without rounding, so a double
// just below a short decimal (2.675) takes all 10.
int CountDecimalPlaces(double x);

} // namespace vyrn::ui
