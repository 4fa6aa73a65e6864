// SPDX-License-Identifier: Apache-2.0
#include "support/LogFile.h"

#include <chrono>
#include <condition_variable>
#include <thread>

namespace vyrn::support {

namespace fs = std::filesystem;

namespace {

// Keeps a rotating log file and copies standard error into it. StandardErrorToLog puts a pipe on
// descriptor 2 and starts a detached thread in Tee::run, which passes the bytes on to the original
// standard error and writes whole lines to the RotatingLog. finish, reached from the destructor or
// finishStandardErrorLog, restores descriptor 2 and waits for the thread to drain the pipe. The
// thread and the owner share the Tee, so it lives until both have let go.
std::string utcTime()
{
    using namespace std::chrono;
    const auto now = floor<milliseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%03ldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                  static_cast<long>(time.seconds().count()), static_cast<long>(time.subseconds().count()));
    return text;
}

} // namespace

RotatingLog::RotatingLog(fs::path folder, std::string name, std::uintmax_t maxBytes, int kept)
    : m_folder(std::move(folder)), m_name(std::move(name)), m_maxBytes(maxBytes), m_kept(kept)
{
}

RotatingLog::~RotatingLog()
{
    if (m_file)
        std::fclose(m_file);
}

fs::path RotatingLog::path() const
{
    return m_folder / (m_name + ".log");
}

// Runs with m_mutex held by write, and leaves m_file null so that write opens a new file under the
// name.
void RotatingLog::rotate()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    std::error_code error;
    const auto old = [&](int n) { return m_folder / (m_name + ".log." + std::to_string(n)); };
    fs::remove(old(m_kept), error);
    // From the oldest down, so no file lands on one still to be moved. With m_kept 3, .3 is
    // removed, .2 becomes .3, .1 becomes .2, and the current file becomes .1. Errors are ignored,
    // as some old files may not exist yet.
    for (int n = m_kept - 1; n >= 1; --n)
        fs::rename(old(n), old(n + 1), error);
    if (m_kept > 0)
        fs::rename(path(), old(1), error);
    else
        fs::remove(path(), error);
}

void RotatingLog::write(std::string_view line)
{
    const std::string entry = utcTime() + " " + std::string(line) + "\n";
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_folder.empty())
        return;
    // A file not as this one left it is another copy's doing (its lines, or a rotation that
    // moved ours away): on to the file under the name, at its size.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path(), error);
    if (m_file && (error || size != m_size || !logsystem::isFileAt(m_file, path()))) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_file) {
        if (error)
            fs::create_directories(m_folder, error);
        m_size = error ? 0 : size;
    }
    // An empty file is not rotated, so a single line longer than m_maxBytes is still written.
    if (m_size > 0 && m_size + entry.size() > m_maxBytes) {
        rotate();
        m_size = 0;
    }
    if (!m_file)
        m_file = logsystem::openForAppend(path());
    if (!m_file)
        return;
    std::fwrite(entry.data(), 1, entry.size(), m_file);
    // The flush brings the size on disk up to date, which the next call compares with m_size.
    std::fflush(m_file);
    m_size += entry.size();
}

// The reading end, shared with its thread: a child process that inherited standard error
// may keep the pipe open past the destructor, which then stops waiting and leaves it.
struct StandardErrorToLog::Tee
{
    std::shared_ptr<RotatingLog> log;
    int readEnd = -1;
    int original = -1;
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    // The destructor and finishStandardErrorLog may both call finish; only the first does the
    // work, and a second one meanwhile waits for it.
    std::once_flag finished;

    void finish()
    {
        std::call_once(finished, [this] {
            // Buffered text must enter the pipe before descriptor 2 is put back. Restoring it then
            // drops this process's write end, which lets the reader reach the end.
            std::fflush(stderr);
            logsystem::restoreStandardError(original);
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate covers a thread that finished before the wait began; the two seconds
            // cover a child that still holds the pipe open.
            doneChanged.wait_for(lock, std::chrono::seconds(2), [&] { return done; });
        });
    }

    void run()
    {
        std::string pending;
        char buffer[4096];
        for (;;) {
            const long got = logsystem::readSome(readEnd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            // Passed on raw and at once, so an unfinished line such as a prompt appears without
            // waiting for its newline.
            logsystem::writeAll(original, buffer, static_cast<std::size_t>(got));
            pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                // For "ab\r\n" `end` is 3 and `length` becomes 2, so "ab" is logged and all 4
                // characters are erased.
                std::size_t length = end;
                if (length > 0 && pending[length - 1] == '\r')
                    --length;
                log->write(std::string_view(pending).substr(0, length));
                pending.erase(0, end + 1);
            }
        }
        if (!pending.empty())
            log->write(pending);
        logsystem::closeDescriptor(readEnd);
        logsystem::closeDescriptor(original);
        // Set under the mutex, so the notification cannot fall between the waiter's check and its
        // sleep.
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        doneChanged.notify_all();
    }
};

namespace {

std::mutex g_livingMutex;
// Weak, so this global does not keep a finished Tee alive.
std::weak_ptr<StandardErrorToLog::Tee> g_living;

} // namespace

void finishStandardErrorLog()
{
    std::shared_ptr<StandardErrorToLog::Tee> tee;
    {
        const std::lock_guard<std::mutex> lock(g_livingMutex);
        tee = g_living.lock();
    }
    if (tee)
        tee->finish();
}

StandardErrorToLog::StandardErrorToLog(std::shared_ptr<RotatingLog> log)
{
    auto tee = std::make_shared<Tee>();
    tee->log = std::move(log);
    // Text buffered before the switch still belongs to the old standard error.
    std::fflush(stderr);
    // On refusal m_tee stays null, so the destructor has nothing to undo.
    if (!logsystem::redirectStandardError(tee->readEnd, tee->original))
        return;
    // The lambda's own shared_ptr keeps the Tee valid if the destructor gives up waiting.
    std::thread([tee] { tee->run(); }).detach();
    {
        const std::lock_guard<std::mutex> lock(g_livingMutex);
        g_living = tee;
    }
    m_tee = std::move(tee);
}

StandardErrorToLog::~StandardErrorToLog()
{
    if (m_tee)
        m_tee->finish();
}

} // namespace vyrn::support
