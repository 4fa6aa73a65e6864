// SPDX-License-Identifier: Apache-2.0
// vyrnctl on the production line: many modules at once, --json, Setting.xml, the station.
#include "config/ModuleParameters.h"
#include "tests/common/ExpectedFiles.h"
#include "tests/common/TempFolder.h"
#include "tests/tools/Process.h"
#include "tools/vyrnsim/ModuleRack.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <map>
#include <regex>
#include <set>
#include <signal.h>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using vyrn::config::kApplyWriteCount;
using vyrn::sim::ModuleRack;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;
using vyrn::sim::kSimulatedSerialNumber;

// Runs the real vyrnctl program as a child process against simulated modules that live in the test
// process, each behind its own pseudo-terminal. A test sets up simulators and files in a temporary
// folder, passes their paths on the command line, and then compares the tool's account (exit
// status, output, JSON, station log) with what the simulators recorded. One-shot runs wait for the
// program to end; station and interrupt tests start it in the background and move forward by
// polling the log, the error file or the simulator's write count. That polling fixes the order of
// events, so a step that must follow another has to wait for a visible sign of it first.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// Gives each test a fresh folder and its own simulators, so write counts start at zero and no log
// or settings file carries over from one test to the next. The helpers return references or paths
// that stay good until the test ends.
class VyrnctlLineTest : public ::testing::Test
{
protected:
    // Starts a module simulator and hands back a reference to it. The check is EXPECT rather than
    // ASSERT because googletest's ASSERT macros return without a value and so do not compile in a
    // function that returns something; after a failed start the test runs on with a simulator that
    // is not serving.
    ModuleSimulator& simulator(SimulatorOptions options = {})
    {
        // Each simulator sits in its own heap allocation, so references handed out earlier stay
        // valid when a later call makes the vector grow. Tests hold several of these at once.
        m_simulators.push_back(std::make_unique<ModuleSimulator>(std::move(options)));
        std::string error;
        EXPECT_TRUE(m_simulators.back()->start(&error)) << error;
        return *m_simulators.back();
    }
    // Starts a simulator that records the writes it takes in <name>.writes in the test's folder,
    // for loggedWrites() to read. refuseWrite counts from 1: with 5, four writes are taken and the
    // fifth is refused, while 0 refuses none. A protocol of 0 keeps the simulator's own default
    // version.
    ModuleSimulator& logged(const std::string& name, int refuseWrite = 0, std::uint16_t protocol = 0)
    {
        SimulatorOptions o;
        o.logPath = (m_dir / (name + ".writes")).string();
        o.refuseWrite = refuseWrite;
        if (protocol != 0)
            o.identity.protocolVersion = protocol;
        return simulator(o);
    }
    // A module whose terminal exists and can be opened but which answers no request. It stands for
    // a dead module on a working port, which the tool reports with status 6, unlike a port that
    // does not exist (status 3).
    ModuleSimulator& silent()
    {
        SimulatorOptions o;
        o.answerLimit = 0;
        return simulator(o);
    }
    // Runs the tool to its end and collects its status and both outputs. It blocks until then, so
    // it suits commands that finish by themselves; a station that runs on, or a run that is to be
    // interrupted, has to go through startProcess() or startStation().
    ProcessResult vyrnctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), VYRNCTL_PATH);
        return runProcess(args);
    }
    // Writes the file and returns its path, ready for a command line. The stream is a temporary
    // that closes at the end of its statement, so the text is on file before a child process can
    // open it. An existing file is replaced, and a name with a folder in it needs that folder to
    // exist.
    std::string write(const std::string& name, const std::string& text)
    {
        const fs::path path = m_dir / name;
        std::ofstream(path) << text;
        return path.string();
    }

    TempFolder m_dir; // declared first: removed after the simulators have stopped
    std::vector<std::unique_ptr<ModuleSimulator>> m_simulators;
};


// What a simulator's write log holds, as [id, value] pairs.
json loggedWrites(const std::string& path)
{
    // Made an array from the start: a default json value is null, and an empty log would then
    // compare unequal to the empty array that acceptedWrites() gives.
    json writes = json::array();
    for (const std::string& line : lines(fileText(path))) {
        const json w = json::parse(line);
        writes.push_back({w["param"], w["value"]});
    }
    return writes;
}

// Reduces a module's --json result to the same [id, value] pairs that loggedWrites() gives, in the
// same order, so the two can be compared directly. Refused writes are left out because the
// simulator's log holds just the ones it took: five reported with the last refused leaves four
// pairs on both sides.
json acceptedWrites(const json& module)
{
    json writes = json::array();
    for (const json& w : module["writes"])
        if (w["accepted"].get<bool>())
            writes.push_back({w["id"], w["value"]});
    return writes;
}

} // namespace

// Four modules in one run: two that pass, one that refuses its fifth write and one that is silent.
// Each keeps its own outcome and code in its JSON object, while the process can return a single
// status and takes the gravest.
TEST_F(VyrnctlLineTest, FourModulesGiveTwoSuccessesTheirOwnCodesAndTheMostSevereStatus)
{
    ModuleSimulator& a = logged("a");
    ModuleSimulator& refuses = logged("b", 5, 2); // takes the four writes before the refused one
    ModuleSimulator& quiet = silent();
    ModuleSimulator& d = logged("d");
    const std::string settings = write("Setting.xml", kDefaultSettingXml);
    const ProcessResult r = vyrnctl({"apply", "--settings", settings, "--verify", "--json", "--port", a.devicePath(),
                                     "--port", refuses.devicePath(), "--port", quiet.devicePath(), "--port",
                                     d.devicePath()});
    EXPECT_EQ(r.exitCode, 7) << r.err; // a refused write outranks a module that never answered

    // Results are looked up by port, so the checks hold in whatever order the modules finish. Two
    // lines for one port would fall on one key and show up as a count below four.
    std::map<std::string, json> modules;
    for (const std::string& line : lines(r.out)) {
        const json module = json::parse(line); // nothing but JSON objects on standard output
        ASSERT_TRUE(module.is_object()) << line;
        modules[module["port"].get<std::string>()] = module;
    }
    ASSERT_EQ(modules.size(), 4u) << r.out;

    for (const auto& [sim, name] : {std::pair{&a, "a"}, std::pair{&d, "d"}}) {
        const json& m = modules[sim->devicePath()];
        EXPECT_EQ(m["outcome"], "succeeded");
        EXPECT_EQ(m["exit_status"], 0);
        EXPECT_TRUE(m["error"].is_null());
        EXPECT_EQ(m["verify"]["result"], "matched");
        EXPECT_EQ(m["writes"].size(), kApplyWriteCount);
        // Compares two independent accounts: what the tool says was accepted, and what the
        // simulator itself wrote down. A write reported but not delivered, or sent twice, would
        // make them differ.
        EXPECT_EQ(acceptedWrites(m), loggedWrites((m_dir / (std::string(name) + ".writes")).string()));
        EXPECT_EQ(m["writes"][0], json({{"id", 1}, {"value", 2}, {"accepted", true}}));
        EXPECT_TRUE(m["duration_ms"].is_number_integer());
        EXPECT_EQ(m["protocol_version"], 4);
        EXPECT_TRUE(m["firmware_version"].is_number_integer());
        EXPECT_EQ(m["serial_number"], kSimulatedSerialNumber);
    }
    const json& b = modules[refuses.devicePath()];
    EXPECT_EQ(b["outcome"], "write_failed");
    EXPECT_EQ(b["exit_status"], 7);
    EXPECT_EQ(b["writes"].size(), 5u);
    // The fifth write is gate 2's threshold, after the range index, the frame count and gates 0
    // and 1. Parameter 4 packs the threshold in the upper 16 bits and the gate in the lower:
    // 0x03E8 is 1000 and 0x0002 is gate 2. The refused write is still listed, with accepted false.
    EXPECT_EQ(b["writes"][4], json({{"id", 4}, {"value", 0x03E80002u}, {"accepted", false}}));
    EXPECT_EQ(acceptedWrites(b), loggedWrites((m_dir / "b.writes").string()));
    // --verify was asked for, but the read-back is not reached once a write is refused, so there
    // is no result to give.
    EXPECT_TRUE(b["verify"].is_null());
    EXPECT_NE(b["error"].get<std::string>().find("refused"), std::string::npos) << b["error"];
    // This module speaks version 2, where each write takes effect as it is accepted. The four
    // before the refusal therefore stay on it, and the failure is "partial" rather than
    // "nothing_changed".
    EXPECT_EQ(b["failure"], "partial");

    const json& c = modules[quiet.devicePath()];
    EXPECT_EQ(c["outcome"], "not_opened");
    EXPECT_EQ(c["exit_status"], 6);
    EXPECT_TRUE(c["writes"].empty());

    // With --json the summary goes to standard error, which leaves standard output for the objects
    // alone. Without it the summary is the last line of standard output, as the next test shows.
    EXPECT_NE(r.err.find("2 of 4 modules configured; failed: "), std::string::npos) << r.err;
}

