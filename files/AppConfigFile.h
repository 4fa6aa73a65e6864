// SPDX-License-Identifier: Apache-2.0
// appConfig.xml as a document: how it is read and written (where it lives:
// files/AppConfigPlace.h). What its attributes mean is the configuration's business
// (config/AppConfigRecord.h).
#pragma once

#include "files/XmlParser.h"
#include "support/SafeFile.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vyrn::files {

// The largest appConfig.xml read: a file of some 2 KB (ten threshold rows, the port lists,
// a user's comments) hundreds of times over, still read and written in milliseconds. A
// larger one is not read, so it is never written over (EFBIG).
constexpr std::size_t kMaxAppConfigBytes = 1024 * 1024;

// What keeps the file's folder from holding it, found at the open: `path` is the
// folder, or the file that stands where a folder of the path should be; `status` is
// ENOTDIR for such a file, else why the folder could not be made. Empty `path` when nothing
// is in the way.
struct AppConfigFolderProblem
{
    std::filesystem::path path;
    support::FileStatus status;
    bool any() const { return !path.empty(); }
};

// A file that did not parse when it was opened (cut short, a typo, nested too deep): none
// of it is used, and it stays as it is until the first save, which keeps it whole as
// `keptAs` beside the new file. Empty `description` when the file parsed.
struct AppConfigDamage
{
    int line = 0;            // where the parse stopped, from 1
    std::string description; // what stopped it
    std::filesystem::path keptAs;
    bool kept = false; // a save has moved it there
    bool any() const { return !description.empty(); }
};

// The appConfig.xml document of one run: its path, what was read from it and why it could
// not be. Whoever opens it passes it to what reads or stores settings; what its attributes
// mean is config/'s business (config/AppConfigRecord.h).
class AppConfigDocument
{
public:
    // Makes the file's folder when it is missing (0700: only the user reads the state),
    // reads the file (an empty document when it cannot be read or does not parse) and makes
    // sure the document has an AppConfig element, writing the file when it had to add one to
    // a file that parsed. Every later save goes to the same path.
    explicit AppConfigDocument(std::filesystem::path path);
    AppConfigDocument(const AppConfigDocument&) = delete;
    AppConfigDocument& operator=(const AppConfigDocument&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The AppConfig element as it was read at the open, or as the last save wrote it.
    XMLNode root() const;
    // An attribute of AppConfig as the file holds it now (hand edits made while the program
    // runs included); what the held document has when the file cannot be read now; nothing
    // when there is no file or no such attribute.
    std::optional<std::string> currentAttribute(const char* name) const;

    // Locked read-modify-write: the file is read again as it is on disk now, under a lock
    // that every save of the same file takes (another window, vyrnctl); `change` gets that
    // document and the file is written from it. A file that could not be read at the open,
    // cannot be read now, or no longer parses to the end, is not written over (writeStatus()
    // tells why); one that did not parse at the open and is still as it was then is kept as
    // damage().keptAs, and `change` gets an empty document. After a save the held document
    // is what was written.
    bool rewrite(const std::function<void(XMLParser& onDisk)>& change);

    // Why the file could not be read at the open (ok when it was read or is not there).
    // Such a file is never written over: a save then fails with this cause.
    const support::FileStatus& readStatus() const { return m_readStatus; }
    // Why the last write of the file failed (ok after a successful one).
    const support::FileStatus& writeStatus() const { return m_writeStatus; }
    const AppConfigFolderProblem& folderStatus() const { return m_folderProblem; }
    const AppConfigDamage& damage() const { return m_damage; }

private:
    bool write(const XMLParser& document);

    std::filesystem::path m_path;
    XMLParser m_document;
    // The bytes of a file that did not parse at the open, kept as m_damage.keptAs before the
    // first write replaces them. Only these bytes are replaced that way; a file damaged later
    // (a hand edit while the program runs) is not written over.
    std::string m_unparsedOriginal;
    bool m_backupPending = false;
    AppConfigDamage m_damage;
    // A file that is there but could not be read is never written over: its contents,
    // whatever they are, were not seen.
    support::FileStatus m_readStatus;
    support::FileStatus m_writeStatus;
    AppConfigFolderProblem m_folderProblem;
};

// The AppConfig element of `document`; with `add`, appended when there is none.
XMLNode appConfigElement(XMLParser& document, bool add);

} // namespace vyrn::files
