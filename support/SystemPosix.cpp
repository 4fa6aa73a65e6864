// SPDX-License-Identifier: Apache-2.0
#include "support/System.h"

#include <unistd.h>
#include <uuid/uuid.h>

namespace vyrn::support {

std::FILE* openFileForWriting(const std::filesystem::path& path)
{
    // "e" sets close-on-exec, which keeps the file out of programs started later.
    return std::fopen(path.c_str(), "we");
}

std::string hostName()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

std::string randomUuid()
{
    uuid_t id;
    uuid_generate_random(id);
    // A UUID's text has 36 characters; the 37th place holds the ending zero.
    char text[37] = {};
    uuid_unparse_lower(id, text);
    return text;
}

int localUtcOffsetMinutes(std::time_t time)
{
    std::tm local{};
    ::localtime_r(&time, &local);
    // tm_gmtoff is in seconds and counts summer time: 19800 gives 330 minutes, -12600 gives -210.
    return static_cast<int>(local.tm_gmtoff / 60);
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
