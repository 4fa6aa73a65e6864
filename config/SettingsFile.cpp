// SPDX-License-Identifier: Apache-2.0
#include "config/SettingsFile.h"

#include "config/ModuleParameters.h"
#include "files/StrictXml.h"
#include "files/XmlParser.h"
#include "support/SafeFile.h"
#include "support/System.h"
#include "support/Text.h"

#include <charconv>

namespace vyrn::config {

using files::checkStrictXml;
using files::StrictXmlLimits;
using files::StrictXmlResult;
using files::XMLLoadStatus;
using files::XMLNode;
using files::XMLParser;
using support::FileStatus;
using support::pathText;
using support::readRegularFile;
using support::trimmed;

namespace {

// The export writes some 200 bytes; anything near this is no settings file, and is refused
// before it is parsed.
constexpr std::size_t kMaxSettingsBytes = 1024 * 1024; // 1 MiB, as the refusal says
// Setting holds one attribute per row of the table, and nothing more.
constexpr std::size_t kMaxAttributes = [] {
    // Worked out at compile time, so a new table row with a settingsAttribute raises the limit by
    // itself. Rows are counted whatever their use, though parseSettingsText reads the Apply ones
    // only.
    std::size_t count = 0;
    for (const ModuleParameter& p : kModuleParameters)
        count += p.settingsAttribute != nullptr ? 1 : 0;
    return count;
}();

// A whole decimal number and nothing else; none otherwise.
std::optional<std::int64_t> wholeNumber(std::string_view s)
{
    // The export puts a space after each comma, so the items of a per-gate list arrive with blanks
    // around the digits.
    s = trimmed(s);
    // std::from_chars takes a minus but no plus, so "+5" has its sign dropped here and reads as 5.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars stops at the first character it cannot use: "12.5" yields 12 with `end` on the
    // point, and the comparison with the end of the text refuses it. `ec` catches text without
    // digits and numbers beyond 64 bits.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

// A value from the file as an error shows it: short, and with no control character that
// could move a terminal's cursor or split the line.
std::string shown(std::string_view text)
{
    constexpr std::size_t kShownMax = 40;
    text = trimmed(text);
    std::string out;
    // Where char is signed, a byte from 0x80 up is negative; the cast keeps such bytes, as in
    // UTF-8 text, from being taken for control characters.
    for (const char c : text.substr(0, kShownMax))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return text.size() > kShownMax ? out + "..." : out;
}

std::string notWhole(const std::string& what, std::string_view text)
{
    return what + ": \"" + shown(text) + "\" is not a whole number";
}

std::string outOfRange(const std::string& what, std::string_view text, const ModuleParameter& p)
{
    return what + ": " + shown(text) + " is out of range " + std::to_string(p.min) + " to " + std::to_string(p.max);
}

// One bounded value of the element; sets `error` when it is missing or unusable.
std::optional<std::int32_t> boundedAttribute(const XMLNode& setting, const ModuleParameter& p, std::string& error)
{
    const char* name = p.settingsAttribute;
    const char* text = setting.GetAttribute(name);
    // An attribute without a value the module takes is an error, not a default: the caller gets
    // none and passes `error` on. The name is used without a null test, so an Apply row of the
    // table must have a settingsAttribute.
    if (!text) {
        error = std::string(name) + " is missing";
        return std::nullopt;
    }
    const auto value = wholeNumber(text);
    if (!value) {
        error = notWhole(name, text);
        return std::nullopt;
    }
    // Compared while still 64 bits wide. Narrowed first, 4294967297 would become 1 and could pass
    // as a good value.
    if (*value < p.min || *value > p.max) {
        error = outOfRange(name, text, p);
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

// A value per gate, each followed by a comma as the export writes them; the comma after the
// last one may be left out.
bool readPerGate(const XMLNode& setting, const ModuleParameter& p, DeviceSettings& settings, std::string& error)
{
    const char* attribute = setting.GetAttribute(p.settingsAttribute);
    if (!attribute) {
        error = std::string(p.settingsAttribute) + " is missing";
        return false;
    }
    std::string_view rest = attribute;
    // Only one closing comma is dropped. With three gates "5, 6, 7, " becomes "5, 6, 7" and counts
    // three items, while "5,6,7,," keeps an empty fourth one and is refused for its count.
    if (const std::string_view whole = trimmed(rest); !whole.empty() && whole.back() == ',')
        rest = whole.substr(0, whole.size() - 1);
    const auto expected = static_cast<std::size_t>(p.indexCount);
    std::size_t count = 0;
    // Runs once even for an empty attribute, whose single empty item then fails as the value of
    // gate 0.
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        // Items past the last gate are counted but neither parsed nor stored: setValue never gets
        // an index outside the table row, and the error below can still give the full number of
        // values.
        if (count < expected) {
            const auto value = wholeNumber(item);
            const std::string gate = std::string(p.settingsAttribute) + " of gate " + std::to_string(count);
            if (!value) {
                error = notWhole(gate, item);
                return false;
            }
            if (*value < p.min || *value > p.max) {
                error = outOfRange(gate, item, p);
                return false;
            }
            // Stored before the count is known to be right. That works because parseSettingsText
            // drops the whole `settings` object when this function returns false.
            settings.setValue(p, static_cast<int>(count), static_cast<std::int32_t>(*value));
        }
        ++count;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (count != expected) {
        error = std::string(p.settingsAttribute) + ": " + std::to_string(count) + " values where the module has "
                + std::to_string(expected) + " gates";
        return false;
    }
    return true;
}

} // namespace

// Goes from the cheapest test to the dearest: size, parse, strict check, then the values row by
// row. The first fault ends the reading and leaves `settings` empty, with its cause in `error`.
SettingsReadResult parseSettingsText(std::string_view text)
{
    SettingsReadResult result;
    if (text.size() > kMaxSettingsBytes) {
        result.error =
            "a file of " + std::to_string(text.size()) + " bytes, more than the 1 MiB a settings file may have";
        return result;
    }
    XMLParser document;
    if (const XMLLoadStatus loaded = document.Load(text.data(), text.size()); !loaded.complete) {
        // A document nested too deep may be whole XML, so its description stands without the
        // prefix. The strict check below treats an exceeded limit the same way.
        result.error = (loaded.tooDeep ? "" : "not a whole XML document: ") + loaded.description + " at byte "
                       + std::to_string(loaded.offset);
        return result;
    }
    StrictXmlLimits limits;
    limits.attributesPerElement = kMaxAttributes;
    // Works on the raw text, not on the tree just loaded, so both must accept the file before a
    // value is taken from it.
    if (const StrictXmlResult strict = checkStrictXml(text, limits); !strict.ok) {
        result.error = (strict.overLimit ? "" : "not well-formed XML: ") + strict.problem + " at byte "
                       + std::to_string(strict.offset);
        return result;
    }
    const XMLNode setting = document.Root().FindChild("Setting");
    if (setting.IsNull()) {
        result.error = "no Setting element";
        return result;
    }
    DeviceSettings settings;
    // The table decides what is read: rows with another use are skipped, and buildDocument skips
    // the same ones when writing. A change to this filter has to be made in both places.
    for (const ModuleParameter& p : kModuleParameters) {
        if (p.use != ParameterUse::Apply)
            continue;
        if (p.perGateValue()) {
            if (!readPerGate(setting, p, settings, result.error))
                return result;
        } else if (const auto value = boundedAttribute(setting, p, result.error)) {
            settings.setValue(p, 0, *value);
        } else {
            return result;
        }
    }
    // The only place that hands out values, reached once the last Apply row has passed.
    result.settings = settings;
    return result;
}

SettingsReadResult readSettingsFile(const std::filesystem::path& path)
{
    std::string bytes;
    if (const FileStatus read = readRegularFile(path, bytes); !read.ok())
        return {std::nullopt, "cannot read " + pathText(path) + ": " + read.cause()};
    SettingsReadResult result = parseSettingsText(bytes);
    // An unset `settings` marks failure; the parser knows no file name, so the path is put before
    // its message here.
    if (!result.settings)
        result.error = pathText(path) + ": " + result.error;
    return result;
}

} // namespace vyrn::config
