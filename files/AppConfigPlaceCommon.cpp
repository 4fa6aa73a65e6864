// SPDX-License-Identifier: Apache-2.0
// What AppConfigPlacePosix.cpp and AppConfigPlaceWindows.cpp share: which copy is an
// installed one, and the path of the running copy.
#include "files/AppConfigPlace.h"

namespace vyrn::files {

namespace fs = std::filesystem;

bool IsInstalledCopy(const ProgramPlace& place)
{
    return place.underInstallPrefix || !place.folderWritable;
}

bool IsInstalledCopy()
{
    return IsInstalledCopy(CurrentProgramPlace());
}

fs::path DefaultAppConfigPath()
{
    return AppConfigPathFor(CurrentProgramPlace(), CurrentUserFolders());
}

} // namespace vyrn::files
