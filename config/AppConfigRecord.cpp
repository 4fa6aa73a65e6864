// SPDX-License-Identifier: Apache-2.0
#include "config/AppConfigRecord.h"

#include "files/AppConfigFile.h"
#include "support/NarrowString.h"
#include "support/NumberParsing.h"
#include "support/SafeFile.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vyrn::config {

using files::AppConfigDocument;
using files::appConfigElement;
using files::XMLNode;
using files::XMLParser;

namespace {

// Carries the radar settings between the attributes of the AppConfig element and RadarConfig. One
// reader, readRecord, serves both loading and the list of rejected values, so the two cannot
// disagree on what is accepted. It checks numbers against their limits and leaves a field alone
// when its value fails. Saves go through saveAppConfigAttributes, where a callback edits the
// element of the file being rewritten. The port functions ask for the current attribute, while
// loading reads the document's root.
constexpr const char* kListSeparators = ",; ";
// How far from a range choice FindRangeChoice still selects it.
constexpr double kRangeChoiceTolerance = 0.1;

void readList(const XMLNode& root, const char* name, std::int32_t* first, int count)
{
    ParseDigitalArrayValue(root.GetAttribute(name), -1, kListSeparators, 3, PARSE_SKIP_EMPTY,
                           VK_INT32, first, count);
}

// False for a missing or empty attribute and for text the conversion rejects. `field` is untyped,
// so `kind` has to match what it points to.
bool readValue(const XMLNode& root, const char* name, void* field, int kind)
{
    const char* text = root.GetAttribute(name);
    return text && *text && DigtalStringToValue(text, static_cast<int>(std::strlen(text)), field, kind);
}

// What a key of whole numbers allows, for itself or for each entry of its list.
struct RangedKey
{
    // For the threshold rows this is a format with the row number still open, which is why
    // readRangedList takes the finished name separately.
    const char* name;
    std::int32_t min;
    std::int32_t max;
};

constexpr RangedKey kInactiveTimeKey = {"InactiveTime", kDelayMinSeconds, kDelayMaxSeconds};
constexpr RangedKey kPresetLevelsKey = {"SensitivityLMHLevel", 0, kLevelCount - 1};
constexpr RangedKey kGateLevelsKey = {"SensitivityLevel", 0, kLevelCount - 1};
constexpr RangedKey kThresholdRowKey = {"ThresholdLevel_%d", 0, kThresholdMax};

using OutOfRange = std::vector<AppConfigValueOutOfRange>;

// LoadAppConfig passes null for `notes`, and then nothing is recorded.
void noteOutOfRange(OutOfRange* notes, std::string key, int entry, std::string value, std::string minimum,
                    std::string maximum, std::string inUse)
{
    if (notes)
        notes->push_back({std::move(key), entry, std::move(value), std::move(minimum), std::move(maximum),
                          std::move(inUse)});
}

// Reads into a copy, so a number outside the limits never reaches the field; the note then gives
// the field's unchanged value as the one in use. Missing or unreadable text leaves the field alone
// without a note.
void readRanged(const XMLNode& root, const RangedKey& key, std::int32_t& field, OutOfRange* notes)
{
    std::int32_t value = field;
    if (!readValue(root, key.name, &value, VK_INT32))
        return;
    if (value >= key.min && value <= key.max)
        field = value;
    else
        noteOutOfRange(notes, key.name, -1, root.GetAttribute(key.name), std::to_string(key.min),
                       std::to_string(key.max), std::to_string(field));
}

template <std::size_t N>
void readRangedList(const XMLNode& root, const RangedKey& key, const char* name, std::array<std::int32_t, N>& fields,
                    OutOfRange* notes)
{
    // Starts as a copy of the fields, so an entry the list does not supply still equals its field
    // and is passed over below.
    std::array<std::int32_t, N> read = fields;
    readList(root, name, read.data(), static_cast<int>(N));
    for (std::size_t i = 0; i < N; ++i) {
        if (read[i] == fields[i])
            continue;
        // Each entry is judged alone: with levels from 0 to 9, a 12 in the third place is noted as
        // entry 2 and keeps its old level, while the valid entries around it are taken.
        if (read[i] >= key.min && read[i] <= key.max)
            fields[i] = read[i];
        else
            noteOutOfRange(notes, name, static_cast<int>(i), std::to_string(read[i]), std::to_string(key.min),
                           std::to_string(key.max), std::to_string(fields[i]));
    }
}

// The range is one of the choices of the file's gate length, within the tolerance of the
// choice that selects it; anything else (100 m) would select none.
void readMaxRange(const XMLNode& root, RadarConfig& config, OutOfRange* notes)
{
    // The choices depend on config.DetectGateDistance, so that has to be read before this is
    // called.
    double value = config.DetectMaxRange;
    if (!readValue(root, "DetectMaxRange", &value, VK_DOUBLE))
        return;
    // Judged as a save writes it (six decimals), so that a save never moves it out of range.
    double written = value;
    const std::string text = FormatFixed(value, 6);
    DigtalStringToValue(text.c_str(), static_cast<int>(text.size()), &written, VK_DOUBLE);
    const std::vector<double> choices = rangeChoiceValues(config.DetectGateDistance);
    // Both ends are widened by the tolerance, the bounds themselves excluded: with a last choice
    // of 6.0, 6.05 is accepted and 6.2 is not.
    if (written > choices.front() - kRangeChoiceTolerance && written < choices.back() + kRangeChoiceTolerance) {
        // Keeps the value as read; the six-decimal form serves only the check.
        config.DetectMaxRange = value;
        return;
    }
    // The note gives the limits as the choices are shown, and the value in use with two decimals
    // to go with them.
    const std::vector<std::string> shown = RangeChoices(config.DetectGateDistance);
    noteOutOfRange(notes, "DetectMaxRange", -1, root.GetAttribute("DetectMaxRange"), shown.front(), shown.back(),
                   FormatFixed(config.DetectMaxRange, 2));
}

// The one reading of the record: LoadAppConfig's, and the one that says what it left out.
void readRecord(const XMLNode& root, RadarConfig& config, OutOfRange* notes)
{
    readValue(root, "BaudRate", &config.BaudRate, VK_INT32);
    // Has to come before readMaxRange, which derives the allowed choices from it.
    readValue(root, "DetectGateDistance", &config.DetectGateDistance, VK_DOUBLE);
    readMaxRange(root, config, notes);
    readRanged(root, kInactiveTimeKey, config.InactiveTime, notes);

    readRangedList(root, kPresetLevelsKey, kPresetLevelsKey.name, config.SensitivityLMHLevel, notes);
    readRangedList(root, kGateLevelsKey, kGateLevelsKey.name, config.SensitivityLevel, notes);

    // Rows are separate attributes, ThresholdLevel_0 to ThresholdLevel_9, each checked entry by
    // entry, so one bad threshold costs neither its row nor the others.
    for (int row = 0; row < kLevelCount; ++row) {
        CBaseStringA name;
        name.Format(kThresholdRowKey.name, row);
        readRangedList(root, kThresholdRowKey, name.GetString(), config.ThresholdLevel[static_cast<std::size_t>(row)],
                       notes);
    }
}

} // namespace

