// SPDX-License-Identifier: Apache-2.0
#include "ui/digitaledit/DigitalInputRules.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

using vyrn::ui::BoundKind;
using vyrn::ui::BoundVerdict;
using vyrn::ui::CharacterVerdict;
using vyrn::ui::CheckCharacter;
using vyrn::ui::CheckInsertedText;
using vyrn::ui::CheckLimits;
using vyrn::ui::CountDecimalPlaces;
using vyrn::ui::DV_DOUBLE;
using vyrn::ui::DV_FLOAT;
using vyrn::ui::DV_INT32;
using vyrn::ui::DV_INT64;
using vyrn::ui::DV_UINT32;
using vyrn::ui::DV_UINT64;
using vyrn::ui::DigitalLimitArray;
using vyrn::ui::DigitalValue;
using vyrn::ui::digitalValueToDouble;
using vyrn::ui::DigitalValueType;
using vyrn::ui::FormatValue;
using vyrn::ui::isNumberText;
using vyrn::ui::readBoxNumber;
using vyrn::ui::readNumberText;
using vyrn::ui::ValidateText;

namespace {

// Exercises the number box's input rules as plain functions on text, type and bounds, without
// creating a box. The tables follow the path of an entry: one typed character is judged against
// the text it would leave, the whole text is read as a number, and that number is tested against a
// minimum and a maximum whose formatted value replaces a failing text. Bounds travel as a
// DigitalValue, a cell whose bytes gain meaning from the DigitalValueType passed beside it, so a
// value can be stored as one type and read as another.
struct CharacterCase
{
    DigitalValueType type;
    char32_t character;
    // The text as it would stand with the character already applied, which is what lets position
    // and count be judged: '-' passes with "-7" and fails with "5-".
    std::u16string newText;
    bool accepted;
    bool movesFocus;
    std::string message;
};

TEST(CheckCharacter, JudgesEachCharacterByTypeAndResultingText)
{
    // A verdict covers the typed character and leaves the rest of the text unvetted: '9' is
    // accepted in "abc9" and Ctrl+V with "letters". Such texts are caught later, when ValidateText
    // looks at the whole text against a bound.
    const CharacterCase cases[] = {
        // point: only floating types, and only one
        {DV_UINT32, U'.', u"12.", false, false, "Invalid character '.'"},
        {DV_INT32, U'.', u"1.", false, false, "Invalid character '.'"},
        {DV_INT64, U'.', u".", false, false, "Invalid character '.'"},
        {DV_UINT64, U'.', u".", false, false, "Invalid character '.'"},
        {DV_DOUBLE, U'.', u"1.", true, false, ""},
        {DV_FLOAT, U'.', u".", true, false, ""},
        {DV_DOUBLE, U'.', u"1.5.", false, false, "Invalid character '.'"},
        {DV_DOUBLE, U'.', u"1..5", false, false, "Invalid character '.'"},
        // minus: signed types, at the start, only one
        {DV_UINT32, U'-', u"-", false, false, "Invalid character '-'"},
        {DV_UINT64, U'-', u"-5", false, false, "Invalid character '-'"},
        {DV_INT32, U'-', u"-", true, false, ""},
        {DV_INT32, U'-', u"5-", false, false, "Invalid character '-'"},
        {DV_INT32, U'-', u"--5", false, false, "Invalid character '-'"},
        {DV_INT64, U'-', u"-7", true, false, ""},
        {DV_DOUBLE, U'-', u"-1.5", true, false, ""},
        {DV_DOUBLE, U'-', u"-1e-", false, false, "Invalid character '-'"},
        // digits wherever they land
        {DV_INT32, U'3', u"3-5", true, false, ""},
        {DV_UINT32, U'0', u"0", true, false, ""},
        {DV_UINT32, U'9', u"abc9", true, false, ""},
        // control characters: accepted; Tab and carriage return move the focus on
        {DV_UINT32, U'\b', u"", true, false, ""},
        {DV_UINT32, 0x16, u"letters", true, false, ""}, // Ctrl+V
        {DV_UINT32, 0x1A, u"", true, false, ""},        // Ctrl+Z
        {DV_UINT32, U'\t', u"5", true, true, ""},
        {DV_DOUBLE, U'\r', u"5", true, true, ""},
        {DV_UINT32, U'\n', u"5", true, false, ""},
        // everything else from 32 on
        {DV_UINT32, U' ', u"5 ", false, false, "Invalid character ' '"},
        {DV_INT32, U'+', u"+5", false, false, "Invalid character '+'"},
        {DV_DOUBLE, U'e', u"1e", false, false, "Invalid character 'e'"},
        {DV_UINT32, U'a', u"a", false, false, "Invalid character 'a'"},
        {DV_UINT32, U'\u0663', u"\u0663", false, false, "Invalid character '\u0663'"},
        {DV_UINT32, U'\uFF13', u"\uFF13", false, false, "Invalid character '\uFF13'"},
    };
    for (const CharacterCase& c : cases) {
        const CharacterVerdict v = CheckCharacter(c.type, c.character, c.newText);
        // The character goes out as its code number, so that Tab or Backspace stays readable in a
        // failure report.
        SCOPED_TRACE(testing::Message() << "type " << c.type << " char " << int(c.character));
        EXPECT_EQ(v.accepted, c.accepted);
        EXPECT_EQ(v.movesFocus, c.movesFocus);
        EXPECT_EQ(v.message, c.message);
    }
}

// What a paste put in is judged as if typed at its place; deleting is always accepted.
TEST(CheckInsertedText, JudgesThePastedCharactersAsTyped)
{
    struct Case
    {
        DigitalValueType type;
        std::u16string before, after;
        bool accepted;
    };
    const Case cases[] = {
        {DV_UINT32, u"10", u"abc", false},
        {DV_UINT32, u"10", u"53x", false},
        {DV_UINT32, u"10", u"1e1", false},
        {DV_UINT32, u"10", u"7.5", false},
        {DV_UINT32, u"10", u"-5", false},
        {DV_UINT32, u"10", u" 5", false},
        {DV_UINT32, u"10", u"5\n", false},
        {DV_UINT32, u"10", u"1005", true},
        {DV_UINT32, u"10", u"10", true},
        {DV_UINT32, u"10", u"", true},
        {DV_INT32, u"", u"-5", true},
        {DV_INT32, u"5", u"5-5", false},
        {DV_INT32, u"-5", u"3-5", true}, // a digit in front of a minus, as typing allows
        {DV_DOUBLE, u"1.5", u"1.52", true},
        {DV_DOUBLE, u"1.5", u"1.5.2", false},
        {DV_DOUBLE, u"", u"-2.5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.after.begin(), c.after.end()));
        const CharacterVerdict verdict = CheckInsertedText(c.type, c.before, c.after);
        EXPECT_EQ(verdict.accepted, c.accepted);
        EXPECT_EQ(verdict.message, c.accepted ? "" : "Not a number");
    }
}

TEST(ReadNumberText, TakesTheLongestDecimalPrefixAndZeroWithoutOne)
{
    const struct
    {
        std::u16string text;
        double expected;
    } cases[] = {
        {u"", 0.0},
        {u"-", 0.0},
        {u".", 0.0},
        {u"-.", 0.0},
        {u"abc", 0.0},
        {u"76", 76.0},
        {u"  12abc", 12.0},
        {u"\t\n-3.5x", -3.5},
        {u"+7", 7.0},
        {u"5.", 5.0},
        {u".5", 0.5},
        {u"-.25", -0.25},
        {u"3-5", 3.0},
        {u"1e2", 100.0},
        {u"1E-1", 0.1},
        {u"1e", 1.0},
        {u"2e+", 2.0},
        {u"1,5", 1.0},
        {u"0x1A", 0.0},
        {u"nan", 0.0},
        {u"inf", 0.0},
        {u"\u0663", 0.0},
        {u"\u3000"
         u"5",
         0.0},
        {u"00076.50", 76.5},
        {u"76.6", 76.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(readNumberText(c.text), c.expected);
    }
    EXPECT_EQ(readNumberText(u"1e999"), HUGE_VAL);
    EXPECT_EQ(readNumberText(u"-1e999"), -HUGE_VAL);
}

// A process whose locale writes "2,5" must still read and write "2.5".
TEST(ReadNumberText, IgnoresACommaDecimalLocale)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
        if (std::setlocale(LC_ALL, name)) {
            comma = name;
            break;
        }
    }
    ASSERT_NE(comma, nullptr) << "no comma-decimal locale: scripts/setup.sh installs locales-all";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    EXPECT_EQ(readNumberText(u"2.5"), 2.5);
    EXPECT_EQ(readNumberText(u"2,5"), 2.0);
    EXPECT_EQ(FormatValue(DigitalValue::fromDouble(2.5), DV_DOUBLE), "2.5");
    DigitalLimitArray max{{DV_DOUBLE, DigitalValue::fromDouble(2.5), 1e-16, "MaxValue"}};
    EXPECT_EQ(ValidateText(u"2.51", DV_DOUBLE, {}, max).correctedText, "2.5");

    std::setlocale(LC_ALL, previous.c_str());
}

// Builds a list holding a single bound. The label opens the failure message, as in "MaxValue Must
// <= 76". The default tolerance is practically none: the next double above 2.5 is about 4.4e-16
// away, already farther than 1e-16.
DigitalLimitArray bound(DigitalValueType type, DigitalValue value, const char* label,
                        double tolerance = 1e-16)
{
    return {{type, value, tolerance, label}};
}

struct BoundCase
{
    std::u16string text;
    bool passed;
    // Empty when the text passes, because a good text is left as typed: "076" is not rewritten to
    // "76".
    std::string corrected;
    std::string message;
};

// An empty list for min or max means that side has no bound.
void expectCases(DigitalValueType type, const DigitalLimitArray& min,
                 const DigitalLimitArray& max, std::initializer_list<BoundCase> cases)
{
    for (const BoundCase& c : cases) {
        // Each UTF-16 unit is cut to one char, which is enough for the ASCII texts passed in here.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const BoundVerdict v = ValidateText(c.text, type, min, max);
        EXPECT_EQ(v.passed, c.passed);
        EXPECT_EQ(v.correctedText, c.corrected);
        EXPECT_EQ(v.message, c.message);
    }
}

// Both bounds are inclusive, so "076" passes as 76. An empty text reads as 0 and fails the minimum
// with the ordinary message. The twenty-digit text is too large even for 64 bits, yet it must fail
// the maximum instead of wrapping round to a small number that might pass.
TEST(ValidateText, UnsignedBoxOneToSeventySix)
{
    const auto min = bound(DV_UINT32, DigitalValue::fromUInt32(1), "MinValue");
    const auto max = bound(DV_UINT32, DigitalValue::fromUInt32(76), "MaxValue");
    expectCases(DV_UINT32, min, max,
                {
                    {u"77", false, "76", "MaxValue Must <= 76"},
                    {u"", false, "1", "MinValue Must >= 1"},
                    {u"5", true, "", ""},
                    {u"076", true, "", ""},
                    {u"99999999999999999999", false, "76", "MaxValue Must <= 76"},
                    // Texts the box's characters cannot make are no numbers: read as an
                    // empty box is, and told as what they are.
                    {u"abc", false, "1", "Not a number"},
                    {u"53x", false, "1", "Not a number"},
                    {u"3-5", false, "1", "Not a number"},
                    {u"76.5", false, "1", "Not a number"},
                    {u"0.5", false, "1", "Not a number"},
                    {u"1e1", false, "1", "Not a number"},
                    {u"1e9", false, "1", "Not a number"},
                    {u"+5", false, "1", "Not a number"},
                    {u" 5", false, "1", "Not a number"},
                    {u"-5", false, "1", "Not a number"},
                });
}

TEST(IsNumberText, WhatTheTypedCharactersCanMake)
{
    struct Case
    {
        DigitalValueType type;
        std::u16string text;
        bool number;
        double read;
    };
    const Case cases[] = {
        {DV_UINT32, u"42", true, 42}, {DV_UINT32, u"-42", false, 0}, {DV_INT32, u"-42", true, -42}, {DV_INT32, u"--4", false, 0}, {DV_INT32, u"4-2", false, 0}, {DV_INT32, u"4.5", false, 0}, {DV_DOUBLE, u"-4.5", true, -4.5}, {DV_DOUBLE, u".5", true, 0.5}, {DV_DOUBLE, u"5.", true, 5}, {DV_DOUBLE, u"1.2.3", false, 0}, {DV_FLOAT, u"1e1", false, 0}, {DV_DOUBLE, u"-", false, 0}, {DV_DOUBLE, u".", false, 0}, {DV_UINT64, u"", false, 0}, {DV_INT64, u"+5", false, 0}, {DV_UINT32, u"\u0665", false, 0}, // Arabic-Indic five
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(isNumberText(c.type, c.text), c.number);
        EXPECT_EQ(readBoxNumber(c.type, c.text), c.read);
    }
}

TEST(ValidateText, DoubleBoundUsesItsTolerance)
{
    const auto max = bound(DV_DOUBLE, DigitalValue::fromDouble(2.5), "MaxValue");
    expectCases(DV_DOUBLE, {}, max,
                {
                    {u"2.5", true, "", ""},
                    {u"2.51", false, "2.5", "MaxValue Must <= 2.5"},
                });
    // The tolerance widens the test, not the correction: 2.5 + 0.25 lets 2.75 through, and 2.76
    // goes back to 2.5. These three values of 2.5, 0.25 and 2.75 are exact in binary, so the edge
    // itself can be tested.
    const auto wide = bound(DV_DOUBLE, DigitalValue::fromDouble(2.5), "MaxValue", 0.25);
    expectCases(DV_DOUBLE, {}, wide,
                {
                    {u"2.75", true, "", ""},
                    {u"2.76", false, "2.5", "MaxValue Must <= 2.5"},
                });
}

// "Not a number" is a verdict reached only when there is a bound to test; with none, even
// "letters" passes.
TEST(ValidateText, WithoutBoundsEveryTextPasses)
{
    expectCases(DV_UINT32, {}, {}, {{u"letters", true, "", ""}, {u"", true, "", ""}});
}

// With the bounds crossed, 7 breaks both. The minimum's verdict is returned, and its correction 10
// is not tested against the maximum 5.
TEST(ValidateText, MinimumIsTestedBeforeMaximum)
{
    const auto min = bound(DV_INT32, DigitalValue::fromInt32(10), "MinValue");
    const auto max = bound(DV_INT32, DigitalValue::fromInt32(5), "MaxValue");
    expectCases(DV_INT32, min, max, {{u"7", false, "10", "MinValue Must >= 10"}});
}

TEST(CheckLimits, ReadsTheBoundCellByTheCurrentType)
{
    // Upper four bytes are not part of a 32-bit bound.
    const auto high = bound(DV_UINT32, DigitalValue::fromUInt64(0xFFFFFFFF0000004Cull), "MaxValue");
    // The low half 0x4C is 76, so 77 fails. Read as all eight bytes the bound would be about
    // 1.8e19 and 77 would pass.
    EXPECT_EQ(CheckLimits(77, DV_UINT32, high, BoundKind::Maximum).message,
              "MaxValue Must <= 76");

    // 2^63 stays positive as an unsigned 64-bit bound.
    const auto big = bound(DV_UINT64, DigitalValue::fromUInt64(1ull << 63), "MinValue");
    // Taken as signed, the same bits would be -2^63 and 5 would pass this minimum.
    const BoundVerdict v = CheckLimits(5, DV_UINT64, big, BoundKind::Minimum);
    EXPECT_FALSE(v.passed);
    EXPECT_EQ(v.correctedText, "9223372036854775808");

    const auto negative = bound(DV_INT32, DigitalValue::fromInt32(-5), "MinValue");
    // -5.5 lies below -5 and still passes: for an integer type the fraction is dropped before
    // comparing, which leaves -5. -6 stays below and fails.
    EXPECT_TRUE(CheckLimits(-5.5, DV_INT32, negative, BoundKind::Minimum).passed);
    EXPECT_EQ(CheckLimits(-6, DV_INT32, negative, BoundKind::Minimum).message,
              "MinValue Must >= -5");

    // A float bound is widened, and shown with all the places that widening gives it.
    const auto tenth = bound(DV_FLOAT, DigitalValue::fromFloat(0.1f), "MaxValue");
    // 0.1f widens to about 0.10000000149, slightly above the double 0.1, so 0.1 is within the
    // maximum.
    EXPECT_TRUE(CheckLimits(0.1, DV_FLOAT, tenth, BoundKind::Maximum).passed);
    EXPECT_EQ(CheckLimits(0.2, DV_FLOAT, tenth, BoundKind::Maximum).message,
              "MaxValue Must <= 0.1000000015");
}

TEST(CountDecimalPlaces, TableOfPlacesAndShownText)
{
    const struct
    {
        DigitalValue value;
        DigitalValueType type;
        int places;
        const char* shown;
    } cases[] = {
        {DigitalValue::fromDouble(1.0), DV_DOUBLE, 0, "1"},
        {DigitalValue::fromDouble(0.5), DV_DOUBLE, 1, "0.5"},
        {DigitalValue::fromDouble(0.25), DV_DOUBLE, 2, "0.25"},
        {DigitalValue::fromDouble(100.01), DV_DOUBLE, 2, "100.01"},
        {DigitalValue::fromDouble(2.675), DV_DOUBLE, 10, "2.6750000000"},
        {DigitalValue::fromDouble(3.14159), DV_DOUBLE, 10, "3.1415900000"},
        {DigitalValue::fromFloat(0.1f), DV_FLOAT, 10, "0.1000000015"},
        {DigitalValue::fromDouble(1e-11), DV_DOUBLE, 0, "0"},
        {DigitalValue::fromDouble(3000000000.0), DV_DOUBLE, 10, "3000000000.0000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(CountDecimalPlaces(digitalValueToDouble(c.value, c.type)), c.places);
        EXPECT_EQ(FormatValue(c.value, c.type), c.shown);
    }
}

TEST(FormatValue, IntegerTypesUseTheirOwnRange)
{
    EXPECT_EQ(FormatValue(DigitalValue::fromInt32(-5), DV_INT32), "-5");
    EXPECT_EQ(FormatValue(DigitalValue::fromUInt32(4294967295u), DV_UINT32), "4294967295");
    // The same four bytes, all bits set, read as signed.
    EXPECT_EQ(FormatValue(DigitalValue::fromUInt32(4294967295u), DV_INT32), "-1");
    EXPECT_EQ(FormatValue(DigitalValue::fromInt64(INT64_MIN), DV_INT64), "-9223372036854775808");
    // A double cannot hold this value and would round it to ...616, so the final 5 shows that
    // integers are not formatted by way of a double.
    EXPECT_EQ(FormatValue(DigitalValue::fromUInt64(UINT64_MAX), DV_UINT64), "18446744073709551615");
    EXPECT_EQ(FormatValue(DigitalValue::fromDouble(-0.25), DV_DOUBLE), "-0.25");
}

} // namespace
