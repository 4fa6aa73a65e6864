// SPDX-License-Identifier: Apache-2.0
#include "operations/StationLogCommon.h"

#include "operations/StationLog.h"
#include "support/SafeFile.h"
#include "support/Sha256.h"
#include "support/System.h"

#include <cerrno>

namespace vyrn::ops {

namespace detail {

// Keeps a station's log open across calls and works out where a ports folder's lock file lies.
// Opening a log first gets a descriptor, then has any unfinished last line moved aside, and then
// replaces the descriptor held before. Appending relies on that descriptor and on the stored path,
// which it opens again when the two no longer match. Failures come back as false, with the error
// code in the caller's status if one was passed.
bool failed(support::FileStatus* status, int error)
{
    if (status)
        status->error = error;
    return false;
}

// Searches backwards in chunks, so a long log is not read whole. With size 10000 and the last line
// feed at 5000, it reads 5904 to 10000, then 1808 to 5904, finds it at 3192 and gives 5001. A
// final line feed gives `size`; none at all, or an empty file, gives 0.
bool lastLineStart(std::int64_t size, std::int64_t* start, const ReadAt& readAt)
{
    constexpr std::int64_t kChunk = 4096;
    std::string chunk;
    for (std::int64_t end = size; end > 0;) {
        const std::int64_t begin = end > kChunk ? end - kChunk : 0;
        if (!readAt(chunk, begin, static_cast<std::size_t>(end - begin)))
            return false;
        const std::size_t lf = chunk.rfind('\n');
        if (lf != std::string::npos) {
            *start = begin + static_cast<std::int64_t>(lf) + 1;
            return true;
        }
        end = begin;
    }
    *start = 0;
    return true;
}

std::string lockHolder(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
        text.pop_back();
    return text.empty() ? std::string("another station") : text;
}

} // namespace detail

using detail::failed;

StationLog::~StationLog()
{
    if (m_fd >= 0)
        detail::closeLogFile(m_fd);
}

bool StationLog::open(const std::filesystem::path& path, support::FileStatus* status,
                      std::filesystem::path* tornTail)
{
    int error = 0;
    const int fd = detail::openLogForAppending(path, &error);
    if (fd < 0)
        return failed(status, error);
    std::filesystem::path side = path;
    side += ".torn";
    bool moved = false;
    // `fd` stays local until this succeeds, so a failed open leaves a log opened earlier still in
    // use.
    if (!detail::moveTornTail(fd, side, &moved, &error)) {
        detail::closeLogFile(fd);
        if (tornTail)
            *tornTail = side; // the cut line stays where it was
        return failed(status, error);
    }
    if (tornTail)
        *tornTail = moved ? side : std::filesystem::path();
    if (m_fd >= 0)
        detail::closeLogFile(m_fd);
    m_fd = fd;
    m_path = path;
    m_reopen = false;
    return true;
}

bool StationLog::append(const std::string& record, support::FileStatus* status, bool* reopened)
{
    if (m_fd < 0)
        return failed(status, EBADF);
    if (reopened)
        *reopened = false;
    if (m_reopen || !pathStillNamesFile()) {
        // The record goes where the path leads now: a rotated log's new file.
        int error = 0;
        const int fd = detail::openLogForAppending(m_path, &error);
        if (fd < 0)
            return failed(status, error);
        // Closed after the new file is open: if that open fails, `m_fd` and `m_reopen` are
        // unchanged and the next append tries again.
        detail::closeLogFile(m_fd);
        m_fd = fd;
        m_reopen = false;
        if (reopened)
            *reopened = true;
    }
    int error = 0;
    if (!detail::appendLine(m_fd, record + '\n', &error))
        return failed(status, error);
    return true;
}

std::filesystem::path portsFolderLockFile(const std::filesystem::path& folder)
{
    // Named by where the folder leads (it may not exist yet: /dev/serial/by-id with
    // nothing plugged in), hashed to keep the name short.
    std::error_code ec;
    std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
    if (ec)
        real = folder;
    // Sixteen hex digits keep 64 bits of the hash.
    const std::string name = "vyrnctl-station-" + support::sha256Hex(support::pathText(real)).substr(0, 16) + ".lock";
    return detail::stationLockFolder() / name;
}

} // namespace vyrn::ops
