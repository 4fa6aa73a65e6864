// SPDX-License-Identifier: Apache-2.0
// The station's records in a real PostgreSQL 15 of the test's own, and vyrnctl report on
// them: each record once, whatever fails; the line never waits. The tests wait on what the
// station writes (its journal, its messages), never on the clock.
#include "tests/common/ExpectedFiles.h"
#include "tests/common/PostgresServer.h"
#include "tests/common/TempFolder.h"
#include "tests/tools/Process.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <signal.h>
#include <thread>

using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

std::vector<json> journal(const std::string& path)
{
    std::vector<json> records;
    for (const std::string& line : lines(fileText(path)))
        records.push_back(json::parse(line, nullptr, false));
    return records;
}

// Waits until `done` holds, for 30 s at most: the station's journal, its cursor (written
// after each commit) and its messages are files in the folder of `file`.
bool waitFor(const std::string& file, const std::function<bool()>& done)
{
    return waitForFile(file, done, 30s);
}

bool waitForText(const std::string& path, const std::string& text)
{
    return waitFor(path, [&] { return fileText(path).find(text) != std::string::npos; });
}

// A record of version 2 as the station writes it, for a journal the test makes.
json handRecord(const std::string& id, const std::string& result, unsigned serial, const std::string& finished,
                const std::string& station = "st-9")
{
    json r = {{"time", finished.substr(0, 23) + "Z"},
              {"result", result},
              {"port", "/dev/ttyUSB0"},
              {"exit_status", result == "PASS" ? 0 : 7},
              {"error", nullptr},
              {"batch", "B-7"},
              {"record_version", 2},
              {"record_id", id},
              {"station_id", station},
              {"line_id", "L-1"},
              {"started_at", finished},
              {"finished_at", finished},
              {"failures", json::array()},
              {"serial_number", serial}};
    if (result != "PASS")
        r["failures"].push_back({{"code", "refused_value"}, {"words", "the module refused a write"}});
    return r;
}

class VyrnctlDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_database.start(&error)) << error;
        m_settings = write("Setting.xml", kDefaultSettingXml);
        fs::create_directories(m_ports);
    }
    ModuleSimulator& plug(const std::string& name, SimulatorOptions options = {})
    {
        m_simulators.push_back(std::make_unique<ModuleSimulator>(std::move(options)));
        std::string error;
        EXPECT_TRUE(m_simulators.back()->start(&error)) << error;
        fs::create_symlink(m_simulators.back()->devicePath(), m_ports / name);
        return *m_simulators.back();
    }
    static SimulatorOptions serial(std::uint32_t number, int refuseWrite = 0)
    {
        SimulatorOptions o;
        o.identity.serialNumber = number;
        o.refuseWrite = refuseWrite;
        // On version 4 a refused value the module already holds still leaves the expected
        // configuration, which it then takes: a FAIL needs the staging of version 3.
        if (refuseWrite)
            o.identity.protocolVersion = 3;
        return o;
    }
    std::string write(const std::string& name, const std::string& text)
    {
        const fs::path path = m_dir / name;
        std::ofstream(path) << text;
        return path.string();
    }
    // vyrnctl station on the test's folder of ports, its messages going to m_err.
    RunningProcess station(std::vector<std::string> extra = {}, std::string password = {})
    {
        std::vector<std::string> args = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>>\"" + m_err + "\"",
                                         VYRNCTL_PATH, "station", "--settings", m_settings, "--verify", "--log",
                                         m_log, "--ports-dir", m_ports.string(), "--database", m_database.url(),
                                         "--password-file", password.empty() ? m_database.passwordFile() : password};
        args.insert(args.end(), extra.begin(), extra.end());
        return startProcess(args);
    }
    std::string rows(const std::string& select) const { return m_database.sql(select); }
    std::string messages() const { return fileText(m_err); }

    TempFolder m_dir; // first: removed after the simulators and the server have stopped
    PostgresServer m_database;
    std::vector<std::unique_ptr<ModuleSimulator>> m_simulators;
    const fs::path m_ports = m_dir / "by-id";
    const std::string m_log = (m_dir / "line.jsonl").string();
    const std::string m_err = (m_dir / "station.err").string();
    std::string m_settings;
};

} // namespace

