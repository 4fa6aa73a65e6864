// SPDX-License-Identifier: Apache-2.0
#include "app/ToolkitSettings.h"

#include <windows.h>

namespace vyrn::app {

namespace {

// Records at construction whether the key is missing and, only then, deletes it with its subkeys
// at destruction.
const wchar_t kToolkitKey[] = L"Software\\QtProject";

} // namespace

ToolkitSettingsCleanup::ToolkitSettingsCleanup()
{
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, kToolkitKey, 0, KEY_READ, &key);
    if (opened == ERROR_SUCCESS)
        RegCloseKey(key);
    // Any other failure, such as denied access, must not lead to deletion.
    m_removeAtEnd = opened == ERROR_FILE_NOT_FOUND;
}

ToolkitSettingsCleanup::~ToolkitSettingsCleanup()
{
    if (m_removeAtEnd)
        RegDeleteTreeW(HKEY_CURRENT_USER, kToolkitKey);
}

} // namespace vyrn::app
