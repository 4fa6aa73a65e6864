// SPDX-License-Identifier: Apache-2.0
// The number readers that take the values of appConfig.xml, against the C library's
// strtoll and strtod on the texts both should accept: an optional sign, digits, for a
// double an optional point and exponent, white space around. Any other text is refused.
// The list reader is held against a model that splits the list by hand.
#include "support/NumberParsing.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool ok, const char* what, std::string_view text)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_number_parsing: %s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
        std::abort();
    }
}

constexpr std::string_view kSpace = " \t\r\n\v\f";

std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t digits(std::string_view text, std::size_t at)
{
    std::size_t end = at;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end - at;
}

// [+-]? digits
bool isPlainInteger(std::string_view text)
{
    std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const std::size_t n = digits(text, at);
    return n > 0 && at + n == text.size();
}

// [+-]? (digits (. digits?)? | . digits) ([eE] [+-]? digits)?
bool isPlainDecimal(std::string_view text)
{
    std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const std::size_t whole = digits(text, at);
    at += whole;
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = digits(text, at + 1);
        at += 1 + fraction;
    }
    if (whole + fraction == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t e = at + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        const std::size_t n = digits(text, e);
        if (n == 0)
            return false;
        at = e + n;
    }
    return at == text.size();
}

// What the reader must make of `text`: the value, "refused", or "either" (a double the
// C library can only give rounded to a subnormal or to zero).
struct Expected
{
    enum {
        Value,
        Refused,
        Either
    } outcome;
    std::int32_t integer = 0;
    double real = 0;
};

Expected referenceInt32(std::string_view text)
{
    const std::string core(trim(text));
    if (!isPlainInteger(core))
        return {Expected::Refused};
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(core.c_str(), &end, 10);
    if (errno == ERANGE || value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return {Expected::Refused};
    return {Expected::Value, static_cast<std::int32_t>(value)};
}

Expected referenceDouble(std::string_view text)
{
    const std::string core(trim(text));
    if (!isPlainDecimal(core))
        return {Expected::Refused};
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(core.c_str(), &end);
    if (std::isinf(value))
        return {Expected::Refused};
    if (errno == ERANGE || (value != 0 && !std::isnormal(value)))
        return {Expected::Either, 0, value};
    return {Expected::Value, 0, value};
}

// Bit for bit: -0.0 is not 0.0 here.
bool sameDouble(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Checks one reading of `text` whose outcome was `stored` and, when stored, `got`.
void checkOne(std::string_view text, int kind, bool stored, const void* got)
{
    if (kind == VK_INT32) {
        const Expected expected = referenceInt32(text);
        check(stored == (expected.outcome == Expected::Value), stored ? "accepted text strtoll refuses" : "refused a plain integer", text);
        if (stored) {
            std::int32_t value;
            std::memcpy(&value, got, sizeof value);
            check(value == expected.integer, "integer differs from strtoll", text);
        }
    } else {
        const Expected expected = referenceDouble(text);
        if (expected.outcome != Expected::Either)
            check(stored == (expected.outcome == Expected::Value), stored ? "accepted text strtod refuses" : "refused a plain decimal", text);
        if (stored) {
            double value;
            std::memcpy(&value, got, sizeof value);
            check(expected.outcome != Expected::Refused && sameDouble(value, expected.real), "double differs from strtod", text);
        }
    }
}

void checkSingle(std::string_view text, int kind, bool nulTerminated)
{
    const std::string copy(text);
    const int length = nulTerminated ? -1 : static_cast<int>(copy.size());
    if (nulTerminated)
        text = std::string_view(copy.c_str());
    unsigned char dest[sizeof(double)];
    std::memset(dest, 0xA7, sizeof dest);
    const int result = DigtalStringToValue(copy.c_str(), length, dest, kind);
    check(result == 0 || result == 1, "returned neither 0 nor 1", text);
    if (result == 0) {
        unsigned char untouched[sizeof dest];
        std::memset(untouched, 0xA7, sizeof untouched);
        check(std::memcmp(dest, untouched, sizeof dest) == 0, "refused but wrote", text);
    }
    checkOne(text, kind, result == 1, dest);
}

void checkList(std::string_view list, std::string_view separators, bool useDefaultSeparators, int flags,
               int kind, int count)
{
    const std::size_t width = kind == VK_DOUBLE ? sizeof(double) : sizeof(std::int32_t);
    const std::string text(list);
    const std::string seps(separators);
    // Exactly `count` entries, so that a write past them is caught.
    auto dest = std::make_unique<unsigned char[]>(width * count);
    std::memset(dest.get(), 0xA7, width * count);
    const int stored = ParseDigitalArrayValue(text.data(), static_cast<int>(text.size()),
                                              useDefaultSeparators ? nullptr : seps.data(),
                                              static_cast<int>(seps.size()), flags, kind, dest.get(), count);

    // The model: split at every separator; the piece after a trailing separator is no
    // entry; with PARSE_SKIP_EMPTY blank entries take no place.
    const std::string_view split = useDefaultSeparators ? std::string_view(",") : std::string_view(seps);
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(list.find_first_of(split, start), list.size());
        pieces.push_back(list.substr(start, end - start));
        if (end == list.size())
            break;
        start = end + 1;
    }
    int slot = 0;
    int expectedStored = 0;
    for (std::size_t i = 0; i < pieces.size() && slot < count; ++i) {
        const bool blank = trim(pieces[i]).empty();
        if (blank && (i + 1 == pieces.size() || (flags & PARSE_SKIP_EMPTY)))
            continue;
        unsigned char one[sizeof(double)];
        const bool ok = DigtalStringToValue(pieces[i].data(), static_cast<int>(pieces[i].size()), one, kind) == 1;
        const unsigned char* got = dest.get() + width * slot;
        if (ok) {
            ++expectedStored;
            check(std::memcmp(got, one, width) == 0, "list entry differs from the same text read alone", pieces[i]);
        } else {
            for (std::size_t b = 0; b < width; ++b)
                check(got[b] == 0xA7, "list wrote a slot whose entry is no number", pieces[i]);
        }
        ++slot;
    }
    for (int s = slot; s < count; ++s)
        for (std::size_t b = 0; b < width; ++b)
            check(dest[width * s + b] == 0xA7, "list wrote a slot past its entries", list);
    check(stored == expectedStored, "list counted a different number of values", list);
}

} // namespace

// Byte 0 chooses: bit 0 double, bit 1 a list, bit 2 skip empty entries, bit 3 length -1,
// bits 4-5 how many separators follow byte 1 (0: the default), byte 1 the list's size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int mode = data[0];
    const int kind = (mode & 1) ? VK_DOUBLE : VK_INT32;
    const std::size_t separatorCount = std::min<std::size_t>((mode >> 4) & 3, size - 2);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (mode & 2) {
        checkList(rest.substr(separatorCount), rest.substr(0, separatorCount), separatorCount == 0,
                  (mode & 4) ? PARSE_SKIP_EMPTY : 0, kind, data[1] % 24 + 1);
    } else {
        checkSingle(rest, kind, (mode & 8) != 0);
    }
    return 0;
}
