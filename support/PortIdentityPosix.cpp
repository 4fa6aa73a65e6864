// SPDX-License-Identifier: Apache-2.0
#include "support/PortIdentity.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyrn::support {

std::optional<PortIdentity> identifyPort(const std::string& port)
{
    const std::string path = port.find('/') == std::string::npos ? "/dev/" + port : port;
    struct stat info
    {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    if (S_ISCHR(info.st_mode))
        return PortIdentity{true, static_cast<std::uint64_t>(info.st_rdev), 0};
    return PortIdentity{false, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

void PortHangUpWatch::watch(const std::string& port)
{
    stop();
    const std::string path = port.find('/') == std::string::npos ? "/dev/" + port : port;
    // Read-only and never read: the module's bytes stay for whoever opens the port to talk.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd >= 0 && !::isatty(m_fd))
        stop();
}

void PortHangUpWatch::stop()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool PortHangUpWatch::hungUp() const
{
    if (m_fd < 0)
        return false;
    pollfd p{m_fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace vyrn::support
