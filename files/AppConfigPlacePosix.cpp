// SPDX-License-Identifier: Apache-2.0
// Where a Linux copy keeps appConfig.xml: a portable copy beside the executable; an installed
// one (PREFIX/bin, or a folder the user may not write) in $XDG_CONFIG_HOME/vyrntool, else
// ~/.config/vyrntool.
#include "files/AppConfigPlace.h"

#include "support/Paths.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace vyrn::files {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "appConfig.xml";
// The folder in the user's configuration folder, named after the program.
constexpr const char* kStateFolderName = "vyrntool";
// Installed beside the programs by dist/linux; its presence marks PREFIX/bin.
constexpr const char* kDesktopEntry = "share/applications/com.kelto.VyrnTool.desktop";

} // namespace

bool isInstallPrefixBin(const fs::path& folder)
{
    if (folder.filename() != "bin")
        return false;
    std::error_code error;
    return fs::is_regular_file(folder.parent_path() / kDesktopEntry, error);
}

fs::path appConfigPathFor(const ProgramPlace& place, const UserFolders& user)
{
    if (!isInstalledCopy(place))
        return CombinePathNameW(place.folder, kFileName);
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rule says.
    fs::path base;
    if (!user.xdgConfigHome.empty() && fs::path(user.xdgConfigHome).is_absolute())
        base = user.xdgConfigHome;
    else
        base = fs::path(user.home) / ".config";
    return base / kStateFolderName / kFileName;
}

ProgramPlace currentProgramPlace()
{
    ProgramPlace place;
    place.folder = GetProgramPathW();
    place.folderWritable = !place.folder.empty() && ::access(place.folder.c_str(), W_OK) == 0;
    place.underInstallPrefix = isInstallPrefixBin(place.folder);
    return place;
}

UserFolders currentUserFolders()
{
    UserFolders user;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"))
        user.xdgConfigHome = xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        user.home = home;
    else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        user.home = entry->pw_dir;
    return user;
}

} // namespace vyrn::files
