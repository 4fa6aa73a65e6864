// SPDX-License-Identifier: Apache-2.0
#include "config/SettingsFileWriter.h"
#include "config/SettingsFile.h"
#include "tests/common/ExpectedFiles.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using vyrn::config::DeviceSettings;
using vyrn::config::GateRow;
using vyrn::config::parseSettingsText;
using vyrn::config::readSettingsFile;
using vyrn::config::settingsFileText;
using vyrn::config::SettingsReadResult;
using vyrn::device::protocol::kGateCount;

namespace {


// Checks how settings text is read into device settings and how it is refused. Text goes straight
// to parseSettingsText(), files on disk go through readSettingsFile(), and the output of
// settingsFileText() is fed back to the parser. The tests expect a result to hold the settings or,
// on refusal, none and an error text. The tables of refusals compare that text to the letter, byte
// positions included, so rewording a message or changing a shared string here means changing the
// expected errors too.
const GateRow kDefaultRow = {60000, 6000, 1000, 600, 550, 550, 550, 450, 400, 400, 400, 400, 400, 390, 390, 290};

// The values go in unescaped, so a case can hand the parser character references such as &#9;
// inside an attribute.
std::string settingText(const std::string& range, const std::string& frames, const std::string& thresholds)
{
    return "<Setting MAX_RANGE_IDX=\"" + range + "\" INACTIVE_FRAME_NUM=\"" + frames + "\" threshold=\"" + thresholds
           + "\"/>";
}

// Ends with a comma and a space as the export does, so a case can append a seventeenth value. Gate
// g holds g + 1, which makes the first value 1 and the last 16.
const std::string kSixteen = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, ";

} // namespace

TEST(SettingsFile, ReadsTheExportedDefaults)
{
    const SettingsReadResult read = parseSettingsText(kDefaultSettingXml);
    // An assertion that ends the test, because the lines below dereference the settings.
    ASSERT_TRUE(read.settings) << read.error;
    EXPECT_EQ(read.settings->MAX_RANGE_IDX, 2);
    EXPECT_EQ(read.settings->INACTIVE_FRAME_NUM, 17);
    EXPECT_EQ(read.settings->threshold, kDefaultRow);
}

TEST(SettingsFile, TakesTheBoundsAndFormsAPersonMightWrite)
{
    struct Case
    {
        std::string text;
        std::int32_t range, frames, first, last;
    };
    // The first two cases are the lowest and highest values taken, the second also without spaces
    // or a closing comma. The others show that a plus sign and surrounding spaces are accepted,
    // and that attribute names may come in lower case and in another order.
    const Case cases[] = {
        {settingText("0", "0", "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "), 0, 0, 0, 0},
        {settingText("31", "65535", "65535,1,1,1,1,1,1,1,1,1,1,1,1,1,1,65535"), 31, 65535, 65535, 65535},
        {settingText(" +7 ", "10", kSixteen), 7, 10, 1, 16},
        {"<setting threshold=\"" + kSixteen + "\" inactive_frame_num=\"3\" max_range_idx=\"4\"/>", 4, 3, 1, 16},
    };
    for (const Case& c : cases) {
        const SettingsReadResult read = parseSettingsText(c.text);
        ASSERT_TRUE(read.settings) << c.text << ": " << read.error;
        EXPECT_EQ(read.settings->MAX_RANGE_IDX, c.range) << c.text;
        EXPECT_EQ(read.settings->INACTIVE_FRAME_NUM, c.frames) << c.text;
        EXPECT_EQ(read.settings->threshold.front(), c.first) << c.text;
        EXPECT_EQ(read.settings->threshold.back(), c.last) << c.text;
    }
}