// Each record of the station (a pass, a failure, a silent port, the failed module passing
// at its second attempt) reaches the table once, with its columns from the journal line; the
// journal validates against the record's schema; the report counts them.
TEST_F(VyrnctlDatabaseTest, EveryRecordReachesTheTableOnceAndTheReportCountsThem)
{
    RunningProcess running = station({"--station-id", "st-1", "--line-id", "L-2", "--batch", "B-31"});
    ASSERT_GT(running.pid, 0);
    plug("a", serial(101));
    ASSERT_TRUE(waitFor(m_log, [&] { return journal(m_log).size() == 1; })) << messages();
    plug("b", serial(102, 5));
    ASSERT_TRUE(waitFor(m_log, [&] { return journal(m_log).size() == 2; })) << messages();
    SimulatorOptions mute;
    mute.answerLimit = 0;
    plug("c", mute);
    ASSERT_TRUE(waitFor(m_log, [&] { return journal(m_log).size() == 3; })) << messages();
    plug("d", serial(102));
    ASSERT_TRUE(waitFor(m_log, [&] { return journal(m_log).size() == 4; })) << messages();
    ASSERT_TRUE(waitFor(m_log, [&] { return rows("SELECT count(*) FROM station_records") == "4\n"; })) << messages();
    EXPECT_EQ(stopProcess(running, SIGINT), 0) << messages();

    const std::vector<json> records = journal(m_log);
    ASSERT_EQ(records.size(), 4u);
    const struct
    {
        const char* result;
        const char* serial; // in the table's text column; empty for none
        int attempt;        // 0: none in the record
        const char* failure;
    } expected[] = {{"PASS", "101", 1, ""},
                    {"FAIL", "102", 1, "refused_value"},
                    {"NO ANSWER", "", 0, "no_answer"},
                    {"PASS", "102", 2, ""}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const json& r = records[i];
        SCOPED_TRACE(r.dump());
        EXPECT_EQ(r["result"], expected[i].result);
        EXPECT_EQ(r["record_version"], 2);
        EXPECT_EQ(r["station_id"], "st-1");
        EXPECT_EQ(r["line_id"], "L-2");
        EXPECT_EQ(r.contains("attempt"), expected[i].attempt != 0);
        if (expected[i].attempt != 0) {
            EXPECT_EQ(r["attempt"], expected[i].attempt);
        }
        EXPECT_EQ(r["failures"].empty(), *expected[i].failure == 0);
        if (*expected[i].failure) {
            EXPECT_EQ(r["failures"][0]["code"], expected[i].failure);
        }
        const std::string id = r["record_id"];
        EXPECT_EQ(rows("SELECT station_id, line_id, batch, coalesce(serial, ''), result, record = '"
                       + r.dump() + "'::jsonb, finished_at = '" + r["finished_at"].get<std::string>()
                       + "'::timestamptz FROM station_records WHERE record_id = '" + id + "'"),
                  std::string("st-1|L-2|B-31|") + expected[i].serial + "|" + expected[i].result + "|t|t\n");
    }
    // The values read back, by the parameter table's names: the default Setting.xml's.
    const json values = {{"range_index", 2}, {"delay_frames", 17}, {"threshold_0", 60000}, {"threshold_1", 6000}, {"threshold_2", 1000}, {"threshold_3", 600}, {"threshold_4", 550}, {"threshold_5", 550}, {"threshold_6", 550}, {"threshold_7", 450}, {"threshold_8", 400}, {"threshold_9", 400}, {"threshold_10", 400}, {"threshold_11", 400}, {"threshold_12", 400}, {"threshold_13", 390}, {"threshold_14", 390}, {"threshold_15", 290}};
    EXPECT_EQ(records[0]["values"], values);
    EXPECT_EQ(records[0]["firmware_before"], records[0]["firmware_after"]);
    EXPECT_FALSE(records[2].contains("serial_number"));
    EXPECT_EQ(records[2]["port"], (m_ports / "c").string());

    const ProcessResult valid = runProcess({"/usr/bin/python3", VALIDATE_RECORDS, RECORD_SCHEMA, m_log});
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
    // The cursor stands after the last line.
    EXPECT_EQ(json::parse(fileText(m_log + ".cursor")),
              json({{"line", 4}, {"offset", static_cast<std::int64_t>(fs::file_size(m_log))}}));

    // Two modules: 101 passed at once, 102 at its second attempt.
    const ProcessResult report = runProcess({VYRNCTL_PATH, "report", "--database", m_database.url(),
                                             "--password-file", m_database.passwordFile(), "--json"});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    const json figures = json::parse(report.out);
    ASSERT_EQ(figures["groups"].size(), 1u) << report.out;
    const json& g = figures["groups"][0];
    EXPECT_EQ(g["line_id"], "L-2");
    EXPECT_EQ(g["station_id"], "st-1");
    EXPECT_EQ(g["batch"], "B-31");
    EXPECT_EQ(g["modules"], 2);
    EXPECT_EQ(g["records"], 4);
    EXPECT_EQ(g["passed"], 2);
    EXPECT_EQ(g["failed"], 1);
    EXPECT_EQ(g["no_answer"], 1);
    EXPECT_EQ(g["first_pass_yield"], 0.5);
    EXPECT_EQ(g["failures"], json::parse(R"([{"code":"no_answer","count":1},{"code":"refused_value","count":1}])"));

    // The page draws its three charts in a real browser, with no network.
    const std::string page = (m_dir / "report.html").string();
    const ProcessResult html = runProcess({VYRNCTL_PATH, "report", "--database", m_database.url(), "--password-file",
                                           m_database.passwordFile(), "--html", page});
    ASSERT_EQ(html.exitCode, 0) << html.err;
    std::vector<std::string> browser = {"/usr/bin/chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                        "--disable-background-networking", "--disable-component-update",
                                        "--disable-sync", "--user-data-dir=" + (m_dir / "browser").string(),
                                        "--dump-dom", "file://" + page};
    if (::geteuid() == 0)
        browser.insert(browser.begin() + 1, "--no-sandbox");
    const ProcessResult dom = runProcess(browser);
    EXPECT_NE(dom.out.find("<body data-charts-drawn=\"3\">"), std::string::npos) << dom.out.substr(0, 2000) << dom.err;
}

