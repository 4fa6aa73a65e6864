// SPDX-License-Identifier: Apache-2.0
#include "support/System.h"

#include <unistd.h>

namespace vyrn::support {

std::FILE* OpenFileForWriting(const std::filesystem::path& path)
{
    return std::fopen(path.c_str(), "we");
}

std::string HostName()
{
    // One byte less than the array is offered, so the zero in the last place still ends a name
    // that was cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

std::string PathText(const std::filesystem::path& path)
{
    return path.string();
}

} // namespace vyrn::support
