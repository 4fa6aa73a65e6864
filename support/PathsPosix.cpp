// SPDX-License-Identifier: Apache-2.0
#include "support/Paths.h"

#include "support/Debug.h"

#include <cstdio>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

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
