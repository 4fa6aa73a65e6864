// SPDX-License-Identifier: Apache-2.0
// The window program's log: a GUI program on Windows has no console, so what it says on
// standard error would be lost. LogFilePosix.cpp and LogFileWindows.cpp say where it lives
// and how standard error is taken in; LogFileCommon.cpp keeps and rotates the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace vyrn::support {

// %LOCALAPPDATA%\program\logs on Windows; $XDG_STATE_HOME/program/logs (else
// ~/.local/state/program/logs) elsewhere. Empty when the system names no such folder.
std::filesystem::path logFolder(const std::string& program);

// Lines appended to FOLDER/NAME.log, each after its UTC time. A line that would take the
// file past `maxBytes` first moves it to NAME.log.1 (NAME.log.1 to .2 and so on; beyond
// `kept` old files the oldest goes). Made by the first line; nothing written when the
// folder cannot be made.
class RotatingLog
{
public:
    static constexpr std::uintmax_t kDefaultMaxBytes = 1024 * 1024;
    static constexpr int kDefaultKept = 3;

    RotatingLog(std::filesystem::path folder, std::string name, std::uintmax_t maxBytes = kDefaultMaxBytes,
                int kept = kDefaultKept);
    ~RotatingLog();
    RotatingLog(const RotatingLog&) = delete;
    RotatingLog& operator=(const RotatingLog&) = delete;

    void write(std::string_view line);
    std::filesystem::path path() const;

private:
    void rotate();

    std::mutex m_mutex;
    std::filesystem::path m_folder;
    std::string m_name;
    std::uintmax_t m_maxBytes;
    int m_kept;
    std::FILE* m_file = nullptr;
    std::uintmax_t m_size = 0;
};

// While one lives, what the process writes to standard error (descriptor 2: its own lines,
// the toolkit's, a library's) also goes to `log`, line by line, and still to standard error
// as it was. The destructor puts standard error back and writes what is left.
class StandardErrorToLog
{
public:
    explicit StandardErrorToLog(std::shared_ptr<RotatingLog> log);
    ~StandardErrorToLog();
    StandardErrorToLog(const StandardErrorToLog&) = delete;
    StandardErrorToLog& operator=(const StandardErrorToLog&) = delete;

    struct Tee;

private:
    std::shared_ptr<Tee> m_tee;
};

// What the living StandardErrorToLog has taken in goes to the log now, and standard error
// is put back: for a program about to stop at once, which runs no destructor.
void finishStandardErrorLog();

// The system's part, for LogFileCommon.cpp.
namespace logsystem {

// Descriptor 2 made the write end of a pipe; `readEnd` its other end and `original` a copy
// of what descriptor 2 was. False, with nothing changed, when the system refuses.
bool redirectStandardError(int& readEnd, int& original);
// Descriptor 2 back to what `original` is (the copy stays open): the pipe's write end goes.
void restoreStandardError(int original);
long readSome(int fd, char* buffer, unsigned size);
void writeAll(int fd, const char* data, std::size_t size);
void closeDescriptor(int fd);
std::FILE* openForAppend(const std::filesystem::path& path);
// Whether `path` names the file `open` writes to (false when it names none).
bool isFileAt(std::FILE* open, const std::filesystem::path& path);

} // namespace logsystem

} // namespace vyrn::support
