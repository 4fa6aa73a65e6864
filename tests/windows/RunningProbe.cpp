// SPDX-License-Identifier: Apache-2.0
// For the install check: exit status 0 while a copy of the program holds its running mark,
// 1 when none does; the installer's own test, by the same names.
#include "support/RunningMark.h"

#include <windows.h>

int main()
{
    for (const wchar_t* name : vyrn::support::kRunningMutexNames) {
        if (HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, name)) {
            CloseHandle(mark);
            return 0;
        }
    }
    return 1;
}
