// SPDX-License-Identifier: Apache-2.0
// The station's log and lock on Windows. The log is opened sharing read, write and delete,
// so it can be read, rotated (renamed) or removed while the station runs; each record is
// one write at the end of the file, flushed to the disk (FlushFileBuffers) before it counts.
// The lock is a byte-range lock far past the end of a small file that names the holder, so
// the name can still be read; the system drops it when the process ends however it ends.
#include "operations/StationLog.h"

#include "operations/StationLogCommon.h"
#include "support/SafeFile.h"
#include "support/System.h"
#include "support/WideText.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace vyrn::ops {

using support::errnoFromWin32;
using support::FILE_NOT_REGULAR;
using support::FileStatus;
using support::hostName;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Far past any holder's name: the lock never covers what others read.
constexpr DWORD kLockOffsetHigh = 0x40000000;

int lastErrno()
{
    return errnoFromWin32(GetLastError());
}

HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool writeAll(HANDLE file, const char* text, std::size_t size)
{
    while (size > 0) {
        DWORD n = 0;
        if (!WriteFile(file, text, static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30)), &n, nullptr))
            return false;
        if (n == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        text += n;
        size -= n;
    }
    return true;
}

bool readAt(HANDLE file, std::string& bytes, std::int64_t offset, std::size_t size)
{
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        const std::uint64_t position = static_cast<std::uint64_t>(offset) + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD n = 0;
        if (!ReadFile(file, bytes.data() + done, static_cast<DWORD>(size - done), &n, &at) || n == 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

namespace detail {

bool moveTornTail(int fd, const std::filesystem::path& side, bool* moved, int* error)
{
    *moved = false;
    const HANDLE file = handleOf(fd);
    LARGE_INTEGER fileSize{};
    GetFileSizeEx(file, &fileSize);
    const std::int64_t size = fileSize.QuadPart;
    std::int64_t start = size;
    const auto read = [file](std::string& bytes, std::int64_t offset, std::size_t count) {
        return readAt(file, bytes, offset, count);
    };
    if (!lastLineStart(size, &start, read)) {
        *error = lastErrno();
        return false;
    }
    if (start == size)
        return true;
    std::string tail;
    if (!readAt(file, tail, start, static_cast<std::size_t>(size - start))) {
        *error = lastErrno();
        return false;
    }
    tail += '\n';
    const HANDLE out = CreateFileW(side.wstring().c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        *error = lastErrno();
        return false;
    }
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    LARGE_INTEGER before{};
    GetFileSizeEx(out, &before);
    LARGE_INTEGER none{};
    const bool kept = SetFilePointerEx(out, none, nullptr, FILE_END) && writeAll(out, tail.data(), tail.size())
                      && FlushFileBuffers(out);
    *error = kept ? 0 : lastErrno();
    if (!kept) {
        // A full disk: the side file keeps what it held, and is not left behind empty.
        if (!existed) {
            FILE_DISPOSITION_INFO gone{TRUE};
            SetFileInformationByHandle(out, FileDispositionInfo, &gone, sizeof gone);
        } else if (SetFilePointerEx(out, before, nullptr, FILE_BEGIN) && SetEndOfFile(out)) {
            FlushFileBuffers(out);
        }
    }
    CloseHandle(out);
    if (!kept)
        return false;
    LARGE_INTEGER at{};
    at.QuadPart = start;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !SetEndOfFile(file) || !FlushFileBuffers(file)) {
        *error = lastErrno();
        return false;
    }
    *moved = true;
    return true;
}

// A regular file, opened to append (the CRT descriptor goes to the end before each write).
int openLogForAppending(const std::filesystem::path& path, int* error)
{
    const HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = lastErrno();
        return -1;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        *error = FILE_NOT_REGULAR;
        CloseHandle(file);
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_BINARY);
    if (fd < 0) {
        *error = EMFILE;
        CloseHandle(file);
    }
    return fd;
}

bool appendLine(int fd, const std::string& line, int* error)
{
    const HANDLE file = handleOf(fd);
    LARGE_INTEGER end{}, before{};
    if (!SetFilePointerEx(file, end, &before, FILE_END)) {
        *error = lastErrno();
        return false;
    }
    if (!writeAll(file, line.data(), line.size()) || !FlushFileBuffers(file)) {
        *error = lastErrno();
        // A full disk cuts the line short: cut it back, so the log holds whole records only.
        if (SetFilePointerEx(file, before, nullptr, FILE_BEGIN) && SetEndOfFile(file))
            FlushFileBuffers(file);
        return false;
    }
    return true;
}

void closeLogFile(int fd)
{
    _close(fd);
}

std::filesystem::path stationLockFolder()
{
    // Every user's temporary folder differs; ProgramData is the machine's.
    std::error_code ec;
    wchar_t data[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"ProgramData", data, MAX_PATH) > 0) {
        const std::filesystem::path dir = std::filesystem::path(data) / "vyrntool";
        std::filesystem::create_directories(dir, ec);
        if (!ec)
            return dir;
    }
    return std::filesystem::temp_directory_path(ec);
}

} // namespace detail

namespace {

bool sameFile(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y)
           && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh
           && x.nFileIndexLow == y.nFileIndexLow;
}

HANDLE openForLooking(const std::filesystem::path& path)
{
    return CreateFileW(path.wstring().c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
}

} // namespace

bool StationLog::pathStillNamesFile() const
{
    const HANDLE named = openForLooking(m_path);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    const bool same = sameFile(named, handleOf(m_fd));
    CloseHandle(named);
    return same;
}

StationLock::~StationLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so a station that takes it next makes a new file.
    DeleteFileW(m_path.wstring().c_str());
    _close(m_fd);
}

StationLock::Result StationLock::take(const std::filesystem::path& lockFile, std::string* holder, FileStatus* status)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        HANDLE file = CreateFileW(lockFile.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
            file = CreateFileW(lockFile.wstring().c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr); // another user's
        if (file == INVALID_HANDLE_VALUE) {
            detail::failed(status, lastErrno());
            return Result::Failed;
        }
        OVERLAPPED at{};
        at.OffsetHigh = kLockOffsetHigh;
        if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            const DWORD error = GetLastError();
            std::string text;
            char buffer[256] = {};
            DWORD n = 0;
            OVERLAPPED start{};
            if (ReadFile(file, buffer, sizeof buffer - 1, &n, &start) && n > 0)
                text.assign(buffer, n);
            CloseHandle(file);
            if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
                detail::failed(status, errnoFromWin32(error));
                return Result::Failed;
            }
            if (holder)
                *holder = detail::lockHolder(std::move(text));
            return Result::Held;
        }
        // The holder before us may have removed the file between our open and our lock.
        const HANDLE named = openForLooking(lockFile);
        const bool same = named != INVALID_HANDLE_VALUE && sameFile(named, file);
        if (named != INVALID_HANDLE_VALUE)
            CloseHandle(named);
        if (!same) {
            CloseHandle(file);
            continue;
        }
        const std::string me = "pid " + std::to_string(GetCurrentProcessId()) + " on host " + hostName() + "\n";
        LARGE_INTEGER zero{};
        if (SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) && SetEndOfFile(file))
            writeAll(file, me.data(), me.size()); // read-only: the lock holds, the name is missing
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
        if (fd < 0) {
            CloseHandle(file);
            detail::failed(status, EMFILE);
            return Result::Failed;
        }
        m_path = lockFile;
        m_fd = fd;
        return Result::Taken;
    }
    detail::failed(status, EAGAIN);
    return Result::Failed;
}

} // namespace vyrn::ops
