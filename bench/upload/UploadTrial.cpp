// SPDX-License-Identifier: Apache-2.0
// The upload's figures against a real PostgreSQL 15 of its own (scripts/upload-figures.sh):
//   upload-trial fault STATIONS RECORDS   stations killed at random, the database restarted,
//                                         a proxy that drops the commit's answer, a full disk
//   upload-trial lag RECORDS              from the log line to the row, p50 and p99
//   upload-trial offline RECORDS          a day of records with the database down, then up
// A simulated station writes its log through the station's own StationRecorder, with
// results made up here: records exactly as the station writes them, without the modules.
#include "operations/StationRecords.h"
#include "operations/StationUpload.h"
#include "tests/common/PostgresServer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <poll.h>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

using vyrn::ops::DatabaseAddress;
using vyrn::ops::ModuleOutcome;
using vyrn::ops::ModuleResult;
using vyrn::ops::StationRecorder;
using vyrn::ops::StationTrace;
using vyrn::ops::StationUpload;
using vyrn::ops::UploadHooks;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Checks that what a station writes to its log ends up in the table once, and how soon. The fault
// trial runs this same executable again as station processes that upload through a CommitDropper,
// kills and respawns them while the database goes down and comes back, then compares the record
// ids of the logs with those of the table. A station's log is the one thing that outlives a kill,
// so a respawned process counts its lines and goes on from there. The other two trials run a
// LocalStation in this process and follow it through the upload's waiting hook. The exit code is 0
// when the figures hold.
DatabaseAddress address(int port, const std::string& password)
{
    std::string error;
    DatabaseAddress a = *vyrn::ops::parseDatabaseUrl(
        "postgresql://" + std::string(PostgresServer::kUser) + "@127.0.0.1:" + std::to_string(port) + "/postgres",
        &error);
    // Set beside the URL rather than in it, so no character of it needs URL escaping.
    a.password = password;
    return a;
}

// One module's made-up result: mostly passes, one in eight refused.
ModuleResult madeUpResult(std::uint32_t serial, std::mt19937& random)
{
    ModuleResult r;
    // Eight port names in all: serial 13 gives sim-5.
    r.port = "/dev/serial/by-id/sim-" + std::to_string(serial % 8);
    RadarModuleIdentity identity{};
    identity.protocolVersion = 3;
    identity.firmwareVersion = 0x00010000;
    identity.serialNumber = serial;
    r.identity = identity;
    r.durationMs = 200 + static_cast<int>(random() % 300);
    if (random() % 8 == 0) {
        r.outcome = ModuleOutcome::WriteFailed;
        r.apply.state = vyrn::ops::ApplyState::NothingChanged;
        r.apply.stop = vyrn::ops::ApplyStop::WriteFailed;
        r.apply.refused = vyrn::ops::ParameterWrite{4, 65536002};
        r.error.code = RadarDeviceErrorCode::Refused;
        r.error.message = "the module refused the write (status 4: value out of range)";
        // Copied once code and message are both filled in, so the result and its apply part carry
        // the same error.
        r.apply.error = r.error;
    } else {
        r.outcome = ModuleOutcome::Succeeded;
        r.apply.state = vyrn::ops::ApplyState::Applied;
        r.apply.written = {{1, 2}, {3, 17}};
    }
    return r;
}

// Picks the resident memory out of the kernel's text; a line "VmRSS:    5120 kB" gives 5120, as
// the blank in the format matches any run of blanks. It stays -1 when the file cannot be opened or
// has no such line.
long rssKiB()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kib = -1;
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1)
            break;
    if (f)
        std::fclose(f);
    return kib;
}

