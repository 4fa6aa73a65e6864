// SPDX-License-Identifier: Apache-2.0
#include "support/Bitmap.h"
#include "support/ComPortNumber.h"
#include "support/Containers.h"
#include "support/FileVersion.h"
#include "support/NarrowString.h"
#include "support/NumberParsing.h"
#include "support/Paths.h"
#include "support/System.h"
#include "tests/common/TempFolder.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using vyrn::support::pathFromUtf8;
using vyrn::support::pathText;

namespace {

TEST(Parsers, SingleValues)
{
    struct Case
    {
        const char* text;
        int kind;
        bool stored;
        double expected;
    };
    const Case cases[] = {
        {"256000", VK_INT32, true, 256000},
        {"  -12 ", VK_INT32, true, -12},
        {"+7", VK_INT32, true, 7},
        {"+-5", VK_INT32, false, 0}, // one sign only
        {"-+5", VK_INT32, false, 0},
        {"+-7", VK_INT32, false, 0}, // two signs: no number
        {"2147483647", VK_INT32, true, 2147483647.0},
        {"2147483648", VK_INT32, false, 0}, // outside 32 bits: left as it was
        {"-2147483649", VK_INT32, false, 0},
        {"12abc", VK_INT32, false, 0}, // not wholly a number
        {"2.5", VK_INT32, false, 0},
        {"", VK_INT32, false, 0},
        {"2.25", VK_DOUBLE, true, 2.25},
        {" 1e2", VK_DOUBLE, true, 100},
        {"+-2.5", VK_DOUBLE, false, 0},
        {"+-.5", VK_DOUBLE, false, 0},
        {"0,75", VK_DOUBLE, false, 0}, // "." is the decimal point, whatever the locale
        {"nan", VK_DOUBLE, false, 0},
        {"abc", VK_DOUBLE, false, 0},
    };
    for (const Case& c : cases) {
        if (c.kind == VK_INT32) {
            std::int32_t value = 0;
            EXPECT_EQ(DigtalStringToValue(c.text, -1, &value, c.kind), c.stored ? 1 : 0) << c.text;
            EXPECT_EQ(value, static_cast<std::int32_t>(c.expected)) << c.text;
        } else {
            double value = 0;
            EXPECT_EQ(DigtalStringToValue(c.text, -1, &value, c.kind), c.stored ? 1 : 0) << c.text;
            EXPECT_EQ(value, c.expected) << c.text;
        }
    }
    std::int32_t value = 3;
    EXPECT_EQ(DigtalStringToValue(nullptr, -1, &value, VK_INT32), 0);
    EXPECT_EQ(DigtalStringToValue("45", 1, &value, VK_INT32), 1); // the length counts
    EXPECT_EQ(value, 4);
}

TEST(Parsers, ListsKeepUnreadEntriesAsTheyWere)
{
    struct Case
    {
        const char* text;
        int stored;
        std::array<std::int32_t, 4> expected;
    };
    const Case cases[] = {
        {"4, 4, ", 2, {4, 4, 9, 9}}, // the written form: two values
        {"1;2 3,4", 4, {1, 2, 3, 4}},
        {"1, x, 3", 2, {1, 9, 3, 9}},          // a bad entry keeps its place
        {"1, 2, 3, 4, 5, 6", 4, {1, 2, 3, 4}}, // extra entries ignored
        {"1,,,2", 2, {1, 2, 9, 9}},            // empty entries skipped
        {"99999999999, 5", 1, {9, 5, 9, 9}},   // outside 32 bits
        {"", 0, {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        std::array<std::int32_t, 4> values;
        values.fill(9);
        EXPECT_EQ(ParseDigitalArrayValue(c.text, -1, ",; ", 3, PARSE_SKIP_EMPTY, VK_INT32, values.data(), 4), c.stored) << c.text;
        EXPECT_EQ(values, c.expected) << c.text;
    }
    std::array<std::int32_t, 2> values{7, 7};
    EXPECT_EQ(ParseDigitalArrayValue(nullptr, -1, ",; ", 3, PARSE_SKIP_EMPTY, VK_INT32, values.data(), 2), 0);
    EXPECT_EQ(values, (std::array<std::int32_t, 2>{7, 7}));
    // Without the flag an empty entry takes a place.
    EXPECT_EQ(ParseDigitalArrayValue("1,,3", -1, ",", 1, 0, VK_INT32, values.data(), 2), 1);
    EXPECT_EQ(values, (std::array<std::int32_t, 2>{1, 7}));
}

// A locale with a decimal comma, by its Linux or its Windows name.
const char* setCommaLocale(int category)
{
    for (const char* name : {"de_DE.UTF-8", "German_Germany.1252", "de-DE"}) {
        if (const char* set = std::setlocale(category, name))
            return set;
    }
    return nullptr;
}

TEST(Parsers, IgnoreTheProcessLocale)
{
    ASSERT_NE(setCommaLocale(LC_NUMERIC), nullptr) << "scripts/setup.sh installs locales-all";
    double value = 0;
    EXPECT_EQ(DigtalStringToValue("2.25", -1, &value, VK_DOUBLE), 1);
    EXPECT_EQ(value, 2.25);
    std::setlocale(LC_NUMERIC, "C");
}

TEST(BaseString, FormatReplacesAndAppendFormatAppends)
{
    CBaseStringA text;
    EXPECT_STREQ(text.GetString(), "");
    text.Format("ThresholdLevel_%d", 9);
    EXPECT_STREQ(text.GetString(), "ThresholdLevel_9");
    text.Format("%s", "x");
    for (int i = 0; i < 3; ++i)
        text.AppendFormat("%d, ", i);
    EXPECT_STREQ(text.GetString(), "x0, 1, 2, ");
    text.Format("%s", std::string(5000, 'a').c_str()); // longer than any fixed buffer
    EXPECT_EQ(std::strlen(text.GetString()), 5000u);
}

TEST(PointerList, AddMoveAndNeverFree)
{
    int a = 1, b = 2, c = 3;
    CPtrListCtrl list;
    list.Add(&a, -1);
    list.Add(&b, 0);  // position 0: the top
    list.Add(&c, 99); // past the end appends
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAt(0), &b);
    EXPECT_EQ(list.GetAt(1), &a);
    EXPECT_EQ(list.GetAt(2), &c);
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);

    list.Move(2, 1, 0); // c to the top, still listed
    EXPECT_EQ(list.GetAt(0), &c);
    EXPECT_EQ(list.GetCount(), 3);
    list.Move(5, 1, 0); // out of range: nothing
    EXPECT_EQ(list.GetCount(), 3);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(a + b + c, 6); // items untouched
}

TEST(Files, ProgramPathReadAndVersion)
{
    const fs::path folder = GetProgramPathW();
#ifdef _WIN32
    const fs::path self = folder / "test_support.exe";
#else
    const fs::path self = folder / "test_support";
#endif
    EXPECT_TRUE(fs::exists(self));
    EXPECT_EQ(GetProgramPathW(::getpid()), folder);
    EXPECT_EQ(CombinePathNameW(folder, "appConfig.xml"), folder / "appConfig.xml");

    std::wstring version;
    EXPECT_EQ(GetFileVersionW(self, version), 1);
    EXPECT_EQ(version, std::wstring(L"" VYRN_EXPECTED_VERSION));
    EXPECT_EQ(GetFileVersionW("/bin/sh", version), 0); // no stamp
    EXPECT_EQ(GetFileVersionW(folder / "no-such-file", version), 0);
    EXPECT_TRUE(version.empty());

    const TempFolder temporary;
    const fs::path file = temporary / "read";
    std::ofstream(file, std::ios::binary).write("a\0b", 3);
    char* data = reinterpret_cast<char*>(1);
    EXPECT_EQ(ReadFileDataW(file, &data), 3u);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, 3), std::string("a\0b", 3));
    ReleaseFileData(data);
    fs::remove(file);
    EXPECT_EQ(ReadFileDataW(file, &data), 0u);
    EXPECT_EQ(data, nullptr);
}

