// SPDX-License-Identifier: Apache-2.0
// What SafeFilePosix.cpp and SafeFileWindows.cpp share: the words of a status, and the calls a test
// may swap.
#include "support/SafeFile.h"

#include <cstring>

namespace vyrn::support {

std::string FileStatus::cause() const
{
    if (error == FILE_NOT_REGULAR)
        return "not a regular file";
    if (error == FILE_NOT_WELL_FORMED)
        return "the file is not well-formed XML";
    return std::strerror(error);
}

SaveSystemCalls& currentSaveSystemCalls()
{
    static SaveSystemCalls calls = SaveSystemCalls::system();
    return calls;
}

} // namespace vyrn::support
