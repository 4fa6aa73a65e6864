// SPDX-License-Identifier: Apache-2.0
#include "config/ExportSettings.h"

#include "files/XmlParser.h"
#include "support/NarrowString.h"

namespace vyrn::config {

using files::XMLNode;
using files::XMLParser;
using support::FileStatus;

namespace {

// Turns module settings into an XML document with one Setting element, either as text or as a
// saved file. Both public functions fill a new document through buildDocument, so the two outputs
// carry the same attributes. Nothing is kept between calls.
void buildDocument(const DeviceSettings& settings, XMLParser& document)
{
    XMLNode root = document.Root();
    XMLNode setting = root.FindChild("Setting");
    if (setting.IsNull())
        setting = root.AppendChild("Setting");
    setting.SetAttribute("MAX_RANGE_IDX", static_cast<std::int64_t>(settings.MAX_RANGE_IDX));
    setting.SetAttribute("INACTIVE_FRAME_NUM", static_cast<std::int64_t>(settings.INACTIVE_FRAME_NUM));
    // Each value brings its own separator, the last one included: 600 and 550 are written as "600,
    // 550, ".
    CBaseStringA thresholds;
    for (std::int32_t threshold : settings.threshold)
        thresholds.AppendFormat("%d, ", threshold);
    setting.SetAttribute("threshold", thresholds.GetString());
}

} // namespace

std::string SettingsDocumentText(const DeviceSettings& settings)
{
    XMLParser document;
    buildDocument(settings, document);
    return document.ToText();
}

// Success is what Save returns, and the status pointer is handed on to it unchanged.
bool ExportSettingsTo(const DeviceSettings& settings, const std::filesystem::path& path, FileStatus* status)
{
    XMLParser document;
    buildDocument(settings, document);
    return document.Save(path, status);
}

} // namespace vyrn::config
