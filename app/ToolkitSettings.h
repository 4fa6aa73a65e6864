// SPDX-License-Identifier: Apache-2.0
// Qt keeps its file dialogs' state (the last folder, the history) under the name QtProject,
// on Windows in the registry, and cannot be told not to. No uninstaller may remove that key
// (other Qt programs share it), so the program takes back what it made: a key that was not
// there when it started goes when it ends. One another Qt program made is left alone.
// Nothing to do elsewhere (a file in the user's configuration folder). ToolkitSettingsPosix.cpp
// and ToolkitSettingsWindows.cpp.
#pragma once

namespace vyrn::app {

class ToolkitSettingsCleanup
{
public:
    ToolkitSettingsCleanup();
    ~ToolkitSettingsCleanup();
    ToolkitSettingsCleanup(const ToolkitSettingsCleanup&) = delete;
    ToolkitSettingsCleanup& operator=(const ToolkitSettingsCleanup&) = delete;

private:
    bool m_removeAtEnd = false;
};

} // namespace vyrn::app