// One module that passes, one port that does not exist and one module that is silent. All three
// are tried although two are bound to fail, and the summary follows once the last has ended.
TEST_F(VyrnctlLineTest, OneResultLinePerPortAndASummaryOrderedBySeverityNotByTime)
{
    ModuleSimulator& good = simulator();
    ModuleSimulator& quiet = silent();
    const std::string missing = (m_dir / "no-such-port").string();
    const ProcessResult r = vyrnctl({"apply", "--settings", write("Setting.xml", kDefaultSettingXml), "--port",
                                     good.devicePath(), "--port", missing, "--port", quiet.devicePath()});
    EXPECT_EQ(r.exitCode, 6) << r.err; // the silent module outranks the missing port
    const std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 4u) << r.out;
    // The good module and the missing port finish in no fixed order, so their two lines are joined
    // and searched as one. The duration varies from run to run and is matched only as digits. The
    // silent module takes longest to give up on, which is why its line can be expected third.
    EXPECT_TRUE(std::regex_match(out[0] + out[1], std::regex(".*PASS " + good.devicePath() + ": " + std::to_string(kApplyWriteCount) + " writes \\(\\d+ ms\\).*")))
        << r.out;
    EXPECT_NE(r.out.find("FAIL " + missing + ": no such serial port: " + missing + " (exit 3, "), std::string::npos);
    EXPECT_EQ(out[2].rfind("FAIL " + quiet.devicePath() + ": the module does not answer", 0), 0u) << out[2];
    EXPECT_EQ(out[3].rfind("1 of 3 modules configured; failed: ", 0), 0u) << out[3];
    // Without --json the results, the failures and the summary all belong on standard output;
    // standard error stays empty even though two ports failed.
    EXPECT_EQ(r.err, "");
}

// The benchmark's rig: one thread serves every module of a rack, each on its own terminal.
TEST_F(VyrnctlLineTest, ARackServedByOneThreadKeepsItsModulesApart)
{
    // The rack sends at a set line rate instead of at once, so the exchanges with its three
    // modules take time and the single serving thread has to move between them.
    SimulatorOptions paced;
    paced.paceBitsPerSecond = 256000;
    ModuleRack rack(3, paced);
    std::string error;
    ASSERT_TRUE(rack.start(&error)) << error;
    // The thresholds fall from 9 to 0 and rise again, so gate 9 is the one in the first ten that
    // holds 0. A shift by one gate, or a value from another module, would show in the threshold[9]
    // check below.
    const std::string settings = write("Setting.xml", "<Setting MAX_RANGE_IDX=\"7\" INACTIVE_FRAME_NUM=\"40\" "
                                                      "threshold=\"9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6\" />");
    const ProcessResult first = vyrnctl({"apply", "--settings", settings, "--verify", "--port", rack.module(0).devicePath(),
                                         "--port", rack.module(1).devicePath(), "--port", rack.module(2).devicePath()});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    for (std::size_t i = 0; i < rack.size(); ++i) {
        EXPECT_EQ(rack.module(i).writes().size(), kApplyWriteCount) << i;
        EXPECT_EQ(rack.module(i).values().MAX_RANGE_IDX, 7) << i;
        EXPECT_EQ(rack.module(i).values().INACTIVE_FRAME_NUM, 40) << i;
        EXPECT_EQ(rack.module(i).values().threshold[9], 0) << i;
        EXPECT_FALSE(rack.module(i).inConfigMode()) << i;
    }

    // One module unplugged; the thread goes on serving the others. (Its closed terminal's
    // name is not asked again: another test's new terminal may have taken it.)
    rack.module(1).vanish();
    EXPECT_TRUE(rack.module(1).vanished());
    const ProcessResult second = vyrnctl({"apply", "--settings", settings, "--verify", "--port",
                                          rack.module(0).devicePath(), "--port", rack.module(2).devicePath()});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    // Two runs of 18 writes each. The unplugged module keeps the 18 of the first run, which shows
    // that nothing meant for its neighbours reached it.
    EXPECT_EQ(rack.module(0).writes().size(), 36u);
    EXPECT_EQ(rack.module(1).writes().size(), kApplyWriteCount);
    EXPECT_EQ(rack.module(2).writes().size(), 36u);
}

// Takes one configuration through three commands: export turns appConfig.xml into Setting.xml,
// apply writes that file to a module, and read prints what the module holds. The text expected
// from read is built out of the exported file, so a value changed at either step breaks the
// comparison.
TEST_F(VyrnctlLineTest, ExportApplyWithSettingsAndReadGiveTheSameValues)
{
    const std::string config = write("appConfig.xml",
                                     "<AppConfig DetectMaxRange=\"5.25\" InactiveTime=\"30\" SensitivityLevel=\"9, 8, "
                                     "7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, \"/>");
    const std::string settings = (m_dir / "Setting.xml").string();
    ASSERT_EQ(vyrnctl({"export", "--config", config, "--out", settings}).exitCode, 0);
    ModuleSimulator& module = simulator();
    const ProcessResult applied = vyrnctl({"apply", "--settings", settings, "--port", module.devicePath()});
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    const ProcessResult read = vyrnctl({"read", "--port", module.devicePath()});
    ASSERT_EQ(read.exitCode, 0) << read.err;

    const std::string exported = fileText(settings);
    std::smatch m;
    // The pattern relies on the exported order of the attributes: from the range index it skips to
    // the next capital I, and from the frame count to the next small t. The skips also cross line
    // breaks. The match points into the exported string, so that string has to outlive it.
    ASSERT_TRUE(std::regex_search(exported, m, std::regex("MAX_RANGE_IDX=\"(\\d+)\"[^I]*INACTIVE_FRAME_NUM=\"(\\d+)\"[^t]*threshold=\"([^\"]*)\"")))
        << exported;
    // The converted values for a range of 5.25 and an inactive time of 30 s: range index 6 and 100
    // frames, which is 0.3 s a frame. Fixed numbers are needed here because the later comparison
    // would also pass if export wrote a wrong value that was then applied faithfully.
    EXPECT_EQ(m[1], "6");
    EXPECT_EQ(m[2], "100");
    std::string expected = "range index: " + m[1].str() + "\nframe count: " + m[2].str() + "\n";
    std::istringstream thresholds(m[3].str());
    std::string value;
    // Splits the list at its commas. The list ends in a comma and a space, so the last piece is a
    // lone space and is skipped; std::stoi would throw on it. For the others std::stoi passes over
    // the leading space, so " 8" gives 8.
    for (int g = 0; std::getline(thresholds, value, ','); ++g)
        if (value != " ")
            expected += "gate " + std::to_string(g) + " threshold: " + std::to_string(std::stoi(value)) + "\n";
    // The module's identity comes first; the values follow it.
    const std::size_t values = read.out.find("range index: ");
    // Has to stop the test here: substr() with npos as its start would throw instead of showing
    // what read printed.
    ASSERT_NE(values, std::string::npos) << read.out;
    EXPECT_EQ(read.out.substr(values), expected);
}