void LoadAppConfig(const AppConfigDocument& file, RadarConfig& config)
{
    readRecord(file.root(), config, nullptr);
}

std::vector<AppConfigValueOutOfRange> appConfigValuesOutOfRange(const AppConfigDocument& file)
{
    // A fresh record, so what the notes give as in use are the defaults and not settings changed
    // since.
    RadarConfig config;
    OutOfRange notes;
    readRecord(file.root(), config, &notes);
    return notes;
}

std::string describeValueOutOfRange(const AppConfigValueOutOfRange& value)
{
    // Entries are stored from 0 and shown from 1: entry 2 of SensitivityLevel with 12 reads
    // "SensitivityLevel entry 3: 12", while a key of one value reads InactiveTime="100".
    const std::string what = value.entry < 0 ? value.key + "=\"" + value.value + "\""
                                             : value.key + " entry " + std::to_string(value.entry + 1) + ": " + value.value;
    return what + " is outside " + value.minimum + " to " + value.maximum + "; the default " + value.inUse + " is in use";
}

bool SaveAppConfig(AppConfigDocument& file, const RadarConfig& config)
{
    return saveAppConfigAttributes(file, [&config](XMLNode& root) {
        root.SetAttribute("BaudRate", static_cast<std::int64_t>(config.BaudRate));
        root.SetAttribute("DetectMaxRange", config.DetectMaxRange);
        root.SetAttribute("InactiveTime", static_cast<std::int64_t>(config.InactiveTime));
        CBaseStringA levels;
        // Each level is followed by a comma and a space, the last one too: 3 and 5 give "3, 5, ".
        // Both are list separators, and reading skips the empty piece at the end.
        for (std::int32_t level : config.SensitivityLevel)
            levels.AppendFormat("%d, ", level);
        root.SetAttribute("SensitivityLevel", levels.GetString());
    });
}

