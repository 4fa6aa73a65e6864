// SPDX-License-Identifier: Apache-2.0
#include "support/LogFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyrn::support {

// Picks the log folder from the environment, or else the user database, and supplies the
// descriptor calls behind the standard error log. redirectStandardError puts a pipe on descriptor
// 2 and keeps a copy of the old one; readSome and writeAll move the bytes, and
// restoreStandardError puts the copy back. openForAppend and isFileAt serve the log file itself.
std::filesystem::path logFolder(const std::string& program)
{
    std::filesystem::path state;
    // A relative XDG_STATE_HOME is invalid and ignored, as the base directory rules say.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/')
        state = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        state = std::filesystem::path(home) / ".local" / "state";
    else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        state = std::filesystem::path(entry->pw_dir) / ".local" / "state";
    else
        return {};
    return state / program / "logs";
}

namespace logsystem {

bool redirectStandardError(int& readEnd, int& original)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // The copy gets a number of at least 3, so it cannot land on a standard descriptor that
    // happens to be closed.
    original = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    // dup2 does not carry close-on-exec over, so child processes inherit the pipe as their
    // standard error.
    if (original < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
        for (const int fd : {ends[0], ends[1], original})
            if (fd >= 0)
                ::close(fd);
        return false;
    }
    ::close(ends[1]);
    // With ends[1] closed, descriptor 2 is this process's only write end, so restoring it later
    // can end the pipe.
    readEnd = ends[0];
    return true;
}

void restoreStandardError(int original)
{
    ::dup2(original, STDERR_FILENO);
}

long readSome(int fd, char* buffer, unsigned size)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        // A signal may interrupt the read, which is then repeated; 0 means the end of the pipe.
        if (got >= 0 || errno != EINTR)
            return static_cast<long>(got);
    }
}

void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return; // a closed or full standard error: the log still has it
        // write may take fewer bytes than asked, so the loop goes on with the rest.
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

void closeDescriptor(int fd)
{
    ::close(fd);
}

std::FILE* openForAppend(const std::filesystem::path& path)
{
    // O_APPEND sends each write to the file's current end, so two processes sharing the log do not
    // overwrite each other. A new file is readable by its owner only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "a");
    // fdopen takes over the descriptor only on success.
    if (!file)
        ::close(fd);
    return file;
}

bool isFileAt(std::FILE* open, const std::filesystem::path& path)
{
    struct stat held
    {
    }, named{};
    // Device and inode together identify a file, so a log renamed by another process no longer
    // matches its old path.
    return ::fstat(::fileno(open), &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev
           && held.st_ino == named.st_ino;
}

} // namespace logsystem

} // namespace vyrn::support
