// SPDX-License-Identifier: Apache-2.0
#include "ui/digitaledit/DigitalValue.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace vyrn::ui {

namespace {

// Reads the cell's leading bytes as T, whichever member was written last.
template <typename T>
T readCell(const DigitalValue& cell)
{
    T out;
    std::memcpy(&out, &cell, sizeof(T));
    return out;
}

template <typename T>
std::string integerText(T value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string fixedText(double value, int places)
{
    // A finite double needs at most 309 integer digits; 10 places and a sign fit.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, places);
    return std::string(buffer, result.ptr);
}

// Truncation toward zero to a 32-bit signed integer, with the out-of-range (and NaN)
// result the x86 conversion gives: -2147483648.
double truncateToInt32(double x)
{
    if (!(x > -2147483649.0 && x < 2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

} // namespace

double digitalValueToDouble(DigitalValue value, DigitalValueType type)
{
    switch (type) {
    case DV_UINT32: return readCell<std::uint32_t>(value);
    case DV_INT64: return static_cast<double>(readCell<std::int64_t>(value));
    case DV_UINT64: return static_cast<double>(readCell<std::uint64_t>(value));
    case DV_FLOAT: return readCell<float>(value);
    case DV_DOUBLE: return readCell<double>(value);
    case DV_INT32:
    default: return readCell<std::int32_t>(value);
    }
}

std::string FormatValue(DigitalValue value, DigitalValueType type)
{
    switch (type) {
    case DV_UINT32: return integerText(readCell<std::uint32_t>(value));
    case DV_INT64: return integerText(readCell<std::int64_t>(value));
    case DV_UINT64: return integerText(readCell<std::uint64_t>(value));
    case DV_FLOAT:
    case DV_DOUBLE: {
        const double x = digitalValueToDouble(value, type);
        return fixedText(x, CountDecimalPlaces(x));
    }
    case DV_INT32:
    default: return integerText(readCell<std::int32_t>(value));
    }
}

int CountDecimalPlaces(double x)
{
    constexpr int maxPlaces = 10;
    int places = 0;
    for (;;) {
        x = std::fabs(x - truncateToInt32(x));
        if (x < 1e-10)
            return places;
        ++places;
        x *= 10;
        if (places == maxPlaces)
            return maxPlaces;
    }
}

} // namespace vyrn::ui
