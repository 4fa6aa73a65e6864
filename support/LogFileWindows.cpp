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
    // Shared for deleting too: another copy of the program may rotate it while it is open.
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "ab");
    if (!stream)
        _close(fd);
    return stream;
}

bool isFileAt(std::FILE* open, const std::filesystem::path& path)
{
    BY_HANDLE_FILE_INFORMATION held{}, named{};
    const auto heldHandle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(open)));
    if (heldHandle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(heldHandle, &held))
        return false;
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool got = GetFileInformationByHandle(file, &named);
    CloseHandle(file);
    return got && held.dwVolumeSerialNumber == named.dwVolumeSerialNumber && held.nFileIndexHigh == named.nFileIndexHigh
           && held.nFileIndexLow == named.nFileIndexLow;
}

} // namespace logsystem

} // namespace vyrn::support