// 70000 does not fit the 16-bit frame count, whose largest value is 65535. The file is checked as
// a whole before any port is touched, so the module sees no frame at all. The port is given twice,
// yet standard error holds just this one message, so the settings are judged before the notice
// about repeated ports.
TEST_F(VyrnctlLineTest, ASettingOutOfRangeIsNamedAndNoPortIsOpened)
{
    ModuleSimulator& module = simulator();
    const std::string bad = write("Setting.xml", "<Setting MAX_RANGE_IDX=\"2\" INACTIVE_FRAME_NUM=\"70000\" threshold=\"1, 2, "
                                                 "3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, \"/>");
    const ProcessResult r = vyrnctl({"apply", "--settings", bad, "--verify", "--port", module.devicePath(), "--port",
                                     module.devicePath()});
    EXPECT_EQ(r.exitCode, 12);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vyrnctl: " + bad + ": INACTIVE_FRAME_NUM: 70000 is out of range 0 to 65535 (nothing was "
                                         "written to any module)\n");
    EXPECT_EQ(module.framesReceived(), 0);
}

TEST_F(VyrnctlLineTest, CommandLinesThatDoNotGoTogetherAreRefused)
{
    // Each row is one command line with a contradiction or a gap: two ways of choosing ports, two
    // sources of settings, a station without its log or its settings, --trace with more than one
    // port, an --expect that is not a positive number, or an option given to the wrong command. A
    // new row needs at least two words, since the failure message prints args[1].
    const std::vector<std::vector<std::string>> cases = {
        {"apply", "--port", "a", "--all"},
        {"apply", "--ports-dir", "d", "--port", "a"},
        {"apply", "--port", "a", "--settings", "s", "--config", "c"},
        {"apply", "--port", "a", "--log", "l"},
        {"read", "--port", "a", "--port", "b"},
        {"read", "--port", "a", "--json"},
        {"station", "--settings", "s"},
        {"station", "--log", "l"},
        {"station", "--settings", "s", "--log", "l", "--port", "a", "--ports-dir", "d"},
        {"apply", "--port", "a", "--port", "b", "--trace"},
        {"apply", "--settings", ""},
        {"apply", "--all", "--expect", "0"},
        {"apply", "--all", "--expect", "x"},
        {"apply", "--port", "a", "--operator", "me"},
        {"station", "--settings", "s", "--log", "l", "--expect", "2"},
    };
    for (const auto& args : cases) {
        // The ports and files named in the table are not set up, so status 2 rather than a port or
        // file error shows that the command line is refused before anything is opened.
        const ProcessResult r = vyrnctl(args);
        EXPECT_EQ(r.exitCode, 2) << args[0] << " " << args[1] << " " << args.size();
        EXPECT_EQ(r.out, "");
    }
}

namespace {

// Reads the station log as one json value per line while the station may still be writing it. A
// line that does not parse stays in the result as a discarded value, so that positions still match
// the lines; wholeRecords() leaves such lines out of its count.
std::vector<json> logRecords(const std::string& path)
{
    // One read: the station may be rewriting the log between two.
    const std::string text = fileText(path);
    std::vector<json> records;
    for (const std::string& line : lines(text))
        records.push_back(json::parse(line, nullptr, false)); // discarded when not whole
    // A record counts as finished only with its newline. Text without one at its end has at least
    // one line, so there is something to remove; a file that is empty or ends in a newline keeps
    // all its lines.
    if (!text.empty() && text.back() != '\n')
        records.pop_back(); // being written
    return records;
}

std::size_t wholeRecords(const std::string& path)
{
    const std::vector<json> records = logRecords(path);
    return static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(), [](const json& r) { return !r.is_discarded(); }));
}

// Waits until the log holds `count` lines, for ten seconds at most.
std::size_t waitForRecords(const std::string& path, std::size_t count)
{
    // Polls until enough whole records are there, then the log is counted afresh. The caller gets
    // the true number: fewer than asked for after a timeout, or more if an extra record came. That
    // is why the tests compare it with an exact count.
    waitForFile(
        path, [&] { return wholeRecords(path) >= count; }, 10s);
    return wholeRecords(path);
}

// Waits until the file holds `text`, for ten seconds at most.
bool waitForText(const std::string& path, const std::string& text)
{
    return waitForFile(
        path, [&] { return fileText(path).find(text) != std::string::npos; }, 10s);
}

// vyrnctl station with `args`, its standard error going to `errPath`; with `fileBlocks`
// it may write no file beyond that many 512-byte blocks (a full disk).
RunningProcess startStation(const std::vector<std::string>& args, const std::string& errPath, int fileBlocks = 0)
{
    // The shell sets the limit on itself just before it becomes the station, so it binds that
    // process and not the test. It applies to each file the station writes, standard error
    // included. With 2 blocks no file can grow beyond 1024 bytes.
    const std::string limit = fileBlocks > 0 ? "ulimit -f " + std::to_string(fileBlocks) + "; " : "";
    // The program path becomes $0 and the rest "$@", so an argument with a space, such as an
    // operator's name, arrives in one piece. exec replaces the shell, which makes the returned pid
    // the station's own, and signals sent to it reach the station. The redirection empties errPath
    // at every start, so a second run into the same file shows only its own messages.
    std::vector<std::string> all = {"/bin/sh", "-c", limit + "exec \"$0\" \"$@\" 2>\"" + errPath + "\"",
                                    VYRNCTL_PATH, "station"};
    all.insert(all.end(), args.begin(), args.end());
    return startProcess(all);
}

// Simulators share one serial number unless told otherwise. The station tells modules apart by
// serial number when it counts them and when it notes a repeat, so tests with several modules give
// each its own.
SimulatorOptions withSerial(std::uint32_t serial)
{
    SimulatorOptions o;
    o.identity.serialNumber = serial;
    return o;
}

} // namespace

