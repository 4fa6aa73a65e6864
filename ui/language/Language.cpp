// SPDX-License-Identifier: Apache-2.0
#include "ui/language/Language.h"

#include <cctype>

namespace vyrn::ui {

namespace {

// Turns a language setting into a locale name and tells whether such a name means Chinese. Names
// longer than this limit yield an empty result, the same as no setting.
constexpr std::size_t kMaxLocaleNameLength = 30;

bool equalsIgnoringCase(const char* text, const char* code)
{
    for (; *text && *code; ++text, ++code) {
        // Just the text is upper-cased, so the code passed in must already be upper case.
        if (std::toupper(static_cast<unsigned char>(*text)) != *code)
            return false;
    }
    // Equal only when both ended together: "EN" does not match "ENG".
    return *text == *code;
}

} // namespace

std::string localeNameForLanguage(const char* language)
{
    if (!language || !*language)
        return {};
    if (equalsIgnoringCase(language, "ENG"))
        return "en-US";
    if (equalsIgnoringCase(language, "CHS"))
        return "zh-cn";
    if (equalsIgnoringCase(language, "CHT"))
        return "zh-tw";
    const std::string name(language);
    return name.size() <= kMaxLocaleNameLength ? name : std::string();
}

bool localeWantsChinese(const std::string& localeName)
{
    return localeName.size() >= 2 && std::tolower(static_cast<unsigned char>(localeName[0])) == 'z'
           && std::tolower(static_cast<unsigned char>(localeName[1])) == 'h'
           && (localeName.size() == 2 || localeName[2] == '-' || localeName[2] == '_');
}

} // namespace vyrn::ui
