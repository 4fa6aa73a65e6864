// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnctl/Interrupts.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vyrn::ctl {

namespace {

const char kNotice[] = "vyrnctl: finishing the modules in progress (interrupt again to stop at once)";

volatile std::sig_atomic_t g_interrupted = 0;
int g_noticePipe[2] = {-1, -1};
std::mutex g_sayMutex;
FinishBeforeInterrupting::Say g_say;

// Only flags and a byte on a pipe here: printing is not safe in a handler, and a progress
// display drawing at that moment would draw over the notice.
void markInterrupted(int)
{
    const int saved = errno;
    g_interrupted = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_noticePipe[1], &byte, 1);
    errno = saved;
}

void tellWhenInterrupted()
{
    char byte = 0;
    while (::read(g_noticePipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    const std::lock_guard<std::mutex> lock(g_sayMutex);
    if (g_say)
        g_say(kNotice);
    else
        std::fprintf(stderr, "%s\n", kNotice);
}

} // namespace

FinishBeforeInterrupting::FinishBeforeInterrupting(Say say)
{
    {
        const std::lock_guard<std::mutex> lock(g_sayMutex);
        g_say = std::move(say);
    }
    if (g_noticePipe[0] >= 0 || pipe2(g_noticePipe, O_CLOEXEC) != 0)
        return;
    std::thread(tellWhenInterrupted).detach();
    struct sigaction action {};
    action.sa_handler = markInterrupted;
    // The handler runs once; the next signal has its default effect and ends the program.
    // Restarted calls keep an interrupted print from failing as if its output were lost.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

FinishBeforeInterrupting::~FinishBeforeInterrupting()
{
    // What `say` prints to may be gone after this.
    const std::lock_guard<std::mutex> lock(g_sayMutex);
    g_say = nullptr;
}

bool FinishBeforeInterrupting::interrupted() const
{
    return g_interrupted != 0;
}

} // namespace vyrn::ctl
