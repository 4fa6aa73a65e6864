// SPDX-License-Identifier: Apache-2.0
// The station's records on their way to the plant's database: read from the journal after
// the cursor, sent a few at a time, and the cursor moved past them once the database has
// committed them. The journal stays the truth; the line never waits for the upload.
#pragma once

#include "operations/PlantDatabase.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vyrn::ops {

struct UploadHooks
{
    // The records in the log the database does not hold yet: once at the start, then when it
    // changes, from the station's thread or the upload's, one call at a time.
    std::function<void(std::int64_t waiting)> waiting;
    // Something the station says: a refused login, a damaged line, a record kept once.
    std::function<void(const std::string& notice)> notice;
};

// Where the journal's upload stands: `<journal>.cursor`, one JSON line with the byte offset
// and the line number of the first line not yet committed.
std::filesystem::path uploadCursorPath(const std::filesystem::path& journal);

// The longest wait between two tries.
inline constexpr std::chrono::milliseconds kUploadBackoffMax{5000};
// How long a station that stops goes on sending what waits.
inline constexpr std::chrono::milliseconds kStationStopUpload{5000};
// How many records go in one transaction.
inline constexpr std::size_t kUploadBatch = 50;

class StationUpload
{
public:
    StationUpload(std::filesystem::path journal, DatabaseAddress address, UploadHooks hooks);
    ~StationUpload(); // stops at once; what waits is sent at the next start
    StationUpload(const StationUpload&) = delete;
    StationUpload& operator=(const StationUpload&) = delete;

    // Counts what waits from the cursor on, then sends it on a thread of its own.
    void start();
    // One line was appended to the journal.
    void lineAppended();
    // Sends what waits for up to `grace`, then stops; how many records are left. A call to
    // the database in progress may still end in a commit: the count errs on the side of more.
    std::int64_t finish(std::chrono::milliseconds grace);
    std::int64_t waiting() const;

private:
    struct Cursor
    {
        std::int64_t offset = 0;
        std::int64_t line = 0; // lines before `offset`
    };
    void run();
    bool sendSome(PlantDatabase& database);
    bool saveCursor();
    void changed();
    void say(const std::string& notice);
    // Waits `delay`, less when the station stops or finishes.
    void pause(std::chrono::milliseconds delay);

    const std::filesystem::path m_journal;
    const DatabaseAddress m_address;
    const UploadHooks m_hooks;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    Cursor m_cursor;          // the upload thread's alone
    std::int64_t m_lines = 0; // in the journal, counted at the start and as they are appended
    std::int64_t m_sent = 0;  // lines the cursor has passed
    std::int64_t m_told = -1; // the count at the start is told whatever it is
    bool m_grew = false;
    bool m_finishing = false;
    bool m_stop = false;
    bool m_tableChecked = false;
    bool m_saidVersion1 = false;
    std::string m_lastProblem;
    std::mutex m_telling;
    std::thread m_thread;
};

} // namespace vyrn::ops
