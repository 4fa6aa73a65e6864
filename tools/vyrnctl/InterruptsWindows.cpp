// SPDX-License-Identifier: Apache-2.0
// Ctrl-C and Ctrl-Break on Windows, and an installer's request to close, arrive on a thread
// of their own (Console.h), where printing is safe. The first marks the program interrupted; the next is left to the
// system, which ends the program, unless the owner ends its modules itself (StopsNow): then
// the second sets stopNow and the third is the system's.
#include "tools/vyrnctl/Interrupts.h"

#include "tools/vyrnctl/Console.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace vyrn::ctl {

namespace {

const char kNotice[] = "vyrnctl: finishing the modules in progress (interrupt again to stop at once)";
const char kStopNotice[] = "vyrnctl: interrupted again: ending the modules in progress now";

std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_secondStops{false};
std::atomic<bool> g_stopNow{false};
std::atomic<bool> g_active{false};
std::atomic<bool> g_added{false};
std::mutex g_sayMutex;
FinishBeforeInterrupting::Say g_say;

bool onInterrupt()
{
    if (!g_active)
        return false;
    const char* notice = kNotice;
    if (g_interrupted.exchange(true)) {
        if (!g_secondStops || g_stopNow.exchange(true))
            return false;
        notice = kStopNotice;
    }
    const std::lock_guard<std::mutex> lock(g_sayMutex);
    if (g_say)
        g_say(notice);
    else
        std::fprintf(stderr, "%s\n", notice);
    return true;
}

} // namespace

FinishBeforeInterrupting::FinishBeforeInterrupting(Say say, Second second)
{
    g_secondStops = second == Second::StopsNow;
    {
        const std::lock_guard<std::mutex> lock(g_sayMutex);
        g_say = std::move(say);
    }
    g_active = true;
    if (!g_added.exchange(true))
        addInterruptHandler(onInterrupt);
}

FinishBeforeInterrupting::~FinishBeforeInterrupting()
{
    const std::lock_guard<std::mutex> lock(g_sayMutex);
    g_say = nullptr;
}

bool FinishBeforeInterrupting::interrupted() const
{
    return g_interrupted;
}

const std::atomic<bool>* FinishBeforeInterrupting::stopNow() const
{
    return &g_stopNow;
}

} // namespace vyrn::ctl
