// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnctl/Console.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyrn::ctl {

void prepareProcess()
{
    // Ignored, so a write to a pipe whose reader has gone fails with EPIPE and the caller can
    // still report it; the default action would end the process.
    std::signal(SIGPIPE, SIG_IGN);
}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void catchStopSignals(void (*handler)(int))
{
    struct sigaction action
    {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // The flags stay zero, without SA_RESTART, so a blocking read interrupted by the signal
    // returns EINTR instead of resuming.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void addInterruptHandler(bool (*)())
{
}

void catchStationSignals(void (*onHangUp)(int))
{
    // A write past the file size limit then fails with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction hangUp
    {};
    hangUp.sa_handler = onHangUp;
    sigemptyset(&hangUp.sa_mask);
    sigaction(SIGHUP, &hangUp, nullptr);
}

bool isTerminalFile(const std::string& path)
{
    struct stat info
    {};
    // Ordinary files, pipes and missing paths are answered here, without being opened.
    if (stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    // Not blocking on a serial port's carrier, and not becoming its controlling terminal.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false; // the recorder's own open says why
    const bool terminal = isatty(fd) != 0;
    ::close(fd);
    return terminal;
}

} // namespace vyrn::ctl
