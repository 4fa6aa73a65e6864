// SPDX-License-Identifier: Apache-2.0
// What AppConfigPlacePosix.cpp and AppConfigPlaceWindows.cpp share: which copy is an
// installed one, and the path of the running copy.
#include "files/AppConfigPlace.h"

namespace vyrn::files {

namespace fs = std::filesystem;

bool isInstalledCopy(const ProgramPlace& place)
{
    return place.underInstallPrefix || !place.folderWritable;
}

bool isInstalledCopy()
{
    return isInstalledCopy(currentProgramPlace());
}

fs::path defaultAppConfigPath()
{
    return appConfigPathFor(currentProgramPlace(), currentUserFolders());
}

} // namespace vyrn::files
