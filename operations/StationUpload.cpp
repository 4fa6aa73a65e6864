// SPDX-License-Identifier: Apache-2.0
#include "operations/StationUpload.h"

#include "support/SafeFile.h"
#include "support/System.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <regex>
#include <vector>

namespace vyrn::ops {

using support::pathText;

namespace {

using json = nlohmann::json;

// Turns journal lines into database rows on a background thread and remembers how far it got. The
// appending side only raises a line count and wakes the thread; run() connects, and sendSome()
// reads a batch after the cursor, checks each line, inserts the good ones and then advances the
// cursor file. A crash between commit and cursor write sends records again, which relies on the
// database keeping each record_id once. m_mutex guards the counts and the stop flag, while the
// cursor belongs to start() until the thread exists and to the thread afterwards.
struct JournalLine
{
    std::string text;
    std::int64_t end = 0;    // the offset after its line feed
    std::int64_t number = 0; // from 1
};

// Up to `count` whole lines from `offset` on; a last line without its line feed is not one yet.
std::vector<JournalLine> readLines(const std::filesystem::path& journal, std::int64_t offset, std::int64_t line,
                                   std::size_t count)
{
    std::vector<JournalLine> lines;
    // Binary mode keeps line ends untranslated, so the offsets computed from text sizes match the
    // bytes on the disk.
    std::ifstream in(journal, std::ios::binary);
    in.seekg(offset);
    std::string text;
    // getline sets eof when the text ends before a line feed, so a half-written last line is left
    // for a later call. A journal that cannot be opened gives no lines.
    while (in && lines.size() < count && std::getline(in, text) && !in.eof()) {
        offset += static_cast<std::int64_t>(text.size()) + 1;
        lines.push_back({std::move(text), offset, ++line});
    }
    return lines;
}

// Line feeds from `offset` to the end, read a piece at a time.
std::int64_t countLines(const std::filesystem::path& journal, std::int64_t offset)
{
    std::ifstream in(journal, std::ios::binary);
    in.seekg(offset);
    std::int64_t count = 0;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and fails the stream, yet gcount() still tells how
        // many bytes arrived, so they are counted before the loop ends.
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            count += buffer[i] == '\n';
    }
    return count;
}

const std::regex& uuidPattern()
{
    // Built once, as compiling a regex for every line would be slow. regex_match needs the whole
    // text to fit, and only lower-case hex digits do.
    static const std::regex pattern("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    return pattern;
}

const std::regex& timePattern()
{
    // Checks the shape, not the calendar. The zone is required: a time ending in 08:30:00.25+02:00
    // or 08:30:00Z fits, one ending in 08:30:00 does not.
    static const std::regex pattern(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d))");
    return pattern;
}

// A missing key, a null and a value of another type all give nullopt; an empty string counts as
// present.
std::optional<std::string> textOrNull(const json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// sendSome() recognises this case by comparing the reason with these words, so uploadRecord() must
// report it through this constant.
constexpr const char* kVersion1 = "it is a record of version 1, without a record_id";

// The columns of one journal line, or why it cannot be sent.
std::optional<UploadRecord> uploadRecord(const std::string& line, std::string* why)
{
    // With exceptions off, a broken line yields a discarded value instead of a throw that would
    // end the upload thread.
    const json record = json::parse(line, nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
        *why = "it is not a whole JSON record";
        return std::nullopt;
    }
    UploadRecord u;
    const auto text = [&](const char* key, std::string* into) {
        const std::optional<std::string> value = textOrNull(record, key);
        if (value)
            *into = *value;
        return value.has_value();
    };
    // Checked before the other fields, so that a record without a record_id gets the reason that
    // is told only once.
    if (!text("record_id", &u.recordId)) {
        *why = kVersion1;
        return std::nullopt;
    }
    // The order matters: || runs left to right, so each text() has filled its field before a
    // pattern or the list of results looks at it.
    if (!std::regex_match(u.recordId, uuidPattern()) || !text("station_id", &u.stationId)
        || !text("result", &u.result) || !text("started_at", &u.startedAt) || !text("finished_at", &u.finishedAt)
        || !std::regex_match(u.startedAt, timePattern()) || !std::regex_match(u.finishedAt, timePattern())
        || (u.result != "PASS" && u.result != "FAIL" && u.result != "NO ANSWER")) {
        *why = "its record_id, station_id, result or times are damaged";
        return std::nullopt;
    }
    // These columns are optional: a missing or null value does not reject the record.
    u.lineId = textOrNull(record, "line_id");
    u.batch = textOrNull(record, "batch");
    // A negative, fractional or textual serial number is left out of its column, and the record is
    // still sent.
    if (const auto serial = record.find("serial_number"); serial != record.end() && serial->is_number_unsigned())
        u.serial = std::to_string(serial->get<std::uint64_t>());
    // The line goes as it was read, not as JSON written anew, so key order and number formatting
    // stay the same.
    u.record = line;
    return u;
}

} // namespace

std::filesystem::path uploadCursorPath(const std::filesystem::path& journal)
{
    std::filesystem::path cursor = journal;
    // += adds to the file name, where /= would make a path below the journal: run.jsonl becomes
    // run.jsonl.cursor.
    cursor += ".cursor";
    return cursor;
}

StationUpload::StationUpload(std::filesystem::path journal, DatabaseAddress address, UploadHooks hooks)
    : m_journal(std::move(journal)), m_address(std::move(address)), m_hooks(std::move(hooks))
{
}

StationUpload::~StationUpload()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
    }
    // Not joinable when start() was never called. Otherwise the join is required, since the thread
    // uses this object's members and destroying a joinable std::thread ends the program.
    if (m_thread.joinable())
        m_thread.join();
}

