// SPDX-License-Identifier: Apache-2.0
#include "config/AppConfigRecord.h"

#include "files/AppConfigFile.h"
#include "support/NarrowString.h"
#include "support/NumberParsing.h"
#include "support/SafeFile.h"

#include <algorithm>
#include <cstring>

namespace vyrn::config {

using files::AppConfigDocument;
using files::AppConfigElement;
using files::XMLNode;
using files::XMLParser;

namespace {

constexpr const char* kListSeparators = ",; ";

void readList(const XMLNode& root, const char* name, std::int32_t* first, int count)
{
    ParseDigitalArrayValue(root.GetAttribute(name), -1, kListSeparators, 3, PARSE_SKIP_EMPTY,
                           VK_INT32, first, count);
}

void readValue(const XMLNode& root, const char* name, void* field, int kind)
{
    const char* text = root.GetAttribute(name);
    if (text && *text)
        DigtalStringToValue(text, static_cast<int>(std::strlen(text)), field, kind);
}

} // namespace

void LoadAppConfig(const AppConfigDocument& file, RadarConfig& config)
{
    const XMLNode root = file.root();
    readValue(root, "BaudRate", &config.BaudRate, VK_INT32);
    readValue(root, "DetectGateDistance", &config.DetectGateDistance, VK_DOUBLE);
    readValue(root, "DetectMaxRange", &config.DetectMaxRange, VK_DOUBLE);
    readValue(root, "InactiveTime", &config.InactiveTime, VK_INT32);

    readList(root, "SensitivityLMHLevel", config.SensitivityLMHLevel.data(), kPresetCount);
    readList(root, "SensitivityLevel", config.SensitivityLevel.data(), kGateCount);
    for (std::int32_t& level : config.SensitivityLevel)
        level = ClampLevel(level);

    for (int row = 0; row < kLevelCount; ++row) {
        CBaseStringA name;
        name.Format("ThresholdLevel_%d", row);
        readList(root, name.GetString(), config.ThresholdLevel[static_cast<std::size_t>(row)].data(), kGateCount);
    }
}

bool SaveAppConfig(AppConfigDocument& file, const RadarConfig& config)
{
    return SaveAppConfigAttributes(file, [&config](XMLNode& root) {
        root.SetAttribute("BaudRate", static_cast<std::int64_t>(config.BaudRate));
        root.SetAttribute("DetectMaxRange", config.DetectMaxRange);
        root.SetAttribute("InactiveTime", static_cast<std::int64_t>(config.InactiveTime));
        CBaseStringA levels;
        for (std::int32_t level : config.SensitivityLevel)
            levels.AppendFormat("%d, ", level);
        root.SetAttribute("SensitivityLevel", levels.GetString());
    });
}

bool SaveThresholdLevels(AppConfigDocument& file, const std::array<GateRow, kLevelCount>& rows)
{
    return SaveAppConfigAttributes(file, [&rows](XMLNode& root) {
        for (int row = 0; row < kLevelCount; ++row) {
            CBaseStringA name;
            name.Format("ThresholdLevel_%d", row);
            CBaseStringA values;
            for (std::int32_t threshold : rows[static_cast<std::size_t>(row)])
                values.AppendFormat("%d, ", threshold);
            root.SetAttribute(name.GetString(), values.GetString());
        }
    });
}

bool SaveAppConfigAttributes(AppConfigDocument& file, const std::function<void(XMLNode& appConfig)>& setOwned)
{
    return file.rewrite([&setOwned](XMLParser& onDisk) {
        XMLNode root = AppConfigElement(onDisk, true);
        setOwned(root);
    });
}

const char* AppConfigLanguage(const AppConfigDocument& file)
{
    return file.root().GetAttribute("Language");
}

std::string ReadAppConfigLanguage(const std::filesystem::path& path)
{
    std::string bytes;
    if (!support::ReadRegularFile(path, bytes, files::kMaxAppConfigBytes).ok())
        return {};
    XMLParser document;
    document.Load(bytes.data(), bytes.size());
    const char* language = AppConfigElement(document, false).GetAttribute("Language");
    return language ? language : std::string();
}

std::string CurrentExtraSerialPorts(const AppConfigDocument& file)
{
    return file.currentAttribute("ExtraSerialPorts").value_or(std::string());
}

std::string CurrentTypedSerialPorts(const AppConfigDocument& file)
{
    return file.currentAttribute("TypedSerialPorts").value_or(std::string());
}

bool AddTypedSerialPort(AppConfigDocument& file, const std::string& path)
{
    return SaveAppConfigAttributes(file, [&path](XMLNode& root) {
        std::string ports = root.GetAttribute("TypedSerialPorts") ? root.GetAttribute("TypedSerialPorts") : "";
        std::size_t start = 0;
        while (start <= ports.size()) {
            const std::size_t end = std::min(ports.find(';', start), ports.size());
            if (ports.compare(start, end - start, path) == 0)
                return;
            start = end + 1;
        }
        root.SetAttribute("TypedSerialPorts", (ports.empty() ? path : ports + ";" + path).c_str());
    });
}

} // namespace vyrn::config
