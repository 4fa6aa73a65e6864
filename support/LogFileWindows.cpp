// SPDX-License-Identifier: Apache-2.0
#include "support/LogFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shlobj.h>

namespace vyrn::support {

std::filesystem::path logFolder(const std::string& program)
{
    std::filesystem::path local;
    PWSTR folder = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &folder) == S_OK && folder)
        local = folder;
    CoTaskMemFree(folder);
    if (local.empty()) {
        if (const wchar_t* appData = _wgetenv(L"LOCALAPPDATA"); appData && *appData)
            local = appData;
        else
            return {};
    }
    return local / program / "logs";
}

namespace logsystem {

bool redirectStandardError(int& readEnd, int& original)
{
    int ends[2];
    if (_pipe(ends, 4096, _O_BINARY | _O_NOINHERIT) != 0)
        return false;
    original = _dup(2);
    // _dup2 onto 2 also makes the pipe the process's STD_ERROR_HANDLE.
    if (original < 0 || _dup2(ends[1], 2) != 0) {
        for (const int fd : {ends[0], ends[1], original})
            if (fd >= 0)
                _close(fd);
        return false;
    }
    _close(ends[1]);
    readEnd = ends[0];
    return true;
}

void restoreStandardError(int original)
{
    _dup2(original, 2);
}

long readSome(int fd, char* buffer, unsigned size)
{
    return _read(fd, buffer, size);
}

void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const int put = _write(fd, data, static_cast<unsigned>(size));
        if (put <= 0)
            return; // no console behind it (NUL, or nothing): the log still has it
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

void closeDescriptor(int fd)
{
    _close(fd);
}

std::FILE* openForAppend(const std::filesystem::path& path)
{
    return _wfopen(path.c_str(), L"abN");
}

} // namespace logsystem

} // namespace vyrn::support
