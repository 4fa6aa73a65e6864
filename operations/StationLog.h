// The station's log: one line per module, appended and on the disk before the next module.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct FileStatus;

class StationLog
{
public:
    StationLog() = default;
    ~StationLog();
    StationLog(const StationLog&) = delete;
    StationLog& operator=(const StationLog&) = delete;

    // Opens `path` for appending, creating it when missing. A last line cut short by a
    // power cut is ended first, so the next record starts a line of its own.
    bool open(const std::filesystem::path& path, FileStatus* status = nullptr);
    // Appends `record` (one line, without its line feed) and syncs it to the disk.
    bool append(const std::string& record, FileStatus* status = nullptr);

private:
    int m_fd = -1;
};

// The whole lines of a log; a last line without its line feed is one whose writing was
// cut short, and is left out.
std::vector<std::string> ReadLogLines(const std::string& text);
