// SPDX-License-Identifier: Apache-2.0
#include "files/StrictXml.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace vyrn::files {

namespace {

// Checks that a text is well-formed XML of a narrow kind: UTF-8, version 1.0, ASCII names, no
// document type declaration, and a bounded number of attributes per element. checkStrictXml()
// makes a Checker for one call, and its run() first goes over the whole text for bad characters,
// then parses it from the start: prolog, root element, epilog. The parsing steps share one cursor,
// m_pos, and move it past what they accept. No tree is built; a step that finds a fault records it
// in m_result and returns false, which its callers pass up at once.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The colon is an ordinary name character here, so namespace prefixes are not checked. Bytes from
// 0x80 up are refused, and name() reports those with a message of their own.
bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Folds ASCII letters only, whatever the locale; bytes of a multi-byte character pass unchanged.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Char of XML 1.0: tab, line feed, carriage return and the code points from space on,
// without the surrogates, U+FFFE and U+FFFF.
bool isXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

class Checker
{
public:
    // m_s is a view, so the caller's text must outlive the Checker, while the limits are copied.
    Checker(std::string_view text, const StrictXmlLimits& limits) : m_s(text), m_limits(limits) {}

    // characters() has to come first: the later steps read single bytes and count on there being
    // no NUL in the text. On success the result is a default one.
    StrictXmlResult run()
    {
        if (characters() && prolog() && element() && epilog())
            return {};
        return m_result;
    }

private:
    // Returns false so that a caller can write "return fail(...)". The whole result is assigned
    // anew, so when an outer step fails after an inner one, the outer message and offset are the
    // ones reported.
    bool fail(std::string problem, std::size_t at)
    {
        m_result = {false, false, std::move(problem), at};
        return false;
    }
    // m_pos may equal the size, where nothing matches, but must not pass it: substr() would throw.
    bool at(std::string_view word) const { return m_s.substr(m_pos, word.size()) == word; }
    // '\0' stands for the end of the text. It cannot be mistaken for content, since characters()
    // has already refused a real NUL.
    char peek(std::size_t ahead = 0) const { return m_pos + ahead < m_s.size() ? m_s[m_pos + ahead] : '\0'; }
    bool atEnd() const { return m_pos >= m_s.size(); }
    // Tells whether there was any whitespace, for the places where it is required and not just
    // allowed.
    bool skipSpace()
    {
        const std::size_t from = m_pos;
        while (!atEnd() && isSpace(m_s[m_pos]))
            ++m_pos;
        return m_pos != from;
    }

    // Every character is UTF-8 and one XML allows; the rest of the checks read bytes.
    bool characters()
    {
        const auto* b = reinterpret_cast<const unsigned char*>(m_s.data());
        const std::size_t n = m_s.size();
        for (std::size_t i = 0; i < n;) {
            const unsigned char lead = b[i];
            std::size_t length = 1;
            std::uint32_t c = lead;
            // The smallest code point that needs this many bytes; a lower one is an overlong form.
            // E0 80 AF decodes to 0x2F, below 0x800, and is refused.
            std::uint32_t least = 0;
            if (lead >= 0xF0 && lead <= 0xF4) {
                length = 4, c = lead & 0x07u, least = 0x10000;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                length = 3, c = lead & 0x0Fu, least = 0x800;
            } else if (lead >= 0xC2 && lead <= 0xDF) {
                length = 2, c = lead & 0x1Fu, least = 0x80;
            } else if (lead >= 0x80) {
                return fail("a byte that is not UTF-8", i);
            }
            // A sequence cut off by the end of the text is refused before its missing bytes are
            // read.
            if (n - i < length)
                return fail("a byte that is not UTF-8", i);
            for (std::size_t k = 1; k < length; ++k) {
                if ((b[i + k] & 0xC0u) != 0x80u)
                    return fail("a byte that is not UTF-8", i);
                // Each following byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
                c = (c << 6) | (b[i + k] & 0x3Fu);
            }
            if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                return fail("a byte that is not UTF-8", i);
            if (!isXmlChar(c))
                return fail("a character XML does not allow", i);
            i += length;
        }
        return true;
    }

