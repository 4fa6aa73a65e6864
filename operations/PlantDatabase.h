// SPDX-License-Identifier: Apache-2.0
// The plant's PostgreSQL database, where the stations' records meet: its address, the
// table of records, the upload of a few records in one transaction, and the report's
// figures. One connection per object, through libpq; not shared between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vyrn::ops {

// postgresql://USER@HOST[:PORT]/DB; the password never comes with it.
struct DatabaseAddress
{
    std::string user;
    std::string host;
    std::string port; // empty: PostgreSQL's own
    std::string database;
    std::string password; // from --password-file; empty: libpq's PGPASSFILE or ~/.pgpass

    std::string text() const; // the URL again, for messages
};

// The address, or nothing with `error` saying what is wrong with `url`.
std::optional<DatabaseAddress> parseDatabaseUrl(const std::string& url, std::string* error);

// One journal line to send: its id and the columns taken from it.
struct UploadRecord
{
    std::string recordId;
    std::string stationId;
    std::optional<std::string> lineId, batch, serial;
    std::string result;
    std::string startedAt, finishedAt;
    std::string record; // the whole line
};

// What became of a record the database already held under its id.
struct KeptRecord
{
    std::size_t index = 0; // in the records sent
    std::string stationId; // the station that wrote the one kept
    bool same = false;     // the very record: sent again after a commit whose answer was lost
};

// The figures of one line, station and batch.
struct FailureCount
{
    std::string code;
    std::int64_t count = 0;
};
struct ReportGroup
{
    std::string lineId, stationId, batch; // empty when the records carry none
    std::int64_t modules = 0, records = 0, passed = 0, failed = 0, noAnswer = 0;
    std::int64_t firstTried = 0, firstPassed = 0; // serial numbers whose earliest record is here
    std::vector<FailureCount> failures;           // most frequent first
};
struct ReportFilter
{
    std::string batch; // empty: every batch
    std::string since; // a time PostgreSQL reads; empty: from the first record
};

class PlantDatabase
{
public:
    PlantDatabase();
    ~PlantDatabase();
    PlantDatabase(const PlantDatabase&) = delete;
    PlantDatabase& operator=(const PlantDatabase&) = delete;

    enum class Connect {
        Connected,
        LoginRefused, // wrong user or password, or no entry for this host: trying again will not help
        Unreachable,  // down, or the network: try again later
        Unsupported,  // a build without the client library, or a setting it cannot honour
    };
    Connect connect(const DatabaseAddress& address, std::string* error);
    bool connected() const;
    void disconnect();

    // Makes the table and its indexes when missing (with `create`), then checks its columns:
    // false with `error` naming the first column that differs, or saying it is missing.
    bool checkTable(bool create, std::string* error);
    // Sends `records` in one transaction, each inserted unless its id is there; `kept` then
    // lists those the table already held.
    enum class Insert {
        Committed,
        Lost,    // no commit whose answer came back: the caller sends them all again
        Refused, // the database refuses what one of them holds: nothing was taken
    };
    Insert insert(const std::vector<UploadRecord>& records, std::vector<KeptRecord>* kept, std::string* error);
    // The report's figures, by line, station and batch; `modules` gets the serial numbers of
    // all of them, each once however many groups it is in.
    bool report(const ReportFilter& filter, std::vector<ReportGroup>* groups, std::int64_t* modules,
                std::string* error);

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};

} // namespace vyrn::ops
