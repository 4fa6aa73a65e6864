// SPDX-License-Identifier: Apache-2.0
#include "support/KeltoCommon.h"
#include "support/SafeFile.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <unistd.h>

using vyrn::support::FileStatus;
using vyrn::support::ReadRegularFile;

namespace fs = std::filesystem;

// Finds the folder of a running executable through its /proc exe link: a positive pid picks that
// process, anything else this one. A link that cannot be read is logged and gives an empty path.
fs::path GetProgramPathW(pid_t pid)
{
    const fs::path link = pid > 0 ? fs::path("/proc") / std::to_string(pid) / "exe"
                                  : fs::path("/proc/self/exe");
    std::error_code error;
    const fs::path executable = fs::read_symlink(link, error);
    if (error) {
        DbgOutputA(DBG_ERROR, "GetProgramPathW: %s: %s", link.c_str(), error.message().c_str());
        return {};
    }
    return executable.parent_path();
}

fs::path CombinePathNameW(const fs::path& folder, const fs::path& name)
{
    return folder / name;
}

std::size_t ReadFileDataW(const fs::path& path, char** data, FileStatus* status)
{
    *data = nullptr;
    std::string bytes;
    const FileStatus read = ReadRegularFile(path, bytes);
    if (status)
        *status = read;
    if (!read.ok())
        return 0;
    // One spare zero byte, so a caller may treat the data as text.
    auto* buffer = new char[bytes.size() + 1];
    std::copy(bytes.begin(), bytes.end(), buffer);
    buffer[bytes.size()] = '\0';
    *data = buffer;
    return bytes.size();
}

void ReleaseFileData(char* data)
{
    delete[] data;
}
