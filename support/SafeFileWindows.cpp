// SPDX-License-Identifier: Apache-2.0
// The Windows form of SafeFilePosix.cpp: wide paths throughout, a temporary made with
// CREATE_NEW and held without sharing until it is moved over the file (so a running save's
// temporary cannot be taken for a stray one), FlushFileBuffers before the move, and
// MoveFileExW with MOVEFILE_WRITE_THROUGH. A read-only file, or one the user's rights do not
// let him write, stays as it is.
#include "support/SafeFile.h"

#include "support/Debug.h"
#include "support/System.h"
#include "support/WideText.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <sys/stat.h>
#include <windows.h>

namespace vyrn::support {

namespace fs = std::filesystem;

namespace {

// Reads and replaces whole files through Win32 handles, reporting failures as errno values or
// FILE_NOT_REGULAR. A replacement follows links, checks the old file, fills a temporary beside it
// and moves that over the name; when the folder refuses a temporary but the file exists, the text
// goes into the file itself. Both routes end in writeThroughCalls, which takes over the handle.
// Nothing here takes FolderLock itself, so a caller that reads, changes and replaces must hold it
// around the whole sequence.
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kRandomPart = 6;

// Call this straight after the failing call: another Win32 call in between may overwrite the
// thread's last error.
int lastErrno()
{
    return errnoFromWin32(GetLastError());
}

// Said by the caller, in its own words: a line here too said it twice.
FileStatus failed(const fs::path&, int error)
{
    const FileStatus status{error};
    return status;
}

// Devices (\\.\COM3, NUL, CON) are never read or replaced as files.
bool isDeviceName(const std::wstring& name)
{
    return name.rfind(L"\\\\.\\", 0) == 0 || name.rfind(L"\\\\?\\GLOBALROOT", 0) == 0;
}

// What a name refers to, seen without opening it. A device counts as existing but not regular, so
// callers answer FILE_NOT_REGULAR; error is set only when the lookup failed.
struct Attributes
{
    bool exists = false;
    bool regular = false;
    bool readOnly = false;
    int error = 0;
};

Attributes attributesOf(const std::wstring& name)
{
    Attributes a;
    if (isDeviceName(name)) {
        a.exists = true;
        return a;
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
        a.error = lastErrno();
        return a;
    }
    a.exists = true;
    a.regular = (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    a.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return a;
}

// Asks the open handle, not the path, so the answer holds for the object actually opened even if
// the name changed since attributesOf looked.
bool isDiskFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info)
           && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Written through the save calls, so a test can make a step fail as on Linux.
int writeThroughCalls(SaveSystemCalls& calls, HANDLE file, const std::string& text, bool truncate)
{
    // From here the descriptor owns the handle, and calls.close closes both. Callers must not use
    // or close the handle after this function, whatever it returns.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        CloseHandle(file);
        return EIO;
    }
    int error = 0;
    std::size_t done = 0;
    while (!error && done < text.size()) {
        // _write takes an unsigned count and returns an int, so a piece stays at 1 GiB: 2.5 GiB
        // goes out as 1, 1 and 0.5.
        const std::size_t chunk = std::min<std::size_t>(text.size() - done, 1 << 30);
        const auto n = calls.write(fd, text.data() + done, chunk);
        if (n < 0)
            error = errno ? errno : EIO;
        else if (n == 0)
            error = EIO;
        else
            done += static_cast<std::size_t>(n);
    }
    // The file position now equals the text's length, so this cuts off an older, longer tail: 4
    // bytes written over 10 leave a file of 4.
    if (!error && truncate && !SetEndOfFile(file))
        error = lastErrno();
    if (!error && calls.fsync(fd) != 0)
        error = errno ? errno : EIO;
    const int closeError = calls.close(fd) != 0 ? (errno ? errno : EIO) : 0;
    return error ? error : closeError;
}

std::wstring randomPart()
{
    static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded once; later calls continue the same sequence. Process id and tick count help two
    // processes differ. The bounds 0 to 61 below match the 62 letters.
    static std::mt19937 random{std::random_device{}() ^ GetCurrentProcessId() ^ GetTickCount()};
    std::uniform_int_distribution<int> pick(0, 61);
    std::wstring part;
    for (std::size_t i = 0; i < kRandomPart; ++i)
        part += kLetters[pick(random)];
    return part;
}

// Length, prefix and letters must all fit: for the prefix ".a.txt." of 7 characters only names of
// 13 can pass, so ".a.txt.old" stays.
bool isTemporaryName(const std::wstring& entry, const std::wstring& prefix)
{
    if (entry.size() != prefix.size() + kRandomPart || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < entry.size(); ++i) {
        // The range check comes first because isalnum is defined only for unsigned char values and
        // EOF.
        if (entry[i] > 0x7f || !std::isalnum(static_cast<int>(entry[i])))
            return false;
    }
    return true;
}

// A running save holds its temporary without sharing, so only a killed save's goes.
void removeStrayTemporaries(const fs::path& folder, const std::wstring& name)
{
    const std::wstring prefix = L"." + name + L".";
    std::error_code error;
    // Best effort: a folder error ends the loop and a refused delete is passed over, since the
    // save itself has already succeeded.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (isTemporaryName(it->path().filename().wstring(), prefix))
            DeleteFileW(it->path().wstring().c_str());
    }
}

