// SPDX-License-Identifier: Apache-2.0
#include "support/SafeFile.h"

#include "support/Debug.h"

#include <cctype>
#include <ctime>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyrn::support {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinkHops = 40; // the kernel's own limit
constexpr std::size_t kReadChunk = std::size_t{64} * 1024;
constexpr const char* kTemporarySuffix = ".XXXXXX";

int openRetrying(SaveSystemCalls& calls, const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = calls.open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int writeAll(SaveSystemCalls& calls, int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = calls.write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO; // a regular file that takes nothing will not take the rest either
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int syncRetrying(SaveSystemCalls& calls, int fd)
{
    while (calls.fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Linux releases the descriptor even when close reports EINTR, so it is never retried;
// the data was synced before, so the interruption loses nothing.
int closeOnce(SaveSystemCalls& calls, int fd)
{
    return calls.close(fd) != 0 && errno != EINTR ? errno : 0;
}

// Said by the caller, in its own words: a line here too said it twice.
FileStatus failed(const fs::path&, int error)
{
    const FileStatus status{error};
    return status;
}

// Where a write to `requested` lands: links followed to the end, a dangling one included.
FileStatus resolveTarget(const fs::path& requested, fs::path& target)
{
    fs::path path = requested;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st = {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = path;
            return {};
        }
        std::error_code error;
        const fs::path next = fs::read_symlink(path, error);
        if (error)
            return {error.value()};
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return {ELOOP};
}

mode_t defaultFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool isTemporaryName(const std::string& entry, const std::string& prefix)
{
    const std::size_t randomPart = std::strlen(kTemporarySuffix) - 1;
    if (entry.size() != prefix.size() + randomPart || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < entry.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(entry[i])))
            return false;
    }
    return true;
}

// Temporary files of saves that were killed. A save holds a lock on its own temporary
// file until the rename, so a file that can be locked belongs to no running save.
void removeStrayTemporaries(const fs::path& folder, const std::string& name)
{
    const std::string prefix = "." + name + ".";
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path entry = it->path();
        if (!isTemporaryName(entry.filename().string(), prefix))
            continue;
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::open(entry.c_str(), O_RDONLY | kFlags);
        if (fd < 0)
            fd = ::open(entry.c_str(), O_WRONLY | kFlags); // it has the mode of a write-only file
        if (fd < 0)
            continue;
        struct stat st = {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(entry.c_str());
        ::close(fd);
    }
}

// After the rename the new name lives only in the folder's cached entries until the
// folder itself is synced. The file already holds the new text, so a failure here is
// only logged.
void syncFolder(SaveSystemCalls& calls, const fs::path& folder)
{
    const int fd = openRetrying(calls, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = fd < 0 ? errno : syncRetrying(calls, fd);
    if (fd >= 0)
        closeOnce(calls, fd);
    if (error && error != EINVAL) // some file systems cannot sync a folder
        DbgOutputA(DBG_WARNING, "cannot sync folder %s: %s", folder.c_str(), std::strerror(error));
}

// For a writable file in a folder where no temporary file can be made. The space is
// claimed before the first byte is written, so a full disk fails with the file untouched.
FileStatus writeInPlace(SaveSystemCalls& calls, const fs::path& path, const std::string& text)
{
    const int fd = openRetrying(calls, path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(path, errno);
    int error = 0;
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        error = errno; // NOLINT(bugprone-branch-clone): the same errno, of another call
    else if (!S_ISREG(st.st_mode))
        error = FILE_NOT_REGULAR;
    else if (static_cast<off_t>(text.size()) > st.st_size
             && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text.size())) != 0
             && errno != EOPNOTSUPP)
        error = errno;
    if (!error)
        error = writeAll(calls, fd, text);
    if (!error && ::ftruncate(fd, static_cast<off_t>(text.size())) != 0)
        error = errno;
    if (!error)
        error = syncRetrying(calls, fd);
    const int closeError = closeOnce(calls, fd);
    if (!error)
        error = closeError;
    return error ? failed(path, error) : FileStatus{};
}

} // namespace

FolderLock::FolderLock(const fs::path& file, std::chrono::milliseconds wait)
{
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) // nothing to save into either
            DbgOutputA(DBG_WARNING, "cannot lock %s: %s", folder.c_str(), std::strerror(errno));
        return;
    }
    // A peer holds the lock only for one read and one replace; a short poll bounds the
    // wait for one that was stopped in between.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if ((error != EWOULDBLOCK && error != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            DbgOutputA(DBG_WARNING, "cannot lock %s: %s", folder.c_str(),
                       error == EWOULDBLOCK ? "held by another program" : std::strerror(error));
            ::close(fd);
            return;
        }
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
    m_fd = fd;
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

