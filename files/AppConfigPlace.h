// SPDX-License-Identifier: Apache-2.0
// Where appConfig.xml lives: beside a portable copy, in the user's folders for an installed
// one. AppConfigPlacePosix.cpp and AppConfigPlaceWindows.cpp read the facts that decide from
// their system; AppConfigPlaceCommon.cpp holds the rule they share.
#pragma once

#include <filesystem>
#include <string>

namespace vyrn::files {

// Where the program runs from, as far as deciding where its state lives.
struct ProgramPlace
{
    std::filesystem::path folder;    // the executable's folder
    bool folderWritable = true;      // by the user running it
    bool underInstallPrefix = false; // PREFIX/bin with the desktop entry in PREFIX/share
};
// The user's folders from the environment (empty when unset).
struct UserFolders
{
    std::string xdgConfigHome;
    std::string home;
};

// A portable copy keeps its files beside the executable; an installed one cannot, and
// keeps them in the user's configuration folder.
bool isInstalledCopy(const ProgramPlace& place);
// appConfig.xml for that place: beside the executable, or
// $XDG_CONFIG_HOME/vyrntool (else ~/.config/vyrntool) in an installed copy.
std::filesystem::path appConfigPathFor(const ProgramPlace& place, const UserFolders& user);
// PREFIX/bin of an install: a folder named bin whose PREFIX holds the desktop entry.
bool isInstallPrefixBin(const std::filesystem::path& folder);

ProgramPlace currentProgramPlace();
UserFolders currentUserFolders();
bool isInstalledCopy();
std::filesystem::path defaultAppConfigPath();

} // namespace vyrn::files
