// SPDX-License-Identifier: Apache-2.0
// Inside the operations room only: the steps of the station's log and lock that differ
// between StationLogPosix.cpp and StationLogWindows.cpp, and the pieces StationLogCommon.cpp
// shares between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vyrn::support {
struct FileStatus;
}

namespace vyrn::ops::detail {

// Per system.

// Opens `path` for appending, creating it when missing; a regular file only. -1 and *error
// on failure.
int openLogForAppending(const std::filesystem::path& path, int* error);
// Moves the cut line at the end of the open log to `side`: appended there and synced first,
// so a crash in between leaves it in both places rather than in neither. A side file that
// cannot take it (a full disk) is left as it was, and not made when it was not there.
bool moveTornTail(int fd, const std::filesystem::path& side, bool* moved, int* error);
// One write for the whole line at the end of the file, on the disk before it returns: a cut
// can only shorten the last line, never mix two. A line that fails is cut back off.
bool appendLine(int fd, const std::string& line, int* error);
void closeLogFile(int fd);
// The system's folder for lock files that every user of the machine sees.
std::filesystem::path stationLockFolder();

// Shared.

// Sets the status when there is one; false, for the caller to return.
bool failed(support::FileStatus* status, int error);
// Reads `size` bytes at `offset` into `bytes`.
using ReadAt = std::function<bool(std::string& bytes, std::int64_t offset, std::size_t size)>;
// Where the last line of a file of `size` bytes starts; `size` when it ends with a line feed.
bool lastLineStart(std::int64_t size, std::int64_t* start, const ReadAt& readAt);
// Who holds a lock, from the start of its file: the name it wrote, or "another station".
std::string lockHolder(std::string text);

} // namespace vyrn::ops::detail
