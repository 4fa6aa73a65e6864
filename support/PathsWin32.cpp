// SPDX-License-Identifier: Apache-2.0
// The executable's folder from the loader, by its wide name.
#include "support/KeltoCommon.h"
#include "support/SafeFile.h"
#include "support/WideText.h"

#include <algorithm>
#include <windows.h>

using vyrn::support::FileStatus;
using vyrn::support::ReadRegularFile;

namespace fs = std::filesystem;

// Asks the system for the full path of process `pid`, or of this program when `pid` is not
// positive, and returns its folder. A failure is logged and gives an empty path.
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
        // GetModuleFileNameW returns the buffer size when it had to cut the name, so only a
        // smaller result counts: 260 of 260 means another round with 520.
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
        // Doubling from 260 reaches 33280 at the seventh step, past the limit above, so that is
        // the last size tried.
        name.resize(name.size() * 2);
    }
    if (process)
        CloseHandle(process);
    return fs::path(name).parent_path();
}

fs::path CombinePathNameW(const fs::path& folder, const fs::path& name)
{
    return folder / name;
}

std::size_t ReadFileDataW(const fs::path& path, char** data, FileStatus* status)
{
    *data = nullptr;
    std::string bytes;
    const FileStatus read = ReadRegularFile(path, bytes);
    if (status)
        *status = read;
    if (!read.ok())
        return 0;
    auto* buffer = new char[bytes.size() + 1];
    std::copy(bytes.begin(), bytes.end(), buffer);
    buffer[bytes.size()] = '\0';
    *data = buffer;
    return bytes.size();
}

void ReleaseFileData(char* data)
{
    delete[] data;
}
