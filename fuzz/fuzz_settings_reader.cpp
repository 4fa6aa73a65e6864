// SPDX-License-Identifier: Apache-2.0
// Setting.xml as a production line hands it over: any bytes. The reader either gives
// values the module takes, which export and read back unchanged, or one line that says
// why, with nothing in it that could disturb a terminal. A text that expat, a strict XML
// parser, finds not well-formed is never read as values.
#include "config/ExportSettings.h"
#include "config/SettingsFile.h"

#include <expat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

using vyrn::config::DeviceSettings;
using vyrn::config::ParseSettingsText;
using vyrn::config::SettingsDocumentText;
using vyrn::config::SettingsReadResult;
using vyrn::config::kInactiveFrameNumMax;
using vyrn::config::kMaxRangeIndexMax;
using vyrn::config::kThresholdMax;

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
    const SettingsReadResult read = ParseSettingsText(text);
    if (!read.settings) {
        check(!read.error.empty(), "refused without a reason", text);
        for (const char c : read.error)
            check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control character in the error", read.error);
        return 0;
    }
    check(read.error.empty(), "an error beside values", read.error);
    check(expatAccepts(text), "values read from what expat finds not well-formed", text);
    const DeviceSettings& s = *read.settings;
    check(s.MAX_RANGE_IDX >= 0 && s.MAX_RANGE_IDX <= kMaxRangeIndexMax, "MAX_RANGE_IDX out of range", text);
    check(s.INACTIVE_FRAME_NUM >= 0 && s.INACTIVE_FRAME_NUM <= kInactiveFrameNumMax, "INACTIVE_FRAME_NUM out of range", text);
    for (const std::int32_t t : s.threshold)
        check(t >= 0 && t <= kThresholdMax, "a threshold out of range", text);

    const SettingsReadResult again = ParseSettingsText(SettingsDocumentText(s));
    check(again.settings && again.settings->MAX_RANGE_IDX == s.MAX_RANGE_IDX
              && again.settings->INACTIVE_FRAME_NUM == s.INACTIVE_FRAME_NUM && again.settings->threshold == s.threshold,
          "the export of what was read does not read back the same", text);
    return 0;
}
