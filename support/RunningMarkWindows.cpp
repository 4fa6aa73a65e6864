// SPDX-License-Identifier: Apache-2.0
// The handles are never closed: the system drops them with the process, which is what tells
// the installer the program has gone, even after a crash.
#include "support/RunningMark.h"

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

} // namespace vyrn::support