TEST(SettingsFile, RefusesEveryValueTheModuleDoesNotTakeNamingTheAttribute)
{
    const std::string sixteenWith70000AtGate3 = "1, 2, 3, 70000, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, ";
    struct Case
    {
        std::string text;
        std::string error;
    };
    // A number that can be read but lies outside the bounds is reported as out of range, while
    // twenty nines are reported as no whole number at all. Control characters that arrive by
    // reference are shown as question marks, and a long value is cut to 40 characters and three
    // dots. A gap between two commas is an empty value at its gate, but the closing comma adds
    // none: fifteen numbers with one after the last are counted as 15.
    const Case cases[] = {
        {settingText("32", "17", kSixteen), "MAX_RANGE_IDX: 32 is out of range 0 to 31"},
        {settingText("-1", "17", kSixteen), "MAX_RANGE_IDX: -1 is out of range 0 to 31"},
        {settingText("2.5", "17", kSixteen), "MAX_RANGE_IDX: \"2.5\" is not a whole number"},
        {settingText("", "17", kSixteen), "MAX_RANGE_IDX: \"\" is not a whole number"},
        {settingText("99999999999999999999", "17", kSixteen), "MAX_RANGE_IDX: \"99999999999999999999\" is not a whole number"},
        {settingText("2", "65536", kSixteen), "INACTIVE_FRAME_NUM: 65536 is out of range 0 to 65535"},
        // What the file holds is shown short and never moves a terminal's cursor.
        {settingText("2&#9;[2J&#10;2", "17", kSixteen), "MAX_RANGE_IDX: \"2?[2J?2\" is not a whole number"},
        {settingText(std::string(100, '9'), "17", kSixteen), "MAX_RANGE_IDX: \"" + std::string(40, '9') + "...\" is not a whole number"},
        {settingText("2", "17", sixteenWith70000AtGate3), "threshold of gate 3: 70000 is out of range 0 to 65535"},
        {settingText("2", "17", "1, 2, -3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16"), "threshold of gate 2: -3 is out of range 0 to 65535"},
        {settingText("2", "17", "1, 2, x, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16"), "threshold of gate 2: \"x\" is not a whole number"},
        {settingText("2", "17", "1, 2, , 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16"), "threshold of gate 2: \"\" is not a whole number"},
        {settingText("2", "17", "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, "), "threshold: 15 values where the module has 16 gates"},
        {settingText("2", "17", kSixteen + "17, "), "threshold: 17 values where the module has 16 gates"},
        {"<Setting INACTIVE_FRAME_NUM=\"17\" threshold=\"" + kSixteen + "\"/>", "MAX_RANGE_IDX is missing"},
        {"<Setting MAX_RANGE_IDX=\"2\" threshold=\"" + kSixteen + "\"/>", "INACTIVE_FRAME_NUM is missing"},
        {"<Setting MAX_RANGE_IDX=\"2\" INACTIVE_FRAME_NUM=\"17\"/>", "threshold is missing"},
        {"<AppConfig/>", "no Setting element"},
        {"", "not a whole XML document: No document element found at byte 0"},
    };
    for (const Case& c : cases) {
        const SettingsReadResult read = parseSettingsText(c.text);
        EXPECT_FALSE(read.settings) << c.text;
        EXPECT_EQ(read.error, c.error) << c.text;
    }
}

TEST(SettingsFile, RefusesWhatIsNotWellFormedXmlInsteadOfTakingTheFirstValue)
{
    const std::string values = "MAX_RANGE_IDX=\"2\" INACTIVE_FRAME_NUM=\"17\" threshold=\"" + kSixteen + "\"";
    // This text is 120 bytes long, which fixes the positions expected below: after a line feed,
    // whatever follows the root starts at byte 121, and the bad byte behind the five characters
    // that open a comment is at 125.
    const std::string good = "<Setting " + values + "/>";
    struct Case
    {
        const char* name;
        std::string text;
        std::string error;
    };
    // A repeated attribute is reported where the second one starts: 9 bytes of element name and
    // space, 17 of the first attribute and a space make 27. Names that differ only in case count
    // as repeated, since the reader takes them in either case. A bad character or reference at the
    // start of the first value is at byte 24. The raw control character is written as two string
    // literals because the hex escape would otherwise take in the digit 2 behind it.
    const Case cases[] = {
        {"repeated attribute", "<Setting MAX_RANGE_IDX=\"1\" " + values + "/>",
         "not well-formed XML: an attribute given twice at byte 27"},
        {"repeated in another case", "<Setting max_range_idx=\"1\" " + values + "/>",
         "not well-formed XML: an attribute given twice at byte 27"},
        {"two root elements", good + "\n<Setting " + values + "/>", "not well-formed XML: a second root element at byte 121"},
        {"cat a.xml b.xml", std::string(kDefaultSettingXml) + kDefaultSettingXml,
         "not well-formed XML: an XML declaration that is not at the start at byte 176"},
        {"text after the root", good + "\nMAX_RANGE_IDX=31", "not well-formed XML: text after the root element at byte 121"},
        {"NUL by reference", "<Setting MAX_RANGE_IDX=\"&#0;1\" INACTIVE_FRAME_NUM=\"17\" threshold=\"" + kSixteen + "\"/>",
         "not well-formed XML: a reference to a character XML does not allow at byte 24"},
        {"escape by reference", "<Setting MAX_RANGE_IDX=\"&#x1B;[2J2\" INACTIVE_FRAME_NUM=\"17\" threshold=\"" + kSixteen + "\"/>",
         "not well-formed XML: a reference to a character XML does not allow at byte 24"},
        {"raw control character", "<Setting MAX_RANGE_IDX=\"\x01"
                                  "2\" INACTIVE_FRAME_NUM=\"17\" threshold=\""
                                      + kSixteen + "\"/>",
         "not well-formed XML: a character XML does not allow at byte 24"},
        {"undeclared entity", "<Setting MAX_RANGE_IDX=\"&two;\" INACTIVE_FRAME_NUM=\"17\" threshold=\"" + kSixteen + "\"/>",
         "not well-formed XML: a reference to an undeclared entity at byte 24"},
        {"not UTF-8", good + "<!-- \xFF -->", "not well-formed XML: a byte that is not UTF-8 at byte 125"},
        {"doctype", "<!DOCTYPE Setting [<!ENTITY two \"2\">]>" + good, "not well-formed XML: a document type declaration at byte 0"},
    };
    // The unspoiled text has to be accepted first; otherwise the refusals below could come from
    // the text the cases share.
    ASSERT_TRUE(parseSettingsText(good).settings);
    for (const Case& c : cases) {
        const SettingsReadResult read = parseSettingsText(c.text);
        EXPECT_FALSE(read.settings) << c.name;
        EXPECT_EQ(read.error, c.error) << c.name;
    }
}

