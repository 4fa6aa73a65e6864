// SPDX-License-Identifier: Apache-2.0
#include "files/AppConfigFile.h"

#include "support/Debug.h"
#include "support/SafeFile.h"
#include "support/System.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

namespace vyrn::files {

using support::FILE_NOT_WELL_FORMED;
using support::FileStatus;
using support::FolderLock;
using support::pathText;
using support::readRegularFile;
using support::replaceFileSafely;

namespace fs = std::filesystem;

namespace {

constexpr const char* kRootElement = "AppConfig";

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
    disk.read = readRegularFile(path, disk.bytes, kMaxAppConfigBytes);
    if (isMissing(disk.read))
        disk.read = {};
    if (disk.read.ok() && !isBlank(disk.bytes))
        disk.parse = document.Load(disk.bytes.data(), disk.bytes.size(), XMLParser::Keep::HandWritten);
    else
        document.Load("", 0);
    return disk;
}

// Where a damaged file is kept: "<file>.damaged", or "<file>.damaged-N" when an earlier one
// with other contents (or something that is not a file) holds that name, so that nothing
// kept is ever overwritten.
fs::path keptName(const fs::path& file, const std::string& bytes)
{
    fs::path candidate;
    for (int n = 1; n <= 1000; ++n) {
        candidate = file;
        candidate += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
        std::error_code error;
        if (!fs::exists(fs::symlink_status(candidate, error)))
            return candidate;
        std::string held;
        if (readRegularFile(candidate, held, kMaxAppConfigBytes).ok() && held == bytes)
            return candidate;
    }
    return candidate;
}

} // namespace

XMLNode appConfigElement(XMLParser& document, bool add)
{
    XMLNode root = document.Root();
    XMLNode element = root.FindChild(kRootElement);
    if (element.IsNull() && add)
        element = root.AppendChild(kRootElement);
    return element;
}

AppConfigDocument::AppConfigDocument(fs::path path) : m_path(std::move(path))
{
    m_folderProblem = fileInTheWay(m_path);
    if (m_folderProblem.any()) {
        DbgOutputA(DBG_ERROR, "%s is not a folder: the settings cannot be kept in it", pathText(m_folderProblem.path).c_str());
    } else if (const fs::path folder = m_path.parent_path(); !folder.empty()) {
        std::error_code error;
        if (fs::create_directories(folder, error))
            fs::permissions(folder, fs::perms::owner_all, error);
        if (error) {
            DbgOutputA(DBG_ERROR, "cannot make %s: %s", pathText(folder).c_str(), error.message().c_str());
            m_folderProblem = {folder, {error.value()}};
        }
    }

    const FolderLock lock(m_path);
    const DiskDocument disk = readFromDisk(m_path, m_document);
    if (!disk.read.ok()) {
        DbgOutputA(DBG_ERROR, "cannot read %s: %s; using the defaults and leaving the file as it is",
                   pathText(m_path).c_str(), disk.read.cause().c_str());
        m_readStatus = disk.read;
    }
    if (!disk.parse.complete) {
        // What comes before the error may be cut anywhere: none of it is used.
        m_document.Load("", 0);
        m_unparsedOriginal = disk.bytes;
        m_backupPending = true;
        // Each front end says so in its own words (damage()).
        m_damage = {disk.parse.line, disk.parse.description, keptName(m_path, disk.bytes)};
    }

    if (appConfigElement(m_document, false).IsNull()) {
        appConfigElement(m_document, true);
        if (m_readStatus.ok() && !m_backupPending)
            write(m_document);
        else
            m_writeStatus = m_readStatus;
    }
}

XMLNode AppConfigDocument::root() const
{
    return m_document.Root().FindChild(kRootElement);
}

bool AppConfigDocument::write(const XMLParser& document)
{
    // Indentation makes a save larger than what it read: a file the next start would not
    // read is not written.
    const std::string text = document.ToText();
    if (text.size() > kMaxAppConfigBytes) {
        DbgOutputA(DBG_ERROR, "%s: not saved: it would be %zu bytes, more than the %zu that are read",
                   pathText(m_path).c_str(), text.size(), kMaxAppConfigBytes);
        m_writeStatus = {EFBIG};
        return false;
    }
    if (m_backupPending) {
        // The name the user was given, unless something else has taken it since.
        m_damage.keptAs = keptName(m_path, m_unparsedOriginal);
        m_writeStatus = replaceFileSafely(m_damage.keptAs, m_unparsedOriginal);
        if (!m_writeStatus.ok())
            return false; // never replace the only copy of what could not be read
    }
    m_writeStatus = replaceFileSafely(m_path, text);
    if (!m_writeStatus.ok())
        return false; // the damaged file is still there: the next save keeps it again
    if (m_backupPending) {
        m_backupPending = false;
        m_damage.kept = true;
        m_unparsedOriginal.clear();
    }
    return true;
}

bool AppConfigDocument::rewrite(const std::function<void(XMLParser& onDisk)>& change)
{
    if (m_path.empty())
        return false;
    // What could not be read at the open was never seen; the program runs with defaults
    // that must not replace it, even should it become readable later.
    if (!m_readStatus.ok()) {
        m_writeStatus = m_readStatus;
        return false;
    }
    const FolderLock lock(m_path);
    XMLParser document;
    const DiskDocument disk = readFromDisk(m_path, document);
    if (!disk.read.ok()) {
        DbgOutputA(DBG_ERROR, "cannot read %s: %s; not saved, the file is left as it is", pathText(m_path).c_str(),
                   disk.read.cause().c_str());
        m_writeStatus = disk.read;
        return false;
    }
    if (!disk.parse.complete && !(m_backupPending && disk.bytes == m_unparsedOriginal)) {
        DbgOutputA(DBG_ERROR, "%s: %s at offset %td; not saved, the file is left as it is", pathText(m_path).c_str(),
                   disk.parse.description.c_str(), disk.parse.offset);
        m_writeStatus = {FILE_NOT_WELL_FORMED};
        return false;
    }
    if (disk.parse.complete) {
        // The damaged file of the open has since been replaced: nothing of it is left to keep.
        m_backupPending = false;
        m_unparsedOriginal.clear();
        m_damage = {};
    } else {
        // Still the damaged file of the open: the new one holds only what is in use.
        document.Load("", 0);
    }
    change(document);
    if (!write(document))
        return false;
    m_document.Swap(document);
    return true;
}

std::optional<std::string> AppConfigDocument::currentAttribute(const char* name) const
{
    XMLParser document;
    const DiskDocument disk = readFromDisk(m_path, document);
    // Nothing of a file that does not parse is used: the held document stands in for it.
    const bool sound = disk.read.ok() && disk.parse.complete;
    const XMLNode root = (sound ? document : m_document).Root().FindChild(kRootElement);
    if (const char* value = root.GetAttribute(name))
        return std::string(value);
    return std::nullopt;
}

} // namespace vyrn::files