// Call it once: assigning over a running std::thread ends the program. The cursor is set without a
// lock because the thread is created last. A cursor file that cannot be read leaves the cursor at
// zero, without a notice.
void StationUpload::start()
{
    std::string text;
    const std::filesystem::path cursorFile = uploadCursorPath(m_journal);
    if (support::readRegularFile(cursorFile, text).ok()) {
        const json saved = json::parse(text, nullptr, false);
        // Whole numbers from zero up parse as unsigned; a missing key becomes null, so it counts
        // as damaged like a negative or fractional value.
        if (saved.is_object() && saved.value("offset", json()).is_number_unsigned()
            && saved.value("line", json()).is_number_unsigned()) {
            m_cursor.offset = saved["offset"].get<std::int64_t>();
            m_cursor.line = saved["line"].get<std::int64_t>();
        } else
            say("the upload's cursor " + pathText(cursorFile)
                + " is damaged; sending the log from its start (the database keeps each record once)");
    }
    std::error_code ec;
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(m_journal, ec));
    // Equal sizes are normal and mean that everything was passed. When the size cannot be read,
    // the cursor stays as it is.
    if (!ec && size < m_cursor.offset) {
        say("the log " + pathText(m_journal)
            + " is shorter than its cursor says; sending it from its start (the database keeps each record once)");
        m_cursor = {};
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_sent = m_cursor.line;
        m_lines = m_cursor.line + countLines(m_journal, m_cursor.offset);
    }
    changed();
    m_thread = std::thread([this] { run(); });
}

// Call it after the line and its line feed are in the file: the thread may read at once, and on
// finding no whole line sendSome() sets the count back to the cursor.
void StationUpload::lineAppended()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ++m_lines;
        m_grew = true;
        m_wake.notify_all();
    }
    // Outside the lock, because changed() reaches waiting(), which takes the same non-recursive
    // mutex.
    changed();
}

std::int64_t StationUpload::waiting() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines - m_sent;
}

std::int64_t StationUpload::finish(std::chrono::milliseconds grace)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finishing = true;
    m_wake.notify_all();
    m_wake.wait_for(lock, grace, [this] { return m_lines == m_sent; });
    // Final: lines appended later are still counted, but run() leaves at its next wait and sends
    // no more. The thread is not joined here.
    m_stop = true;
    m_wake.notify_all();
    // A call to the database in progress ends within its own timeouts; the destructor waits.
    return m_lines - m_sent;
}

void StationUpload::changed()
{
    // The count is read under m_telling, so two threads cannot deliver their counts in the wrong
    // order. The hook runs with this lock held and must not lead back into changed().
    const std::lock_guard<std::mutex> telling(m_telling);
    const std::int64_t now = waiting();
    if (now == m_told)
        return;
    m_told = now;
    if (m_hooks.waiting)
        m_hooks.waiting(now);
}

void StationUpload::say(const std::string& notice)
{
    if (m_hooks.notice)
        m_hooks.notice(notice);
}

void StationUpload::pause(std::chrono::milliseconds delay)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate ignores the wake from lineAppended(), so a new line does not cut the wait
    // short.
    m_wake.wait_for(lock, delay, [this] { return m_stop; });
}

bool StationUpload::saveCursor()
{
    const json cursor = {{"offset", m_cursor.offset}, {"line", m_cursor.line}};
    const support::FileStatus saved = support::replaceFileSafely(uploadCursorPath(m_journal), cursor.dump() + "\n");
    if (!saved.ok()) {
        // The records are in the database all the same: at worst a restart sends them again.
        const std::string problem = "cannot write the upload's cursor " + pathText(uploadCursorPath(m_journal))
                                    + ": " + saved.cause();
        // The same problem is told once, not after every batch.
        if (problem != m_lastProblem)
            say(m_lastProblem = problem);
    }
    return saved.ok();
}