// Refused at once, each with its reason: a file no export makes and no module needs.
TEST(SettingsFile, RefusesWhatIsBeyondAnySettingsFile)
{
    const std::string values = "MAX_RANGE_IDX=\"2\" INACTIVE_FRAME_NUM=\"17\" threshold=\"" + kSixteen + "\"";
    const auto repeated = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    };
    // The added names a0, a1 and so on all differ, so the refusal is for their number and not for
    // a repetition.
    const auto withAttributes = [&values](int count) {
        std::string text = "<Setting " + values;
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string(i) + "=\"\"";
        return text + "/>";
    };
    // Kept in a variable because the expected error states its exact size.
    const std::string manyAttributes = withAttributes(200000);
    // The start tag alone, 119 bytes, left open so that elements can be nested inside it.
    const std::string open = "<Setting " + values + ">";
    struct Case
    {
        const char* name;
        std::string text;
        std::string error;
    };
    // Setting is itself level 1, so the 64th inner element is level 65. It starts after 63 tags of
    // 3 bytes, at 119 + 189 = 308, and the 80000-level text is refused at the same byte. Too many
    // attributes are reported at the start of their element, not at the fourth attribute. 50000
    // attributes stay under 1 MiB and meet the attribute limit, while 200000 go beyond it and are
    // refused for size first. In the last case 120 bytes and the spaces make 1048577.
    const Case cases[] = {
        {"nested 65 levels", open + repeated("<a>", 64) + repeated("</a>", 64) + "</Setting>",
         "elements nested more than 64 levels deep at byte " + std::to_string(open.size() + 63 * 3)},
        {"nested 80000 levels", open + repeated("<a>", 80000) + repeated("</a>", 80000) + "</Setting>",
         "elements nested more than 64 levels deep at byte " + std::to_string(open.size() + 63 * 3)},
        {"a fourth attribute", "<Setting " + values + " note=\"\"/>", "an element with more than 3 attributes at byte 0"},
        {"in an element inside", open + "<Other a='1' b='2' c='3' d='4'/></Setting>",
         "an element with more than 3 attributes at byte " + std::to_string(open.size())},
        {"50000 attributes", withAttributes(50000), "an element with more than 3 attributes at byte 0"},
        {"200000 attributes", manyAttributes, "a file of " + std::to_string(manyAttributes.size()) + " bytes, more than the 1 MiB a settings file may have"},
        {"1 MiB and a byte", "<Setting " + values + "/>" + std::string(1024 * 1024 - 119, ' '),
         "a file of 1048577 bytes, more than the 1 MiB a settings file may have"},
    };
    for (const Case& c : cases) {
        const SettingsReadResult read = parseSettingsText(c.text);
        EXPECT_FALSE(read.settings) << c.name;
        EXPECT_EQ(read.error, c.error) << c.name;
    }
    // Up to the bounds, the values are read.
    std::string deepest = open + repeated("<a>", 63) + repeated("</a>", 63) + "</Setting>";
    // Setting and 63 inner elements make exactly 64 levels, and spaces after the root fill the
    // text to exactly 1 MiB, so both limits are met at once without being passed.
    deepest += std::string(1024 * 1024 - deepest.size(), ' ');
    const SettingsReadResult read = parseSettingsText(deepest);
    ASSERT_TRUE(read.settings) << read.error;
    EXPECT_EQ(read.settings->INACTIVE_FRAME_NUM, 17);
}

