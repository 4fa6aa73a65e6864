// SPDX-License-Identifier: Apache-2.0
// The interface language: chosen from the Language attribute of appConfig.xml.
#pragma once

#include <string>

namespace vyrn::ui {

// The locale name for a Language text: "ENG" en-US, "CHS" zh-cn, "CHT" zh-tw (any letter
// case); another text is itself a locale name (at most 30 characters, longer ones are
// ignored); empty when the text is null or empty: the desktop's own choice then applies.
std::string localeNameForLanguage(const char* language);

// Which of the two text sets a locale name selects: Simplified Chinese for every Chinese
// locale ("zh", "zh-cn", "zh-tw", "zh_HK" ...), English for every other.
bool localeWantsChinese(const std::string& localeName);

} // namespace vyrn::ui
