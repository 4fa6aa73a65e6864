// SPDX-License-Identifier: Apache-2.0
// For the install check: exit status 0 while a copy of the program holds its running mark,
// 1 when none does; the installer's own test, by the same names. With --close it asks the
// copies to close as the installer does (status 1 when none waits for the request), with
// --clear it takes the request back.
#include "support/RunningMark.h"

#include <cstring>
#include <windows.h>

int main(int argc, char** argv)
{
    const bool close = argc > 1 && std::strcmp(argv[1], "--close") == 0;
    const bool clear = argc > 1 && std::strcmp(argv[1], "--clear") == 0;
    if (close || clear) {
        bool found = false;
        for (const wchar_t* name : vyrn::support::kCloseEventNames) {
            if (HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name)) {
                found = true;
                close ? SetEvent(event) : ResetEvent(event);
                CloseHandle(event);
            }
        }
        return found ? 0 : 1;
    }
    for (const wchar_t* name : vyrn::support::kRunningMutexNames) {
        if (HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, name)) {
            CloseHandle(mark);
            return 0;
        }
    }
    return 1;
}
