// SPDX-License-Identifier: Apache-2.0
// What PathsPosix.cpp and PathsWindows.cpp share: only the executable's folder differs.
#include "support/Paths.h"
#include "support/SafeFile.h"

#include <algorithm>

using vyrn::support::FileStatus;
using vyrn::support::readRegularFile;

namespace fs = std::filesystem;

fs::path CombinePathNameW(const fs::path& folder, const fs::path& name)
{
    return folder / name;
}

std::size_t ReadFileDataW(const fs::path& path, char** data, FileStatus* status)
{
    *data = nullptr;
    std::string bytes;
    const FileStatus read = readRegularFile(path, bytes);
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