// Plays a shift at the line: modules appear one after another as links in a watched folder, one
// fails, one is unplugged and comes back, and the failed one is tried again on another port. Each
// step waits for its log record before the next, which fixes the order of the six records compared
// at the end.
TEST_F(VyrnctlLineTest, StationConfiguresEachModuleThatAppearsOnceAndLogsOneRecordEach)
{
    const fs::path ports = m_dir / "by-id";
    fs::create_directories(ports);
    const std::string log = (m_dir / "station.log").string();
    const std::string err = (m_dir / "station.err").string();
    const std::string settings = write("Setting.xml", kDefaultSettingXml);
    RunningProcess station = startStation({"--settings", settings, "--verify", "--log", log, "--ports-dir",
                                           ports.string(), "--operator", "Li Na", "--batch", "B-7"},
                                          err);
    ASSERT_GT(station.pid, 0);

    // The link stands for a module being plugged in. The station is already running, so it has to
    // find the new name by watching the folder.
    fs::create_symlink(simulator(withSerial(101)).devicePath(), ports / "a");
    ASSERT_EQ(waitForRecords(log, 1), 1u);
    SimulatorOptions refusing = withSerial(102);
    refusing.refuseWrite = 5;
    refusing.identity.protocolVersion = 3; // version 4 would take the rest: it held the refused value
    fs::create_symlink(simulator(refusing).devicePath(), ports / "b");
    ASSERT_EQ(waitForRecords(log, 2), 2u);
    fs::create_symlink(simulator(withSerial(103)).devicePath(), ports / "c");
    ASSERT_EQ(waitForRecords(log, 3), 3u);
    // c is unplugged: its link goes, as /dev/serial/by-id's does; then it comes back.
    fs::remove(ports / "c");
    // Closes the terminal behind the removed link, so the port is gone as well as its name. The
    // module that comes back is a new simulator with the same serial number on a terminal of its
    // own.
    m_simulators.back()->stop();
    // A module that appears meanwhile shows the station has seen c's link go.
    fs::create_symlink(simulator(withSerial(104)).devicePath(), ports / "d");
    ASSERT_EQ(waitForRecords(log, 4), 4u);
    // The returning module starts with an empty write count, so 18 writes at the end mean that it
    // was configured again after being plugged in, and exactly once.
    ModuleSimulator& again = simulator(withSerial(103));
    fs::create_symlink(again.devicePath(), ports / "c");
    ASSERT_EQ(waitForRecords(log, 5), 5u);
    // b's module, which failed, passes on another port: the failure configured nothing.
    fs::create_symlink(simulator(withSerial(102)).devicePath(), ports / "e");
    ASSERT_EQ(waitForRecords(log, 6), 6u);

    std::vector<std::string> printed;
    for (int i = 0; i < 6; ++i)
        printed.push_back(readLine(station));
    // One interrupt with no module in progress is the normal way to stop a station, and it ends
    // with status 0 although one module failed. The printed lines are read before this, while the
    // output pipe is still open.
    EXPECT_EQ(stopProcess(station, SIGINT), 0);
    const std::vector<json> records = logRecords(log);
    ASSERT_EQ(records.size(), 6u) << fileText(log);
    // One row per record in the order the modules were linked. Port c and serial 103 appear twice,
    // at indexes 2 and 4; serial 102 fails on b and passes on e.
    const struct
    {
        const char* port;
        const char* result;
        unsigned serial;
    } expected[] = {{"a", "PASS", 101}, {"b", "FAIL", 102}, {"c", "PASS", 103}, {"d", "PASS", 104}, {"c", "PASS", 103}, {"e", "PASS", 102}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const json& r = records[i];
        EXPECT_EQ(r["port"], (ports / expected[i].port).string());
        EXPECT_EQ(r["result"], expected[i].result);
        EXPECT_EQ(r["serial_number"], expected[i].serial);
        EXPECT_TRUE(std::regex_match(r["time"].get<std::string>(),
                                     std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z")));
        EXPECT_TRUE(std::regex_match(r["firmware_version"].get<std::string>(), std::regex("0x[0-9A-F]{8}")));
        EXPECT_EQ(r["settings_file"], "Setting.xml");
        EXPECT_EQ(r["settings_sha256"].get<std::string>().size(), 64u);
        EXPECT_EQ(r["operator"], "Li Na");
        EXPECT_EQ(r["batch"], "B-7");
        EXPECT_FALSE(r["host"].get<std::string>().empty());
        EXPECT_FALSE(r["tool_version"].get<std::string>().empty());
        // True for the fifth record alone, where serial 103 comes back after its pass. Serial 102
        // also comes twice, but its first attempt failed, and a failure does not count as having
        // been configured.
        EXPECT_EQ(r["serial_configured_before"], i == 4);
        EXPECT_EQ(printed[i].rfind(std::string(expected[i].result) + " " + (ports / expected[i].port).string()
                                       + ": serial " + std::to_string(expected[i].serial) + ", ",
                                   0),
                  0u)
            << printed[i];
    }
    EXPECT_NE(printed[4].find("; this serial number was configured before in this run"), std::string::npos);
    EXPECT_EQ(printed[5].find("configured before"), std::string::npos) << printed[5];
    EXPECT_EQ(records[1]["exit_status"], 7);
    EXPECT_EQ(records[4]["verify"]["result"], "matched");
    EXPECT_EQ(again.writes().size(), kApplyWriteCount);
    // Six records of four modules.
    EXPECT_NE(fileText(err).find("station stopped; modules: 4, passed: 5, failed: 1\n"), std::string::npos)
        << fileText(err);
}

// The settings file is named in each record by its SHA-256, the digest sha256sum gives.
TEST_F(VyrnctlLineTest, StationRecordsNameTheSettingsFileByItsDigest)
{
    // Lets sha256sum work out the digest independently, so the record can be checked later with a
    // standard tool. Its output starts with the 64 hexadecimal digits, followed by the file name,
    // hence the cut at 64.
    const std::string settings = write("Setting.xml", kDefaultSettingXml);
    const std::string log = (m_dir / "station.log").string();
    RunningProcess station = startStation({"--settings", settings, "--log", log, "--port",
                                           simulator().devicePath()},
                                          (m_dir / "err").string());
    ASSERT_EQ(waitForRecords(log, 1), 1u);
    EXPECT_EQ(stopProcess(station, SIGINT), 0);
    const ProcessResult sum = runProcess({"/usr/bin/sha256sum", settings});
    ASSERT_EQ(sum.exitCode, 0);
    EXPECT_EQ(logRecords(log)[0]["settings_sha256"], sum.out.substr(0, 64));
}

// Another program holding a port for a moment (vyrnctl read, the window) is no new module.
TEST_F(VyrnctlLineTest, StationDoesNotConfigureAgainAModuleAnotherProgramReadMeanwhile)
{
    // The station keeps looking at a port it has already served. While another program holds that
    // port the station cannot open it, and it must not take the port's return for a module that
    // was unplugged and replaced.
    SimulatorOptions slow = withSerial(301);
    slow.answerDelayMs = 40; // a read holds the port for most of a second: the station runs into it
    ModuleSimulator& module = simulator(slow);
    const std::string log = (m_dir / "station.log").string();
    const std::string err = (m_dir / "station.err").string();
    RunningProcess station =
        startStation({"--settings", write("Setting.xml", kDefaultSettingXml), "--log", log, "--port",
                      module.devicePath()},
                     err);
    ASSERT_EQ(waitForRecords(log, 1), 1u);
    for (int i = 0; i < 3; ++i) {
        // Makes a fresh result for each round. The loop stops at the first read that succeeds, or
        // after 20 tries, and it needs a new ProcessResult to start with a status other than 0, or
        // no read would run at all.
        ProcessResult read;
        // The station may hold the port just then: that read is refused, the next one runs.
        for (int attempt = 0; attempt < 20 && read.exitCode != 0; ++attempt)
            read = vyrnctl({"read", "--port", module.devicePath()});
        EXPECT_EQ(read.exitCode, 0) << read.err;
    }
    EXPECT_EQ(stopProcess(station, SIGINT), 0);
    // A mistaken second configuration would leave a second record and 36 writes. One record and 18
    // writes show that the three reads changed nothing.
    EXPECT_EQ(logRecords(log).size(), 1u) << fileText(log);
    EXPECT_EQ(module.writes().size(), kApplyWriteCount);
    EXPECT_NE(fileText(err).find("modules: 1, passed: 1, failed: 0\n"), std::string::npos) << fileText(err);
}

// A full disk: the module's line leads with its record lost, the log keeps no part of it,
// and the station stops.
TEST_F(VyrnctlLineTest, StationShowsNoPassWhoseRecordIsNotOnTheDisk)
{
    // The line is 1000 bytes long with its newline, and the two-block limit is 1024, so 24 bytes
    // of the new record fit before the write fails. This tests a record that goes in partly, not
    // one refused outright.
    const std::string whole = std::string(999, 'x') + "\n"; // the record's first bytes still fit
    const std::string log = write("station.log", whole);
    const std::string err = (m_dir / "station.err").string();
    ModuleSimulator& module = simulator(withSerial(401));
    RunningProcess station = startStation({"--settings", write("Setting.xml", kDefaultSettingXml), "--log", log,
                                           "--port", module.devicePath()},
                                          err, 2);
    ASSERT_GT(station.pid, 0);
    const std::string line = readLine(station);
    // The writes succeeded, but a pass without a record must not look like a pass. The line
    // therefore starts with NOT LOGGED, still tells the serial number and the writes, and holds no
    // PASS anywhere for an operator to misread.
    EXPECT_EQ(line.rfind("NOT LOGGED " + module.devicePath() + ": serial 401, " + std::to_string(kApplyWriteCount) + " writes (", 0), 0u) << line;
    EXPECT_TRUE(line.ends_with("; cannot write the log " + log + ": File too large (stopping)")) << line;
    EXPECT_EQ(line.find("PASS"), std::string::npos) << line;
    int status = 0;
    // The station is expected to end by itself, so the test waits without sending a signal and
    // closes the output pipe on its own.
    waitpid(station.pid, &status, 0);
    close(station.out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
    // A module without a record is counted apart from passed and failed, so the three numbers
    // still add up to the modules seen.
    EXPECT_NE(fileText(err).find("modules: 1, passed: 0, failed: 0, not logged: 1\n"), std::string::npos)
        << fileText(err);
    // The bytes that did fit have been taken out again: the log is back to its 1000 bytes, and the
    // next record would start on a line of its own.
    EXPECT_EQ(fileText(log), whole);

    // Started again on the full disk, with a last line cut short that its side file cannot
    // take: it says so, configures nothing and makes no file.
    const std::string cut = "{\"time\":\"" + std::string(700, 't');
    // The cut line is 709 bytes, 9 before the 700 filler letters, and the limit for this start is
    // one block of 512. The side file cannot hold it, so moving it has to fail.
    write("station.log", whole + cut);
    ModuleSimulator& next = simulator(withSerial(402));
    RunningProcess again = startStation({"--settings", write("Setting.xml", kDefaultSettingXml), "--log", log,
                                         "--port", next.devicePath()},
                                        err, 1);
    ASSERT_GT(again.pid, 0);
    waitpid(again.pid, &status, 0);
    close(again.out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
    // The message is compared in full because it is all the station says: it stops before it
    // touches a module. The log keeps the cut line, since removing it without a complete copy
    // would lose it, and no half-written side file stays behind.
    EXPECT_EQ(fileText(err), "vyrnctl: cannot open the log " + log + ": its last line was cut short and cannot be moved to "
                                 + log + ".torn: File too large (the log was left as it was)\n");
    EXPECT_EQ(fileText(log), whole + cut);
    EXPECT_FALSE(fs::exists(log + ".torn"));
    EXPECT_TRUE(next.writes().empty());
}

// logrotate moves the log away (or someone deletes it): the next record goes to the path.
TEST_F(VyrnctlLineTest, StationFollowsALogThatIsRotatedOrRemoved)
{
    const fs::path ports = m_dir / "by-id";
    fs::create_directories(ports);
    const std::string log = (m_dir / "station.log").string();
    const std::string err = (m_dir / "station.err").string();
    RunningProcess station = startStation({"--settings", write("Setting.xml", kDefaultSettingXml), "--log", log,
                                           "--ports-dir", ports.string()},
                                          err);
    fs::create_symlink(simulator(withSerial(501)).devicePath(), ports / "a");
    ASSERT_EQ(waitForRecords(log, 1), 1u);
    // An open file follows its inode, not its name, so a station that just kept its handle would
    // go on writing to the renamed file. A record turning up at the original path shows that it
    // noticed the move.
    fs::rename(log, log + ".1");
    fs::create_symlink(simulator(withSerial(502)).devicePath(), ports / "b");
    ASSERT_EQ(waitForRecords(log, 1), 1u);
    // The record for serial 502 goes with the deleted file, so it is not looked for afterwards.
    // The step is about the next record, which needs a new file at the same path.
    fs::remove(log);
    fs::create_symlink(simulator(withSerial(503)).devicePath(), ports / "c");
    ASSERT_EQ(waitForRecords(log, 1), 1u);
    // The default action of SIGHUP is to end the process, so the station has to handle it. The log
    // is still in place when the signal is sent and is renamed straight after, so the next record
    // must land at the path whichever the station meets first.
    kill(station.pid, SIGHUP); // as logrotate's postrotate does: it opens the path again, and lives
    fs::rename(log, log + ".2");
    fs::create_symlink(simulator(withSerial(504)).devicePath(), ports / "d");
    ASSERT_EQ(waitForRecords(log, 1), 1u);
    EXPECT_EQ(stopProcess(station, SIGINT), 0);
    // Each file holds the record written while it stood at the path: 501 before the first rename,
    // 503 before the second, 504 after it.
    EXPECT_EQ(logRecords(log + ".1")[0]["serial_number"], 501);
    EXPECT_EQ(logRecords(log + ".2")[0]["serial_number"], 503);
    EXPECT_EQ(logRecords(log)[0]["serial_number"], 504);
    EXPECT_NE(fileText(err).find("vyrnctl: the log " + log + " was moved or removed; writing to " + log + " anew"),
              std::string::npos);
}

// Two stations must not share a log, a folder of ports or a module, whatever names they use for
// them. The first takes its claims; the others are then tried against it and have to fail with a
// message that names the holder by process id and host.
TEST_F(VyrnctlLineTest, ASecondStationOnTheSameLogOrPortsIsRefusedWithTheHolderNamed)
{
    const fs::path ports = m_dir / "by-id";
    fs::create_directories(ports);
    const std::string settings = write("Setting.xml", kDefaultSettingXml);
    const std::string log = (m_dir / "station.log").string();
    ModuleSimulator& module = simulator();
    RunningProcess first = startStation({"--settings", settings, "--log", log, "--ports-dir", ports.string()},
                                        (m_dir / "err").string());
    fs::create_symlink(module.devicePath(), ports / "a");
    ASSERT_EQ(waitForRecords(log, 1), 1u); // started, and holding its claims
    const std::string holder = "another station (pid " + std::to_string(first.pid) + " on host ";
    // Links to the log and to the folder give the same things second names, so a claim that
    // compared only the text of the paths would miss them.
    fs::create_symlink(log, m_dir / "log-link");
    fs::create_symlink(ports, m_dir / "ports-link");
    // The same module through other names: its terminal, a folder of links of its own.
    const fs::path otherLinks = m_dir / "other-links";
    fs::create_directories(otherLinks);
    fs::create_symlink(module.devicePath(), otherLinks / "same-module");
    // Each row shares just one thing with the first station, so each refusal has one cause: the
    // module by its terminal, the module through another folder, the log, the log through a link,
    // the folder, and the folder through a link. The rest of each row points elsewhere.
    const std::vector<std::vector<std::string>> seconds = {
        {"station", "--settings", settings, "--log", (m_dir / "other.log").string(), "--port", module.devicePath()},
        {"station", "--settings", settings, "--log", (m_dir / "other.log").string(), "--ports-dir",
         otherLinks.string()},
        {"station", "--settings", settings, "--log", log, "--ports-dir", (m_dir / "other").string()},
        {"station", "--settings", settings, "--log", (m_dir / "log-link").string(), "--port", "x"},
        {"station", "--settings", settings, "--log", (m_dir / "other.log").string(), "--ports-dir", ports.string()},
        {"station", "--settings", settings, "--log", (m_dir / "other.log").string(), "--ports-dir",
         (m_dir / "ports-link").string()},
    };
    for (const auto& args : seconds) {
        // This waits for the program to end, and a refused station ends at once with status 1. One
        // that was let in would keep running and hold the test here.
        const ProcessResult r = vyrnctl(args);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(" is in use by " + holder), std::string::npos) << r.err;
    }
    // A station that finds the module under a name of its own later leaves it alone too.
    const fs::path laterLinks = m_dir / "later-links";
    fs::create_directories(laterLinks);
    const std::string laterErr = (m_dir / "later.err").string();
    RunningProcess later = startStation({"--settings", settings, "--log", (m_dir / "later.log").string(),
                                         "--ports-dir", laterLinks.string()},
                                        laterErr);
    // The folder has to be empty until the station says that it is waiting. With the link already
    // there the clash would be found at the start, as in the rows above, and not while the station
    // runs.
    ASSERT_TRUE(waitForText(laterErr, "station waiting for modules"));
    fs::create_symlink(module.devicePath(), laterLinks / "same-module");
    EXPECT_TRUE(waitForText(laterErr, "vyrnctl: " + (laterLinks / "same-module").string() + ": the port "
                                          + (laterLinks / "same-module").string() + " is in use by " + holder))
        << fileText(laterErr);
    EXPECT_EQ(stopProcess(later, SIGINT), 0);
    // The module was left alone and not recorded as a failure: a port held by someone else says
    // nothing about the module. Its write count further down shows the first station's 18 writes
    // and no more.
    EXPECT_TRUE(logRecords((m_dir / "later.log").string()).empty());
    EXPECT_EQ(stopProcess(first, SIGINT), 0);
    EXPECT_EQ(logRecords(log).size(), 1u);
    EXPECT_EQ(module.writes().size(), kApplyWriteCount);
}

// Ctrl-C in the middle of the writes: the module must not be left in configuration mode.
TEST_F(VyrnctlLineTest, AFirstInterruptFinishesTheModule)
{
    SimulatorOptions slow;
    slow.writeDelayMs = 60; // 18 writes: about a second
    const std::string settings = write("Setting.xml", kDefaultSettingXml);
    const std::string config = write("appConfig.xml", "<AppConfig />");
    // Both sources of settings are run, because they print differently while the module is in
    // progress. In either case one interrupt lets all 18 writes finish, the module leaves
    // configuration mode, and the status is 0 as if nothing had happened.
    for (const bool fromSettings : {true, false}) {
        ModuleSimulator& module = simulator(slow);
        // --json prints when the module is done; the appConfig.xml form prints each write.
        RunningProcess run = startProcess(
            fromSettings ? std::vector<std::string>{VYRNCTL_PATH, "apply", "--settings", settings, "--port", module.devicePath()}
                         : std::vector<std::string>{VYRNCTL_PATH, "apply", "--config", config, "--port", module.devicePath()});
        ASSERT_GT(run.pid, 0);
        // Returns once two writes are in, or after ten seconds, so the count is checked
        // afterwards. With 60 ms for each write, 16 are then still to come and the interrupt falls
        // in the middle.
        module.waitForWrites(2, 10s);
        ASSERT_GE(module.writes().size(), 2u);
        EXPECT_EQ(stopProcess(run, SIGINT), 0) << fromSettings;
        EXPECT_EQ(module.writes().size(), kApplyWriteCount) << fromSettings;
        EXPECT_FALSE(module.inConfigMode()) << fromSettings;
    }
}

// A second Ctrl-C ends the module in progress within a second: a module that stages its
// writes discards them (ABORT_CONFIG), an older one leaves configuration mode where it is
// (EXIT_CONFIG); each says what it holds, and the status is 130.
TEST_F(VyrnctlLineTest, ASecondInterruptEndsTheModulesInProgressAndSaysWhatEachHolds)
{
    // These values must differ from what a fresh simulator holds, or a module that kept its old
    // configuration could not be told from one that took the new one. The range index 3 is the
    // first write.
    const std::string settings = write("Setting.xml", "<?xml version=\"1.0\"?>\n<Setting MAX_RANGE_IDX=\"3\" "
                                                      "INACTIVE_FRAME_NUM=\"40\" threshold=\"50000, 5000, 1100, 700, "
                                                      "650, 640, 630, 520, 480, 470, 460, 450, 440, 430, 420, 410, \" />\n");
    struct Case
    {
        std::uint16_t protocol;
        const char* words;
    };
    // The same two interrupts against both kinds of module. Version 3 holds its writes back until
    // the end, so dropping them leaves the old values. Version 2 has taken the first write, and
    // the answer to the second has not come, so the tool can only call that one unknown.
    for (const Case c : {Case{3, "nothing was changed on the module"}, Case{2, "1 write took effect, 1 unknown"}}) {
        SCOPED_TRACE("protocol " + std::to_string(c.protocol));
        SimulatorOptions slow;
        slow.identity.protocolVersion = c.protocol;
        slow.slowWrite = 2; // the second batch, or the second single write, waits 20 s
        slow.writeDelayMs = 20000;
        ModuleSimulator& module = simulator(slow);
        const vyrn::config::DeviceSettings before = module.values();
        const std::string err = (m_dir / ("apply" + std::to_string(c.protocol) + ".err")).string();
        // The shell sends standard error to a file because the test has to read the notice while
        // the program is still running. Standard output stays on the pipe and is read at the end.
        RunningProcess run = startProcess({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"" + err + "\"", VYRNCTL_PATH,
                                           "apply", "--settings", settings, "--port", module.devicePath()});
        ASSERT_GT(run.pid, 0);
        module.waitForWrites(2, 10s);
        kill(run.pid, SIGINT);
        // The notice comes once the first interrupt is taken; two signals at once would count as one.
        ASSERT_TRUE(waitForText(err, "interrupt again to stop at once")) << fileText(err);
        // Timed from the second interrupt, because the first one deliberately lets the module
        // carry on. Waiting for the slow write would take up to 20 s, so an end within 5 s means
        // that it was cut short.
        const auto second = std::chrono::steady_clock::now();
        kill(run.pid, SIGINT);
        std::string out;
        EXPECT_EQ(waitProcess(run, &out), 130) << fileText(err);
        EXPECT_LT(std::chrono::steady_clock::now() - second, 5s); // the bound is the behaviour; the write waits 20 s
        EXPECT_FALSE(module.inConfigMode());
        EXPECT_NE(out.find("FAIL " + module.devicePath() + ": "), std::string::npos) << out;
        EXPECT_NE(out.find(c.words), std::string::npos) << out;
        EXPECT_NE(out.find("(exit 130"), std::string::npos) << out;
        EXPECT_NE(fileText(err).find("interrupted again"), std::string::npos) << fileText(err);
        // Looks at the module itself and not at the tool's words: all values as before for version
        // 3, the new range index for version 2.
        if (c.protocol == 3)
            EXPECT_EQ(module.values(), before);
        else
            EXPECT_EQ(module.values().MAX_RANGE_IDX, 3); // the first write took effect
    }
}

// A crash or a full disk cut the last record short: it goes to a side file, and every line
// of the log is a whole record again.
TEST_F(VyrnctlLineTest, StationMovesALastLineCutShortBesideTheLog)
{
    const std::string first = R"({"time":"2026-01-01T00:00:00.000Z","result":"PASS","port":"/dev/ttyUSB0"})";
    // One whole record, then the start of another with no newline after it, as an interrupted
    // write leaves it.
    const std::string log = write("station.log", first + "\n{\"time\":\"2026-01-01T00:00:01.0");
    const std::string err = (m_dir / "station.err").string();
    const fs::path ports = m_dir / "by-id";
    fs::create_directories(ports);
    fs::create_symlink(simulator().devicePath(), ports / "a");
    RunningProcess station = startStation({"--settings", write("Setting.xml", kDefaultSettingXml), "--log", log,
                                           "--ports-dir", ports.string()},
                                          err);
    // Two whole records are the old one and the new one. Had the new record been added straight
    // onto the cut line, the two would form a single broken line and the count would stay at one.
    ASSERT_EQ(waitForRecords(log, 2), 2u);
    EXPECT_EQ(stopProcess(station, SIGTERM), 0);
    const std::string text = fileText(log);
    for (const std::string& line : lines(text))
        EXPECT_FALSE(json::parse(line, nullptr, false).is_discarded()) << line;
    const std::vector<json> records = logRecords(log);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], json::parse(first));
    EXPECT_EQ(records[1]["result"], "PASS");
    // The fragment is kept as it was, closed with a newline so that a later one would start on its
    // own line.
    EXPECT_EQ(fileText(log + ".torn"), "{\"time\":\"2026-01-01T00:00:01.0\n");
    EXPECT_NE(fileText(err).find("vyrnctl: the log's last line was cut short; moved it to " + log + ".torn\n"),
              std::string::npos)
        << fileText(err);
}

TEST_F(VyrnctlLineTest, ATerminalOnStandardErrorShowsTheModulesInProgress)
{
    SimulatorOptions slow;
    slow.paceBitsPerSecond = 9600; // long enough for the display to be drawn a few times
    ModuleSimulator& a = simulator(slow);
    ModuleSimulator& b = simulator(slow);
    int master = -1, terminal = -1;
    // The tool draws its live display when standard error is a terminal, which a pipe or a file is
    // not. The pair gives the child a real terminal on one end and lets the test read what was
    // drawn from the other.
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    const std::string outPath = (m_dir / "out").string();
    const std::string settings = write("Setting.xml", kDefaultSettingXml);
    std::vector<std::string> args = {VYRNCTL_PATH, "apply", "--settings", settings, "--verify", "--baud", "9600",
                                     "--port", a.devicePath(), "--port", b.devicePath()};
    std::vector<char*> argv;
    // posix_spawn wants plain pointers with a null at the end. They point into the strings of
    // args, so args must not be changed or go away before the spawn.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to a file while standard error goes to the terminal, so the display and
    // the result lines can be checked apart.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, terminal, STDERR_FILENO);
    pid_t pid = -1;
    // Passes on the test's own environment. environ is declared by hand at the top because POSIX
    // leaves its declaration to the program.
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Read as it comes, so a full terminal never holds the program up.
    std::string shown;
    char buffer[4096];
    int status = 0;
    // Checks for the end without blocking and otherwise waits up to 50 ms for output. A plain
    // waitpid() could deadlock: the child would block on a full terminal buffer while the test
    // waited for the child.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0)
                shown.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // Collects what was drawn between the last read and the child's end. The test still holds the
    // terminal end open, so the master stays readable, and a poll with no wait reports when
    // nothing is left.
    for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 0) > 0;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    close(master);
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Version 4: the module checks the values itself, nothing is read back.
    EXPECT_NE(shown.find("/18 " + a.devicePath()), std::string::npos) << shown;
    EXPECT_NE(shown.find("/18 " + b.devicePath()), std::string::npos) << shown;
    // Cursor up one line, back to its start, erase the line: the display redraws its rows in place
    // instead of scrolling new ones past.
    EXPECT_NE(shown.find("\033[1A\r\033[2K"), std::string::npos); // drawn over in place
    const std::string out = fileText(outPath);
    EXPECT_EQ(out.find('\033'), std::string::npos); // the result lines stay plain
    EXPECT_NE(out.find("PASS " + a.devicePath()), std::string::npos) << out;
    EXPECT_NE(out.find("2 of 2 modules configured"), std::string::npos) << out;
}

