// SPDX-License-Identifier: Apache-2.0
#include "files/XmlParser.h"

#include "support/NumberParsing.h"
#include "support/SafeFile.h"

#include <cinttypes>
#include <cstdio>
#include <pugixml.hpp>

namespace vyrn::files {

using support::FileStatus;
using support::replaceFileSafely;

namespace fs = std::filesystem;

namespace {

// CDATA sections and comments are dropped without their flags. Line breaks inside attribute values
// stay as they are, since parse_wconv_attribute is not set.
constexpr unsigned kParseOptions = pugi::parse_escapes | pugi::parse_eol;
// The declaration stays out: the file is always written as UTF-8 with its own.
constexpr unsigned kHandWrittenParseOptions = kParseOptions | pugi::parse_comments | pugi::parse_cdata;
// Each attribute goes on a line of its own, indented below its element.
constexpr unsigned kFormatOptions = pugi::format_indent | pugi::format_indent_attributes;

// Folds only A to Z, whatever the locale; bytes from 0x80 up must match exactly. The last
// comparison rejects a mere prefix: "Ab" against "abc" stops at the terminator and 'c'.
bool namesEqual(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

// The first match in document order wins when names differ only in case. A null node has no
// attributes and gives a null handle.
pugi::xml_attribute findAttribute(pugi::xml_node node, const char* name)
{
    for (pugi::xml_attribute attribute : node.attributes()) {
        if (namesEqual(attribute.name(), name))
            return attribute;
    }
    return {};
}

struct StringWriter : pugi::xml_writer
{
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// The first element, in document order, nested deeper than kMaxElementDepth.
struct DepthWalker : pugi::xml_tree_walker
{
    pugi::xml_node tooDeep;
    // Depths 0 to 63 are the 64 levels allowed, so the first element refused has depth 64.
    // Returning false ends the traversal there.
    bool for_each(pugi::xml_node& node) override
    {
        // depth() counts from 0 for the root element.
        if (node.type() == pugi::node_element && depth() >= kMaxElementDepth) {
            tooDeep = node;
            return false;
        }
        return true;
    }
};

// Removes `node` with everything in it, innermost first: pugixml frees a subtree by
// recursion, which a deep one would take beyond the stack.
void removeTree(pugi::xml_node node)
{
    pugi::xml_node current = node;
    while (true) {
        // Descending to a leaf before each removal means pugixml never frees a node that still has
        // children.
        while (pugi::xml_node child = current.first_child())
            current = child;
        // The parent and the end test are both taken before the removal, because `current` is
        // freed by it.
        pugi::xml_node parent = current.parent();
        const bool done = current == node;
        parent.remove_child(current);
        if (done)
            return;
        current = parent;
    }
}

// Leaves the document as a buffer cut just before `node` would have.
void removeFromHereOn(pugi::xml_node node)
{
    // Climbs from `node` to the document, dropping the later siblings at each level; ancestors and
    // whatever came earlier stay. In a(b(X, c), d), cutting at X removes c, then d, then X,
    // leaving a(b). `node` goes last because the climb starts from it.
    for (pugi::xml_node level = node; level.type() != pugi::node_document; level = level.parent()) {
        while (pugi::xml_node next = level.next_sibling())
            removeTree(next);
    }
    removeTree(node);
}

// The line, from 1, at `offset` of a parse: pugixml counts it in the UTF-8 text it turned the
// buffer into, so a UTF-16, UTF-32 or Latin-1 file is walked character by character.
int lineAt(const void* data, std::size_t size, pugi::xml_encoding encoding, std::ptrdiff_t offset)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t unit = 1;
    if (encoding == pugi::encoding_utf16_le || encoding == pugi::encoding_utf16_be)
        unit = 2;
    else if (encoding == pugi::encoding_utf32_le || encoding == pugi::encoding_utf32_be)
        unit = 4;
    const bool bigEndian = encoding == pugi::encoding_utf16_be || encoding == pugi::encoding_utf32_be;
    // Joins the bytes of one unit in the file's byte order: big-endian 00 0A gives 10, a line
    // feed.
    const auto codeUnit = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t b = 0; b < unit; ++b)
            value |= static_cast<std::uint32_t>(bytes[at + b]) << (8 * (bigEndian ? unit - 1 - b : b));
        return value;
    };
    int line = 1;
    std::ptrdiff_t converted = 0;
    for (std::size_t at = 0; at + unit <= size && converted < offset; at += unit) {
        std::uint32_t c = codeUnit(at);
        if (unit == 2 && c >= 0xD800 && c < 0xDC00 && at + 2 * unit <= size) {
            at += unit; // a surrogate pair is one character of four UTF-8 bytes
            c = 0x10000;
        }
        if (c == '\n')
            ++line;
        // UTF-8 input is counted byte for byte, while a Latin-1 byte from 0x80 up becomes two.
        if (unit == 1 && encoding != pugi::encoding_latin1)
            converted += 1;
        else
            converted += c < 0x80 ? 1 : c < 0x800 ? 2
                                    : c < 0x10000 ? 3
                                                  : 4;
    }
    return line;
}

} // namespace