// Where no temporary can be made but the file may be written.
FileStatus writeInPlace(SaveSystemCalls& calls, const fs::path& path, const std::string& text)
{
    const HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return failed(path, lastErrno());
    if (!isDiskFile(file)) {
        CloseHandle(file);
        return failed(path, FILE_NOT_REGULAR);
    }
    const int error = writeThroughCalls(calls, file, text, true);
    return error ? failed(path, error) : FileStatus{};
}

// The key must come out the same in every process that shares a folder, so changing the constants
// or the folding would split the lock between builds. Lower-casing gives C:\Data and c:\data one
// key; the product wraps modulo 2^64.
std::uint64_t fnv1a(const std::wstring& text)
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (wchar_t c : text) {
        hash ^= static_cast<std::uint64_t>(towlower(c));
        hash *= 1099511628211ULL;
    }
    return hash;
}

} // namespace

// No lock on a folder handle on Windows: a named mutex per folder, which the system gives
// back when its holder dies, stands for it.
FolderLock::FolderLock(const fs::path& file, std::chrono::milliseconds wait)
{
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    // Different spellings of one folder, such as a relative and an absolute path, should reach the
    // same key; if resolving fails, the path as given is hashed.
    const fs::path real = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    wchar_t name[64];
    const unsigned long long key = fnv1a((ec ? folder : real).wstring());
    swprintf(name, 64, L"Global\\vyrntool-folder-%016llx", key);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    // Creating a name that already exists opens that mutex. The Global name spans login sessions;
    // the Local one, tried when Global is refused, covers only its own session.
    if (!mutex) {
        swprintf(name, 64, L"Local\\vyrntool-folder-%016llx", key);
        mutex = CreateMutexW(nullptr, FALSE, name);
    }
    if (!mutex) {
        DbgOutputA(DBG_WARNING, "cannot lock %s: error %lu", pathText(folder).c_str(), GetLastError());
        return;
    }
    const DWORD got = WaitForSingleObject(mutex, static_cast<DWORD>(wait.count()));
    // WAIT_ABANDONED also grants ownership: the previous holder ended without releasing. On a
    // timeout or failure m_mutex is not set, so the destructor has nothing to release.
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) {
        DbgOutputA(DBG_WARNING, "cannot lock %s: held by another program", pathText(folder).c_str());
        CloseHandle(mutex);
        return;
    }
    m_mutex = mutex;
    m_fd = 0;
}

// A mutex belongs to the thread that waited for it, so the object must be destroyed on that same
// thread for ReleaseMutex to work.
FolderLock::~FolderLock()
{
    if (m_mutex) {
        ReleaseMutex(m_mutex);
        CloseHandle(m_mutex);
    }
}

