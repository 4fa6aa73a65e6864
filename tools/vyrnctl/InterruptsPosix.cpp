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
const char kStopNotice[] = "vyrnctl: interrupted again: ending the modules in progress now";

volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_secondStops = 0;
std::atomic<bool> g_stopNow{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets it");
int g_noticePipe[2] = {-1, -1};
std::mutex g_sayMutex;
FinishBeforeInterrupting::Say g_say;

// Only flags and a byte on a pipe here: printing is not safe in a handler, and a progress
// display drawing at that moment would draw over the notice.
void markInterrupted(int)
{
    const int saved = errno;
    const bool again = g_interrupted != 0;
    g_interrupted = 1;
    if (again)
        g_stopNow = true;
    // The next signal has its default effect and ends the program.
    if (again || !g_secondStops) {
        struct sigaction action
        {};
        action.sa_handler = SIG_DFL;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    const char byte = again ? 2 : 1;
    [[maybe_unused]] const ssize_t n = ::write(g_noticePipe[1], &byte, 1);
    errno = saved;
}

void tellWhenInterrupted()
{
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(g_noticePipe[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        const char* notice = byte == 2 ? kStopNotice : kNotice;
        const std::lock_guard<std::mutex> lock(g_sayMutex);
        if (g_say)
            g_say(notice);
        else
            std::fprintf(stderr, "%s\n", notice);
    }
}

} // namespace

FinishBeforeInterrupting::FinishBeforeInterrupting(Say say, Second second)
{
    {
        const std::lock_guard<std::mutex> lock(g_sayMutex);
        g_say = std::move(say);
    }
    g_secondStops = second == Second::StopsNow;
    if (g_noticePipe[0] >= 0 || pipe2(g_noticePipe, O_CLOEXEC) != 0)
        return;
    std::thread(tellWhenInterrupted).detach();
    struct sigaction action
    {};
    action.sa_handler = markInterrupted;
    // Restarted calls keep an interrupted print from failing as if its output were lost.
    action.sa_flags = SA_RESTART;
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

const std::atomic<bool>* FinishBeforeInterrupting::stopNow() const
{
    return &g_stopNow;
}

} // namespace vyrn::ctl
