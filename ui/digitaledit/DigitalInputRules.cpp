// SPDX-License-Identifier: Apache-2.0
#include "ui/digitaledit/DigitalInputRules.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace vyrn::ui {

namespace {

// Judges the text of a numeric box in two ways. While the user edits, CheckCharacter rules on one
// typed character and CheckInsertedText replays a pasted, dropped or undone piece through that
// same filter. When an entry is finished, ValidateText reads the text through readBoxNumber and
// hands the number to CheckLimits, minimums first. The functions keep no state between calls
// except the lazily built "C" locale, so callers pass in the type, the texts and the bounds each
// time.
bool isFloating(DigitalValueType type)
{
    return type == DV_FLOAT || type == DV_DOUBLE;
}

bool isUnsigned(DigitalValueType type)
{
    return type == DV_UINT32 || type == DV_UINT64;
}

// Picks the sequence length from the code point's size and puts six bits in each continuation
// byte: U+20AC becomes E2 82 AC.
std::string utf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

CharacterVerdict refuse(char32_t c)
{
    return {false, false, "Invalid character '" + utf8(c) + "'"};
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isCSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The "C" locale as an object, so reading never depends on setlocale().
#ifdef _WIN32
_locale_t cLocale()
{
    // Built on the first call and kept for the life of the process, so later reads share one
    // object.
    static const _locale_t locale = _create_locale(LC_ALL, "C");
    return locale;
}
#define strtod_l _strtod_l
#else
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}
#endif

} // namespace

CharacterVerdict CheckCharacter(DigitalValueType type, char32_t character,
                                std::u16string_view newText)
{
    if (character == U'.') {
        // The text already holds the typed point, so one is allowed: a second point in "1.2" makes
        // "1.2." with a count of 2 and is refused.
        if (!isFloating(type) || std::count(newText.begin(), newText.end(), u'.') > 1)
            return refuse(character);
        return {};
    }
    if (character == U'-') {
        // The minus is already in the text and must be both its first character and its sole
        // minus: "-5" passes, "5-" and "--5" do not.
        if (isUnsigned(type) || newText.empty() || newText.front() != u'-'
            || newText.find(u'-', 1) != std::u16string_view::npos)
            return refuse(character);
        return {};
    }
    if (character >= U'0' && character <= U'9')
        return {};
    // Keys such as Backspace arrive here as control characters and must pass, or the box could not
    // be edited.
    if (character < 32)
        return {true, character == U'\t' || character == U'\r', {}};
    return refuse(character);
}

CharacterVerdict CheckInsertedText(DigitalValueType type, std::u16string_view before,
                                   std::u16string_view after)
{
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    // The suffix may use just what the prefix left over, so no character is matched twice. From
    // "11" to "111" the prefix takes 2, the suffix 0, and one "1" counts as inserted.
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix
           && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const std::size_t end = after.size() - suffix;
    std::u16string typed(after.substr(0, prefix));
    for (std::size_t i = prefix; i < end; ++i) {
        const char16_t c = after[i];
        typed += c;
        // Each character is judged with the untouched tail in place, so a point pasted in front of
        // an existing point is still refused.
        std::u16string text = typed;
        text += after.substr(end);
        // A control character put in as text is no keystroke: it cannot be part of a number.
        if (c < 32 || !CheckCharacter(type, c, text).accepted)
            return {false, false, kNotANumberMessage};
    }
    return {};
}

double readNumberText(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    const std::size_t start = i;
    auto digitsAt = [&](std::size_t& pos) {
        const std::size_t from = pos;
        while (pos < text.size() && isAsciiDigit(text[pos]))
            ++pos;
        return pos - from;
    };

    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    std::size_t digits = digitsAt(i);
    if (i < text.size() && text[i] == u'.') {
        std::size_t afterPoint = i + 1;
        const std::size_t fraction = digitsAt(afterPoint);
        // A point counts as part of the number if a digit stands on either side: "5." and ".5" are
        // taken, a lone "." is not.
        if (digits + fraction > 0)
            i = afterPoint;
        digits += fraction;
    }
    if (digits == 0)
        return 0.0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        std::size_t exponent = i + 1;
        if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-'))
            ++exponent;
        // An exponent sign or letter without digits stays outside the prefix, so "1e+" reads as 1.
        if (digitsAt(exponent) > 0)
            i = exponent;
    }

    // Everything in [start, i) is ASCII by construction.
    std::string ascii(text.begin() + start, text.begin() + i);
    // Just the scanned prefix is passed on, which keeps strtod from seeing more: "0x10" arrives as
    // "0".
    return strtod_l(ascii.c_str(), nullptr, cLocale());
}

bool isNumberText(DigitalValueType type, std::u16string_view text)
{
    // One minus is taken off; another one, or a minus in an unsigned box, fails in the loop below.
    if (!isUnsigned(type) && !text.empty() && text.front() == u'-')
        text.remove_prefix(1);
    bool digit = false;
    bool point = false;
    for (char16_t c : text) {
        if (isAsciiDigit(c))
            digit = true;
        else if (c == u'.' && isFloating(type) && !point)
            point = true;
        else
            return false;
    }
    // Without this a bare "-" or "." would pass as a number.
    return digit;
}

double readBoxNumber(DigitalValueType type, std::u16string_view text)
{
    return isNumberText(type, text) ? readNumberText(text) : 0.0;
}

BoundVerdict CheckLimits(double x, DigitalValueType type, const DigitalLimitArray& limits,
                         BoundKind kind)
{
    for (const DigitalLimit& limit : limits) {
        const double bound = digitalValueToDouble(limit.value, type);
        // With an integer maximum of 76 the limit is 76.5, so 76 passes and 77 fails.
        const double margin = isFloating(type) ? limit.tolerance : 0.5;
        const bool broken = kind == BoundKind::Minimum ? x < bound - margin
                                                       : x > bound + margin;
        if (broken) {
            BoundVerdict verdict;
            verdict.passed = false;
            verdict.correctedText = FormatValue(limit.value, type);
            verdict.message = limit.label
                              + (kind == BoundKind::Minimum ? " Must >= " : " Must <= ")
                              + verdict.correctedText;
            return verdict;
        }
    }
    return {};
}

BoundVerdict ValidateText(std::u16string_view text, DigitalValueType type,
                          const DigitalLimitArray& minimums, const DigitalLimitArray& maximums)
{
    // An empty box reads as 0 and is still tested: with a minimum of 1 it fails and is corrected
    // to "1".
    const double x = readBoxNumber(type, text);
    BoundVerdict verdict = CheckLimits(x, type, minimums, BoundKind::Minimum);
    if (verdict.passed)
        verdict = CheckLimits(x, type, maximums, BoundKind::Maximum);
    // Naming the bound that 0 breaks would tell the user nothing about "53x".
    if (!verdict.passed && !text.empty() && !isNumberText(type, text))
        verdict.message = kNotANumberMessage;
    return verdict;
}

} // namespace vyrn::ui
