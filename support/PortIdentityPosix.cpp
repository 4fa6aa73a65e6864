// SPDX-License-Identifier: Apache-2.0
#include "support/PortIdentity.h"

#include <sys/stat.h>

namespace vyrn::support {

std::optional<PortIdentity> IdentifyPort(const std::string& port)
{
    const std::string path = port.find('/') == std::string::npos ? "/dev/" + port : port;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    if (S_ISCHR(info.st_mode))
        return PortIdentity{true, static_cast<std::uint64_t>(info.st_rdev), 0};
    return PortIdentity{false, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace vyrn::support
