// SPDX-License-Identifier: Apache-2.0
// The station's log: one line per module, appended and on the disk before the module's
// result is shown; and the lock that keeps a second station off the same log or ports.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vyrn::support {
struct FileStatus;
}

namespace vyrn::ops {

class StationLog
{
public:
    StationLog() = default;
    ~StationLog();
    StationLog(const StationLog&) = delete;
    StationLog& operator=(const StationLog&) = delete;

    // Opens `path` for appending, creating it when missing. A last line cut short (a crash,
    // a full disk) is moved to `<path>.torn`, appended there and synced before it is cut
    // from the log, so every line of the log is a whole record; `tornTail` then names that
    // file, else it is left empty. When the cut line cannot be moved (a full disk), nothing
    // changes, the log is not opened and `tornTail` names the side file all the same.
    bool open(const std::filesystem::path& path, support::FileStatus* status = nullptr,
              std::filesystem::path* tornTail = nullptr);
    // Appends `record` (one line, without its line feed) and syncs it to the disk; a record
    // that cannot be written whole is cut back off, so the log never holds part of one. When the
    // path no longer names the file open (rotated, deleted) or a reopen was asked for, the
    // path is opened again first, created when missing, and `reopened` is set.
    bool append(const std::string& record, support::FileStatus* status = nullptr, bool* reopened = nullptr);
    // The next append opens the path again (SIGHUP after a rotation).
    void reopenBeforeNextAppend() { m_reopen = true; }

private:
    bool pathStillNamesFile() const;

    std::filesystem::path m_path;
    int m_fd = -1;
    bool m_reopen = false;
};

// The whole lines of a log; a last line without its line feed is one whose writing was
// cut short, and is left out.
std::vector<std::string> readLogLines(const std::string& text);

// An exclusive claim on something two stations must not share (a log, a folder of ports),
// held as a lock on a small file that names the holder (pid and host). Released with the
// object, or by the system when the process ends however it ends.
class StationLock
{
public:
    StationLock() = default;
    ~StationLock();
    StationLock(const StationLock&) = delete;
    StationLock& operator=(const StationLock&) = delete;

    enum class Result {
        Taken,
        Held,
        Failed
    };
    // Takes the lock at `lockFile`. Held: another process has it, `holder` says who
    // ("pid 123 on host line-4"). Failed: the file cannot be made; `status` says why.
    Result take(const std::filesystem::path& lockFile, std::string* holder, support::FileStatus* status = nullptr);

private:
    std::filesystem::path m_path;
    int m_fd = -1;
};

// Where a station locks a folder of ports: a file in the system's lock folder named by
// where the folder's path leads, so every name of the folder gives the same file.
std::filesystem::path portsFolderLockFile(const std::filesystem::path& folder);

} // namespace vyrn::ops
