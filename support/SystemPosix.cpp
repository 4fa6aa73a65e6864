// SPDX-License-Identifier: Apache-2.0
#include "support/System.h"

#include <unistd.h>

namespace vyrn::support {

std::FILE* openFileForWriting(const std::filesystem::path& path)
{
    return std::fopen(path.c_str(), "we");
}

std::string hostName()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

std::filesystem::path pathFromUtf8(std::string_view text)
{
    return std::filesystem::path(text);
}

std::string pathText(const std::filesystem::path& path)
{
    return path.string();
}

} // namespace vyrn::support
