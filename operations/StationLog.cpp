// SPDX-License-Identifier: Apache-2.0
#include "operations/StationLog.h"

#include "support/SafeFile.h"
#include "support/Sha256.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyrn::ops {

using support::FILE_NOT_REGULAR;
using support::FileStatus;
using support::Sha256Hex;

namespace {

bool failed(FileStatus* status, int error)
{
    if (status)
        status->error = error;
    return false;
}

// Writes all of `text`, going on after a short write or a signal.
bool writeAll(int fd, const char* text, std::size_t size)
{
    // Each write may take only part of the text, so pointer and count advance by what was
    // accepted; an empty text succeeds at once.
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied here because callers read errno
            // on failure.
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
    // Sized up front so pread can fill it in place. With offset 80 and size 10, a first read of 4
    // bytes makes the next ask for 6 at offset 84.
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file before all bytes arrived counts as failure, so a true result means the
        // buffer is full.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Where the last line of the file starts; the file's size when it ends with a line feed.
bool lastLineStart(int fd, off_t size, off_t* start)
{
    constexpr off_t kChunk = 4096;
    std::string chunk;
    for (off_t end = size; end > 0;) {
        const off_t begin = end > kChunk ? end - kChunk : 0;
        if (!readAt(fd, chunk, begin, static_cast<std::size_t>(end - begin)))
            return false;
        const std::size_t lf = chunk.rfind('\n');
        if (lf != std::string::npos) {
            *start = begin + static_cast<off_t>(lf) + 1;
            return true;
        }
        end = begin;
    }
    *start = 0;
    return true;
}

// Moves the cut line at the end of the log to `side`: appended there and synced first, so
// a crash in between leaves it in both places rather than in neither.
bool moveTornTail(int fd, off_t size, const std::filesystem::path& side, bool* moved, int* error)
{
    *moved = false;
    off_t start = size;
    if (!lastLineStart(fd, size, &start)) {
        *error = errno;
        return false;
    }
    if (start == size)
        return true;
    std::string tail;
    if (!readAt(fd, tail, start, static_cast<std::size_t>(size - start))) {
        *error = errno;
        return false;
    }
    tail += '\n';
    const int out = ::open(side.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (out < 0) {
        *error = errno;
        return false;
    }
    const bool kept = writeAll(out, tail.data(), tail.size()) && ::fsync(out) == 0;
    *error = errno;
    ::close(out);
    if (!kept)
        return false;
    if (::ftruncate(fd, start) != 0 || ::fsync(fd) != 0) {
        *error = errno;
        return false;
    }
    *moved = true;
    return true;
}

// Opens `path` for appending; a regular file only.
int openForAppending(const std::filesystem::path& path, int* error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = S_ISREG(info.st_mode) ? errno : FILE_NOT_REGULAR;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, O_APPEND);  // a regular file: blocking writes from here on
    return fd;
}

} // namespace

StationLog::~StationLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool StationLog::open(const std::filesystem::path& path, FileStatus* status, std::filesystem::path* tornTail)
{
    int error = 0;
    const int fd = openForAppending(path, &error);
    if (fd < 0)
        return failed(status, error);
    struct stat info {};
    ::fstat(fd, &info);
    std::filesystem::path side = path;
    side += ".torn";
    bool moved = false;
    if (!moveTornTail(fd, info.st_size, side, &moved, &error)) {
        ::close(fd);
        return failed(status, error);
    }
    if (tornTail)
        *tornTail = moved ? side : std::filesystem::path();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_path = path;
    m_reopen = false;
    return true;
}

// Device and inode together identify a file. A path that no longer resolves gives false too, which
// makes append open it again.
bool StationLog::pathStillNamesFile() const
{
    struct stat named {}, open {};
    return ::stat(m_path.c_str(), &named) == 0 && ::fstat(m_fd, &open) == 0 && named.st_dev == open.st_dev
           && named.st_ino == open.st_ino;
}

bool StationLog::append(const std::string& record, FileStatus* status, bool* reopened)
{
    if (m_fd < 0)
        return failed(status, EBADF);
    if (reopened)
        *reopened = false;
    if (m_reopen || !pathStillNamesFile()) {
        // The record goes where the path leads now: a rotated log's new file.
        int error = 0;
        const int fd = openForAppending(m_path, &error);
        if (fd < 0)
            return failed(status, error);
        ::close(m_fd);
        m_fd = fd;
        m_reopen = false;
        if (reopened)
            *reopened = true;
    }
    // One write for the whole line: a cut can only shorten the last line, never mix two.
    const std::string line = record + '\n';
    if (!writeAll(m_fd, line.data(), line.size()) || ::fsync(m_fd) != 0)
        return failed(status, errno);
    return true;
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
            fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);  // another user's
        if (fd < 0) {
            failed(status, errno);
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            std::string text;
            char buffer[256];
            const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
            if (n > 0)
                text.assign(buffer, static_cast<std::size_t>(n));
            while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
                text.pop_back();
            ::close(fd);
            if (error != EWOULDBLOCK) {
                failed(status, error);
                return Result::Failed;
            }
            if (holder)
                *holder = text.empty() ? std::string("another station") : text;
            return Result::Held;
        }
        // The holder before us may have removed the file between our open and our lock.
        struct stat named {}, open {};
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
    failed(status, EAGAIN);
    return Result::Failed;
}

std::filesystem::path PortsFolderLockFile(const std::filesystem::path& folder)
{
    // Named by where the folder leads (it may not exist yet: /dev/serial/by-id with
    // nothing plugged in), hashed to keep the name short.
    std::error_code ec;
    std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
    if (ec)
        real = folder;
    const std::string name = "vyrnctl-station-" + Sha256Hex(real.string()).substr(0, 16) + ".lock";
    // /run/lock is the system's folder for such locks; /tmp where there is none.
    const std::filesystem::path dir = ::access("/run/lock", W_OK | X_OK) == 0 ? "/run/lock" : "/tmp";
    return dir / name;
}

} // namespace vyrn::ops