// The database is down: the line goes on, the station says what waits, and sends it all when
// the database comes back; a stop with records waiting says how many, the next start sends them.
TEST_F(VyrnctlDatabaseTest, RecordsWaitWhileTheDatabaseIsDownAndGoInWhenItReturns)
{
    m_database.stop();
    RunningProcess running = station();
    ASSERT_GT(running.pid, 0);
    plug("a", serial(201));
    ASSERT_TRUE(waitFor(m_log, [&] { return journal(m_log).size() == 1; }));
    ASSERT_TRUE(waitForText(m_err, "vyrnctl: 1 record waiting to upload\n")) << messages();
    plug("b", serial(202));
    ASSERT_TRUE(waitForText(m_err, "vyrnctl: 2 records waiting to upload\n")) << messages();
    EXPECT_NE(messages().find("database not reached: "), std::string::npos) << messages();
    std::string error;
    ASSERT_TRUE(m_database.resume(&error)) << error;
    ASSERT_TRUE(waitForText(m_err, "vyrnctl: every record is in the database\n")) << messages();
    EXPECT_EQ(rows("SELECT count(*) FROM station_records"), "2\n");

    m_database.stop();
    plug("c", serial(203));
    ASSERT_TRUE(waitFor(m_log, [&] { return journal(m_log).size() == 3; }));
    EXPECT_EQ(stopProcess(running, SIGINT), 0);
    EXPECT_NE(messages().find("vyrnctl: 1 record left to upload; sent at the next start\n"), std::string::npos)
        << messages();

    ASSERT_TRUE(m_database.resume(&error)) << error;
    for (const char* port : {"a", "b", "c"})
        fs::remove(m_ports / port);
    RunningProcess again = station();
    ASSERT_TRUE(waitFor(m_log, [&] { return rows("SELECT count(*) FROM station_records") == "3\n"; })) << messages();
    EXPECT_EQ(stopProcess(again, SIGINT), 0);
}

