// SPDX-License-Identifier: Apache-2.0
// The handles are never closed: the system drops them with the process, which is what tells
// the installer the program has gone, even after a crash.
#include "support/RunningMark.h"

#include <thread>
#include <windows.h>

namespace vyrn::support {

void markRunning()
{
    // Another user's Global\ name may refuse us; the Local\ one is ours.
    for (const wchar_t* name : kRunningMutexNames)
        CreateMutexW(nullptr, FALSE, name);
    // The installer may ask before the window is up: the request waits in the event.
    closeRequests();
}

std::vector<void*> closeRequests()
{
    static const std::vector<void*> events = [] {
        std::vector<void*> opened;
        for (const wchar_t* name : kCloseEventNames) {
            if (HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name))
                opened.push_back(event);
        }
        return opened;
    }();
    return events;
}

struct CloseRequestWatch::State
{
    HANDLE stop = nullptr;
    std::thread thread;
};

CloseRequestWatch::CloseRequestWatch(std::function<void()> onRequest) : m_state(std::make_unique<State>())
{
    std::vector<HANDLE> waitFor = closeRequests();
    m_state->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (waitFor.empty() || !m_state->stop)
        return;
    waitFor.insert(waitFor.begin(), m_state->stop);
    m_state->thread = std::thread([waitFor, onRequest = std::move(onRequest)] {
        const auto count = static_cast<DWORD>(waitFor.size());
        for (;;) {
            const DWORD woke = WaitForMultipleObjects(count, waitFor.data(), FALSE, INFINITE);
            if (woke <= WAIT_OBJECT_0 || woke >= WAIT_OBJECT_0 + count)
                return; // stopped, or the handles are gone
            onRequest();
            // Until the installer takes its request back, or the watch ends.
            const HANDLE request = waitFor[woke - WAIT_OBJECT_0];
            while (WaitForSingleObject(request, 0) == WAIT_OBJECT_0) {
                if (WaitForSingleObject(waitFor[0], 250) == WAIT_OBJECT_0)
                    return;
            }
        }
    });
}

CloseRequestWatch::~CloseRequestWatch()
{
    if (m_state->stop)
        SetEvent(m_state->stop);
    if (m_state->thread.joinable())
        m_state->thread.join();
    if (m_state->stop)
        CloseHandle(m_state->stop);
}

} // namespace vyrn::support
