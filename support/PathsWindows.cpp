// SPDX-License-Identifier: Apache-2.0
// The executable's folder from the loader, by its wide name.
#include "support/Paths.h"

#include "support/Debug.h"
#include "support/WideText.h"

#include <windows.h>

namespace fs = std::filesystem;

fs::path GetProgramPathW(pid_t pid)
{
    std::wstring name(MAX_PATH, L'\0');
    HANDLE process = nullptr;
    if (pid > 0) {
        process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
        if (!process) {
            DbgOutputA(DBG_ERROR, "GetProgramPathW: process %d: error %lu", static_cast<int>(pid), GetLastError());
            return {};
        }
    }
    for (;;) {
        DWORD size = static_cast<DWORD>(name.size());
        const BOOL ok = process ? QueryFullProcessImageNameW(process, 0, name.data(), &size)
                                : (size = GetModuleFileNameW(nullptr, name.data(), size)) != 0
                                      && size < name.size();
        if (ok) {
            name.resize(size);
            break;
        }
        if (name.size() >= 32768 || (process ? GetLastError() != ERROR_INSUFFICIENT_BUFFER : size == 0)) {
            DbgOutputA(DBG_ERROR, "GetProgramPathW: error %lu", GetLastError());
            if (process)
                CloseHandle(process);
            return {};
        }
        name.resize(name.size() * 2);
    }
    if (process)
        CloseHandle(process);
    return fs::path(name).parent_path();
}
