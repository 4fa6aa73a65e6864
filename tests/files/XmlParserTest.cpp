// SPDX-License-Identifier: Apache-2.0
#include "files/XmlParser.h"

#include <cstring>
#include <gtest/gtest.h>

using vyrn::files::XMLLoadStatus;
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
    node.SetAttribute("Range", 123456789012.5);   // longer than 15 characters: written whole
    node.SetAttribute("Text", "a<\"&>\tb\x01");
    node.SetAttribute("Ignored", static_cast<const char*>(nullptr));
    // The number replaced the first match only and kept its spelling BaudRate, new attributes went
    // to the end, and the null value added none. Tab and byte 1 become numeric entities, while >
    // stays as it is.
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

TEST(XmlParser, LineEndsAndEntitiesAreDecoded)
{
    XMLParser parser;
    // CR LF becomes one line feed and a lone CR becomes another.
    XMLNode node = loaded(parser, "<AppConfig v='a&#65;\r\nb\rc\td'/>");
    EXPECT_STREQ(node.GetAttribute("v"), "aA\nb\nc\td");
}

} // namespace