// A station killed at any moment sends a record again at worst: the table holds each once.
TEST_F(VyrnctlDatabaseTest, AKilledStationLosesNoRecordAndDoublesNone)
{
    RunningProcess running = station();
    for (std::uint32_t i = 0; i < 3; ++i)
        plug("m" + std::to_string(i), serial(300 + i));
    ASSERT_TRUE(waitFor(m_log, [&] { return journal(m_log).size() == 3; }));
    // Killed as the upload runs: the cursor may be behind what the table took.
    EXPECT_EQ(stopProcess(running, SIGKILL), -1);
    fs::remove(m_log + ".cursor");
    RunningProcess again = station();
    ASSERT_TRUE(waitForText(m_err, "vyrnctl: every record is in the database\n")) << messages();
    EXPECT_EQ(stopProcess(again, SIGINT), 0);
    std::set<std::string> ids;
    for (const json& r : journal(m_log))
        ids.insert(r["record_id"].get<std::string>());
    std::string sorted;
    for (const std::string& id : ids)
        sorted += id + "\n";
    EXPECT_EQ(rows("SELECT record_id FROM station_records ORDER BY record_id::text"), sorted);
    // Sent again, kept once, said nothing of: the same record, not another station's.
    EXPECT_EQ(messages().find("kept once"), std::string::npos) << messages();
}

