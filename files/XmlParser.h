// SPDX-License-Identifier: Apache-2.0
// A small owning wrapper of one pugixml document and a non-owning node handle.
// Element and attribute names are matched without regard to ASCII letter case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace vyrn::support {
struct FileStatus;
}

namespace pugi {
class xml_document;
class xml_node;
struct xml_node_struct;
}

namespace vyrn::files {

class XMLNode
{
public:
    XMLNode() = default;
    explicit XMLNode(pugi::xml_node node);
    virtual ~XMLNode() = default;

    bool IsNull() const { return m_node == nullptr; }
    XMLNode FindChild(const char* name) const;
    XMLNode AppendChild(const char* name);
    // Text of the first attribute of that name; "" when it has no value; null when absent.
    const char* GetAttribute(const char* name) const;
    void SetAttribute(const char* name, const char* value);
    void SetAttribute(const char* name, std::int64_t value);
    void SetAttribute(const char* name, double value);

private:
    pugi::xml_node node() const;
    pugi::xml_node_struct* m_node = nullptr;
};

// How deep elements may nest: the program's files are flat, and every level costs a save a
// line's indentation more, for each line below it.
constexpr int kMaxElementDepth = 64;

struct XMLLoadStatus
{
    bool complete = true;      // the whole buffer parsed
    bool tooDeep = false;      // stopped at an element nested deeper than kMaxElementDepth
    std::string description;   // pugixml's words for what stopped it, or the depth's
    std::ptrdiff_t offset = 0; // where it stopped, in the text as UTF-8
    int line = 1;              // the line of the buffer that holds it, from 1
};

class XMLParser
{
public:
    XMLParser();
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // What a parse keeps besides elements, attributes and text.
    enum class Keep {
        Values,      // comments, CDATA, declarations and the like are skipped
        HandWritten, // comments and CDATA sections too, so that writing back keeps them
    };
    // Replaces the document by the parse of the buffer (copied). What was read before a
    // syntax error stays in the document; so does what comes before an element nested
    // deeper than kMaxElementDepth, as if the buffer ended there.
    XMLLoadStatus Load(const void* data, std::size_t size, Keep keep = Keep::Values);
    // Writes the document to `path` with replaceFileSafely: never a half-written file, never
    // over something that is not a regular file or that the user may not write. False on
    // failure, with the cause in `status` when given.
    bool Save(const std::filesystem::path& path, support::FileStatus* status = nullptr) const;
    // The document exactly as Save writes it.
    std::string ToText() const;
    XMLNode Root() const;
    void Swap(XMLParser& other) noexcept { m_document.swap(other.m_document); }

private:
    std::unique_ptr<pugi::xml_document> m_document;
};

} // namespace vyrn::files
