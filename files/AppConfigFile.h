// appConfig.xml as a document: where it lives, how it is read and written. What its
// attributes mean is the configuration's business (config/AppConfigRecord.h).
#pragma once

#include "files/XmlParser.h"
#include "support/SafeFile.h"

#include <filesystem>

extern XMLParser g_xmlAppConfig;

// The file beside the executable.
std::filesystem::path DefaultAppConfigPath();

// Reads the file into g_xmlAppConfig (empty when it cannot be read) and makes sure the
// document has an AppConfig element, writing the file when it had to add one. Every
// later WriteAppConfig goes to the same path.
void OpenAppConfig(const std::filesystem::path& path = DefaultAppConfigPath());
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