TEST_F(VyrnctlLineTest, AllCountsASilentPortAsAFailedModuleAndSaysWhyItSkippedOthers)
{
    const fs::path ports = m_dir / "by-id";
    fs::create_directories(ports);
    const std::string settings = write("Setting.xml", kDefaultSettingXml);
    ProcessResult none = vyrnctl({"apply", "--all", "--ports-dir", ports.string(), "--settings", settings});
    // An empty folder is a failure, not a run with nothing to do. Otherwise a rack with its cable
    // pulled would count as configured.
    EXPECT_EQ(none.exitCode, 6);
    EXPECT_EQ(none.err, "vyrnctl: no module answers on any port\n");

    ModuleSimulator& good = simulator();
    fs::create_symlink(good.devicePath(), ports / "a");
    fs::create_symlink(silent().devicePath(), ports / "b");
    // A plain file among the ports. It cannot be a serial port, so it is skipped with a reason on
    // standard error and left out of the module count, while the silent port b counts as a failed
    // module: 1 of 2, not 1 of 3.
    write("by-id/c", "not a terminal");
    const ProcessResult r = vyrnctl({"apply", "--all", "--ports-dir", ports.string(), "--settings", settings});
    EXPECT_EQ(r.exitCode, 6) << r.err;
    const std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;
    EXPECT_EQ(out[0].rfind("PASS " + (ports / "a").string() + ": " + std::to_string(kApplyWriteCount) + " writes (", 0), 0u) << out[0];
    EXPECT_EQ(out[1].rfind("FAIL " + (ports / "b").string() + ": the module does not answer", 0), 0u) << out[1];
    EXPECT_EQ(out[2], "1 of 2 modules configured; failed: " + (ports / "b").string() + " (exit 6)");
    EXPECT_EQ(r.err.rfind("vyrnctl: skipped " + (ports / "c").string() + ": ", 0), 0u) << r.err;
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(good.writes().size(), kApplyWriteCount);
}

