// SPDX-License-Identifier: Apache-2.0
// Where a Windows copy keeps appConfig.xml: a portable copy (unzipped anywhere the user may
// write) beside vyrntool.exe; an installed one, in Program Files or per user, in
// %APPDATA%\vyrntool. The installer's uninstaller beside the programs marks an install.
#include "files/AppConfigPlace.h"

#include "support/Paths.h"
#include "support/System.h"
#include "support/WideText.h"

#include <shlobj.h>
#include <windows.h>

namespace vyrn::files {

using support::narrowToUtf8;
using support::pathFromUtf8;

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "appConfig.xml";
constexpr const char* kStateFolderName = "vyrntool";
constexpr const wchar_t* kUninstaller = L"uninstall.exe";

// Whether the user may make files in `folder` (its ACL, a read-only medium): tried, since
// the rights Windows grants are not read off an attribute.
bool mayWriteIn(const fs::path& folder)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const fs::path probe = folder / (L".vyrntool-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount() + attempt));
        const HANDLE file = CreateFileW(probe.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

} // namespace

bool isInstallPrefixBin(const fs::path& folder)
{
    std::error_code error;
    return !folder.empty() && fs::is_regular_file(folder / kUninstaller, error);
}

fs::path appConfigPathFor(const ProgramPlace& place, const UserFolders& user)
{
    if (!isInstalledCopy(place))
        return CombinePathNameW(place.folder, kFileName);
    // On Windows `home` holds the roaming application-data folder (%APPDATA%).
    return pathFromUtf8(user.home) / kStateFolderName / kFileName;
}

ProgramPlace currentProgramPlace()
{
    ProgramPlace place;
    place.folder = GetProgramPathW();
    place.folderWritable = !place.folder.empty() && mayWriteIn(place.folder);
    place.underInstallPrefix = isInstallPrefixBin(place.folder);
    return place;
}

UserFolders currentUserFolders()
{
    UserFolders user;
    PWSTR folder = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &folder) == S_OK && folder)
        user.home = narrowToUtf8(folder);
    CoTaskMemFree(folder);
    if (user.home.empty()) {
        if (const wchar_t* appData = _wgetenv(L"APPDATA"))
            user.home = narrowToUtf8(appData);
    }
    return user;
}

} // namespace vyrn::files