    // Sets `out` only on success, to a view into the text. The cursor stops at the first character
    // that cannot belong to the name, and the caller decides whether that character may follow.
    bool name(std::string_view* out)
    {
        const std::size_t from = m_pos;
        if (!atEnd() && static_cast<unsigned char>(m_s[m_pos]) >= 0x80)
            return fail("a name outside ASCII", m_pos);
        if (atEnd() || !isNameStart(m_s[m_pos]))
            return fail("a name expected", m_pos);
        while (!atEnd() && isNameChar(m_s[m_pos]))
            ++m_pos;
        // Without this second look, a name with an accented letter inside would be cut short there
        // and reported as some other fault.
        if (!atEnd() && static_cast<unsigned char>(m_s[m_pos]) >= 0x80)
            return fail("a name outside ASCII", m_pos);
        *out = m_s.substr(from, m_pos - from);
        return true;
    }

    // "S? = S? quoted value" of a declaration's pseudo-attribute.
    bool declarationValue(std::string_view* value)
    {
        skipSpace();
        if (peek() != '=')
            return fail("'=' expected in the XML declaration", m_pos);
        ++m_pos;
        skipSpace();
        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return fail("a quoted value expected in the XML declaration", m_pos);
        const std::size_t close = m_s.find(quote, m_pos + 1);
        if (close == std::string_view::npos)
            return fail("a value not closed in the XML declaration", m_pos);
        *value = m_s.substr(m_pos + 1, close - m_pos - 1);
        m_pos = close + 1;
        return true;
    }

    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, the last two optional.
    bool declaration()
    {
        const std::size_t start = m_pos;
        // Steps over "<?xml", which prolog() has matched.
        m_pos += 5;
        std::string_view word;
        std::string_view value;
        // A fault from name() or declarationValue() is replaced by this one, placed at the start
        // of the declaration.
        if (!skipSpace() || !name(&word) || word != "version" || !declarationValue(&value))
            return fail("an XML declaration without its version", start);
        if (value != "1.0")
            return fail("an XML version other than 1.0", start);
        const char* order[] = {"encoding", "standalone"};
        // Index of the earliest pseudo-attribute still allowed. It only grows, so order and
        // repeats are checked together: after "standalone" it is 2, and a following "encoding" is
        // refused; a second "encoding" starts from 1, matches nothing and ends at 2 as well.
        std::size_t next = 0;
        while (true) {
            // Whitespace is optional before "?>" but required before another pseudo-attribute, so
            // it is noted first and judged after the end has been ruled out.
            const bool spaced = skipSpace();
            if (at("?>")) {
                m_pos += 2;
                return true;
            }
            if (!spaced || !name(&word))
                return fail("a malformed XML declaration", m_pos);
            while (next < 2 && word != order[next])
                ++next;
            if (next == 2)
                return fail("a malformed XML declaration", m_pos);
            if (!declarationValue(&value))
                return false;
            if (next == 0 && !equalNoCase(value, "UTF-8"))
                return fail("an encoding other than UTF-8", start);
            if (next == 1 && value != "yes" && value != "no")
                return fail("a malformed XML declaration", start);
            ++next;
        }
    }

    bool comment()
    {
        const std::size_t start = m_pos;
        // The search starts after "<!--", so the opening hyphens cannot also close the comment.
        // The first "--" found must be the closing one, which also refuses a comment ending in
        // "--->".
        const std::size_t dashes = m_s.find("--", m_pos + 4);
        if (dashes == std::string_view::npos)
            return fail("a comment that is not closed", start);
        if (dashes + 2 >= m_s.size() || m_s[dashes + 2] != '>')
            return fail("two hyphens inside a comment", dashes);
        m_pos = dashes + 3;
        return true;
    }

    bool processingInstruction()
    {
        const std::size_t start = m_pos;
        m_pos += 2;
        std::string_view target;
        if (!name(&target))
            return false;
        // The whole target is compared, so "xml-stylesheet" is still accepted.
        if (equalNoCase(target, "xml"))
            return fail("an XML declaration that is not at the start", start);
        if (at("?>")) {
            m_pos += 2;
            return true;
        }
        if (!skipSpace())
            return fail("a malformed processing instruction", m_pos);
        const std::size_t close = m_s.find("?>", m_pos);
        if (close == std::string_view::npos)
            return fail("a processing instruction that is not closed", start);
        m_pos = close + 2;
        return true;
    }