// Text from the command line or appConfig.xml names the file it spells, on Windows too
// (where a path made from narrow text reads it in the ANSI code page).
TEST(Files, PathFromUtf8NamesTheFileItsTextSpells)
{
    const std::string name = "J\xC3\xBCrgen-\xE4\xB8\xAD"; // Jürgen-中
    EXPECT_EQ(pathFromUtf8(name), fs::path(u8"J\u00FCrgen-\u4E2D"));
    EXPECT_EQ(pathText(pathFromUtf8(name)), name);
    EXPECT_EQ(pathText(pathFromUtf8(name + ".xml").stem()), name);
    EXPECT_TRUE(pathFromUtf8("").empty());

    // Made under that name, listed back as the same text.
    const TempFolder temporary;
    fs::create_directory(temporary / pathFromUtf8(name));
    std::ofstream(temporary / pathFromUtf8(name + "/" + name + ".xml"), std::ios::binary) << "<Setting/>";
    std::vector<std::string> listed;
    for (const auto& entry : fs::recursive_directory_iterator(temporary.path))
        listed.push_back(pathText(entry.path().filename()));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{name, name + ".xml"}));
    EXPECT_EQ(readAll(temporary / pathFromUtf8(name) / pathFromUtf8(name + ".xml")), "<Setting/>");
