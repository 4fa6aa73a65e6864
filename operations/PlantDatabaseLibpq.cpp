// SPDX-License-Identifier: Apache-2.0
#include "operations/PlantDatabase.h"

#include <libpq-fe.h>
#ifdef VYRN_LIBPQ_ON_DEMAND
#include <dlfcn.h>
#endif

#include <array>
#include <map>
#include <string>
#include <utility>

namespace vyrn::ops {

namespace {

// libpq and what it brings (TLS, Kerberos, LDAP) weigh some 6 MiB at every start of the
// window, which mostly never meets a database: on Linux it is loaded at the first connection.
namespace pq {
#ifdef VYRN_LIBPQ_ON_DEMAND
// clang-format off
#define VYRN_PQ_CALLS(X) \
    X(PQclear) \
    X(PQresultStatus) \
    X(PQntuples) \
    X(PQgetvalue) \
    X(PQgetisnull) \
    X(PQfinish) \
    X(PQerrorMessage) \
    X(PQexecParams) \
    X(PQresultErrorMessage) \
    X(PQconnectdbParams) \
    X(PQstatus) \
    X(PQsetNoticeProcessor) \
    X(PQexec) \
    X(PQresultErrorField)
// These three macros are applied to each name in the list above: this one declares a pointer with
// libpq's own function type, the next fills it from the loaded library, and the last defines a
// pq:: function that calls through it. A further libpq function used in this file must be added to
// that list and to the using declaration of the other branch.
#define VYRN_PQ_POINTER(name) decltype(&::name) name = nullptr;
// Just the first missing name is kept for the message. The others are still looked up, and a
// pointer not found stays null.
#define VYRN_PQ_RESOLVE(name) \
    c.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    if (!c.name && c.failure.empty()) \
        c.failure = "PostgreSQL's client library has no " #name;
// Arguments are taken by value and converted at the inner call, so nullptr and a lambda without
// captures can be passed here as they can to libpq itself.
#define VYRN_PQ_FORWARD(name) \
    template <typename... Args> \
    auto name(Args... args) { return calls().name(args...); }
// clang-format on

struct Calls
{
    VYRN_PQ_CALLS(VYRN_PQ_POINTER)
    std::string failure; // empty once every call is there
};

// Loads the library at the first call and returns the same table from then on; the static's
// initialisation runs once even if threads meet here. A failure is kept as well, so a library
// installed later is found only after a restart. The handle is not closed, because the pointers
// need the library to stay loaded.
const Calls& calls()
{
    static const Calls loaded = [] {
        Calls c;
        // RTLD_NOW makes a library with unresolved symbols fail here and not in the middle of a
        // call; RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded later.
        void* library = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            // dlerror may return null, which must not reach std::string.
            const char* why = dlerror();
            c.failure = std::string("PostgreSQL's client library could not be loaded: ") + (why ? why : "libpq.so.5");
            return c;
        }
        VYRN_PQ_CALLS(VYRN_PQ_RESOLVE)
        return c;
    }();
    return loaded;
}

// Why the library cannot be used; empty when it can.
std::string unavailable() { return calls().failure; }

VYRN_PQ_CALLS(VYRN_PQ_FORWARD)
#undef VYRN_PQ_FORWARD
#undef VYRN_PQ_RESOLVE
#undef VYRN_PQ_POINTER
#undef VYRN_PQ_CALLS
#else
std::string unavailable()
{
    // In this build libpq is linked with the program, so there is no loading that could fail.
    return {};
}
using ::PQclear, ::PQresultStatus, ::PQntuples, ::PQgetvalue, ::PQgetisnull, ::PQfinish, ::PQerrorMessage,
    ::PQexecParams, ::PQresultErrorMessage, ::PQconnectdbParams, ::PQstatus, ::PQsetNoticeProcessor, ::PQexec,
    ::PQresultErrorField;
#endif
} // namespace pq

// Used by checkTable and its messages. kCreate and the statements in insert and report spell the
// name out, so a rename has to change them too.
constexpr const char* kTable = "station_records";

// The table's columns in order, with the type information_schema names.
constexpr std::array<std::pair<const char*, const char*>, 9> kColumns = {{
    {"record_id", "uuid"},
    {"station_id", "text"},
    {"line_id", "text"},
    {"batch", "text"},
    {"serial", "text"},
    {"result", "text"},
    {"started_at", "timestamp with time zone"},
    {"finished_at", "timestamp with time zone"},
    {"record", "jsonb"},
}};

// Several statements in one string: PQexec takes that, while PQexecParams, and so Connection::run,
// accepts just one. PQexec runs them as one transaction, so a failing index leaves no half-made
// table. Columns and types must agree with kColumns, where timestamptz goes by its long name.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS station_records (record_id uuid PRIMARY KEY, station_id text, line_id text, "
    "batch text, serial text, result text, started_at timestamptz, finished_at timestamptz, record jsonb);"
    "CREATE INDEX IF NOT EXISTS station_records_serial ON station_records (serial);"
    "CREATE INDEX IF NOT EXISTS station_records_batch ON station_records (batch);"
    "CREATE INDEX IF NOT EXISTS station_records_finished_at ON station_records (finished_at);";

// A result that clears itself.
struct Result
{
    // Takes over the PGresult, and the deleted copies keep it from being cleared twice. A null
    // pointer is allowed: PQclear ignores it, and PQresultStatus reports it as a fatal error, so
    // ok() is false.
    explicit Result(PGresult* r) : r(r) {}
    ~Result() { pq::PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ExecStatusType status() const { return pq::PQresultStatus(r); }
    bool ok() const { return status() == PGRES_COMMAND_OK || status() == PGRES_TUPLES_OK; }
    int rows() const { return pq::PQntuples(r); }
    std::string text(int row, int column) const { return pq::PQgetvalue(r, row, column); }
    bool null(int row, int column) const { return pq::PQgetisnull(r, row, column) != 0; }
    // std::stoll throws on text that is no number, and a NULL reads as empty text. This is for
    // columns that cannot be NULL, such as the counts in report.
    std::int64_t number(int row, int column) const { return std::stoll(text(row, column)); }
    PGresult* r;
};

// Makes libpq's messages fit one line: "a\nb\n" becomes "a b". The end is trimmed first, so the
// last line feed does not turn into a trailing space.
std::string oneLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// Words that libpq gives when the server turned the login down, rather than not being there.
bool refusedLogin(const std::string& message)
{
    // A failed connection leaves a message but no result with an SQLSTATE to look at, so the
    // wording has to decide. "does not exist" covers an unknown role as well as an unknown
    // database.
    for (const char* words : {"authentication failed", "no password supplied", "does not exist", "pg_hba.conf",
                              "permission denied", "password must be"})
        if (message.find(words) != std::string::npos)
            return true;
    return false;
}

} // namespace

// Owns the libpq connection: destroying this object closes it, so resetting m_connection is all
// that disconnecting takes. run hands out a bare PGresult, which the caller has to wrap in a
// Result to have it cleared.
struct PlantDatabase::Connection
{
    PGconn* conn = nullptr;
    ~Connection()
    {
        if (conn)
            pq::PQfinish(conn);
    }
    std::string error() const { return oneLine(pq::PQerrorMessage(conn)); }
    // `sql` with text parameters; a null pointer stands for NULL.
    PGresult* run(const char* sql, const std::vector<const char*>& params = {}) const
    {
        // With no types given the server infers them from the statement, hence the casts such as
        // $1::uuid in the SQL. No lengths are needed as the parameters are null-terminated text,
        // and the final 0 asks for results as text, which Result's readers rely on.
        return pq::PQexecParams(conn, sql, static_cast<int>(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
    }
    std::string resultError(const Result& r) const
    {
        // When libpq could not even make a result there is no message in it; the connection's own
        // then tells why.
        const std::string message = oneLine(pq::PQresultErrorMessage(r.r));
        return message.empty() ? error() : message;
    }
};

PlantDatabase::PlantDatabase() = default;
// Defaulted here and not in the header, because unique_ptr needs the complete Connection to
// destroy it.
PlantDatabase::~PlantDatabase() = default;

PlantDatabase::Connect PlantDatabase::connect(const DatabaseAddress& address, std::string* error)
{
    // Must come before any other pq:: call: without the library those would go through null
    // pointers.
    if (const std::string why = pq::unavailable(); !why.empty()) {
        *error = why;
        m_connection.reset();
        return Connect::Unreachable;
    }
    // An earlier connection of this object is closed by this assignment.
    m_connection = std::make_unique<Connection>();
    // The two lists are matched by position, so an entry added to one needs its partner in the
    // other. Port and password are added only when given, which leaves libpq to its own defaults
    // and password file otherwise.
    std::vector<const char*> keys = {"host", "user", "dbname", "application_name", "connect_timeout",
                                     // A peer that stops answering is given up within seconds.
                                     "keepalives_idle", "keepalives_interval", "keepalives_count", "tcp_user_timeout"};
    // Connecting may take 5 seconds. An idle connection is probed after 5 seconds and then every
    // 2, and 2 lost probes end it, after about 9 seconds in all. Data sent but not acknowledged is
    // given up after 10000 ms.
    std::vector<const char*> values = {address.host.c_str(), address.user.c_str(), address.database.c_str(),
                                       "vyrnctl", "5", "5", "2", "2", "10000"};
    if (!address.port.empty()) {
        keys.push_back("port");
        values.push_back(address.port.c_str());
    }
    if (!address.password.empty()) {
        keys.push_back("password");
        values.push_back(address.password.c_str());
    }
    // libpq reads both arrays up to a null key.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The last argument, 0, has the database name taken as it stands and not expanded as a
    // connection string.
    m_connection->conn = pq::PQconnectdbParams(keys.data(), values.data(), 0);
    if (m_connection->conn && pq::PQstatus(m_connection->conn) == CONNECTION_OK) {
        // The server's notices (a shutdown in progress) come back as errors of the calls.
        pq::PQsetNoticeProcessor(
            m_connection->conn, [](void*, const char*) {}, nullptr);
        // Our times are written with their offset: the session's zone changes nothing stored.
        Result set(m_connection->run("SET statement_timeout = '15s'"));
        return Connect::Connected;
    }
    // The message is copied before the reset below frees the connection it comes from. A failed
    // attempt still returns a connection object; null means there was no memory for one.
    const std::string message = m_connection->conn ? m_connection->error() : std::string("out of memory");
    *error = message;
    m_connection.reset();
    return refusedLogin(message) ? Connect::LoginRefused : Connect::Unreachable;
}

bool PlantDatabase::connected() const
{
    // Tells what libpq knows from its last call and sends nothing: a server that went away shows
    // here only after a call has failed.
    return m_connection && pq::PQstatus(m_connection->conn) == CONNECTION_OK;
}

void PlantDatabase::disconnect()
{
    m_connection.reset();
}

bool PlantDatabase::checkTable(bool create, std::string* error)
{
    // m_connection is used without a test here, in insert and in report: they may be called only
    // after connect returned Connected and before disconnect.
    const Connection& c = *m_connection;
    // Reads the table's shape from the current schema, which is also where the unqualified CREATE
    // TABLE puts it. A missing table is not an error: it gives an empty list.
    const auto columns = [&](std::vector<std::pair<std::string, std::string>>* found) {
        Result r(c.run("SELECT column_name, data_type FROM information_schema.columns "
                       "WHERE table_schema = current_schema() AND table_name = $1 ORDER BY ordinal_position",
                       {kTable}));
        if (!r.ok()) {
            *error = c.resultError(r);
            return false;
        }
        found->clear();
        for (int i = 0; i < r.rows(); ++i)
            found->emplace_back(r.text(i, 0), r.text(i, 1));
        return true;
    };
    std::vector<std::pair<std::string, std::string>> found;
    if (!columns(&found))
        return false;
    if (found.empty() && create) {
        Result made(pq::PQexec(c.conn, kCreate));
        // Another station may have made it at the same moment: what counts is the table now.
        if (!made.ok() && (!columns(&found) || found.empty())) {
            *error = "cannot make the table " + std::string(kTable) + ": " + c.resultError(made)
                     + " (a user with that right makes it with vyrnctl database init)";
            return false;
        }
        // The list still dates from before the table was made, so it is read again for the
        // comparison below.
        if (!columns(&found))
            return false;
    }
    if (found.empty()) {
        *error = "the database has no table " + std::string(kTable) + " (make it with vyrnctl database init)";
        return false;
    }
    const auto expected = [](std::size_t i) {
        return std::string(kColumns[i].first) + " " + kColumns[i].second;
    };
    // Runs to the longer of the two lists, so missing and extra columns are both caught. With
    // eight columns found, the ninth is reported as "nothing, not record jsonb"; a tenth would be
    // reported against "no column".
    for (std::size_t i = 0; i < std::max(found.size(), kColumns.size()); ++i) {
        const std::string had = i < found.size() ? found[i].first + " " + found[i].second : std::string("nothing");
        const std::string want = i < kColumns.size() ? expected(i) : std::string("no column");
        if (had != want) {
            *error = "the table " + std::string(kTable) + " has another shape: column " + std::to_string(i + 1)
                     + " is " + had + ", not " + want + " (nothing was written into it)";
            return false;
        }
    }
    // Gives one row per column of the primary key: no key gives none and a combined key several,
    // and both are turned down below. insert depends on this key, because ON CONFLICT (record_id)
    // is an error without a unique index on that column.
    Result key(c.run("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                     "AND a.attnum = ANY(i.indkey) WHERE i.indrelid = $1::regclass AND i.indisprimary",
                     {kTable}));
    if (!key.ok()) {
        *error = c.resultError(key);
        return false;
    }
    if (key.rows() != 1 || key.text(0, 0) != "record_id") {
        *error = "the table " + std::string(kTable)
                 + " has another shape: record_id is not its primary key (nothing was written into it)";
        return false;
    }
    return true;
}

// Each record is inserted in turn, and one whose id is already there is looked up and noted in
// kept. The first error rolls everything back. kept is filled along the way, so it counts only
// when Committed is returned.
PlantDatabase::Insert PlantDatabase::insert(const std::vector<UploadRecord>& records, std::vector<KeptRecord>* kept,
                                            std::string* error)
{
    const Connection& c = *m_connection;
    kept->clear();
    // Ends the transaction after a failed statement and sorts the failure. The error text is taken
    // before the ROLLBACK, since that call replaces the connection's message.
    const auto failed = [&](const Result& r) {
        *error = c.resultError(r);
        const char* state = pq::PQresultErrorField(r.r, PG_DIAG_SQLSTATE);
        // Classes 22 and 23: the data itself, refused however often it is sent.
        const bool refused = state && (state[0] == '2' && (state[1] == '2' || state[1] == '3'));
        // Also frees the connection from the aborted transaction, in which the server would refuse
        // any further statement.
        Result rollback(c.run("ROLLBACK"));
        // A malformed uuid (22P02) gives Refused, a deadlock (40P01) gives Lost. If the connection
        // broke as well the answer is Lost, whatever the class.
        return refused && pq::PQstatus(c.conn) == CONNECTION_OK ? Insert::Refused : Insert::Lost;
    };
    if (Result begin(c.run("BEGIN")); !begin.ok())
        return failed(begin);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const UploadRecord& u = records[i];
        // Takes the optional by reference: the pointer leads into the record itself and so stays
        // valid during the call. An absent value is stored as NULL, not as empty text.
        const auto orNull = [](const std::optional<std::string>& v) { return v ? v->c_str() : nullptr; };
        Result added(c.run("INSERT INTO station_records (record_id, station_id, line_id, batch, serial, result, "
                           "started_at, finished_at, record) VALUES ($1::uuid, $2, $3, $4, $5, $6, $7::timestamptz, "
                           "$8::timestamptz, $9::jsonb) ON CONFLICT (record_id) DO NOTHING RETURNING 1",
                           {u.recordId.c_str(), u.stationId.c_str(), orNull(u.lineId), orNull(u.batch),
                            orNull(u.serial), u.result.c_str(), u.startedAt.c_str(), u.finishedAt.c_str(),
                            u.record.c_str()}));
        if (!added.ok())
            return failed(added);
        // RETURNING gives a row just for a record that was inserted; a conflict gives none and
        // goes on to the lookup. An id that occurs twice in records meets its own first copy here,
        // so the second is noted in kept.
        if (added.rows() == 1)
            continue;
        // The comparison is between jsonb values, so spacing and the order of keys do not make two
        // records differ.
        Result there(c.run("SELECT station_id, record = $2::jsonb FROM station_records WHERE record_id = $1::uuid",
                           {u.recordId.c_str(), u.record.c_str()}));
        if (!there.ok())
            return failed(there);
        KeptRecord k;
        k.index = i;
        // If the row has gone since the conflict, the entry is still noted, with no station and
        // same left false. Booleans come back as the text "t" or "f".
        if (there.rows() == 1) {
            k.stationId = there.text(0, 0);
            k.same = there.text(0, 1) == "t";
        }
        kept->push_back(k);
    }
    Result commit(c.run("COMMIT"));
    if (!commit.ok()) {
        *error = c.resultError(commit);
        // After a failed COMMIT it is not known whether the server carried it out. Sending the
        // records again does no harm: those already stored conflict on their id and come back in
        // kept.
        return Insert::Lost;
    }
    return Insert::Committed;
}

bool PlantDatabase::report(const ReportFilter& filter, std::vector<ReportGroup>* groups, std::int64_t* modules,
                           std::string* error)
{
    const Connection& c = *m_connection;
    // An empty filter is sent as NULL, which makes its condition in the query true for every row.
    const char* batch = filter.batch.empty() ? nullptr : filter.batch.c_str();
    const char* since = filter.since.empty() ? nullptr : filter.since.c_str();
    // The earliest record of each serial number, whichever station wrote it: its first pass.
    constexpr const char* kChosen =
        "WITH chosen AS (SELECT * FROM station_records WHERE ($1::text IS NULL OR batch = $1) "
        "AND ($2::timestamptz IS NULL OR finished_at >= $2::timestamptz)), "
        "earliest AS (SELECT DISTINCT ON (serial) record_id FROM station_records WHERE serial IS NOT NULL "
        "ORDER BY serial, finished_at, record_id) ";
    // Counts per line, station and batch. The earliest records are picked from the whole table,
    // not the filtered part, so a serial number first tried outside the filter adds nothing to
    // firstTried. The left join leaves e.record_id NULL for later tries, and count skips NULLs.
    // One serial that fails and then passes in the same group gives records 2, modules 1,
    // firstTried 1 and firstPassed 0.
    Result totals(c.run((std::string(kChosen)
                         + "SELECT coalesce(line_id, ''), coalesce(station_id, ''), coalesce(batch, ''), "
                           "count(DISTINCT serial), count(*), count(*) FILTER (WHERE result = 'PASS'), "
                           "count(*) FILTER (WHERE result = 'FAIL'), count(*) FILTER (WHERE result = 'NO ANSWER'), "
                           "count(e.record_id), count(e.record_id) FILTER (WHERE result = 'PASS') "
                           "FROM chosen LEFT JOIN earliest e USING (record_id) GROUP BY 1, 2, 3 ORDER BY 1, 2, 3")
                            .c_str(),
                        {batch, since}));
    if (!totals.ok()) {
        *error = c.resultError(totals);
        return false;
    }
    // Adding up the groups would not do: a serial number seen at two stations counts once in each.
    // Records without a serial number are not counted.
    Result all(c.run((std::string(kChosen) + "SELECT count(DISTINCT serial) FROM chosen").c_str(), {batch, since}));
    if (!all.ok()) {
        *error = c.resultError(all);
        return false;
    }
    *modules = all.number(0, 0);
    // Cleared only once both queries have worked, so their failure leaves the caller's groups as
    // they were. If the query for the failures goes wrong later, the groups are already filled but
    // have no failures.
    groups->clear();
    // Holds positions and not pointers, which push_back could leave dangling when the vector
    // grows.
    std::map<std::tuple<std::string, std::string, std::string>, std::size_t> at;
    for (int i = 0; i < totals.rows(); ++i) {
        ReportGroup g;
        g.lineId = totals.text(i, 0);
        g.stationId = totals.text(i, 1);
        g.batch = totals.text(i, 2);
        g.modules = totals.number(i, 3);
        g.records = totals.number(i, 4);
        g.passed = totals.number(i, 5);
        g.failed = totals.number(i, 6);
        g.noAnswer = totals.number(i, 7);
        g.firstTried = totals.number(i, 8);
        g.firstPassed = totals.number(i, 9);
        // The size before the push is the position the group will get. The key is copied here,
        // before the move below empties the strings.
        at[{g.lineId, g.stationId, g.batch}] = groups->size();
        groups->push_back(std::move(g));
    }
    // Unfolds each record's failures into one row per entry, so a record with two codes counts
    // under both, and one without failures gives no row. Sorting by count and then code within a
    // group gives the order in which the entries are appended below.
    Result pareto(c.run((std::string(kChosen)
                         + "SELECT coalesce(line_id, ''), coalesce(station_id, ''), coalesce(batch, ''), "
                           "f->>'code', count(*) FROM chosen, jsonb_array_elements(record->'failures') f "
                           "GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 5 DESC, 4")
                            .c_str(),
                        {batch, since}));
    if (!pareto.ok()) {
        *error = c.resultError(pareto);
        return false;
    }
    for (int i = 0; i < pareto.rows(); ++i) {
        const auto it = at.find({pareto.text(i, 0), pareto.text(i, 1), pareto.text(i, 2)});
        // The queries do not share a transaction: a record stored in between can bring a group
        // that the totals did not have, and its failures are left out.
        if (it != at.end())
            (*groups)[it->second].failures.push_back({pareto.text(i, 3), pareto.number(i, 4)});
    }
    return true;
}

} // namespace vyrn::ops