SaveSystemCalls SaveSystemCalls::system()
{
    SaveSystemCalls calls;
    calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    calls.makeTemporary = [](char* pattern) { return ::mkostemp(pattern, O_CLOEXEC); };
    calls.write = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); };
    calls.fsync = [](int fd) { return ::fsync(fd); };
    calls.close = [](int fd) { return ::close(fd); };
    calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    return calls;
}

FileStatus readRegularFile(const fs::path& path, std::string& bytes, std::size_t maxBytes)
{
    bytes.clear();
    // Looked at before it is opened: opening a device or a pipe can wait or act.
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0)
        return {errno};
    if (!S_ISREG(st.st_mode))
        return {FILE_NOT_REGULAR};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {errno};
    FileStatus status;
    if (::fstat(fd, &st) != 0)
        status.error = errno;
    else if (!S_ISREG(st.st_mode)) // replaced between the two looks
        status.error = FILE_NOT_REGULAR;
    char chunk[kReadChunk];
    while (status.ok()) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            status.error = errno;
        else if (n == 0)
            break;
        else if (bytes.size() + static_cast<std::size_t>(n) > maxBytes)
            status.error = EFBIG;
        else
            bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!status.ok())
        bytes.clear();
    return status;
}

FileStatus replaceFileSafely(const fs::path& requested, const std::string& text)
{
    SaveSystemCalls& calls = currentSaveSystemCalls();
    fs::path path;
    if (const FileStatus status = resolveTarget(requested, path); !status.ok())
        return failed(requested, status.error);

    struct stat former = {};
    const bool exists = ::lstat(path.c_str(), &former) == 0;
    if (exists && !S_ISREG(former.st_mode))
        return failed(path, FILE_NOT_REGULAR);
    // The real user's right to write the file, not the folder's: a protected file stays.
    if (exists && ::access(path.c_str(), W_OK) != 0)
        return failed(path, errno);
    const mode_t mode = exists ? (former.st_mode & 07777) : defaultFileMode();

    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string name = path.filename().string();
    const std::string pattern = (folder / ("." + name + kTemporarySuffix)).string();
    std::string temporary;
    int fd;
    do {
        temporary = pattern;
        fd = calls.makeTemporary(temporary.data());
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (exists && (error == EACCES || error == EPERM))
            return writeInPlace(calls, path, text);
        return failed(path, error);
    }
    // Marks the file as in use until it has its name (see removeStrayTemporaries); a second
    // descriptor holds the lock across the close.
    ::flock(fd, LOCK_EX);
    const int lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);

    int error = ::fchmod(fd, mode) != 0 ? errno : 0; // before the sync, so the mode is durable too
    if (!error)
        error = writeAll(calls, fd, text);
    if (!error)
        error = syncRetrying(calls, fd);
    const int closeError = closeOnce(calls, fd);
    if (!error)
        error = closeError;
    while (!error && calls.rename(temporary.c_str(), path.c_str()) != 0) {
        if (errno != EINTR)
            error = errno;
    }
    if (error)
        ::unlink(temporary.c_str());
    if (lockFd >= 0)
        ::close(lockFd);
    if (error)
        return failed(path, error);
    syncFolder(calls, folder);
    removeStrayTemporaries(folder, name);
    return {};
}

} // namespace vyrn::support
