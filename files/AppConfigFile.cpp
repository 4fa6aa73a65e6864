// SPDX-License-Identifier: Apache-2.0
#include "files/AppConfigFile.h"

#include "support/KeltoCommon.h"
#include "support/SafeFile.h"
#include "support/System.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

XMLParser g_xmlAppConfig;

namespace {

constexpr const char* kFileName = "appConfig.xml";
constexpr const char* kRootElement = "AppConfig";
// The folder in the user's configuration folder, named after the program.
constexpr const char* kStateFolderName = "vyrntool";
// Installed beside the programs by dist/linux; its presence marks PREFIX/bin.
constexpr const char* kDesktopEntry = "share/applications/com.kelto.VyrnTool.desktop";

fs::path g_path;
// The bytes of a file that did not parse to the end at start-up, kept as "<file>.bak"
// before the first write replaces them: the rewrite would lose everything after the error.
// The program runs with what was read before it, so only these bytes are replaced that way;
// a file damaged later (a hand edit while the program runs) is not written over.
std::string g_unparsedOriginal;
bool g_backupPending = false;
// A file that is there but could not be read is never written over: its contents,
// whatever they are, were not seen.
FileStatus g_readStatus;
FileStatus g_writeStatus;
AppConfigFolderProblem g_folderProblem;

bool keepBackup()
{
    fs::path backup = g_path;
    backup += ".bak";
    g_writeStatus = ReplaceFileSafely(backup, g_unparsedOriginal);
    return g_writeStatus.ok();
}

bool isMissing(const FileStatus& status)
{
    return status.error == ENOENT || status.error == ENOTDIR;
}

// Nothing but white space (after a UTF-8 byte-order mark): nothing worth a backup.
bool isBlank(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The first of the file's folders, from the nearest up, that exists but is no folder.
AppConfigFolderProblem fileInTheWay(const fs::path& file)
{
    for (fs::path folder = file.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        std::error_code error;
        if (const fs::file_status st = fs::status(folder, error); !error && fs::exists(st)) {
            if (fs::is_directory(st))
                return {};
            return {folder, {ENOTDIR}};
        }
        if (folder == folder.parent_path())
            break;
    }
    return {};
}

// The file as it is on disk now, parsed with what the user wrote by hand. An empty document
// when there is no file (or only white space).
struct DiskDocument
{
    FileStatus read;
    std::string bytes;
    XMLLoadStatus parse;
};

DiskDocument readFromDisk(const fs::path& path, XMLParser& document)
{
    DiskDocument disk;
    disk.read = ReadRegularFile(path, disk.bytes);
    if (isMissing(disk.read))
        disk.read = {};
    if (disk.read.ok() && !isBlank(disk.bytes))
        disk.parse = document.Load(disk.bytes.data(), disk.bytes.size(), XMLParser::Keep::HandWritten);
    else
        document.Load("", 0);
    return disk;
}

bool writeDocument(const XMLParser& document)
{
    if (g_backupPending) {
        if (!keepBackup())
            return false; // never replace the only copy of what could not be read
        g_backupPending = false;
        g_unparsedOriginal.clear();
    }
    return document.Save(g_path, &g_writeStatus);
}

} // namespace

#ifndef _WIN32 // AppConfigPlaceWin32.cpp
bool IsInstallPrefixBin(const fs::path& folder)
{
    if (folder.filename() != "bin")
        return false;
    std::error_code error;
    return fs::is_regular_file(folder.parent_path() / kDesktopEntry, error);
}

#endif

bool IsInstalledCopy(const ProgramPlace& place)
{
    return place.underInstallPrefix || !place.folderWritable;
}

#ifndef _WIN32 // AppConfigPlaceWin32.cpp
fs::path AppConfigPathFor(const ProgramPlace& place, const UserFolders& user)
{
    if (!IsInstalledCopy(place))
        return CombinePathNameW(place.folder, kFileName);
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rule says.
    fs::path base;
    if (!user.xdgConfigHome.empty() && fs::path(user.xdgConfigHome).is_absolute())
        base = user.xdgConfigHome;
    else
        base = fs::path(user.home) / ".config";
    return base / kStateFolderName / kFileName;
}

ProgramPlace CurrentProgramPlace()
{
    ProgramPlace place;
    place.folder = GetProgramPathW();
    place.folderWritable = !place.folder.empty() && ::access(place.folder.c_str(), W_OK) == 0;
    place.underInstallPrefix = IsInstallPrefixBin(place.folder);
    return place;
}

UserFolders CurrentUserFolders()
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

#endif

bool IsInstalledCopy()
{
    return IsInstalledCopy(CurrentProgramPlace());
}

fs::path DefaultAppConfigPath()
{
    return AppConfigPathFor(CurrentProgramPlace(), CurrentUserFolders());
}

void OpenAppConfig()
{
    OpenAppConfigFor(CurrentProgramPlace(), CurrentUserFolders());
}

void OpenAppConfigFor(const ProgramPlace& place, const UserFolders& user)
{
    const fs::path path = AppConfigPathFor(place, user);
    std::error_code error;
    if (IsInstalledCopy(place)) {
        // Only the user reads the state.
        if (fs::create_directories(path.parent_path(), error))
            fs::permissions(path.parent_path(), fs::perms::owner_all, error);
        if (error)
            DbgOutputA(DBG_ERROR, "cannot make %s: %s", PathText(path.parent_path()).c_str(), error.message().c_str());
    }
    OpenAppConfig(path);
    if (error && !g_folderProblem.any())
        g_folderProblem = {path.parent_path(), {error.value()}};
}

XMLNode AppConfigRoot()
{
    return g_xmlAppConfig.Root().FindChild(kRootElement);
}

const fs::path& AppConfigPath()
{
    return g_path;
}

const FileStatus& AppConfigReadStatus()
{
    return g_readStatus;
}

const FileStatus& AppConfigWriteStatus()
{
    return g_writeStatus;
}

const AppConfigFolderProblem& AppConfigFolderStatus()
{
    return g_folderProblem;
}

void OpenAppConfig(const fs::path& path)
{
    g_path = path;
    g_backupPending = false;
    g_unparsedOriginal.clear();
    g_readStatus = {};
    g_writeStatus = {};
    g_folderProblem = fileInTheWay(path);
    if (g_folderProblem.any())
        DbgOutputA(DBG_ERROR, "%s is not a folder: the settings cannot be kept in it", PathText(g_folderProblem.path).c_str());

    const FolderLock lock(path);
    const DiskDocument disk = readFromDisk(path, g_xmlAppConfig);
    if (!disk.read.ok()) {
        DbgOutputA(DBG_ERROR, "cannot read %s: %s; using the defaults and leaving the file as it is",
                   PathText(path).c_str(), disk.read.cause().c_str());
        g_readStatus = disk.read;
    }
    if (!disk.parse.complete) {
        DbgOutputA(DBG_ERROR, "%s: %s at offset %td; using what was read before it",
                   PathText(path).c_str(), disk.parse.description.c_str(), disk.parse.offset);
        g_unparsedOriginal = disk.bytes;
        g_backupPending = true;
    }

    XMLNode root = g_xmlAppConfig.Root();
    if (root.FindChild(kRootElement).IsNull()) {
        root.AppendChild(kRootElement);
        if (g_readStatus.ok())
            writeDocument(g_xmlAppConfig);
        else
            g_writeStatus = g_readStatus;
    }
}

bool SaveAppConfigAttributes(const std::function<void(XMLNode& appConfig)>& setOwned)
{
    if (g_path.empty())
        return false;
    // What could not be read at start-up was never seen; the program runs with defaults
    // that must not replace it, even should it become readable later.
    if (!g_readStatus.ok()) {
        g_writeStatus = g_readStatus;
        return false;
    }
    const FolderLock lock(g_path);
    XMLParser document;
    const DiskDocument disk = readFromDisk(g_path, document);
    if (!disk.read.ok()) {
        DbgOutputA(DBG_ERROR, "cannot read %s: %s; not saved, the file is left as it is", PathText(g_path).c_str(),
                   disk.read.cause().c_str());
        g_writeStatus = disk.read;
        return false;
    }
    if (!disk.parse.complete && !(g_backupPending && disk.bytes == g_unparsedOriginal)) {
        DbgOutputA(DBG_ERROR, "%s: %s at offset %td; not saved, the file is left as it is", PathText(g_path).c_str(),
                   disk.parse.description.c_str(), disk.parse.offset);
        g_writeStatus = {FILE_NOT_WELL_FORMED};
        return false;
    }
    if (disk.parse.complete) {
        // The damaged start-up file has since been replaced: nothing of it is left to keep.
        g_backupPending = false;
        g_unparsedOriginal.clear();
    }
    XMLNode root = document.Root().FindChild(kRootElement);
    if (root.IsNull())
        root = document.Root().AppendChild(kRootElement);
    setOwned(root);
    if (!writeDocument(document))
        return false;
    g_xmlAppConfig.Swap(document);
    return true;
}

std::optional<std::string> CurrentAppConfigAttribute(const char* name)
{
    XMLParser document;
    const DiskDocument disk = readFromDisk(g_path, document);
    const XMLNode root = (disk.read.ok() ? document : g_xmlAppConfig).Root().FindChild(kRootElement);
    if (const char* value = root.GetAttribute(name))
        return std::string(value);
    return std::nullopt;
}
