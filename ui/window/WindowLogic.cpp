// SPDX-License-Identifier: Apache-2.0
#include "ui/window/WindowLogic.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace vyrn::ui {

// Turns free text into values: a list of port paths, and a whole number kept within 32 bits.
// Neither function reports bad input; the result is then an empty list or 0.
std::vector<std::string> splitExtraPorts(const char* text)
{
    std::vector<std::string> ports;
    if (!text)
        return ports;
    std::string entry;
    auto flush = [&] {
        const auto first = entry.find_first_not_of(" \t\n");
        if (first != std::string::npos) {
            const std::string port = entry.substr(first, entry.find_last_not_of(" \t\n") - first + 1);
            if (std::find(ports.begin(), ports.end(), port) == ports.end())
                ports.push_back(port);
        }
        entry.clear();
    };
    for (const char* c = text; *c; ++c) {
        if (*c == ';' || *c == ',')
            flush();
        else
            entry.push_back(*c);
    }
    // The last entry has no separator after it, so it is added here.
    flush();
    return ports;
}

std::int32_t readSignedDecimal(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    // One past the largest int32, 2147483648, so that "-2147483648" is read exactly. Clamping at
    // each digit also keeps long input from overflowing `value`.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(value * 10 + (text[i] - '0'), limit);
    value = negative ? -value : std::min(value, limit - 1);
    return static_cast<std::int32_t>(value);
}

} // namespace vyrn::ui