// ---- XMLNode ---------------------------------------------------------------------------

XMLNode::XMLNode(pugi::xml_node node) : m_node(node.internal_object()) {}

// The handle holds a bare pointer into the document, so it must not be used after that document is
// loaded again or destroyed.
pugi::xml_node XMLNode::node() const
{
    return pugi::xml_node(m_node);
}

// On a null handle there are no children and the result is null too, so chained lookups need only
// one check at the end.
XMLNode XMLNode::FindChild(const char* name) const
{
    for (pugi::xml_node child : node().children()) {
        if (child.type() == pugi::node_element && namesEqual(child.name(), name))
            return XMLNode(child);
    }
    return {};
}

// Does not look for an existing child: a second call with the same name adds a second element.
XMLNode XMLNode::AppendChild(const char* name)
{
    const pugi::xml_node self = node();
    if (self.type() != pugi::node_document && self.type() != pugi::node_element)
        return {};
    return XMLNode(pugi::xml_node(self).append_child(name));
}

// The text belongs to the document; setting the attribute again may overwrite or free it.
const char* XMLNode::GetAttribute(const char* name) const
{
    const pugi::xml_attribute attribute = findAttribute(node(), name);
    return attribute ? attribute.value() : nullptr;
}

void XMLNode::SetAttribute(const char* name, const char* value)
{
    pugi::xml_node self = node();
    if (!self || !value)
        return;
    // Reusing a match keeps the spelling the file has and avoids adding a duplicate in another
    // letter case.
    pugi::xml_attribute attribute = findAttribute(self, name);
    if (!attribute && self.type() == pugi::node_element)
        attribute = self.append_attribute(name);
    if (attribute)
        attribute.set_value(value);
}

void XMLNode::SetAttribute(const char* name, std::int64_t value)
{
    // The longest value, INT64_MIN, takes 20 characters and a terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    SetAttribute(name, text);
}

void XMLNode::SetAttribute(const char* name, double value)
{
    // "%f", written whole: a hand-edited huge range must not be cut into another number.
    SetAttribute(name, FormatFixed(value, 6).c_str());
}

// ---- XMLParser -------------------------------------------------------------------------

XMLParser::XMLParser() : m_document(std::make_unique<pugi::xml_document>()) {}

// Defined here, where pugi::xml_document is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
XMLParser::~XMLParser() = default;

XMLLoadStatus XMLParser::Load(const void* data, std::size_t size, Keep keep)
{
    const unsigned options = keep == Keep::HandWritten ? kHandWrittenParseOptions : kParseOptions;
    const pugi::xml_parse_result result = m_document->load_buffer(data, size, options, pugi::encoding_auto);
    XMLLoadStatus status;
    status.complete = static_cast<bool>(result);
    status.description = result.description();
    status.offset = result.offset;
    // Runs after a syntax error too: a too deep element in the part that was read lies before the
    // error, so its status replaces the parser's.
    DepthWalker walker;
    m_document->traverse(walker);
    if (walker.tooDeep) {
        // Read before removeFromHereOn frees the node. pugixml gives the position of the name, one
        // past the '<', or a negative number when it has none.
        const std::ptrdiff_t name = walker.tooDeep.offset_debug();
        status.complete = false;
        status.tooDeep = true;
        status.description = "elements nested more than " + std::to_string(kMaxElementDepth) + " levels deep";
        status.offset = name > 0 ? name - 1 : 0; // its '<'
        removeFromHereOn(walker.tooDeep);
    }
    // Needs the caller's original bytes, as the offset alone refers to the converted text.
    if (!status.complete)
        status.line = lineAt(data, size, result.encoding, status.offset);
    return status;
}

std::string XMLParser::ToText() const
{
    StringWriter writer;
    m_document->save(writer, "\t", kFormatOptions, pugi::encoding_utf8);
    return writer.text;
}

bool XMLParser::Save(const fs::path& path, FileStatus* status) const
{
    // The whole text is built in memory before the file is touched.
    const FileStatus written = replaceFileSafely(path, ToText());
    if (status)
        *status = written;
    return written.ok();
}

XMLNode XMLParser::Root() const
{
    // This is the document node, so the top element is found as its child.
    return XMLNode(*m_document);
}

} // namespace vyrn::files