// What the station refuses or passes over, and says: a refused login, a table of another
// shape, a damaged journal line, a record another station wrote under the same id.
TEST_F(VyrnctlDatabaseTest, BadInputIsSaidAndNothingIsLost)
{
    // A wrong password: the station still configures and journals.
    const std::string wrong = write("wrong-password", "not-it\n");
    {
        RunningProcess running = station({}, wrong);
        plug("a", serial(401));
        ASSERT_TRUE(waitFor(m_log, [&] { return journal(m_log).size() == 1; }));
        ASSERT_TRUE(waitForText(m_err, "vyrnctl: database refused login: ")) << messages();
        EXPECT_EQ(stopProcess(running, SIGINT), 0);
        EXPECT_NE(messages().find("vyrnctl: 1 record left to upload"), std::string::npos) << messages();
    }
    // A table of another shape: refused by the column that differs, and left empty.
    EXPECT_EQ(rows("CREATE TABLE station_records (record_id uuid PRIMARY KEY, station_id text, line text, "
                   "batch text, serial text, result text, started_at timestamptz, finished_at timestamptz, "
                   "record jsonb)"),
              "");
    {
        RunningProcess running = station();
        ASSERT_TRUE(waitForText(m_err, "vyrnctl: database: the table station_records has another shape: column 3 "
                                       "is line text, not line_id text (nothing was written into it)\n"))
            << messages();
        EXPECT_EQ(stopProcess(running, SIGINT), 0);
    }
    EXPECT_EQ(rows("SELECT count(*) FROM station_records"), "0\n");
    EXPECT_EQ(rows("DROP TABLE station_records"), "");

    // Another station's record under an id of ours, a damaged line and records of version 1,
    // after the log's first record: the rest goes in, the other's record stays as it was.
    const std::string taken = "7d444840-9dc0-41a4-8a2c-1d9a3a6a1c51";
    EXPECT_EQ(rows("CREATE TABLE station_records (record_id uuid PRIMARY KEY, station_id text, line_id text, "
                   "batch text, serial text, result text, started_at timestamptz, finished_at timestamptz, "
                   "record jsonb);"
                   "INSERT INTO station_records (record_id, station_id, record) VALUES ('"
                   + taken + "', 'st-other', '{}')"),
              "");
    {
        std::ofstream out(m_log, std::ios::app);
        out << "{\"time\":\"2026-12-31T0" << '\x01' << "damaged\n";
        for (int i = 0; i < 2; ++i) // from before the upload: said once, not sent
            out << R"({"time":"2026-12-30T08:00:00.000Z","result":"PASS","port":"p","serial_number":7})"
                << "\n";
        out << handRecord(taken, "PASS", 402, "2026-12-31T08:00:00.000+01:00").dump() << "\n";
        // The module this station wrote first, passed again on another station.
        out << handRecord("0f6b1b36-3f0c-4f43-9a52-5b0e6f1e2a77", "PASS", 401, "2026-12-31T08:00:01.000+01:00").dump()
            << "\n";
    }
    fs::remove(m_ports / "a");
    RunningProcess running = station();
    ASSERT_TRUE(waitForText(m_err, "vyrnctl: every record is in the database\n")) << messages();
    EXPECT_EQ(stopProcess(running, SIGINT), 0);
    EXPECT_NE(messages().find("vyrnctl: the log's line 2 is skipped: it is not a whole JSON record\n"),
              std::string::npos)
        << messages();
    EXPECT_NE(messages().find("vyrnctl: the log's line 3 is skipped: it is a record of version 1, without a "
                              "record_id (and so are the others of version 1)\n"),
              std::string::npos)
        << messages();
    EXPECT_EQ(messages().find("line 4 is skipped"), std::string::npos) << messages();
    EXPECT_NE(messages().find("vyrnctl: the record " + taken
                              + " (log line 5) is in the database already, from station st-other; kept once\n"),
              std::string::npos)
        << messages();
    EXPECT_EQ(rows("SELECT count(*) FROM station_records WHERE serial = '401'"), "2\n");
    EXPECT_EQ(rows("SELECT station_id, serial IS NULL, record = '{}' FROM station_records WHERE record_id = '" + taken
                   + "'"),
              "st-other|t|t\n");
    // One module in two groups (two stations) counts once among all of them.
    const ProcessResult report = runProcess({VYRNCTL_PATH, "report", "--database", m_database.url(),
                                             "--password-file", m_database.passwordFile(), "--json"});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    const json figures = json::parse(report.out);
    std::int64_t inGroups = 0;
    for (const json& g : figures["groups"])
        inGroups += g["modules"].get<std::int64_t>();
    EXPECT_EQ(inGroups, 2) << report.out;
    EXPECT_EQ(figures["totals"]["modules"], 1) << report.out;
}

// An address that is no address ends the command with status 2 before anything is done.
TEST(VyrnctlDatabaseAddress, AnAddressThatDoesNotParseIsRefusedWithItsReason)
{
    const struct
    {
        const char* url;
        const char* why;
    } cases[] = {
        {"mysql://u@h/db", "it does not start with postgresql://"},
        {"postgresql://h/db", "no USER@ before the host"},
        {"postgresql://u@h", "no /DB after the host"},
        {"postgresql://u:secret@h/db", "a password does not go in the address"},
        {"postgresql://u@h:99999/db", "the port is not a number from 1 to 65535"},
        {"postgresql://u@:5432/db", "the host is empty"},
        {"postgresql://u@h/", "the database name is empty"},
        {"postgresql://u@h/db?sslmode=disable", "the character '?' is not taken here"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = runProcess({VYRNCTL_PATH, "report", "--database", c.url});
        EXPECT_EQ(r.exitCode, 2) << c.url;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.url << ": " << r.err;
        EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
    }
}