    // Whitespace, comments and processing instructions; false with `m_result` set on a fault.
    // Stops at anything else.
    bool misc()
    {
        while (!atEnd()) {
            if (skipSpace())
                continue;
            if (at("<!--")) {
                if (!comment())
                    return false;
            } else if (at("<?")) {
                if (!processingInstruction())
                    return false;
            } else {
                break;
            }
        }
        return true;
    }

    bool prolog()
    {
        if (at("\xEF\xBB\xBF"))
            m_pos += 3;
        // The character after "<?xml" tells a declaration from an instruction such as
        // "<?xml-stylesheet", which is left to misc(). "<?xml?>" does go to declaration(), to be
        // refused for its missing version.
        if (at("<?xml") && (isSpace(peek(5)) || peek(5) == '?') && !declaration())
            return false;
        if (!misc())
            return false;
        if (at("<!DOCTYPE"))
            return fail("a document type declaration", m_pos);
        if (atEnd())
            return fail("no root element", m_pos);
        // On success the cursor is on a '<' that opens neither an end tag nor "<!" markup;
        // element() relies on this for its first pass.
        if (peek() != '<' || peek(1) == '!' || peek(1) == '/')
            return fail("text before the root element", m_pos);
        return true;
    }

    // &name; of the five predefined entities, or &#n; / &#xh; of a character XML allows.
    bool reference()
    {
        const std::size_t start = m_pos;
        ++m_pos;
        if (peek() == '#') {
            ++m_pos;
            // Only a small 'x' marks hexadecimal; "&#X41;" fails for want of digits.
            const bool hex = peek() == 'x';
            if (hex)
                ++m_pos;
            std::uint32_t value = 0;
            std::size_t digits = 0;
            for (; !atEnd(); ++m_pos, ++digits) {
                const char c = m_s[m_pos];
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && lower(c) >= 'a' && lower(c) <= 'f')
                    digit = lower(c) - 'a' + 10;
                if (digit < 0)
                    break;
                // Once past 0x10FFFF the value stays put, so a long number cannot wrap round to a
                // valid character. "&#4294967361;" would wrap to 65 in 32 bits; here it stops at
                // 4294967 and is refused below. Later digits are still consumed.
                value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
            }
            if (digits == 0 || peek() != ';')
                return fail("a malformed character reference", start);
            ++m_pos;
            if (!isXmlChar(value))
                return fail("a reference to a character XML does not allow", start);
            return true;
        }
        std::string_view entity;
        if (!name(&entity) || peek() != ';')
            return fail("a malformed entity reference", start);
        ++m_pos;
        // No document type declaration gets past prolog(), so no other entity can have been
        // declared. The names are case-sensitive.
        if (entity != "lt" && entity != "gt" && entity != "amp" && entity != "apos" && entity != "quot")
            return fail("a reference to an undeclared entity", start);
        return true;
    }

    // The value ends at the same kind of quote that opened it; the other kind is plain content,
    // and so is '>'.
    bool attributeValue()
    {
        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return fail("a quoted attribute value expected", m_pos);
        const std::size_t start = m_pos++;
        while (true) {
            if (atEnd())
                return fail("an attribute value that is not closed", start);
            const char c = m_s[m_pos];
            if (c == quote) {
                ++m_pos;
                return true;
            }
            if (c == '<')
                return fail("'<' in an attribute value", m_pos);
            if (c == '&') {
                if (!reference())
                    return false;
            } else {
                ++m_pos;
            }
        }
    }

