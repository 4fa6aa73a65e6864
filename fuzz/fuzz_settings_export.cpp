// SPDX-License-Identifier: Apache-2.0
// Setting.xml from any record: the module's values as given, and the values worked out
// from any configuration the file or the window can hold. The text always parses whole
// to one Setting element whose attributes, one per apply row of the parameter table, read
// back to the same values.
#include "files/XmlParser.h"
#include "config/SettingsFileWriter.h"
#include "config/RadarConfig.h"
#include "support/NumberParsing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using vyrn::config::clampLevel;
using vyrn::config::ComputeDeviceSettings;
using vyrn::config::DeviceSettings;
using vyrn::config::ModuleParameter;
using vyrn::config::ParameterUse;
using vyrn::config::RadarConfig;
using vyrn::config::settingsFileText;
using vyrn::config::kLevelCount;
using vyrn::config::kModuleParameters;
using vyrn::device::protocol::kGateCount;
using vyrn::files::XMLNode;
using vyrn::files::XMLParser;

namespace {

void check(bool ok, const char* what, const std::string& text)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_settings_export: %s\n%s\n", what, text.c_str());
        std::abort();
    }
}

// Reads the input as consecutive fields; zeros once it runs out.
struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    template <typename T>
    T take()
    {
        T value{};
        const std::size_t n = std::min(sizeof value, size);
        std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

void checkExport(const DeviceSettings& settings)
{
    const std::string text = settingsFileText(settings);
    XMLParser document;
    check(document.Load(text.data(), text.size()).complete, "the export does not parse", text);
    const XMLNode setting = document.Root().FindChild("Setting");
    check(!setting.IsNull(), "no Setting element", text);
    check(document.ToText() == text, "the export is not written as it reads", text);

    for (const ModuleParameter& p : kModuleParameters) {
        if (p.use != ParameterUse::Apply)
            continue;
        const char* attribute = setting.GetAttribute(p.settingsAttribute);
        const std::string fault = std::string(p.settingsAttribute) + " does not read back";
        std::vector<std::int32_t> values(static_cast<std::size_t>(p.indexCount));
        if (p.perGateValue())
            check(attribute && ParseDigitalArrayValue(attribute, -1, ", ", 2, PARSE_SKIP_EMPTY, VK_INT32, values.data(), p.indexCount) == p.indexCount,
                  fault.c_str(), text);
        else
            check(attribute && DigtalStringToValue(attribute, -1, values.data(), VK_INT32), fault.c_str(), text);
        for (int i = 0; i < p.indexCount; ++i)
            check(values[static_cast<std::size_t>(i)] == settings.value(p, i), fault.c_str(), text);
    }
}

} // namespace

// Byte 0 even: the input is a DeviceSettings record as it stands; odd: a RadarConfig,
// with any doubles, from which the module's values are worked out.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    Reader in{data + 1, size - 1};
    if ((data[0] & 1) == 0) {
        DeviceSettings settings;
        for (const ModuleParameter& p : kModuleParameters)
            for (int i = 0; i < p.indexCount; ++i)
                settings.setValue(p, i, in.take<std::int32_t>());
        checkExport(settings);
        return 0;
    }

    RadarConfig config;
    config.DetectGateDistance = in.take<double>();
    config.DetectMaxRange = in.take<double>();
    config.InactiveTime = in.take<std::int32_t>();
    for (std::int32_t& level : config.SensitivityLevel)
        level = in.take<std::int32_t>();
    // Thresholds vary by row only where the input says so: a whole table costs 640 bytes.
    const int rows = in.take<std::uint8_t>() % (kLevelCount + 1);
    for (int row = 0; row < rows; ++row)
        for (std::int32_t& threshold : config.ThresholdLevel[static_cast<std::size_t>(row)])
            threshold = in.take<std::int32_t>();
    const DeviceSettings settings = ComputeDeviceSettings(config);
    for (int g = 0; g < kGateCount; ++g) {
        const std::int32_t level = clampLevel(config.SensitivityLevel[static_cast<std::size_t>(g)]);
        check(settings.threshold[static_cast<std::size_t>(g)] == config.ThresholdLevel[static_cast<std::size_t>(level)][static_cast<std::size_t>(g)],
              "a gate's threshold is not its level's", "");
    }
    checkExport(settings);
    return 0;
}