#ifndef _WIN32
    // On Linux a name is bytes, UTF-8 or not: they stay as they are both ways.
    EXPECT_EQ(pathFromUtf8("a\xFF").native(), "a\xFF");
    EXPECT_EQ(pathText(fs::path("a\xFF")), "a\xFF");
#endif
}

TEST(Bitmap, TwentyFourBitRowsPaddedToFourBytes)
{
    void* bits = nullptr;
    HKBITMAP bitmap = CreateHBitmap(&bits, 5, 3, 24, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->bytesPerLine, 16);
    EXPECT_EQ(bitmap->pixels.size(), 48u);
    EXPECT_EQ(bits, bitmap->pixels.data());
    DeleteHBitmap(bitmap);
    EXPECT_EQ(CreateHBitmap(&bits, 5, 3, 32, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(CreateHBitmap(&bits, 0, 3, 24, nullptr, 0), nullptr);
}

} // namespace

namespace {

TEST(Numbers, FormatFixedIsPrintfWithAPointInEveryLocale)
{
    ASSERT_NE(setCommaLocale(LC_ALL), nullptr) << "scripts/setup.sh installs locales-all";
    EXPECT_EQ(FormatFixed(2.25, 6), "2.250000");
    EXPECT_EQ(FormatFixed(2.25, 2), "2.25");
    EXPECT_EQ(FormatFixed(0.125, 2), "0.12"); // exact binary value, as printf rounds it
    EXPECT_EQ(FormatFixed(-1.0, 6), "-1.000000");
    EXPECT_EQ(FormatFixed(123456789012.5, 6), "123456789012.500000");
    std::setlocale(LC_ALL, "C");
}

} // namespace

namespace {

// What the port list shows of a port the device manager describes.
TEST(PortDescription, FromTheFriendlyNameAndTheMaker)
{
    using vyrn::support::portDescription;
    struct Case
    {
        const char* port;
        const char* friendlyName;
        const char* maker;
        const char* shown;
    };
    const Case cases[] = {
        {"COM5", "USB Serial Port (COM5)", "FTDI", "USB Serial Port (FTDI)"},
        {"COM12", "USB-SERIAL CH340 (COM12)", "wch.cn", "USB-SERIAL CH340 (wch.cn)"},
        {"COM3", "Silicon Labs CP210x USB to UART Bridge (COM3)", "Silicon Labs", "Silicon Labs CP210x USB to UART Bridge"},
        {"COM1", "Communications Port (COM1)", "(Standard port types)", "Communications Port"},
        {"COM7", "Prolific USB-to-Serial Comm Port", "", "Prolific USB-to-Serial Comm Port"},
        {"COM7", "  Gadget (COM8) ", "", "Gadget (COM8)"}, // another port's number is the device's own text
        {"COM4", "COM4", "", ""},
        {"COM4", "", "FTDI", "FTDI"},
        {"COM4", "", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(portDescription(c.port, c.friendlyName, c.maker), c.shown) << c.friendlyName << " / " << c.maker;
}

} // namespace
