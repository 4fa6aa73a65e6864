// SPDX-License-Identifier: Apache-2.0
// Windows only: the program's text is UTF-8; the wide Win32 calls take UTF-16. Converted
// here, at the edge, and nowhere else.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vyrn::support {

std::wstring widenUtf8(std::string_view text);
std::string narrowToUtf8(std::wstring_view text);
// The path as the wide calls take it.
inline std::wstring widePath(const std::filesystem::path& path)
{
    return path.wstring();
}
// A Win32 error (GetLastError) as the errno the rest of the program speaks.
int errnoFromWin32(unsigned long error);

} // namespace vyrn::support
