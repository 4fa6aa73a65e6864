// SPDX-License-Identifier: Apache-2.0
// On Windows a port is COMn, whatever the spelling ("COM3", "com3", "\\.\COM3"); anything
// else is a file, known by its volume and file index.
#include "support/PortIdentity.h"

#include "support/ComPortNumber.h"
#include "support/WideText.h"

#include <windows.h>

namespace vyrn::support {

std::optional<PortIdentity> identifyPort(const std::string& port)
{
    if (const int number = portNumberFromName(port); number > 0) {
        wchar_t target[512];
        const std::wstring name = L"COM" + std::to_wstring(number);
        if (QueryDosDeviceW(name.c_str(), target, 512) == 0)
            return std::nullopt;
        return PortIdentity{true, static_cast<std::uint64_t>(number), 0};
    }
    const HANDLE file = CreateFileW(widenUtf8(port).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known)
        return std::nullopt;
    return PortIdentity{false, info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

void PortHangUpWatch::watch(const std::string&) {}

void PortHangUpWatch::stop() {}

bool PortHangUpWatch::hungUp() const
{
    return false;
}

} // namespace vyrn::support
