// SPDX-License-Identifier: Apache-2.0
// Kelto_Common: paths, whole-file reading, serial port names, file version, number
// parsing, a narrow string, pointer containers, a lock, a bitmap and debug output.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

// printf-style checks; mingw's own "printf" is msvcrt's, which the build does not use.
#ifdef __MINGW32__
#define KELTO_PRINTF_LIKE(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define KELTO_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#endif

// ---- paths and files ---------------------------------------------------------------

// Folder of the executable that process `pid` runs (the current one by default);
// empty when it cannot be found.
std::filesystem::path GetProgramPathW(pid_t pid = 0);
std::filesystem::path CombinePathNameW(const std::filesystem::path& folder,
                                       const std::filesystem::path& name);

namespace vyrn::support {
struct FileStatus;
}

// Reads the whole of a regular file (see ReadRegularFile). Returns its size in bytes and
// sets *data to a buffer that ReleaseFileData frees; *data stays null when the file cannot
// be read, and `status`, when given, says why.
std::size_t ReadFileDataW(const std::filesystem::path& path, char** data, vyrn::support::FileStatus* status = nullptr);
void ReleaseFileData(char* data);

// The version text a build stamped into the executable (see vyrn_stamp_version).
// Nonzero on success; `version` is left empty otherwise.
int GetFileVersionW(const std::filesystem::path& file, std::wstring& version);

// ---- debug output ------------------------------------------------------------------

enum DbgLevel { DBG_INFO = 0, DBG_WARNING = 1, DBG_ERROR = 2 };
// One line on standard error with its level. A trailing "\r\n" or "\n" is not doubled.
void DbgOutputA(int level, const char* format, ...) KELTO_PRINTF_LIKE(2, 3);

// ---- numbers -----------------------------------------------------------------------

enum ValueKind { VK_INT32 = 5, VK_DOUBLE = 10 };
enum { PARSE_SKIP_EMPTY = 1 };

// One number from `text` (`length` bytes, -1: up to the terminating zero) into *dest,
// read as `kind`. The whole text, white space around it aside, must be the number;
// otherwise, and for a 32-bit value out of range, *dest is left as it was and 0 is
// returned. "." is the decimal point whatever the locale.
int DigtalStringToValue(const char* text, int length, void* dest, int kind);

// Up to `count` numbers from a list separated by any character of `separators`.
// Entry i goes to dest[i]; an entry that is not a number leaves dest[i] unchanged but
// keeps its place. With PARSE_SKIP_EMPTY empty entries take no place, so "4, 4, "
// holds two values. Entries past `count` are ignored. Returns how many were stored;
// a null text stores nothing.
int ParseDigitalArrayValue(const char* text, int length, const char* separators,
                           int separatorsLength, int flags, int kind, void* dest, int count);

// printf's "%.*f" of `value`, with "." as the decimal point whatever the process locale
// (a desktop in a comma locale must change neither what is shown nor what is written).
std::string FormatFixed(double value, int decimals);

// ---- narrow string -----------------------------------------------------------------

class CBaseStringA
{
public:
    void Format(const char* format, ...) KELTO_PRINTF_LIKE(2, 3);
    void AppendFormat(const char* format, ...) KELTO_PRINTF_LIKE(2, 3);
    const char* GetString() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

private:
    void append(const char* format, va_list args);
    std::string m_text;
};

// ---- pointer containers (they never free what they hold) ----------------------------

class CPtrSequence
{
public:
    virtual ~CPtrSequence() = default;
    // Inserts `item` before `position`; -1 (or past the end) appends. Returns its index.
    virtual int Add(void* item, int position = -1);
    virtual void* GetAt(int index) const;
    virtual void RemoveAll();
    // Moves `count` items starting at `index` so that they start at `position`.
    virtual void Move(int index, int count, int position);
    virtual int GetCount() const;

private:
    std::vector<void*> m_items;
};

class CPtrListCtrl : public CPtrSequence {};
class CPtrArrayCtrl : public CPtrSequence {};

// ---- lock ---------------------------------------------------------------------------

class CBaseLock
{
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

// ---- bitmap -------------------------------------------------------------------------

// A 24-bit image: rows top-down, bytes red, green, blue, each row padded to 4 bytes.
struct KBitmap
{
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    std::vector<unsigned char> pixels;
};
using HKBITMAP = KBitmap*;

// Creates a zero-filled bitmap and points *bits at its pixels. Only 24 bits per pixel
// are supported; null for any other depth or a size below 1.
HKBITMAP CreateHBitmap(void** bits, int width, int height, int bitsPerPixel = 24,
                       void* section = nullptr, std::uint32_t offset = 0);
void DeleteHBitmap(HKBITMAP bitmap);
