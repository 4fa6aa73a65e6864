// SPDX-License-Identifier: Apache-2.0
#include "config/SettingsFileWriter.h"

#include "config/ModuleParameters.h"
#include "files/XmlParser.h"
#include "support/NarrowString.h"

namespace vyrn::config {

using files::XMLNode;
using files::XMLParser;
using support::FileStatus;

namespace {

// Turns device settings into an XML tree with one Setting element that holds an attribute for each
// Apply row of kModuleParameters. settingsFileText and writeSettingsFile each fill a fresh
// document through it, then render it as text or save it, so both outputs come from the same
// steps. parseSettingsText walks the same table to read the values back.
void buildDocument(const DeviceSettings& settings, XMLParser& document)
{
    XMLNode root = document.Root();
    XMLNode setting = root.FindChild("Setting");
    if (setting.IsNull())
        setting = root.AppendChild("Setting");
    for (const ModuleParameter& p : kModuleParameters) {
        if (p.use != ParameterUse::Apply)
            continue;
        if (!p.perGateValue()) {
            setting.SetAttribute(p.settingsAttribute, static_cast<std::int64_t>(settings.value(p)));
            continue;
        }
        CBaseStringA list;
        // The last value gets its comma too: 5, 6 and 7 give "5, 6, 7, ", which readPerGate
        // accepts.
        for (int i = 0; i < p.indexCount; ++i)
            list.AppendFormat("%d, ", settings.value(p, i));
        setting.SetAttribute(p.settingsAttribute, list.GetString());
    }
}

} // namespace

std::string settingsFileText(const DeviceSettings& settings)
{
    XMLParser document;
    buildDocument(settings, document);
    return document.ToText();
}

bool writeSettingsFile(const DeviceSettings& settings, const std::filesystem::path& path, FileStatus* status)
{
    XMLParser document;
    buildDocument(settings, document);
    return document.Save(path, status);
}

} // namespace vyrn::config
