// SPDX-License-Identifier: Apache-2.0
// Ctrl-C and Ctrl-Break on Windows arrive on a thread of their own (SetConsoleCtrlHandler),
// where printing is safe. The first marks the program interrupted; the next is left to the
// system, which ends the program.
#include "tools/vyrnctl/Interrupts.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <windows.h>

namespace vyrn::ctl {

namespace {

const char kNotice[] = "vyrnctl: finishing the modules in progress (interrupt again to stop at once)";

std::atomic<bool> g_interrupted{false};
std::mutex g_sayMutex;
FinishBeforeInterrupting::Say g_say;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;  // closing the console or logging off: the system decides
    if (g_interrupted.exchange(true))
        return FALSE;
    const std::lock_guard<std::mutex> lock(g_sayMutex);
    if (g_say)
        g_say(kNotice);
    else
        std::fprintf(stderr, "%s\n", kNotice);
    return TRUE;
}

} // namespace

FinishBeforeInterrupting::FinishBeforeInterrupting(Say say)
{
    {
        const std::lock_guard<std::mutex> lock(g_sayMutex);
        g_say = std::move(say);
    }
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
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

} // namespace vyrn::ctl
