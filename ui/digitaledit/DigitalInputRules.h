// SPDX-License-Identifier: Apache-2.0
// What a numeric edit box accepts: the typed-character filter, the reading of its text as
// a number, and the bound test with the texts shown in its balloon.
#pragma once

#include "ui/digitaledit/DigitalValue.h"

#include <string>
#include <string_view>

namespace vyrn::ui {

// Balloon titles and kind of every message of the box.
inline constexpr const char* kInputErrorTitle = "Input Error";
inline constexpr const char* kDataInvalidTitle = "Data Invalid";
inline constexpr int kDigitalEditMessageKind = 3; // error icon
// The bound test's message for a text that is no number of the box's type.
inline constexpr const char* kNotANumberMessage = "Not a number";

struct CharacterVerdict
{
    bool accepted = true;
    bool movesFocus = false; // Tab or carriage return: the focus goes on to the next control
    std::string message;     // UTF-8; set when refused
};

// Judges one typed character against the box's text after the box applied it. Only "."
// and "-" look at the text; digits and control characters are always accepted, every
// other character is refused.
CharacterVerdict CheckCharacter(DigitalValueType type, char32_t character,
                                std::u16string_view newText);

// Judges an edit made without a typed character (paste, drop, undo) as if the text it
// put in had been typed at its place one character at a time: refused, with
// kNotANumberMessage, when typing would have refused any of them. Deleting is accepted.
CharacterVerdict CheckInsertedText(DigitalValueType type, std::u16string_view before,
                                   std::u16string_view after);

// Reads the text as C's strtod does in the "C" locale, whatever the process locale:
// leading white space skipped, the longest decimal prefix taken ([sign] digits [. digits]
// [exponent]), 0 when there is none. Overflow gives an infinity. "inf", "nan" and hex
// forms are not numbers here and read as 0.
double readNumberText(std::u16string_view text);

// True when the text is a number the box's typed characters could have made: an optional
// leading "-" (signed types), then digits with at most one "." (floating types), at least
// one digit. Pasted or dropped forms such as "1e1", "+5", " 5", "3-5" or "76.5" in an
// integer box are not numbers here.
bool isNumberText(DigitalValueType type, std::u16string_view text);

// The box's value as both the bound test and the window read it: the number of a number
// text, 0 for anything else (as for an empty box).
double readBoxNumber(DigitalValueType type, std::u16string_view text);

enum class BoundKind {
    Minimum,
    Maximum
};

struct BoundVerdict
{
    bool passed = true;
    std::string correctedText; // the broken bound in its display format
    std::string message;       // e.g. "MaxValue Must <= 76"
};

// Tests x against every entry in order, each read by the box's current type `type`;
// integer bounds allow half a unit, floating ones their tolerance. Stops at the first
// broken bound.
BoundVerdict CheckLimits(double x, DigitalValueType type, const DigitalLimitArray& limits,
                         BoundKind kind);

// Reads the text with readBoxNumber and tests the minimums, then (when they pass) the
// maximums. A text that is not empty and no number fails with kNotANumberMessage, and
// its correction is the bound its reading as 0 breaks.
BoundVerdict ValidateText(std::u16string_view text, DigitalValueType type,
                          const DigitalLimitArray& minimums,
                          const DigitalLimitArray& maximums);

} // namespace vyrn::ui