// One station process: writes its log up to `records` lines (counting what an earlier run of
// it left), uploads, and exits once everything is in the table. Killed at any moment.
int runStationProcess(const std::string& journal, int port, const std::string& password, int records,
                      std::uint32_t serialBase)
{
    std::signal(SIGXFSZ, SIG_IGN); // a full disk is a failed write, not the end
    StationTrace trace;
    trace.toolVersion = "trial";
    trace.settingsFile = "Setting.xml";
    trace.settingsSha256 = std::string(64, '0');
    // Taken from the log's file name: station-3.jsonl gives station-3. A respawned process gets
    // the same path and so keeps its identity.
    trace.host = trace.stationId = fs::path(journal).stem().string();
    trace.lineId = "L-1";
    trace.batch = "B-trial";
    StationRecorder recorder(trace);
    // Opened before the upload starts on the same path. A log that cannot be opened ends the
    // process with 4, and the fault trial spawns it again.
    if (!recorder.open(journal))
        return 4;
    StationUpload upload(journal, address(port, password), UploadHooks{});
    upload.start();
    // Seeded with the process id, so a respawned station does not simply replay the pauses and
    // outcomes of the one before it.
    std::mt19937 random(static_cast<unsigned>(::getpid()));
    std::ifstream in(journal);
    // Counts the newlines already in the log, so a last line without its newline is not counted.
    // With 700 lines there and 1000 wanted, the loop writes 300 more.
    int written = static_cast<int>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
    for (; written < records; ++written) {
        if (!recorder.module(madeUpResult(serialBase + static_cast<std::uint32_t>(written / 2), random)).logged)
            break; // as the station: a record that is not on the disk stops it
        upload.lineAppended();
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    }
    // There is no time limit here: while the database is away the process just stays, and it may
    // be killed in this state too. Station 0 also comes here after its disk is full, to upload
    // what did reach the log.
    while (upload.waiting() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // 0 tells faultTrial that this station is done. Any other ending gets it spawned again on the
    // same log.
    return upload.finish(std::chrono::seconds(1)) == 0 ? 0 : 3;
}

// A loopback proxy in front of the database that now and then drops the connection just as
// the answer to a COMMIT comes back: the station cannot know whether its records went in.
class CommitDropper
{
public:
    // target is the database's port on the loopback address, everyNth says which commits lose
    // their answer: with 7 it is the 7th, the 14th and so on.
    CommitDropper(int target, int everyNth) : m_target(target), m_every(everyNth)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The port stays 0, so bind lets the kernel choose a free one and getsockname reads it
        // back for port().
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        ::listen(m_listen, 64);
        // Started last, when the socket is listening and m_port is set, as serve() accepts on it
        // at once.
        m_thread = std::thread([this] { serve(); });
    }
    // m_stop is set before the shutdown, so the accept that fails then ends serve() instead of
    // being tried again. serve() is joined before m_pumps is walked, because it is what adds to
    // that list; the pumps see m_stop after one poll timeout at the latest.
    ~CommitDropper()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
        for (std::thread& t : m_pumps)
            t.join();
    }
    int port() const { return m_port; }
    int dropped() const { return m_dropped; }

private:
    void serve()
    {
        while (!m_stop) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<std::uint16_t>(m_target));
            // While the database is stopped the connect fails and the client is closed at once, so
            // the station sees a lost connection. The proxy's own port stays the same through the
            // restarts, and the stations need no new address.
            if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            m_pumps.emplace_back([this, client, server] { pump(client, server); });
        }
    }
    // Copies bytes both ways for one connection until a side closes, the proxy stops or a commit's
    // answer is dropped; then it closes both sockets.
    void pump(int client, int server)
    {
        // PostgreSQL's CommandComplete message: the type C, a four-byte length of 11 (itself and
        // the 7 bytes of COMMIT with its zero), 12 bytes together. The literal is in two pieces
        // because \x0b directly before COMMIT would take the C as another hex digit, and the size
        // is given because the zeros would end the string early.
        static const std::string commitDone("C\0\0\0\x0b"
                                            "COMMIT\0",
                                            12);
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[65536];
        // The 200 ms timeout is what lets an idle connection notice m_stop.
        while (!m_stop && ::poll(fds, 2, 200) >= 0) {
            bool over = false;
            for (int i = 0; i < 2 && !over; ++i) {
                // A hang-up or an error goes on to the read as well, which then returns 0 or less
                // and ends the pump.
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0) {
                    over = true;
                    break;
                }
                // Only the database's side, index 1, is searched. The count goes up just when an
                // answer is found, because && stops before it otherwise.
                if (i == 1 && std::string(buffer, static_cast<std::size_t>(n)).find(commitDone) != std::string::npos
                    && ++m_commits % m_every == 0) {
                    ++m_dropped;
                    over = true; // the commit happened; its answer never arrives
                    break;
                }
                // 1 - i is the other end. A short write ends the connection, as the rest of the
                // buffer would be missing from the stream.
                if (::write(fds[1 - i].fd, buffer, static_cast<std::size_t>(n)) != n)
                    over = true;
            }
            if (over)
                break;
        }
        ::close(client);
        ::close(server);
    }

    int m_target, m_every, m_listen = -1, m_port = 0;
    std::atomic<bool> m_stop{false};
    // Counted over all connections together, by several pump threads at once, hence atomic.
    std::atomic<int> m_commits{0}, m_dropped{0};
    std::thread m_thread;
    std::vector<std::thread> m_pumps;
};

