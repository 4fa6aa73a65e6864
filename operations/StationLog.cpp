#include "operations/StationLog.h"

#include "support/SafeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

StationLog::~StationLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool StationLog::open(const std::filesystem::path& path, FileStatus* status)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0)
        return failed(status, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : FILE_NOT_REGULAR;
        ::close(fd);
        return failed(status, error);
    }
    ::fcntl(fd, F_SETFL, O_APPEND);  // a regular file: blocking writes from here on
    char last = '\n';
    if (info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n'
        && (!writeAll(fd, "\n", 1) || ::fsync(fd) != 0)) {
        const int error = errno;
        ::close(fd);
        return failed(status, error);
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    return true;
}

bool StationLog::append(const std::string& record, FileStatus* status)
{
    if (m_fd < 0)
        return failed(status, EBADF);
    // One write for the whole line: a cut can only shorten the last line, never mix two.
    const std::string line = record + '\n';
    if (!writeAll(m_fd, line.data(), line.size()) || ::fsync(m_fd) != 0)
        return failed(status, errno);
    return true;
}

std::vector<std::string> ReadLogLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
