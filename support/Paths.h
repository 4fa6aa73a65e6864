// SPDX-License-Identifier: Apache-2.0
// Kelto_Common's paths: the executable's folder, a name in a folder, and a whole file
// read into a buffer.
#pragma once

#include <cstddef>
#include <filesystem>
#include <sys/types.h>

namespace vyrn::support {
struct FileStatus;
}

// Folder of the executable that process `pid` runs (the current one by default);
// empty when it cannot be found.
std::filesystem::path GetProgramPathW(pid_t pid = 0);
std::filesystem::path CombinePathNameW(const std::filesystem::path& folder,
                                       const std::filesystem::path& name);

// Reads the whole of a regular file (see readRegularFile). Returns its size in bytes and
// sets *data to a buffer that ReleaseFileData frees; *data stays null when the file cannot
// be read, and `status`, when given, says why.
std::size_t ReadFileDataW(const std::filesystem::path& path, char** data, vyrn::support::FileStatus* status = nullptr);
void ReleaseFileData(char* data);
