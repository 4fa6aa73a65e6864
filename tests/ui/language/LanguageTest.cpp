// SPDX-License-Identifier: Apache-2.0
#include "ui/language/Language.h"

#include <gtest/gtest.h>

using vyrn::ui::localeNameForLanguage;
using vyrn::ui::localeWantsChinese;

namespace {

TEST(Language, AttributeToLocaleName)
{
    const std::pair<const char*, std::string> cases[] = {
        {"ENG", "en-US"}, {"eng", "en-US"}, {"CHS", "zh-cn"}, {"chs", "zh-cn"}, {"Cht", "zh-tw"}, {"de-DE", "de-DE"}, {"", ""}, {nullptr, ""}, {"abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnopqrstuvwxyz1234"}, // 30: kept
        {"abcdefghijklmnopqrstuvwxyz12345", ""},                                                                                                                                                                     // 31: ignored
    };
    for (const auto& [attribute, locale] : cases)
        EXPECT_EQ(localeNameForLanguage(attribute), locale) << (attribute ? attribute : "(null)");
}

TEST(Language, EveryChineseLocaleGetsTheChineseTexts)
{
    for (const char* name : {"zh-cn", "zh-tw", "zh_HK", "zh", "ZH-Hans-CN"})
        EXPECT_TRUE(localeWantsChinese(name)) << name;
    for (const char* name : {"en-US", "de-DE", "", "zhx", "z"})
        EXPECT_FALSE(localeWantsChinese(name)) << name;
}

} // namespace
