// SPDX-License-Identifier: Apache-2.0
// Runs a program of the build and collects what it wrote.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct ProcessResult
{
    int exitCode = -1; // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// The whole file; empty when it cannot be read.
std::string fileText(const std::string& path);
// `text` cut at its line feeds, without them.
std::vector<std::string> lines(const std::string& text);
// Waits until `holds` is true of the file at `path`, looking again each time something in
// its folder is written, created or moved (inotify), for `limit` at most; what `holds` last said.
bool waitForFile(const std::string& path, const std::function<bool()>& holds, std::chrono::milliseconds limit);

ProcessResult runProcess(const std::vector<std::string>& args);

// A program left running with its standard output on a pipe.
struct RunningProcess
{
    pid_t pid = -1;
    int out = -1;
};

RunningProcess startProcess(const std::vector<std::string>& args);
// One line of its standard output, without the line feed.
std::string readLine(const RunningProcess& process);
// Sends `signal` and waits for the end; the exit code, -1 when it did not exit normally.
int stopProcess(RunningProcess& process, int signal);
// Reads its standard output to the end and waits for it to exit, sending nothing.
int waitProcess(RunningProcess& process, std::string* out = nullptr);
