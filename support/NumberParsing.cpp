// SPDX-License-Identifier: Apache-2.0
#include "support/NumberParsing.h"

#include "support/Text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

using vyrn::support::trimmed;

namespace {

template <typename T>
bool parseWhole(std::string_view text, T& out)
{
    text = trimmed(text);
    // One sign only: from_chars takes "-" but not "+", so a "+" is dropped here, and what
    // follows it must not bring a second sign ("+-5" is no number).
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return false;
    }
    if (text.empty())
        return false;
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            return false;
    }
    out = value;
    return true;
}

bool storeValue(std::string_view text, void* dest, int kind)
{
    switch (kind) {
    case VK_INT32: {
        std::int32_t value = 0;
        if (!parseWhole(text, value))
            return false;
        // Copied as bytes, so `dest` need not be aligned for the type.
        std::memcpy(dest, &value, sizeof value);
        return true;
    }
    case VK_DOUBLE: {
        double value = 0;
        if (!parseWhole(text, value))
            return false;
        std::memcpy(dest, &value, sizeof value);
        return true;
    }
    default:
        return false;
    }
}

std::size_t kindSize(int kind)
{
    // An unknown kind gets the 32-bit size, but storeValue refuses it, so nothing is written.
    return kind == VK_DOUBLE ? sizeof(double) : sizeof(std::int32_t);
}

std::string_view viewOf(const char* text, int length)
{
    // A negative length requires a terminating zero.
    return length < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(length));
}

} // namespace

int DigtalStringToValue(const char* text, int length, void* dest, int kind)
{
    if (!text || !dest)
        return 0;
    return storeValue(viewOf(text, length), dest, kind) ? 1 : 0;
}

int ParseDigitalArrayValue(const char* text, int length, const char* separators,
                           int separatorsLength, int flags, int kind, void* dest, int count)
{
    if (!text || !dest || count <= 0)
        return 0;
    const std::string_view list = viewOf(text, length);
    const std::string_view seps = separators ? viewOf(separators, separatorsLength) : std::string_view(",");
    auto* out = static_cast<unsigned char*>(dest);

    int slot = 0;
    int stored = 0;
    std::size_t start = 0;
    while (slot < count && start <= list.size()) {
        const std::size_t end = std::min(list.find_first_of(seps, start), list.size());
        const std::string_view entry = list.substr(start, end - start);
        const bool empty = trimmed(entry).empty();
        // The last piece after a trailing separator is never an entry of its own.
        const bool trailing = end == list.size() && empty;
        if (!trailing && !(empty && (flags & PARSE_SKIP_EMPTY))) {
            if (storeValue(entry, out + slot * kindSize(kind), kind))
                ++stored;
            ++slot;
        }
        if (end == list.size())
            break;
        start = end + 1;
    }
    return stored;
}

std::string FormatFixed(double value, int decimals)
{
    // The largest double has 309 digits before the point. With sign and point that leaves room for
    // 89 decimals; a result that does not fit comes back as "0".
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}
