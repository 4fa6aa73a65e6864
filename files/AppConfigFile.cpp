#include "files/AppConfigFile.h"

#include "support/KeltoCommon.h"
#include "support/SafeFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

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
// The bytes of a file that did not parse to the end, kept as "<file>.bak" before the
// first write replaces them: the rewrite would lose everything after the error.
std::string g_unparsedOriginal;
bool g_backupPending = false;
// A file that is there but could not be read is never written over: its contents,
// whatever they are, were not seen.
FileStatus g_readStatus;
FileStatus g_writeStatus;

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

} // namespace

bool IsInstallPrefixBin(const fs::path& folder)
{
    if (folder.filename() != "bin")
        return false;
    std::error_code error;
    return fs::is_regular_file(folder.parent_path() / kDesktopEntry, error);
}

bool IsInstalledCopy(const ProgramPlace& place)
{
    return place.underInstallPrefix || !place.folderWritable;
}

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
    if (IsInstalledCopy(place)) {
        // Only the user reads the state; a failure shows later as a failed write.
        std::error_code error;
        if (fs::create_directories(path.parent_path(), error))
            fs::permissions(path.parent_path(), fs::perms::owner_all, error);
        if (error)
            DbgOutputA(DBG_ERROR, "cannot make %s: %s", path.parent_path().c_str(), error.message().c_str());
    }
    OpenAppConfig(path);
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

void OpenAppConfig(const fs::path& path)
{
    g_path = path;
    g_backupPending = false;
    g_unparsedOriginal.clear();
    g_readStatus = {};
    g_writeStatus = {};

    char* data = nullptr;
    FileStatus read;
    const std::size_t size = ReadFileDataW(path, &data, &read);
    if (!read.ok() && !isMissing(read)) {
        DbgOutputA(DBG_ERROR, "cannot read %s: %s; using the defaults and leaving the file as it is",
                   path.c_str(), read.cause().c_str());
        g_readStatus = read;
    }
    if (data && isBlank(std::string_view(data, size))) {
        ReleaseFileData(data);
        data = nullptr;
    }
    if (data) {
        const XMLLoadStatus status = g_xmlAppConfig.Load(data, size);
        if (!status.complete) {
            DbgOutputA(DBG_ERROR, "%s: %s at offset %td; using what was read before it",
                       path.c_str(), status.description.c_str(), status.offset);
            g_unparsedOriginal.assign(data, size);
            g_backupPending = true;
        }
        ReleaseFileData(data);
    } else {
        g_xmlAppConfig.Load("", 0);
    }

    XMLNode root = g_xmlAppConfig.Root();
    if (root.FindChild(kRootElement).IsNull()) {
        root.AppendChild(kRootElement);
        WriteAppConfig();
    }
}

bool WriteAppConfig()
{
    if (g_path.empty())
        return false;
    if (!g_readStatus.ok()) {
        g_writeStatus = g_readStatus;
        return false;
    }
    if (g_backupPending) {
        if (!keepBackup())
            return false; // never replace the only copy of what could not be read
        g_backupPending = false;
        g_unparsedOriginal.clear();
    }
    return g_xmlAppConfig.Save(g_path, &g_writeStatus);
}
