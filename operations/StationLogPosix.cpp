// SPDX-License-Identifier: Apache-2.0
#include "operations/StationLog.h"

#include "operations/StationLogCommon.h"
#include "support/SafeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyrn::ops {

using support::FILE_NOT_REGULAR;
using support::FileStatus;

namespace {

// Writes all of `text`, going on after a short write or a signal.
bool writeAll(int fd, const char* text, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        text += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads `size` bytes at `offset`.
bool readAt(int fd, std::string& bytes, off_t offset, std::size_t size)
{
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

namespace detail {

bool moveTornTail(int fd, const std::filesystem::path& side, bool* moved, int* error)
{
    *moved = false;
    struct stat info
    {};
    ::fstat(fd, &info);
    const off_t size = info.st_size;
    std::int64_t start = size;
    const auto read = [fd](std::string& bytes, std::int64_t offset, std::size_t count) {
        return readAt(fd, bytes, static_cast<off_t>(offset), count);
    };
    if (!lastLineStart(size, &start, read)) {
        *error = errno;
        return false;
    }
    if (start == size)
        return true;
    std::string tail;
    if (!readAt(fd, tail, static_cast<off_t>(start), static_cast<std::size_t>(size - start))) {
        *error = errno;
        return false;
    }
    tail += '\n';
    const bool existed = ::access(side.c_str(), F_OK) == 0;
    const int out = ::open(side.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (out < 0) {
        *error = errno;
        return false;
    }
    struct stat before
    {};
    ::fstat(out, &before);
    const bool kept = writeAll(out, tail.data(), tail.size()) && ::fsync(out) == 0;
    *error = errno;
    if (!kept) {
        // A full disk: the side file keeps what it held, and is not left behind empty.
        if (!existed)
            ::unlink(side.c_str());
        else if (::ftruncate(out, before.st_size) == 0)
            ::fsync(out);
    }
    ::close(out);
    if (!kept)
        return false;
    if (::ftruncate(fd, static_cast<off_t>(start)) != 0 || ::fsync(fd) != 0) {
        *error = errno;
        return false;
    }
    *moved = true;
    return true;
}

int openLogForAppending(const std::filesystem::path& path, int* error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = S_ISREG(info.st_mode) ? errno : FILE_NOT_REGULAR;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, O_APPEND); // a regular file: blocking writes from here on
    return fd;
}

bool appendLine(int fd, const std::string& line, int* error)
{
    struct stat before
    {};
    if (::fstat(fd, &before) != 0) {
        *error = errno;
        return false;
    }
    if (!writeAll(fd, line.data(), line.size()) || ::fsync(fd) != 0) {
        *error = errno;
        // A full disk cuts the line short: cut it back, so the log holds whole records only
        // and this one is in it wholly or not at all.
        if (::ftruncate(fd, before.st_size) == 0)
            ::fsync(fd);
        return false;
    }
    return true;
}

void closeLogFile(int fd)
{
    ::close(fd);
}

std::filesystem::path stationLockFolder()
{
    // /run/lock is the system's folder for such locks; /tmp where there is none.
    return ::access("/run/lock", W_OK | X_OK) == 0 ? "/run/lock" : "/tmp";
}

} // namespace detail

bool StationLog::pathStillNamesFile() const
{
    struct stat named
    {
    }, open{};
    return ::stat(m_path.c_str(), &named) == 0 && ::fstat(m_fd, &open) == 0 && named.st_dev == open.st_dev
           && named.st_ino == open.st_ino;
}

StationLock::~StationLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so a station that takes it next makes a new file.
    ::unlink(m_path.c_str());
    ::close(m_fd);
}

StationLock::Result StationLock::take(const std::filesystem::path& lockFile, std::string* holder, FileStatus* status)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
        if (fd < 0 && errno == EACCES)
            fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY); // another user's
        if (fd < 0) {
            detail::failed(status, errno);
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            std::string text;
            char buffer[256];
            const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
            if (n > 0)
                text.assign(buffer, static_cast<std::size_t>(n));
            ::close(fd);
            if (error != EWOULDBLOCK) {
                detail::failed(status, error);
                return Result::Failed;
            }
            if (holder)
                *holder = detail::lockHolder(std::move(text));
            return Result::Held;
        }
        // The holder before us may have removed the file between our open and our lock.
        struct stat named
        {
        }, open{};
        if (::stat(lockFile.c_str(), &named) != 0 || ::fstat(fd, &open) != 0 || named.st_ino != open.st_ino
            || named.st_dev != open.st_dev) {
            ::close(fd);
            continue;
        }
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        const std::string me = "pid " + std::to_string(::getpid()) + " on host " + host + "\n";
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, me.data(), me.size(), 0) != static_cast<ssize_t>(me.size())) {
            // Read-only: the lock holds all the same, only the holder's name is missing.
        }
        m_path = lockFile;
        m_fd = fd;
        return Result::Taken;
    }
    detail::failed(status, EAGAIN);
    return Result::Failed;
}

} // namespace vyrn::ops
