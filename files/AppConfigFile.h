// appConfig.xml as a document: where it lives, how it is read and written. What its
// attributes mean is the configuration's business (config/AppConfigRecord.h).
#pragma once

#include "files/XmlParser.h"
#include "support/SafeFile.h"

#include <filesystem>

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
// later WriteAppConfig goes to the same path.
void OpenAppConfig(const std::filesystem::path& path);
bool WriteAppConfig();
// The AppConfig element of g_xmlAppConfig (null before OpenAppConfig).
XMLNode AppConfigRoot();
// The path OpenAppConfig was given.
const std::filesystem::path& AppConfigPath();

// Why the file could not be read at OpenAppConfig (ok when it was read or is not there).
// Such a file is never written over: WriteAppConfig then fails with this cause.
const FileStatus& AppConfigReadStatus();
// Why the last write of the file failed (ok after a successful one).
const FileStatus& AppConfigWriteStatus();
