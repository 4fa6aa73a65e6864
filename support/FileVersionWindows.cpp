// SPDX-License-Identifier: Apache-2.0
// The file version of a Windows executable: its VERSIONINFO resource, which the build
// fills with the project version (vyrn_stamp_version), the same text Explorer shows.
#include "support/FileVersion.h"

#include <vector>
#include <windows.h>

int GetFileVersionW(const std::filesystem::path& file, std::wstring& version)
{
    version.clear();
    const std::wstring name = file.wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &ignored);
    if (size == 0)
        return 0;
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(name.c_str(), 0, size, block.data()))
        return 0;
    // The text the build wrote, in the neutral-language English block it writes.
    wchar_t* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\StringFileInfo\\000004b0\\FileVersion",
                        reinterpret_cast<void**>(&text), &length)
        || !text || length == 0)
        return 0;
    version.assign(text, wcsnlen(text, length));
    return version.empty() ? 0 : 1;
}
