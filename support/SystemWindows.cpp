// SPDX-License-Identifier: Apache-2.0
#include "support/System.h"

#include "support/WideText.h"

#include <cerrno>
#include <windows.h>

namespace vyrn::support {

std::FILE* openFileForWriting(const std::filesystem::path& path)
{
    // "N": not inherited; binary, so a line ends as on Linux.
    return _wfopen(path.wstring().c_str(), L"wbN");
}

std::string hostName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 256] = {};
    DWORD size = sizeof name / sizeof name[0];
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size))
        return {};
    return narrowToUtf8(std::wstring_view(name, size));
}

std::filesystem::path pathFromUtf8(std::string_view text)
{
    return std::filesystem::path(widenUtf8(text));
}

std::string pathText(const std::filesystem::path& path)
{
    return narrowToUtf8(path.wstring());
}

} // namespace vyrn::support