SaveSystemCalls SaveSystemCalls::system()
{
    SaveSystemCalls calls;
    calls.open = [](const char* path, int flags, mode_t mode) { return ::_open(path, flags | _O_BINARY, mode); };
    // _mktemp_s writes the chosen name into pattern, so the caller needs a writable buffer;
    // _O_EXCL makes the open fail if that name has been taken meanwhile.
    calls.makeTemporary = [](char* pattern) -> int {
        if (_mktemp_s(pattern, std::strlen(pattern) + 1) != 0)
            return -1;
        return ::_open(pattern, _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    };
    calls.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
        return ::_write(fd, data, static_cast<unsigned>(size));
    };
    calls.fsync = [](int fd) { return ::_commit(fd); };
    calls.close = [](int fd) { return ::_close(fd); };
    calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    return calls;
}

FileStatus readRegularFile(const fs::path& path, std::string& bytes, std::size_t maxBytes)
{
    bytes.clear();
    const std::wstring name = path.wstring();
    const Attributes a = attributesOf(name);
    if (!a.exists)
        return {a.error};
    if (!a.regular)
        return {FILE_NOT_REGULAR};
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {lastErrno()};
    FileStatus status;
    if (!isDiskFile(file))
        status.error = FILE_NOT_REGULAR;
    std::string chunk(kReadChunk, '\0');
    // The limit is checked before appending: with maxBytes 100000, a chunk of 65536 fits, but
    // 40000 more would make 105536 and gives EFBIG. Exactly maxBytes passes.
    while (status.ok()) {
        DWORD n = 0;
        if (!ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr))
            status.error = lastErrno();
        else if (n == 0)
            break;
        else if (bytes.size() + n > maxBytes)
            status.error = EFBIG;
        else
            bytes.append(chunk.data(), n);
    }
    CloseHandle(file);
    if (!status.ok())
        bytes.clear();
    return status;
}

FileStatus replaceFileSafely(const fs::path& requested, const std::string& text)
{
    SaveSystemCalls& calls = currentSaveSystemCalls();
    // A symbolic link is written through to its target, as on Linux.
    std::error_code ec;
    fs::path path = requested;
    for (int hop = 0; hop < 40 && fs::is_symlink(path, ec); ++hop) {
        const fs::path next = fs::read_symlink(path, ec);
        if (ec)
            return failed(requested, errnoFromWin32(static_cast<unsigned long>(ec.value())));
        // A relative link counts from the folder that holds it: D:\a\link pointing to b\f becomes
        // D:\a\b\f.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    const std::wstring name = path.wstring();
    const Attributes former = attributesOf(name);
    if (former.exists && !former.regular)
        return failed(path, FILE_NOT_REGULAR);
    if (former.exists && former.readOnly)
        return failed(path, EACCES);
    if (former.exists) {
        // The user's rights on the file itself (its ACL), not only the folder's.
        const HANDLE probe = CreateFileW(name.c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE)
            return failed(path, lastErrno());
        CloseHandle(probe);
    }

    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::wstring base = path.filename().wstring();
    fs::path temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD createError = 0;
    // Only a name collision tries again with fresh letters; success sets createError to 0 and
    // leaves the loop, as does any other error.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder / (L"." + base + L"." + randomPart());
        file = CreateFileW(temporary.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        createError = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (createError != ERROR_FILE_EXISTS && createError != ERROR_ALREADY_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        const int error = errnoFromWin32(createError);
        if (former.exists && error == EACCES)
            return writeInPlace(calls, path, text);
        return failed(path, error);
    }
    // A new file has no old tail to cut, hence false. The handle is spent after this call, so the
    // cleanup below goes by name.
    int error = writeThroughCalls(calls, file, text, false);
    // Reached only when writing, flushing and closing worked, so a failure before this leaves the
    // old content in place.
    if (!error && !MoveFileExW(temporary.wstring().c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = lastErrno();
    if (error) {
        DeleteFileW(temporary.wstring().c_str());
        return failed(path, error);
    }
    removeStrayTemporaries(folder, base);
    return {};
}

} // namespace vyrn::support
