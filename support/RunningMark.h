// SPDX-License-Identifier: Apache-2.0
// A running copy of the program, as the installer and the uninstaller see it: on Windows a
// named mutex each program holds until it ends, and a named event by which they ask the
// window to close. dist/windows/vyrntool.nsi uses the same names.
#pragma once

#include <vector>

namespace vyrn::support {

// Local\ is this session's; Global\ what an administrator's installer sees of other sessions.
inline constexpr const wchar_t* kRunningMutexNames[] = {L"Local\\VyrnTool.Running", L"Global\\VyrnTool.Running"};
inline constexpr const wchar_t* kCloseEventNames[] = {L"Local\\VyrnTool.Close", L"Global\\VyrnTool.Close"};

// Marks this process running until it ends; nothing outside Windows.
void markRunning();

// The events set when the installer asks the window to close (manual reset; the installer
// clears them once the programs have gone). Opened once, kept until the process ends; none
// outside Windows.
std::vector<void*> closeRequests();

} // namespace vyrn::support