TEST(SettingsFile, TakesTheWellFormedXmlAroundTheValues)
{
    const std::string values = "MAX_RANGE_IDX=\"2\" INACTIVE_FRAME_NUM='17' threshold=\"" + kSixteen + "\"";
    // The first text has a byte order mark, an XML declaration and CRLF line ends. The second puts
    // comments and a processing instruction around the root, and text, references and a CDATA
    // section inside it. In the third an inner element carries its own MAX_RANGE_IDX of 9, which
    // must not replace the 2 of Setting. The delay is in single quotes throughout.
    for (const std::string& text : {
             "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n<Setting " + values + "/>\r\n",
             "<!-- line 4 --><?station id?>\n<Setting\n\t" + values + " >&lt;kept&gt;<![CDATA[ ]]> &#x4E2D;</Setting >\n<!-- end -->\n",
             "<Setting " + values + "><Other MAX_RANGE_IDX=\"9\"/></Setting>"}) {
        const SettingsReadResult read = parseSettingsText(text);
        ASSERT_TRUE(read.settings) << text << ": " << read.error;
        EXPECT_EQ(read.settings->MAX_RANGE_IDX, 2);
        EXPECT_EQ(read.settings->INACTIVE_FRAME_NUM, 17);
    }
}

TEST(SettingsFile, AFileCutShortIsRefusedWhole)
{
    const std::string text = kDefaultSettingXml;
    // The name has 18 characters, the equals sign with the quoted 17 has 5 and the line feed 1, so
    // the cut falls just after a complete delay. Range and delay could both be read from what is
    // left, yet neither may be returned.
    const SettingsReadResult read = parseSettingsText(text.substr(0, text.find("INACTIVE_FRAME_NUM") + 24));
    EXPECT_FALSE(read.settings);
    // Only the start of the message is compared; what follows it is left open.
    EXPECT_EQ(read.error.rfind("not a whole XML document: ", 0), 0u) << read.error;
}

TEST(SettingsFile, WhatTheExportWritesReadsBackTheSame)
{
    DeviceSettings settings;
    settings.MAX_RANGE_IDX = 31;
    settings.INACTIVE_FRAME_NUM = 253;
    // Each gate gets a different value, from 65535 down to 50535 at gate 15, so thresholds written
    // or read in the wrong order would show.
    for (int g = 0; g < kGateCount; ++g)
        settings.threshold[static_cast<std::size_t>(g)] = 65535 - 1000 * g;
    const SettingsReadResult read = parseSettingsText(settingsFileText(settings));
    ASSERT_TRUE(read.settings) << read.error;
    EXPECT_EQ(read.settings->MAX_RANGE_IDX, settings.MAX_RANGE_IDX);
    EXPECT_EQ(read.settings->INACTIVE_FRAME_NUM, settings.INACTIVE_FRAME_NUM);
    EXPECT_EQ(read.settings->threshold, settings.threshold);
}

TEST(SettingsFile, AFileThatCannotBeReadSaysWhyWithItsPath)
{
    namespace fs = std::filesystem;
    const TempFolder temporary;
    const fs::path& dir = temporary.path;
    const SettingsReadResult missing = readSettingsFile(dir / "Setting.xml");
    EXPECT_FALSE(missing.settings);
    // The path is followed by the system's own text for a file that does not exist.
    EXPECT_EQ(missing.error, "cannot read " + (dir / "Setting.xml").string() + ": No such file or directory");
    // Reading a folder must fail too, but its message is not compared.
    const SettingsReadResult folder = readSettingsFile(dir);
    EXPECT_FALSE(folder.settings);
    // The unnamed stream is closed at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(dir / "bad.xml") << settingText("40", "17", kSixteen);
    const SettingsReadResult bad = readSettingsFile(dir / "bad.xml");
    // An error in the content keeps the parser's wording, with the path in front.
    EXPECT_EQ(bad.error, (dir / "bad.xml").string() + ": MAX_RANGE_IDX: 40 is out of range 0 to 31");
}