// The same module under several names (its terminal, a link, a by-id name) is one module:
// configured once, counted once.
TEST_F(VyrnctlLineTest, NamesOfOneDeviceAreOneModuleAndExpectCountsModules)
{
    ModuleSimulator& module = logged("a");
    const fs::path ports = m_dir / "by-id";
    fs::create_directories(ports);
    fs::create_symlink(module.devicePath(), ports / "usb-a");
    // A link to a link, so finding the device means following the whole chain and not just one
    // step.
    fs::create_symlink(ports / "usb-a", ports / "usb-a-again");
    const std::string settings = write("Setting.xml", kDefaultSettingXml);

    const ProcessResult named = vyrnctl({"apply", "--settings", settings, "--port", module.devicePath(), "--port",
                                         (ports / "usb-a").string(), "--port", module.devicePath()});
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(lines(named.out).back(), "1 of 1 modules configured");
    // One notice for three --port options: the link is reported as another name for the terminal,
    // while the exact repeat of the first name is dropped without a word.
    EXPECT_EQ(named.err, "vyrnctl: " + (ports / "usb-a").string() + " is the same port as " + module.devicePath()
                             + "; configured once\n");
    EXPECT_EQ(module.writes().size(), kApplyWriteCount);

    const ProcessResult all = vyrnctl({"apply", "--all", "--ports-dir", ports.string(), "--settings", settings});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(lines(all.out).back(), "1 of 1 modules configured");
    // 18 writes from the run before and 18 from this one. Had the two links in the folder counted
    // as two modules, it would be 54.
    EXPECT_EQ(module.writes().size(), 36u);

    // --expect: the fixture holds three modules, one answers.
    fs::create_symlink(silent().devicePath(), ports / "usb-b");
    const ProcessResult expect = vyrnctl({"apply", "--all", "--ports-dir", ports.string(), "--settings", settings,
                                          "--expect", "3", "--json"});
    EXPECT_EQ(expect.exitCode, 6) << expect.err;
    // Two modules were found and one of them answered, so the shortfall against the expected three
    // is reported beside the failed port. Modules that answer are what is counted, not ports
    // found.
    EXPECT_NE(expect.err.find("1 of 2 modules configured; failed: " + (ports / "usb-b").string()
                              + " (exit 6); expected 3 modules, 1 answered\n"),
              std::string::npos)
        << expect.err;
    EXPECT_EQ(lines(expect.out).size(), 2u);
    const ProcessResult enough = vyrnctl({"apply", "--all", "--ports-dir", ports.string(), "--settings", settings,
                                          "--expect", "1"});
    EXPECT_EQ(enough.exitCode, 6); // the silent one still failed
    // --expect belongs with --all, where the number of modules is not known beforehand. With ports
    // named one by one it is refused as a usage error.
    EXPECT_EQ(vyrnctl({"apply", "--port", "a", "--expect", "1"}).exitCode, 2);
}

