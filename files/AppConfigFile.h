// SPDX-License-Identifier: Apache-2.0
// appConfig.xml as a document: where it lives, how it is read and written. What its
// attributes mean is the configuration's business (config/AppConfigRecord.h).
#pragma once

#include "files/XmlParser.h"
#include "support/SafeFile.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

extern XMLParser g_xmlAppConfig;

// Where the program runs from, as far as deciding where its state lives.
struct ProgramPlace
{
    std::filesystem::path folder;   // the executable's folder
    bool folderWritable = true;     // by the user running it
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
bool IsInstalledCopy(const ProgramPlace& place);
// appConfig.xml for that place: beside the executable, or
// $XDG_CONFIG_HOME/vyrntool (else ~/.config/vyrntool) in an installed copy.
std::filesystem::path AppConfigPathFor(const ProgramPlace& place, const UserFolders& user);
// PREFIX/bin of an install: a folder named bin whose PREFIX holds the desktop entry.
bool IsInstallPrefixBin(const std::filesystem::path& folder);

ProgramPlace CurrentProgramPlace();
UserFolders CurrentUserFolders();
bool IsInstalledCopy();
std::filesystem::path DefaultAppConfigPath();

// Opens the file at AppConfigPathFor(place, user), first making its folder (0700) when
// an installed copy runs for the first time. OpenAppConfig() does so for this process.
void OpenAppConfigFor(const ProgramPlace& place, const UserFolders& user);
void OpenAppConfig();
// Reads the file into g_xmlAppConfig (empty when it cannot be read) and makes sure the
// document has an AppConfig element, writing the file when it had to add one. Every
// later save goes to the same path.
void OpenAppConfig(const std::filesystem::path& path);
// Stores the attributes the program owns. The file is read again as it is on disk now, under
// a lock that every save of the same file takes (another window, vyrnctl); `setOwned` sets
// the program's attributes on its AppConfig element (added when there is none), and every
// other attribute, element and comment is written back as it was. A file that cannot be
// read now, or that no longer parses to the end, is not written over (AppConfigWriteStatus
// tells why). After a save g_xmlAppConfig holds what was written.
bool SaveAppConfigAttributes(const std::function<void(XMLNode& appConfig)>& setOwned);
// An attribute of AppConfig as the file holds it now (hand edits made while the program
// runs included); what g_xmlAppConfig holds when the file cannot be read now; nothing when
// there is no file or no such attribute.
std::optional<std::string> CurrentAppConfigAttribute(const char* name);
// The AppConfig element of g_xmlAppConfig (null before OpenAppConfig).
XMLNode AppConfigRoot();
// The path OpenAppConfig was given.
const std::filesystem::path& AppConfigPath();

// Why the file could not be read at OpenAppConfig (ok when it was read or is not there).
// Such a file is never written over: a save then fails with this cause.
const FileStatus& AppConfigReadStatus();
// Why the last write of the file failed (ok after a successful one).
const FileStatus& AppConfigWriteStatus();

// What keeps the file's folder from holding it, found at OpenAppConfig: `path` is the
// folder, or the file that stands where a folder of the path should be; `status` is
// ENOTDIR for such a file, else why the folder could not be made. Empty `path` when nothing
// is in the way (a folder that is merely missing is not reported here).
struct AppConfigFolderProblem
{
    std::filesystem::path path;
    FileStatus status;
    bool any() const { return !path.empty(); }
};
const AppConfigFolderProblem& AppConfigFolderStatus();
