// SPDX-License-Identifier: Apache-2.0
#include "app/Arguments.h"

#include <string>

#include <windows.h>

#include <shellapi.h>

namespace vyrn::app {

namespace {

// Recovers the Unicode spelling of the arguments by converting each wide one to the ANSI code page
// and comparing it with the narrow argv, walking both lists forward together.
std::string ansiOf(const wchar_t* wide)
{
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text.data(), size, nullptr, nullptr);
    // The size counted the terminating null, which the string must not keep.
    text.resize(static_cast<std::size_t>(size - 1));
    return text;
}

} // namespace

QStringList argumentTexts(int argc, char** argv, const wchar_t* commandLine)
{
    int count = 0;
    LPWSTR* wide = commandLine && *commandLine ? CommandLineToArgvW(commandLine, &count) : nullptr;
    QStringList texts;
    // Qt took its own options out of argv, so the wide list may hold more: walk both in order.
    int next = 1;
    for (int i = 1; i < argc; ++i) {
        // A failed search leaves next where it was, so one unmatched argument does not use up the
        // wide ones after it.
        int match = next;
        while (match < count && ansiOf(wide[match]) != argv[i])
            ++match;
        if (match < count) {
            texts.push_back(QString::fromWCharArray(wide[match]));
            next = match + 1;
        } else {
            texts.push_back(QString::fromLocal8Bit(argv[i]));
        }
    }
    if (wide)
        LocalFree(wide);
    return texts;
}

QStringList argumentTexts(int argc, char** argv)
{
    return argumentTexts(argc, argv, GetCommandLineW());
}

} // namespace vyrn::app