// Sends the next lines after the cursor; false when the database failed them.
bool StationUpload::sendSome(PlantDatabase& database)
{
    std::error_code ec;
    // On an error file_size returns its largest value, which the cast makes -1; the !ec test then
    // keeps the cursor while the path cannot be read.
    if (static_cast<std::int64_t>(std::filesystem::file_size(m_journal, ec)) < m_cursor.offset && !ec) {
        say("the log " + pathText(m_journal) + " became shorter; sending it from its start");
        m_cursor = {};
    }
    const std::vector<JournalLine> lines = readLines(m_journal, m_cursor.offset, m_cursor.line, kUploadBatch);
    if (lines.empty()) {
        // The journal holds no more than the cursor passed (a rotation): its lines are the count.
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // Making both counts equal also lets run() sleep until the next append instead of
            // looping over an empty read.
            m_lines = m_sent = m_cursor.line;
        }
        changed();
        return true;
    }
    std::vector<UploadRecord> records;
    std::vector<const JournalLine*> from;
    for (const JournalLine& line : lines) {
        std::string why;
        if (std::optional<UploadRecord> record = uploadRecord(line.text, &why)) {
            records.push_back(std::move(*record));
            from.push_back(&line);
        } else if (why != kVersion1 || !m_saidVersion1) {
            // A log from before holds many records of version 1: said once.
            m_saidVersion1 = m_saidVersion1 || why == kVersion1;
            say("the log's line " + std::to_string(line.number) + " is skipped: " + why
                + (why == kVersion1 ? " (and so are the others of version 1)" : ""));
        }
    }
    std::vector<KeptRecord> kept;
    std::string error;
    // A batch of nothing but skipped lines counts as committed, so the cursor moves past them.
    PlantDatabase::Insert done = records.empty() ? PlantDatabase::Insert::Committed
                                                 : database.insert(records, &kept, &error);
    if (done == PlantDatabase::Insert::Refused) {
        // One by one, to find the record the database will not take and send the rest.
        std::vector<KeptRecord> one;
        kept.clear();
        for (std::size_t i = 0; i < records.size(); ++i) {
            const PlantDatabase::Insert each = database.insert({records[i]}, &one, &error);
            if (each == PlantDatabase::Insert::Lost)
                return false; // the ones before are in, and are kept once when sent again
            if (each == PlantDatabase::Insert::Refused)
                say("the log's line " + std::to_string(from[i]->number)
                    + " is skipped: the database refuses it: " + error);
            for (KeptRecord k : one) {
                // The index from a batch of one says nothing about the whole batch; the notices
                // below look it up in records and from.
                k.index = i;
                kept.push_back(k);
            }
        }
        done = PlantDatabase::Insert::Committed;
    }
    if (done == PlantDatabase::Insert::Lost) {
        if (error != m_lastProblem)
            say(m_lastProblem = "database: " + error + " (sending again)");
        return false;
    }
    for (const KeptRecord& k : kept)
        if (!k.same)
            say("the record " + records[k.index].recordId + " (log line " + std::to_string(from[k.index]->number)
                + ") is in the database already, from station " + k.stationId + "; kept once");
    // Taken from the last line read, not the last record sent, so skipped lines are passed too.
    m_cursor.offset = lines.back().end;
    m_cursor.line = lines.back().number;
    saveCursor();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_sent = m_cursor.line;
    }
    changed();
    return true;
}

void StationUpload::run()
{
    PlantDatabase database;
    std::chrono::milliseconds backoff{250};
    const auto retry = [&](const std::string& problem) {
        if (!problem.empty() && problem != m_lastProblem)
            say(m_lastProblem = problem);
        database.disconnect();
        pause(backoff);
        // The waits go 250, 500, 1000, 2000, 4000 and then 5000 ms.
        backoff = std::min(backoff * 2, kUploadBackoffMax);
    };
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Stop wins over lines still waiting, and is looked at here between batches.
            m_wake.wait(lock, [this] { return m_stop || m_lines > m_sent; });
            if (m_stop)
                return;
            m_grew = false;
        }
        if (!database.connected()) {
            std::string error;
            const PlantDatabase::Connect connected = database.connect(m_address, &error);
            if (connected == PlantDatabase::Connect::LoginRefused) {
                retry("database refused login: " + error);
                continue;
            }
            if (connected != PlantDatabase::Connect::Connected) {
                retry("database not reached: " + error + " (trying again)");
                continue;
            }
            // Checked until it succeeds once, then not again on later connections. A failure
            // disconnects, so the next round comes back here.
            if (!m_tableChecked && !database.checkTable(true, &error)) {
                retry("database: " + error);
                continue;
            }
            m_tableChecked = true;
            // Only after a problem was told; clearing it lets the same problem be told again
            // later.
            if (!m_lastProblem.empty())
                say("database reached again: " + m_address.text());
            m_lastProblem.clear();
        }
        if (!sendSome(database)) {
            // No words here, as sendSome() does its own reporting.
            retry({});
            continue;
        }
        // Only a successful batch resets the wait; a connection that opens but fails to insert
        // keeps lengthening it.
        backoff = std::chrono::milliseconds{250};
    }
}

} // namespace vyrn::ops
