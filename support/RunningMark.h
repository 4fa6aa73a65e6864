// SPDX-License-Identifier: Apache-2.0
// A running copy of the program, as the installer and the uninstaller see it: on Windows a
// named mutex each program holds until it ends, and a named event by which they ask the
// window to close. dist/windows/vyrntool.nsi uses the same names.
#pragma once

#include <functional>
#include <memory>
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

// While one lives, `onRequest` is called on a thread of its own each time the installer
// asks the program to close: once per request (the installer keeps the event set while it
// waits). Nothing outside Windows.
class CloseRequestWatch
{
public:
    explicit CloseRequestWatch(std::function<void()> onRequest);
    ~CloseRequestWatch();
    CloseRequestWatch(const CloseRequestWatch&) = delete;
    CloseRequestWatch& operator=(const CloseRequestWatch&) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace vyrn::support
