// SPDX-License-Identifier: Apache-2.0
// Reading and replacing the tool's small files so that a file that is not what it seems
// (a folder, device, pipe, a protected or unreadable file) is never hung on, read without
// end or replaced, and a failed or interrupted save never leaves a damaged file.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>

namespace vyrn::support {

// Not an errno value: the path names something other than a regular file.
constexpr int FILE_NOT_REGULAR = 0x10000;
// Not an errno value: the file was read but is not a document the program can take in
// whole, so it is not written over.
constexpr int FILE_NOT_WELL_FORMED = 0x10001;

// The outcome of a file operation: 0 or the errno of the step that failed.
struct FileStatus
{
    int error = 0;
    bool ok() const { return error == 0; }
    // The cause in words ("Permission denied", "not a regular file").
    std::string cause() const;
};

// A file larger than this is not the tool's: it is refused rather than read into memory.
constexpr std::size_t kMaxFileBytes = std::size_t{16} * 1024 * 1024;

// The whole of a regular file. Never waits (pipes and devices are refused before they are
// read) and reads at most `maxBytes` (EFBIG beyond). ENOENT or ENOTDIR: there is no file.
FileStatus readRegularFile(const std::filesystem::path& path, std::string& bytes,
                           std::size_t maxBytes = kMaxFileBytes);

// Replaces the file at `path` with `text`: written to a temporary file beside it, synced
// and renamed over it, so the file is always either the old or the new document. A link
// is written through to its target (even a dangling one). Refused when the target exists
// and is not a regular file, or the real user may not write it. When no temporary file
// can be made (a folder the user may not write) an existing writable file is written in
// place. On failure the temporary file is gone and the former file is as it was.
// A successful save also removes temporary files that an earlier, killed save left.
FileStatus replaceFileSafely(const std::filesystem::path& path, const std::string& text);

// An exclusive lock on the folder that holds `file` (flock on the folder itself, so no lock
// file is left beside the user's files), held while the object lives: two processes that
// read, change and replace the same file take turns instead of losing each other's change.
// Waits at most `wait`; when the lock cannot be had in time (a stopped peer) or the folder
// cannot be opened, the caller goes on without it rather than hang.
class FolderLock
{
public:
    static constexpr std::chrono::milliseconds kDefaultWait{3000};

    explicit FolderLock(const std::filesystem::path& file, std::chrono::milliseconds wait = kDefaultWait);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
#ifdef _WIN32
    void* m_mutex = nullptr;
#endif
};

// The system calls of a save. A test swaps them to make one fail; EINTR is retried
// except from close, after which the descriptor is gone.
struct SaveSystemCalls
{
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<int(char* pattern)> makeTemporary; // mkstemp's contract, close-on-exec
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;

    static SaveSystemCalls system();
};

// The calls replaceFileSafely uses; the system's unless a test replaced them.
SaveSystemCalls& currentSaveSystemCalls();

} // namespace vyrn::support
