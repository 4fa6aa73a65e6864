// SPDX-License-Identifier: Apache-2.0
#include "support/System.h"

#include "support/WideText.h"

#include <cerrno>
#include <windows.h>
#include <rpc.h>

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

std::string randomUuid()
{
    // Version 4 from the system's cryptographic generator.
    UUID id{};
    UuidCreate(&id);
    RPC_CSTR text = nullptr;
    if (UuidToStringA(&id, &text) != RPC_S_OK)
        return {};
    std::string result(reinterpret_cast<const char*>(text));
    RpcStringFreeA(&text);
    for (char& c : result)
        c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    return result;
}

int localUtcOffsetMinutes(std::time_t time)
{
    std::tm local{}, utc{};
    localtime_s(&local, &time);
    gmtime_s(&utc, &time);
    // The same broken-down time read as local both times: their distance is the offset.
    utc.tm_isdst = local.tm_isdst;
    return static_cast<int>(std::difftime(std::mktime(&local), std::mktime(&utc)) / 60);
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
