// SPDX-License-Identifier: Apache-2.0
#include "files/XmlParser.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using vyrn::files::XMLLoadStatus;
using vyrn::files::kMaxElementDepth;
using vyrn::files::XMLNode;
using vyrn::files::XMLParser;

namespace {

// Feeds short XML texts to the parser and compares what comes back through nodes, attributes and
// ToText(). The tests go in through Root() and look children up by name. The parser belongs to the
// test and is passed in by reference, so it outlives the node returned here. The load status is
// dropped; a failed load would show up as a null node or a wrong attribute.
XMLNode loaded(XMLParser& parser, const char* text)
{
    parser.Load(text, std::strlen(text));
    return parser.Root().FindChild("appconfig");
}

TEST(XmlParser, NamesMatchWithoutCaseAndKeepTheirSpelling)
{
    XMLParser parser;
    XMLNode node = loaded(parser, "<APPCONFIG BaudRate='1' baudrate='2' Empty=''/>");
    ASSERT_FALSE(node.IsNull());
    EXPECT_STREQ(node.GetAttribute("BAUDRATE"), "1"); // the first one counts
    EXPECT_STREQ(node.GetAttribute("empty"), "");
    EXPECT_EQ(node.GetAttribute("Missing"), nullptr);

    node.SetAttribute("baudRATE", std::int64_t{-1});
    node.SetAttribute("Range", 123456789012.5); // longer than 15 characters: written whole
    node.SetAttribute("Text", "a<\"&>\tb\x01");
    node.SetAttribute("Ignored", static_cast<const char*>(nullptr));
    EXPECT_EQ(parser.ToText(),
              "<?xml version=\"1.0\"?>\n"
              "<APPCONFIG\n"
              "\tBaudRate=\"-1\"\n"
              "\tbaudrate=\"2\"\n"
              "\tEmpty=\"\"\n"
              "\tRange=\"123456789012.500000\"\n"
              "\tText=\"a&lt;&quot;&amp;>&#09;b&#01;\" />\n");
}

TEST(XmlParser, NullNodesDoNothing)
{
    XMLParser parser;
    XMLNode none = parser.Root().FindChild("AppConfig");
    EXPECT_TRUE(none.IsNull());
    EXPECT_TRUE(none.FindChild("x").IsNull());
    EXPECT_TRUE(none.AppendChild("x").IsNull());
    EXPECT_EQ(none.GetAttribute("x"), nullptr);
    none.SetAttribute("x", std::int64_t{1});
    EXPECT_EQ(parser.ToText(), "<?xml version=\"1.0\"?>\n");
}

TEST(XmlParser, ParseErrorReportsWhereAndKeepsWhatWasRead)
{
    XMLParser parser;
    const char text[] = "<A x='1'><B/><C";
    // The length leaves out the terminating zero: 15 characters, so offset 14 is the C.
    const XMLLoadStatus status = parser.Load(text, sizeof text - 1);
    EXPECT_FALSE(status.complete);
    EXPECT_EQ(status.offset, 14); // the element name that never started
    EXPECT_FALSE(parser.Root().FindChild("a").FindChild("b").IsNull());
}

// The line of the error in the file as it is, whatever its encoding: pugixml's offset is in
// the UTF-8 it converts to, so "é", "😀" or UTF-16 must not move the line.
TEST(XmlParser, ParseErrorNamesItsLineInEveryEncoding)
{
    const std::u32string text = U"\uFEFF<A x='\u00e9\u00e9\u00e9\U0001F600'\n y='2'\n\n><B/><C";
    // UTF-16 (units of 2 bytes) or UTF-32 (4), in either byte order.
    const auto encode = [&text](int unit, bool bigEndian) {
        std::u32string units;
        for (char32_t c : text) {
            if (unit == 2 && c >= 0x10000)
                units += {char32_t(0xD800 + ((c - 0x10000) >> 10)), char32_t(0xDC00 + ((c - 0x10000) & 0x3FF))};
            else
                units += c;
        }
        std::string bytes;
        for (char32_t u : units) {
            for (int b = 0; b < unit; ++b)
                bytes += static_cast<char>((u >> (8 * (bigEndian ? unit - 1 - b : b))) & 0xFF);
        }
        return bytes;
    };
    const std::string utf8 = "\xEF\xBB\xBF<A x='\xC3\xA9\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80'\n y='2'\n\n><B/><C";
    for (const std::string& bytes : {utf8, encode(2, false), encode(2, true), encode(4, false), encode(4, true)}) {
        XMLParser parser;
        const XMLLoadStatus status = parser.Load(bytes.data(), bytes.size());
        EXPECT_FALSE(status.complete) << bytes.size();
        EXPECT_EQ(status.line, 4) << bytes.size();
    }
}

std::string repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Every level indents each line below it once more on a save, so a deep tree would write
// far more than it read: the parse ends where an element too deep starts, as at a cut.
TEST(XmlParser, ElementsNestedTooDeepEndTheParseWhereTheyStart)
{
    // <R x="1"> then <a> down to level 64, the 65th level with a sibling, and more after it.
    const std::string head = "<R x=\"1\"><b/>" + repeated("<a>", 63);
    const std::string text = head + "<c y=\"2\"><d/></c><e/>" + repeated("</a>", 63) + "<f/></R><g/>";
    XMLParser parser;
    const XMLLoadStatus status = parser.Load(text.data(), text.size());
    EXPECT_FALSE(status.complete);
    EXPECT_TRUE(status.tooDeep);
    EXPECT_EQ(status.description, "elements nested more than 64 levels deep");
    EXPECT_EQ(status.offset, static_cast<std::ptrdiff_t>(head.size()));

    std::string expected = "<?xml version=\"1.0\"?>\n<R\n\tx=\"1\">\n\t<b />\n";
    for (int level = 1; level < 63; ++level)
        expected += std::string(static_cast<std::size_t>(level), '\t') + "<a>\n";
    expected += std::string(63, '\t') + "<a />\n";
    for (int level = 62; level >= 1; --level)
        expected += std::string(static_cast<std::size_t>(level), '\t') + "</a>\n";
    expected += "</R>\n";
    EXPECT_EQ(parser.ToText(), expected);

    // As deep as allowed: read whole.
    const std::string deepest = repeated("<a>", kMaxElementDepth) + repeated("</a>", kMaxElementDepth);
    EXPECT_TRUE(parser.Load(deepest.data(), deepest.size()).complete);
}

// Cutting a tree deeper than the stack would hold, were it freed one level per call.
TEST(XmlParser, AVeryDeepTreeIsCutWithoutRunningOutOfStack)
{
    const std::string text = "<AppConfig v=\"1\">" + repeated("<a>", 200000) + repeated("</a>", 200000) + "</AppConfig>";
    XMLParser parser;
    const XMLLoadStatus status = parser.Load(text.data(), text.size());
    EXPECT_TRUE(status.tooDeep);
    EXPECT_EQ(status.offset, static_cast<std::ptrdiff_t>(std::strlen("<AppConfig v=\"1\">") + 63 * 3));
    EXPECT_STREQ(parser.Root().FindChild("appconfig").GetAttribute("v"), "1");
}

TEST(XmlParser, LineEndsAndEntitiesAreDecoded)
{
    XMLParser parser;
    // CR LF becomes one line feed and a lone CR becomes another.
    XMLNode node = loaded(parser, "<AppConfig v='a&#65;\r\nb\rc\td'/>");
    EXPECT_STREQ(node.GetAttribute("v"), "aA\nb\nc\td");
}

} // namespace