// At the station too: a second Ctrl-C ends the module being written, logs it with what it
// holds, and the station exits with 130.
TEST_F(VyrnctlLineTest, ASecondInterruptEndsTheStationsModuleAndLogsIt)
{
    const std::string log = (m_dir / "line.jsonl").string();
    const std::string err = (m_dir / "station.err").string();
    const std::string settings = write("Setting.xml", kDefaultSettingXml);
    SimulatorOptions slow;
    slow.slowWrite = 2; // the second batch waits 20 s
    slow.writeDelayMs = 20000;
    slow.identity.protocolVersion = 3; // staged until EXIT_CONFIG, which never comes
    ModuleSimulator& module = simulator(slow);
    RunningProcess station = startStation({"--settings", settings, "--log", log, "--port", module.devicePath()}, err);
    ASSERT_GT(station.pid, 0);
    // Waits until the station is well inside a module. Interrupted while idle it would stop at
    // once with status 0, and the second interrupt would have nothing to end.
    module.waitForWrites(10, 10s);
    kill(station.pid, SIGINT);
    ASSERT_TRUE(waitForText(err, "interrupt again to stop at once")) << fileText(err);
    kill(station.pid, SIGINT);
    std::string out;
    EXPECT_EQ(waitProcess(station, &out), 130) << fileText(err);
    EXPECT_FALSE(module.inConfigMode());
    EXPECT_NE(out.find("FAIL " + module.devicePath()), std::string::npos) << out;
    const std::vector<json> records = logRecords(log);
    ASSERT_EQ(records.size(), 1u) << fileText(log);
    EXPECT_EQ(records[0]["result"], "FAIL");
    EXPECT_EQ(records[0]["exit_status"], 130);
    // The module holds its writes until EXIT_CONFIG, so dropping them leaves it as it was. The
    // record says so although some writes had already been accepted, and whoever reads the log
    // knows the module can simply be done again.
    EXPECT_EQ(records[0]["failure"], "nothing_changed");
    EXPECT_NE(records[0]["error"].get<std::string>().find("interrupted"), std::string::npos) << records[0];
}

