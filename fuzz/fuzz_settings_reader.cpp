// SPDX-License-Identifier: Apache-2.0
// Setting.xml as a production line hands it over: any bytes. The reader either gives
// values the module takes, which export and read back unchanged, or one line that says
// why, with nothing in it that could disturb a terminal. A text that expat, a strict XML
// parser, finds not well-formed is never read as values.
#include "config/SettingsFileWriter.h"
#include "config/SettingsFile.h"

#include <expat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

using vyrn::config::DeviceSettings;
using vyrn::config::ModuleParameter;
using vyrn::config::ParameterUse;
using vyrn::config::parseSettingsText;
using vyrn::config::settingsFileText;
using vyrn::config::SettingsReadResult;
using vyrn::config::kModuleParameters;

namespace {

void check(bool ok, const char* what, const std::string& text)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_settings_reader: %s\n%s\n", what, text.c_str());
        std::abort();
    }
}

// Expat's word: whether the bytes are one well-formed XML document.
bool expatAccepts(const std::string& text)
{
    if (text.size() > INT_MAX)
        return false;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        std::abort();
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SettingsReadResult read = parseSettingsText(text);
    if (!read.settings) {
        check(!read.error.empty(), "refused without a reason", text);
        for (const char c : read.error)
            check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control character in the error", read.error);
        return 0;
    }
    check(read.error.empty(), "an error beside values", read.error);
    check(expatAccepts(text), "values read from what expat finds not well-formed", text);
    const DeviceSettings& s = *read.settings;
    for (const ModuleParameter& p : kModuleParameters)
        for (int i = 0; p.use == ParameterUse::Apply && i < p.indexCount; ++i)
            check(s.value(p, i) >= p.min && s.value(p, i) <= p.max,
                  (std::string(p.settingsAttribute) + " out of range").c_str(), text);

    const SettingsReadResult again = parseSettingsText(settingsFileText(s));
    check(again.settings && *again.settings == s, "the export of what was read does not read back the same", text);
    return 0;
}