    // After '<': the name, the attributes, then '>' or "/>". `empty` tells which.
    bool startTag(std::string_view* tag, bool* empty)
    {
        const std::size_t start = m_pos++;
        if (!name(tag))
            return false;
        // Lower-cased, so that a repeat is found in one look however many there are.
        std::unordered_set<std::string> seen;
        while (true) {
            const bool spaced = skipSpace();
            if (at("/>") || at(">")) {
                *empty = peek() == '/';
                m_pos += *empty ? 2 : 1;
                return true;
            }
            if (!spaced)
                return fail("whitespace expected between attributes", m_pos);
            const std::size_t where = m_pos;
            std::string_view attribute;
            if (!name(&attribute))
                return false;
            // A copy, because the folded key differs from the text. "Id" and "id" thus count as a
            // repeat, which is stricter than XML itself.
            std::string key(attribute);
            for (char& c : key)
                c = lower(c);
            if (!seen.insert(std::move(key)).second)
                return fail("an attribute given twice", where);
            // Counted after the insertion, so an element may have exactly the limit: with a limit
            // of 2, the third attribute fails. A repeated name is reported as such before the
            // limit is looked at.
            if (seen.size() > m_limits.attributesPerElement) {
                fail("an element with more than " + std::to_string(m_limits.attributesPerElement) + " attributes",
                     start);
                // Set after fail(), which would otherwise overwrite it.
                m_result.overLimit = true;
                return false;
            }
            skipSpace();
            if (peek() != '=')
                return fail("'=' expected after an attribute name", m_pos);
            ++m_pos;
            skipSpace();
            if (!attributeValue())
                return false;
        }
    }

    // The root element with everything in it.
    bool element()
    {
        // Names of the elements still open, innermost last. Nesting grows this vector and not the
        // call stack. It is empty only during the first pass, which prolog() guarantees is not an
        // end tag, so open.back() below has an element.
        std::vector<std::string_view> open;
        do {
            const std::size_t start = m_pos;
            // The order of the branches matters: the longer openings must be tried before "<!" and
            // the bare '<', which would match them too.
            if (at("</")) {
                m_pos += 2;
                std::string_view tag;
                if (!name(&tag))
                    return false;
                skipSpace();
                if (peek() != '>')
                    return fail("'>' expected after an end tag's name", m_pos);
                ++m_pos;
                // Compared exactly, unlike attribute names: "<A></a>" does not match.
                if (tag != open.back())
                    return fail("an end tag that does not match its start tag", start);
                open.pop_back();
            } else if (at("<!--")) {
                if (!comment())
                    return false;
            } else if (at("<![CDATA[")) {
                // Everything up to the first "]]>" is skipped unread, so '<' and '&' may stand
                // there as they are.
                const std::size_t close = m_s.find("]]>", m_pos);
                if (close == std::string_view::npos)
                    return fail("a CDATA section that is not closed", start);
                m_pos = close + 3;
            } else if (at("<?")) {
                if (!processingInstruction())
                    return false;
            } else if (at("<!")) {
                return fail("markup that is not allowed in an element", start);
            } else if (peek() == '<') {
                std::string_view tag;
                bool empty = false;
                if (!startTag(&tag, &empty))
                    return false;
                if (!empty)
                    open.push_back(tag);
            } else if (peek() == '&') {
                if (!reference())
                    return false;
            } else if (at("]]>")) {
                return fail("\"]]>\" in text", start);
            } else {
                ++m_pos;
            }
            // Ends the loop at the end of the text; another pass would move the cursor beyond it.
            // A root such as "<a/>" leaves the list empty and finishes after one pass.
            if (atEnd() && !open.empty())
                return fail("an element that is not closed", m_pos);
        } while (!open.empty());
        return true;
    }

    bool epilog()
    {
        if (!misc())
            return false;
        if (atEnd())
            return true;
        // Both outcomes are faults; this only picks the message.
        if (peek() == '<' && isNameStart(peek(1)))
            return fail("a second root element", m_pos);
        return fail("text after the root element", m_pos);
    }

    std::string_view m_s;
    StrictXmlLimits m_limits;
    // Byte offset into m_s. After a failure it may stand anywhere in the faulty part; the offset
    // to report is the one given to fail().
    std::size_t m_pos = 0;
    StrictXmlResult m_result;
};

} // namespace

StrictXmlResult checkStrictXml(std::string_view text, const StrictXmlLimits& limits)
{
    return Checker(text, limits).run();
}

} // namespace vyrn::files