bool saveThresholdLevels(AppConfigDocument& file, const std::array<GateRow, kLevelCount>& rows)
{
    // All rows are set within one rewrite, so they go to the file together.
    return saveAppConfigAttributes(file, [&rows](XMLNode& root) {
        for (int row = 0; row < kLevelCount; ++row) {
            CBaseStringA name;
            // Has to match the name in kThresholdRowKey, or the next load would not find the rows.
            name.Format("ThresholdLevel_%d", row);
            CBaseStringA values;
            for (std::int32_t threshold : rows[static_cast<std::size_t>(row)])
                values.AppendFormat("%d, ", threshold);
            root.SetAttribute(name.GetString(), values.GetString());
        }
    });
}

bool saveAppConfigAttributes(AppConfigDocument& file, const std::function<void(XMLNode& appConfig)>& setOwned)
{
    // The callback works on the parser that rewrite() hands over and not on file.root(), so
    // attributes it does not set keep what the disk has now. The result is that of rewrite().
    return file.rewrite([&setOwned](XMLParser& onDisk) {
        XMLNode root = appConfigElement(onDisk, true);
        setOwned(root);
    });
}

const char* appConfigLanguage(const AppConfigDocument& file)
{
    return file.root().GetAttribute("Language");
}

std::string readAppConfigLanguage(const std::filesystem::path& path)
{
    std::string bytes;
    // Any failure to read, a file over the size limit included, counts as no language.
    if (!support::readRegularFile(path, bytes, files::kMaxAppConfigBytes).ok())
        return {};
    XMLParser document;
    // Nothing of a file that does not parse is used.
    if (!document.Load(bytes.data(), bytes.size()).complete)
        return {};
    // With false no element is added. The text belongs to the local document, so it is returned as
    // a string of its own.
    const char* language = appConfigElement(document, false).GetAttribute("Language");
    return language ? language : std::string();
}

// A missing attribute and an empty one look the same to the caller.
std::string currentExtraSerialPorts(const AppConfigDocument& file)
{
    return file.currentAttribute("ExtraSerialPorts").value_or(std::string());
}

std::string currentTypedSerialPorts(const AppConfigDocument& file)
{
    return file.currentAttribute("TypedSerialPorts").value_or(std::string());
}

bool addTypedSerialPort(AppConfigDocument& file, const std::string& path)
{
    return saveAppConfigAttributes(file, [&path](XMLNode& root) {
        // Read inside the save, so the path joins the list the file holds at that moment, not the
        // one from the open.
        std::string ports = root.GetAttribute("TypedSerialPorts") ? root.GetAttribute("TypedSerialPorts") : "";
        std::size_t start = 0;
        // Compares whole entries, so COM1 is not taken for COM10. With "COM3;COM10" the entries
        // are 0 to 4 and 5 to 10; the missing last separator makes `end` the length, `start`
        // becomes 11 and the loop ends.
        while (start <= ports.size()) {
            const std::size_t end = std::min(ports.find(';', start), ports.size());
            if (ports.compare(start, end - start, path) == 0)
                return;
            start = end + 1;
        }
        // The first path goes in without a separator, so the list never begins with an empty
        // entry.
        root.SetAttribute("TypedSerialPorts", (ports.empty() ? path : ports + ";" + path).c_str());
    });
}

std::string currentLastSerialPort(const AppConfigDocument& file)
{
    return file.currentAttribute("LastSerialPort").value_or(std::string());
}

bool storeLastSerialPort(AppConfigDocument& file, const std::string& path)
{
    // A missing attribute equals no path, not even an empty one, so a first store always goes on
    // to the save. True here means the file already holds the path.
    if (file.currentAttribute("LastSerialPort") == path)
        return true;
    return saveAppConfigAttributes(file, [&path](XMLNode& root) { root.SetAttribute("LastSerialPort", path.c_str()); });
}

} // namespace vyrn::config