// Returns each id of a log once and adds 1 to *repeats for every further time it appears. *repeats
// is not reset here, so one counter can run over several logs.
std::set<std::string> journalIds(const fs::path& journal, int* repeats)
{
    std::set<std::string> ids;
    std::ifstream in(journal);
    std::string line;
    while (std::getline(in, line)) {
        // With exceptions off, a line that is no valid JSON, such as one cut short by a kill,
        // comes back as a discarded value; it is not an object and is skipped.
        const nlohmann::json r = nlohmann::json::parse(line, nullptr, false);
        if (!r.is_object() || !r.contains("record_id"))
            continue;
        if (!ids.insert(r["record_id"].get<std::string>()).second)
            ++*repeats;
    }
    return ids;
}

// Starts the program at `self` with these arguments and returns the child's pid. A fileLimit of 0
// means no limit.
pid_t spawn(const char* self, const std::vector<std::string>& args, rlim_t fileLimit)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Set in the child alone and kept across execv, so the station runs with it while this
        // process does not.
        if (fileLimit) {
            const rlimit limit{fileLimit, fileLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv = {const_cast<char*>(self)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(self, argv.data());
        ::_exit(127);
    }
    return pid;
}

// Spawns the stations, disturbs them until each has ended with 0, and only then compares logs and
// table. A station that ends in any other way is spawned again with its old arguments, so the
// trial lasts until everything is uploaded.
int faultTrial(const char* self, int stations, int records)
{
    PostgresServer database;
    std::string error;
    if (!database.start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    CommitDropper proxy(database.port(), 7);
    TempFolder logs;
    std::vector<std::vector<std::string>> args;
    std::map<pid_t, int> running;
    for (int s = 0; s < stations; ++s) {
        // The order main reads for argc 7: log, port, password, records, first serial number.
        // Station 0 counts from 1000000 and station 3 from 4000000, which keeps their serial
        // numbers apart.
        args.push_back({"station", (logs / ("station-" + std::to_string(s) + ".jsonl")).string(),
                        std::to_string(proxy.port()), PostgresServer::kPassword, std::to_string(records),
                        std::to_string(1000000 * (s + 1))});
        // Station 0's disk fills up after about a fifth of its records.
        running[spawn(self, args.back(), s == 0 ? static_cast<rlim_t>(records) * 600 : 0)] = s;
    }
    // A fixed seed: the same draws in each run, though the processes' own timing still differs.
    std::mt19937 random(20261231);
    const auto start = Clock::now();
    int kills = 0, restarts = 0;
    auto nextKill = start + std::chrono::milliseconds(100 + random() % 400);
    auto nextRestart = start + std::chrono::seconds(1);
    while (!running.empty()) {
        int status = 0;
        // Does not block, since the kills and restarts below have their own times to keep.
        const pid_t ended = ::waitpid(-1, &status, WNOHANG);
        if (ended > 0) {
            const int s = running[ended];
            running.erase(ended);
            // Station 0 gets the same limit again, 1200000 bytes for 2000 records, so its disk
            // stays full after a respawn.
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
                running[spawn(self, args[s], s == 0 ? static_cast<rlim_t>(records) * 600 : 0)] = s;
            continue;
        }
        const auto now = Clock::now();
        if (now >= nextKill && !running.empty()) {
            auto victim = running.begin();
            // The victim stays in `running` until waitpid reports it, so killed and failed
            // stations are respawned in the same place above.
            std::advance(victim, static_cast<long>(random() % running.size()));
            ::kill(victim->first, SIGKILL);
            ++kills;
            nextKill = now + std::chrono::milliseconds(100 + random() % 400);
        }
        if (now >= nextRestart && restarts < 3) {
            // The database is away for 300 to 999 ms, and this loop waits with it: no station is
            // killed or respawned meanwhile. The next restart is counted from after the return,
            // for which `now` would be too old.
            database.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(300 + random() % 700));
            if (!database.resume(&error))
                std::fprintf(stderr, "%s\n", error.c_str());
            ++restarts;
            nextRestart = Clock::now() + std::chrono::milliseconds(1500);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    int repeats = 0;
    std::set<std::string> journals;
    std::size_t journalRecords = 0;
    for (int s = 0; s < stations; ++s) {
        const std::set<std::string> ids = journalIds(logs / ("station-" + std::to_string(s) + ".jsonl"), &repeats);
        journalRecords += ids.size();
        journals.insert(ids.begin(), ids.end());
    }
    const std::string rows = database.sql("SELECT record_id FROM station_records");
    std::set<std::string> table;
    std::size_t tableRows = 0;
    // Each row ends in a newline. The rows a, b, b make tableRows 3 and the set 2, so one record
    // is in the table twice.
    for (std::size_t at = 0, end; (end = rows.find('\n', at)) != std::string::npos; at = end + 1, ++tableRows)
        table.insert(rows.substr(at, end - at));
    std::size_t lost = 0, extra = 0;
    for (const std::string& id : journals)
        lost += table.count(id) == 0;
    // A row is made from a log line, so an id that is in no log is counted as a fault as well.
    for (const std::string& id : table)
        extra += journals.count(id) == 0;
    std::printf("fault trial: %d stations x %d records in %.1f s; %d kills, %d database restarts, %d commit answers "
                "dropped; station 0's disk full after %zu records\n",
                stations, records, seconds, kills, restarts, proxy.dropped(),
                journalIds(logs / "station-0.jsonl", &repeats).size());
    std::printf("  records in the logs: %zu, rows: %zu; lost: %zu, twice: %zu (rows without a record: %zu, ids "
                "repeated in the logs: %d)\n",
                journalRecords, tableRows, lost, tableRows - table.size() + static_cast<std::size_t>(repeats), extra,
                repeats);
    return lost == 0 && extra == 0 && repeats == 0 && tableRows == table.size() ? 0 : 1;
}

// A station in this process, on a log of its own, for the lag and the days offline.
struct LocalStation
{
    // The recorder opens the log before the upload starts on it. The members are made in the order
    // they are declared and destroyed in reverse, so the upload goes before the recorder.
    LocalStation(const fs::path& journal, int port, UploadHooks hooks)
        : recorder([] {
              StationTrace t;
              t.toolVersion = "trial";
              t.host = t.stationId = "local";
              t.settingsSha256 = std::string(64, '0');
              return t;
          }()),
          upload(journal, address(port, PostgresServer::kPassword), std::move(hooks))
    {
        recorder.open(journal);
        upload.start();
    }
    // The upload is told only after the line has been handed to the recorder.
    void write(std::uint32_t serial)
    {
        recorder.module(madeUpResult(serial, random));
        upload.lineAppended();
    }
    std::mt19937 random{7};
    StationRecorder recorder;
    StationUpload upload;
};

// Takes a copy to sort, so the caller's order is kept. The index is cut down to a whole number: of
// 200 values, p 0.99 gives 197.01 and so index 197, p 1.0 the last. No values give 0.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

int commitLag(int records)
{
    PostgresServer database;
    std::string error;
    if (!database.start(&error))
        return 1;
    TempFolder folder;
    std::mutex mutex;
    std::vector<Clock::time_point> appended;
    std::vector<double> lags;
    std::int64_t total = 0;
    UploadHooks hooks;
    hooks.waiting = [&](std::int64_t waiting) {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto now = Clock::now();
        // Every line before the ones waiting is in the table now.
        while (static_cast<std::int64_t>(lags.size()) < total - waiting && lags.size() < appended.size())
            lags.push_back(std::chrono::duration<double>(now - appended[lags.size()]).count());
    };
    // Made after everything the hook refers to, and so destroyed before it.
    LocalStation station(folder / "line.jsonl", database.port(), hooks);
    for (int i = 0; i < records; ++i) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // Stamped and counted before the write, so the lag includes the write to the log. The
            // lock is let go before write(), because a hook called from in there would need the
            // same mutex.
            appended.push_back(Clock::now());
            ++total;
        }
        station.write(static_cast<std::uint32_t>(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // a module every 10 ms: a busy line
    }
    station.upload.finish(std::chrono::seconds(30));
    std::printf("commit lag: %zu records, one each 10 ms: p50 %.1f ms, p99 %.1f ms, max %.1f ms (target p99 <= "
                "2000 ms)\n",
                lags.size(), 1000 * percentile(lags, 0.5), 1000 * percentile(lags, 0.99),
                1000 * percentile(lags, 1.0));
    // The lags are in seconds; only the printed figures are milliseconds.
    return percentile(lags, 0.99) <= 2.0 ? 0 : 1;
}

int daysOffline(int records)
{
    PostgresServer database;
    std::string error;
    if (!database.start(&error))
        return 1;
    // Started once to have a port for the station's address, then stopped before the first record
    // is written.
    database.stop();
    TempFolder folder;
    std::atomic<std::int64_t> waiting{0};
    UploadHooks hooks;
    hooks.waiting = [&](std::int64_t n) { waiting = n; };
    LocalStation station(folder / "line.jsonl", database.port(), hooks);
    std::vector<long> rss = {rssKiB()};
    for (int i = 0; i < records; ++i) {
        // 500 modules tried again and again: the recorder's own count per serial number stays
        // small, and what grows is the backlog alone.
        station.write(static_cast<std::uint32_t>(i % 500));
        // One sample per quarter: 8640 records give samples after 2160, 4320, 6480 and 8640,
        // between the one before the first record and the one after the upload.
        if ((i + 1) % (records / 4) == 0)
            rss.push_back(rssKiB());
    }
    // Taken before the resume, so the time the database needs to come up counts too.
    const auto back = Clock::now();
    if (!database.resume(&error))
        return 1;
    // Gives up after two minutes; `waiting` is then above 0 and the trial fails.
    while (waiting > 0 && Clock::now() - back < std::chrono::minutes(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double seconds = std::chrono::duration<double>(Clock::now() - back).count();
    rss.push_back(rssKiB());
    const std::string rows = database.sql("SELECT count(*) FROM station_records");
    std::printf("days offline: %d records (a day at one each 10 s) with the database down; all in %.1f s after its "
                "return (rows: %s); memory (RSS, KiB) as the backlog grew and after:",
                records, seconds, rows.substr(0, rows.find('\n')).c_str());
    for (long kib : rss)
        std::printf(" %ld", kib);
    std::printf("; log %.1f MB\n", static_cast<double>(fs::file_size(folder / "line.jsonl")) / 1e6);
    return waiting == 0 && seconds < 60 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    // The mode faultTrial's children are started in; it is left out of the usage line.
    if (mode == "station" && argc == 7)
        return runStationProcess(argv[2], std::atoi(argv[3]), argv[4], std::atoi(argv[5]),
                                 static_cast<std::uint32_t>(std::atol(argv[6])));
    // /proc/self/exe leads each child back to this same executable, whatever path or folder it was
    // started from.
    if (mode == "fault" && argc == 4)
        return faultTrial("/proc/self/exe", std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "lag" && argc == 3)
        return commitLag(std::atoi(argv[2]));
    if (mode == "offline" && argc == 3)
        return daysOffline(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: upload-trial fault STATIONS RECORDS | lag RECORDS | offline RECORDS\n");
    return 2;
}
