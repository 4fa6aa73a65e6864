// SPDX-License-Identifier: Apache-2.0
#include "tests/tools/Process.h"
#include "tests/common/TempFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/inotify.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// Starts programs with posix_spawn in this process's environment, gathers what they print and
// waits for their end. runProcess does it all in one call, through files in a temporary folder.
// startProcess hands back a live process whose pipe readLine and waitProcess read; stopProcess or
// waitProcess then reaps it and closes the pipe. waitForFile stands apart and sleeps on folder
// events until a condition holds.
extern char** environ;

namespace {

// The pointers lead into the strings of `args`, which must outlive the spawn; the closing null
// ends the list.
std::vector<char*> argv(const std::vector<std::string>& args)
{
    std::vector<char*> out;
    for (const std::string& a : args)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

int waitExit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

ProcessResult runProcess(const std::vector<std::string>& args)
{
    const TempFolder folder;
    // Files need no reader while the program runs, so long output on either stream cannot block it
    // as a full pipe would.
    const std::string outPath = (folder / "out").string(), errPath = (folder / "err").string();
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    pid_t pid = -1;
    auto v = argv(args);
    ProcessResult result;
    if (posix_spawn(&pid, v[0], &actions, nullptr, v.data(), environ) == 0)
        result.exitCode = waitExit(pid);
    posix_spawn_file_actions_destroy(&actions);
    close(outFd);
    close(errFd);
    result.out = fileText(outPath);
    result.err = fileText(errPath);
    return result;
}

RunningProcess startProcess(const std::vector<std::string>& args)
{
    int pipeFds[2];
    RunningProcess p;
    // Close-on-exec keeps both ends out of the program; the copy that dup2 puts on standard output
    // does not carry the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return p;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    auto v = argv(args);
    if (posix_spawn(&p.pid, v[0], &actions, nullptr, v.data(), environ) != 0)
        p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While this copy of the write end stayed open, reading would never come to an end.
    close(pipeFds[1]);
    p.out = pipeFds[0];
    return p;
}

std::string readLine(const RunningProcess& process)
{
    std::string line;
    char c = 0;
    // One byte at a time, as nothing is kept between calls: bytes read past the line feed would be
    // lost to the next one.
    while (read(process.out, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

int stopProcess(RunningProcess& process, int signal)
{
    // kill takes 0 and -1 for whole groups of processes, so a process never started or already
    // reaped stops here.
    if (process.pid <= 0)
        return -1;
    kill(process.pid, signal);
    const int code = waitExit(process.pid);
    close(process.out);
    process.pid = -1;
    return code;
}

int waitProcess(RunningProcess& process, std::string* out)
{
    if (process.pid <= 0)
        return -1;
    char buffer[4096];
    // The pipe is emptied before the wait, since a program blocked on a full pipe would not exit.
    for (ssize_t n; (n = read(process.out, buffer, sizeof buffer)) != 0;)
        if (n > 0 && out)
            out->append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno != EINTR)
            break;
    const int code = waitExit(process.pid);
    close(process.out);
    process.pid = -1;
    return code;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // "a\n\nb\n" gives "a", "" and "b": the last line feed opens no further line.
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

bool waitForFile(const std::string& path, const std::function<bool()>& holds, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    if (watch >= 0)
        ::inotify_add_watch(watch, folder.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO);
    // The first look comes after the watch is set, so a change between the look and the poll still
    // leaves an event.
    bool held = holds();
    while (!held && watch >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) > 0) {
            char events[4096];
            // Drains the queue, or the next poll would return at once for events already seen.
            while (::read(watch, events, sizeof events) > 0) {
            }
        }
        held = holds();
    }
    if (watch >= 0)
        ::close(watch);
    return held;
}