// Restarted with modules left in the fixture: one whose last record passed with these
// settings, and which still holds them, is shown as passed without a write or a record;
// one changed since, one that failed, and any with other settings are configured.
TEST_F(VyrnctlLineTest, AStationRestartedOverModulesThatPassedWritesNoSecondRecord)
{
    const fs::path ports = m_dir / "by-id";
    fs::create_directories(ports);
    const std::string log = (m_dir / "station.log").string();
    const std::string err = (m_dir / "station.err").string();
    const std::string settings = write("Setting.xml", kDefaultSettingXml);
    ModuleSimulator& kept = simulator(withSerial(601));
    ModuleSimulator& changed = simulator(withSerial(602));
    SimulatorOptions refusing = withSerial(603);
    refusing.refuseWrite = 5; // its fifth write since it started: the first run only
    refusing.identity.protocolVersion = 3;
    ModuleSimulator& failed = simulator(refusing);
    fs::create_symlink(kept.devicePath(), ports / "a");
    fs::create_symlink(changed.devicePath(), ports / "b");
    fs::create_symlink(failed.devicePath(), ports / "c");
    // The same arguments serve all three starts, so the runs differ only in what the log, the
    // modules and the settings file hold by then.
    const std::vector<std::string> args = {"--settings", settings, "--verify", "--log", log, "--ports-dir",
                                           ports.string()};
    RunningProcess first = startStation(args, err);
    // Takes one line per module, in whatever order they finish, so that all three are done before
    // the station is stopped.
    for (int i = 0; i < 3; ++i)
        readLine(first);
    EXPECT_EQ(stopProcess(first, SIGINT), 0);
    ASSERT_EQ(logRecords(log).size(), 3u) << fileText(log);
    // b is given another delay by hand meanwhile.
    const std::string other = write("Other.xml", std::regex_replace(kDefaultSettingXml, std::regex("\"17\""), "\"20\""));
    // A direct apply leaves no trace in the station's log: the last record for this module still
    // says that it passed with these settings. Only reading the module back can show that it has
    // changed.
    ASSERT_EQ(vyrnctl({"apply", "--settings", other, "--port", changed.devicePath()}).exitCode, 0);
    const std::size_t keptWrites = kept.writes().size();

    RunningProcess second = startStation(args, err);
    std::map<std::string, std::string> printed;
    for (int i = 0; i < 3; ++i) {
        const std::string line = readLine(second);
        // Files the line under its port, the text between the first space and the first colon:
        // "PASS /tmp/x/a: serial 601" gives "/tmp/x/a". The folder's path must therefore hold
        // neither a space nor a colon.
        printed[line.substr(line.find(' ') + 1, line.find(':') - line.find(' ') - 1)] = line;
    }
    EXPECT_EQ(stopProcess(second, SIGINT), 0);
    EXPECT_EQ(printed[(ports / "a").string()],
              "PASS " + (ports / "a").string()
                  + ": serial 601, passed before with these settings and reads them back; not configured again, "
                    "no new record");
    EXPECT_EQ(printed[(ports / "b").string()].rfind("PASS " + (ports / "b").string() + ": serial 602, 18 writes", 0),
              0u);
    EXPECT_EQ(printed[(ports / "c").string()].rfind("PASS " + (ports / "c").string() + ": serial 603, 18 writes", 0),
              0u);
    // The module passed over was only read; not one write reached it.
    EXPECT_EQ(kept.writes().size(), keptWrites);
    const std::vector<json> records = logRecords(log);
    ASSERT_EQ(records.size(), 5u) << fileText(log);
    std::multiset<unsigned> serials;
    // The first three records belong to the first run. The two after it must be 602 and 603, in
    // either order; a multiset is used so that a module recorded twice would not go unnoticed.
    for (std::size_t i = 3; i < records.size(); ++i)
        serials.insert(records[i]["serial_number"].get<unsigned>());
    EXPECT_EQ(serials, (std::multiset<unsigned>{602, 603}));
    EXPECT_NE(fileText(err).find("modules: 3, passed: 2, failed: 0, passed before: 1\n"), std::string::npos)
        << fileText(err);

    // Other settings: nothing passed with them, so each module is configured.
    std::ofstream(settings, std::ios::app) << "\n";
    RunningProcess third = startStation(args, err);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(readLine(third).find(", 18 writes"), std::string::npos);
    EXPECT_EQ(stopProcess(third, SIGINT), 0);
    // The five records so far and one for each of the three modules, the one passed over before
    // included.
    EXPECT_EQ(logRecords(log).size(), 8u);
}
