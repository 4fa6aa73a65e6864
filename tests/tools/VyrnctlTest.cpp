// SPDX-License-Identifier: Apache-2.0
#include "config/ModuleParameters.h"
#include "operations/ModuleConnection.h"
#include "tests/common/TempFolder.h"
#include "tests/tools/Process.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include "tests/common/ExpectedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <signal.h>
#include <unistd.h>

using vyrn::config::kApplyWriteCount;
using vyrn::ops::ModuleConnection;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;

namespace {

namespace fs = std::filesystem;

// Runs vyrnctl as a child process against a module simulated inside the test process. A test
// starts the simulator, writes a configuration if it needs one, runs a command, and then compares
// the exit status, the two output streams, the files and what the simulator recorded.
// startSimulator() has to come before apply(), which asks the simulator for its port.
class VyrnctlTest : public ::testing::Test
{
protected:
    void startSimulator(SimulatorOptions options = {})
    {
        // A second call replaces the simulator of the first, so a test that loops must ask for the
        // device path again after it.
        m_simulator = std::make_unique<ModuleSimulator>(std::move(options));
        std::string error;
        ASSERT_TRUE(m_simulator->start(&error)) << error;
    }
    ProcessResult vyrnctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), VYRNCTL_PATH);
        return runProcess(args);
    }
    ProcessResult apply(std::vector<std::string> more = {})
    {
        // The configuration need not exist: a test that has not written one gets the defaults.
        // Extra options go after the fixed ones.
        std::vector<std::string> args = {"apply", "--port", m_simulator->devicePath(), "--config", config()};
        args.insert(args.end(), more.begin(), more.end());
        return vyrnctl(args);
    }
    std::string config() const { return (m_dir / "appConfig.xml").string(); }

    TempFolder m_dir; // declared first: removed after the simulators have stopped
    std::unique_ptr<ModuleSimulator> m_simulator;
};

// The default table is one row ten times: every level writes the same thresholds.
const std::string kUncalibratedNote =
    "vyrnctl: note: The sensitivity levels are not calibrated: every level writes the same thresholds. "
    "Live\u2026 \u2192 Calibrate\u2026 makes them differ. (or: vyrnctl calibrate --save)\n";
// Level 1's first gates differ from the other levels'.
const char kCalibratedConfig[] = "<AppConfig ThresholdLevel_0=\"900, 800\"/>";

std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // Moves on by one character, not by the length of the part, so overlapping matches count: "aa"
    // is found twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(VyrnctlTest, AppliesTheDefaultsAndCreatesTheConfigurationFile)
{
    startSimulator();
    const ProcessResult r = apply({"--verify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Compared whole: with no configuration file the default levels apply, and the note about them
    // is all that may appear on standard error.
    EXPECT_EQ(r.err, kUncalibratedNote);
    EXPECT_EQ(countOf(r.out, "write parameter"), kApplyWriteCount);
    EXPECT_NE(r.out.find("write parameter 1 = 2 (range index): ok\n"), std::string::npos) << r.out;
    // Version 4 checks the values itself and says so; nothing is read back.
    EXPECT_NE(r.out.find("applied: " + std::to_string(kApplyWriteCount) + " writes, verified by the module's CRC-32 check\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(countOf(r.out, "verified parameter"), 0u);
    // The lines printed above are what vyrnctl claims; this is what reached the module.
    EXPECT_EQ(m_simulator->writes().size(), kApplyWriteCount);
    // The speed used when neither --baud nor a stored configuration names one.
    EXPECT_EQ(m_simulator->lineSpeed(), 256000);
    EXPECT_TRUE(fs::exists(config()));
}

// Scripts tell failures apart by the exit status, so the numbers are fixed here together with the
// words that let a user see the cause.
TEST_F(VyrnctlTest, EachFailureIsOneLineWithItsOwnExitStatus)
{
    struct Case
    {
        const char* name;
        SimulatorOptions options;
        // Empty means the port of the simulator just started. A bare name is looked up under /dev,
        // as the expected message shows.
        std::string port;
        int code;
        std::vector<std::string> words;
    };
    SimulatorOptions silent, refuseThirdGate;
    silent.answerLimit = 0;
    // Counts writes from 1: the range index, the frame count, then gates 0, 1 and 2. The fifth is
    // therefore gate 2, which the message must name.
    refuseThirdGate.refuseWrite = 5;
    refuseThirdGate.identity.protocolVersion = 3; // a version-4 module holding that value would take the rest
    const std::vector<Case> cases = {
        {"no such port", {}, "ttyNoSuchPort9", 3, {"no such serial port", "/dev/ttyNoSuchPort9"}},
        {"no answer", silent, "", 6, {"does not answer"}},
        {"refused write", refuseThirdGate, "", 7, {"parameter 4", "gate 2", "refused"}},
    };
    for (const Case& c : cases) {
        startSimulator(c.options);
        writeAll(config(), kCalibratedConfig); // no note beside the failure
        const std::string port = c.port.empty() ? m_simulator->devicePath() : c.port;
        const ProcessResult r = vyrnctl({"apply", "--port", port, "--config", config()});
        EXPECT_EQ(r.exitCode, c.code) << c.name << ": " << r.err;
        // One line break means one line, and the check after it makes that line start with the
        // program's name.
        EXPECT_EQ(countOf(r.err, "\n"), 1u) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.rfind("vyrnctl: ", 0), 0u) << c.name;
        for (const std::string& word : c.words)
            EXPECT_NE(r.err.find(word), std::string::npos) << c.name << ": " << r.err;
    }
}

TEST_F(VyrnctlTest, APortHeldByAnotherProgramIsInUse)
{
    startSimulator();
    // Held in an optional so that the port can be released at a chosen moment. It must stay open
    // until vyrnctl has ended, or there would be nothing to collide with.
    auto holder = std::make_optional<ModuleConnection>();
    ASSERT_TRUE(holder->open(m_simulator->devicePath())) << holder->error().message;
    const ProcessResult r = apply();
    holder.reset();
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_NE(r.err.find("in use by another program"), std::string::npos) << r.err;
}

TEST_F(VyrnctlTest, ReadShowsTheModulesValues)
{
    startSimulator();
    const ProcessResult r = vyrnctl({"read", "--port", m_simulator->devicePath(), "--baud", "115200"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The whole output is compared, so the order of the lines and their labels are fixed as well
    // as the values.
    EXPECT_EQ(r.out,
              "protocol version: 4\nfirmware version: 0x00010000\nserial number: 1446051841\n"
              "range index: 2\nframe count: 17\n"
              "gate 0 threshold: 60000\ngate 1 threshold: 6000\ngate 2 threshold: 1000\n"
              "gate 3 threshold: 600\ngate 4 threshold: 550\ngate 5 threshold: 550\n"
              "gate 6 threshold: 550\ngate 7 threshold: 450\ngate 8 threshold: 400\n"
              "gate 9 threshold: 400\ngate 10 threshold: 400\ngate 11 threshold: 400\n"
              "gate 12 threshold: 400\ngate 13 threshold: 390\ngate 14 threshold: 390\n"
              "gate 15 threshold: 290\n");
    // The simulator reports the speed its port was set to, which shows that --baud reached the
    // line and not just the parser.
    EXPECT_EQ(m_simulator->lineSpeed(), 115200);
    // read must leave the module out of configuration mode when it is done.
    EXPECT_FALSE(m_simulator->inConfigMode());
}

TEST_F(VyrnctlTest, TracePrintsEveryFrameInHex)
{
    // Identify, enter, 18 writes, exit; a module that stages: identify, enter, 2 batches, exit.
    for (const auto& [protocol, frames] : {std::pair{2, 21u}, std::pair{3, 5u}}) {
        SCOPED_TRACE("version " + std::to_string(protocol));
        SimulatorOptions options;
        options.identity.protocolVersion = static_cast<std::uint16_t>(protocol);
        startSimulator(options);
        const ProcessResult r = apply({"--trace"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("> 5A A5 00 01 01 00 00 00 F5 D2\n"), std::string::npos) << r.err;
        EXPECT_EQ(countOf(r.err, "> 5A A5"), frames);
        // Answers only: the module's reports (sequence 0, command 0x0080) may come in between.
        EXPECT_EQ(countOf(r.err, "< 5A A5 80") - countOf(r.err, "< 5A A5 80 00 80 00"), frames);
    }
}

TEST_F(VyrnctlTest, ExportWritesTheDefaultsFileByteForByte)
{
    const fs::path out = m_dir / "Setting.xml";
    // No configuration has been written in this folder, so the file exported here holds the
    // defaults.
    const ProcessResult r = vyrnctl({"export", "--config", config(), "--out", out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fileText(out.string()), kDefaultSettingXml);

    // The parent folders do not exist and export does not create them: it fails with a status of
    // its own.
    const ProcessResult blocked = vyrnctl({"export", "--config", config(), "--out", (m_dir / "no/such/dir/Setting.xml").string()});
    EXPECT_EQ(blocked.exitCode, 9);
    EXPECT_NE(blocked.err.find("cannot write"), std::string::npos) << blocked.err;
}

TEST_F(VyrnctlTest, BadCommandLinesAreRefusedWithStatus2)
{
    // Needs no simulator, as these are refused before a port matters. The exact wording is left to
    // the parser's own tests; here it is the status and the single line that count. The first row
    // runs the program with no arguments, hence the guard on args[0] below.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"apply"}, {"frobnicate"}, {"export", "--verify"}, {"read", "--port", "x", "--baud", "fast"}, {"apply", "--port"}}) {
        const ProcessResult r = vyrnctl(args);
        EXPECT_EQ(r.exitCode, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(countOf(r.err, "\n"), 1u) << r.err;
    }
    const ProcessResult help = vyrnctl({"--help"});
    // Help that was asked for is a success and goes to standard output, unlike the refusals above.
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: vyrnctl", 0), 0u);
}

// Here the simulator is a program of its own, driven as a user would: started with a link and a
// log, used through the link, and stopped by a signal.
TEST(Vyrnsim, ServesOnItsLinkLogsEveryWriteAndRemovesTheLinkOnSigterm)
{
    const TempFolder temporary;
    const fs::path& dir = temporary.path;
    const fs::path link = dir / "radar", log = dir / "writes.jsonl";
    RunningProcess sim = startProcess({VYRNSIM_PATH, "--link", link.string(), "--log", log.string()});
    ASSERT_GT(sim.pid, 0);
    // Reading the line also waits for the simulator to be ready. The link is looked up right after
    // it, so vyrnsim has to create the link before it prints the device; read_symlink throws if
    // there is none.
    const std::string device = readLine(sim);
    EXPECT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
    EXPECT_EQ(fs::read_symlink(link).string(), device);

    const ProcessResult r = runProcess({VYRNCTL_PATH, "apply", "--port", link.string(), "--config",
                                        (dir / "appConfig.xml").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // SIGTERM is the ordinary way to stop it, so it has to end with status 0 and not be killed by
    // the signal. The log is read only after this.
    EXPECT_EQ(stopProcess(sim, SIGTERM), 0);
    // symlink_status looks at the link itself. A plain exists(link) would follow it to the device,
    // and would also say no for a link left behind that points nowhere.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));

    const std::string lines = fileText(log.string());
    EXPECT_EQ(countOf(lines, "\n"), kApplyWriteCount);
    EXPECT_EQ(lines.rfind("{\"param\": 1, \"value\": 2, \"time\": \"", 0), 0u) << lines;
    // The last gate in packed form: 290 * 65536 + 15 = 19005455.
    EXPECT_NE(lines.find("{\"param\": 4, \"value\": 19005455, \"time\": \""), std::string::npos); // 0x0122000F
}

// The note goes to standard error, so --json output stays one object per module.
TEST_F(VyrnctlTest, UncalibratedLevelsAreNotedOnStandardErrorOnly)
{
    startSimulator();
    const ProcessResult json = apply({"--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out.front(), '{') << json.out;
    // One module was applied, so there is one object on one line.
    EXPECT_EQ(countOf(json.out, "\n"), 1u) << json.out;
    EXPECT_NE(json.err.find(kUncalibratedNote), std::string::npos) << json.err;

    // Replaces the configuration. Level 1 now differs from the rest, so the note has no reason to
    // appear and standard error must be empty.
    writeAll(config(), kCalibratedConfig);
    const ProcessResult calibrated = apply();
    EXPECT_EQ(calibrated.exitCode, 0) << calibrated.err;
    EXPECT_EQ(calibrated.err, "");
}

// A file that does not parse is not used, not even in part: vyrnctl names its line and goes
// on with the defaults; the save of apply keeps the damaged file under the name it gave.
TEST_F(VyrnctlTest, ADamagedConfigurationFileIsNamedAndTheDefaultsAreUsed)
{
    const std::string damaged = "<AppConfig ThresholdLevel_0=\"900, 800\"\n  DetectMaxRange=\"6\"><Ro";
    writeAll(config(), damaged);
    const fs::path out = m_dir / "Setting.xml";
    const ProcessResult exported = vyrnctl({"export", "--config", config(), "--out", out.string()});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    // The parser's own words follow this prefix and are not compared.
    const std::string said = "vyrnctl: " + config() + ": line 2: ";
    EXPECT_EQ(exported.err.rfind(said, 0), 0u) << exported.err;
    for (const std::string& words : std::vector<std::string>{"the defaults are in use", "until the next save, which keeps it as " + config() + ".damaged\n"})
        EXPECT_NE(exported.err.find(words), std::string::npos) << exported.err;
    EXPECT_EQ(fileText(out.string()), kDefaultSettingXml);
    // export does not save the configuration, so the damaged file must still be as it was, with
    // nothing renamed yet. apply, further down, does save it.
    EXPECT_EQ(fileText(config()), damaged);

    startSimulator();
    const ProcessResult applied = apply();
    EXPECT_EQ(applied.exitCode, 0) << applied.err;
    EXPECT_EQ(applied.err.rfind(said, 0), 0u) << applied.err;
    EXPECT_NE(applied.out.find("write parameter 1 = 2 (range index): ok\n"), std::string::npos) << applied.out;
    // The damaged text is kept to the byte under the name the message announced, while the file
    // written in its place holds nothing of the broken tail.
    EXPECT_EQ(fileText(config() + ".damaged"), damaged);
    EXPECT_EQ(fileText(config()).find("Ro"), std::string::npos);
}

// 100 m once selected the first range choice, 0.75 m, without a word.
TEST_F(VyrnctlTest, AValueOutOfRangeIsNamedAndTheDefaultApplied)
{
    startSimulator();
    // The calibrated level keeps the note about uncalibrated levels away, so the range message can
    // be compared as the whole of standard error.
    writeAll(config(), "<AppConfig ThresholdLevel_0=\"900, 800\" DetectMaxRange=\"100\"/>");
    const ProcessResult r = apply();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "vyrnctl: " + config() + ": DetectMaxRange=\"100\" is outside 0.75 to 24.00; the default 2.25 is in use\n");
    // Index 2 is the default 2.25 m that the message names, so the message and the write agree.
    EXPECT_NE(r.out.find("write parameter 1 = 2 (range index): ok\n"), std::string::npos) << r.out;
}

// A version-4 module's line speed and restart, as a user runs them: each says what it did.
TEST_F(VyrnctlTest, LineSpeedRestartAndBaudAutoSayWhatTheyDid)
{
    // The steps below share this one simulator and build on each other: the speed set in the
    // second command is why read fails in the third and what --baud auto has to find in the
    // fourth.
    SimulatorOptions quiet;
    quiet.frameMs = 0;
    quiet.restartMs = 100;
    startSimulator(quiet);
    const std::string port = m_simulator->devicePath();
    ProcessResult r = vyrnctl({"line-speed", "--port", port});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "line speed: 256000 bit/s\n");
    r = vyrnctl({"line-speed", "--port", port, "--set", "57600"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "line speed: 57600 bit/s (was 256000; the module answers at the new speed)\n");
    // Without --baud the command still opens the port at 256000, so it ends with 6, the status for
    // a module that does not answer.
    EXPECT_EQ(vyrnctl({"read", "--port", port}).exitCode, 6); // at 256000 nobody answers now
    r = vyrnctl({"restart", "--port", port, "--baud", "auto"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The speed that was found goes to standard error, which leaves standard output to the result
    // of the command.
    EXPECT_EQ(r.err, "vyrnctl: the module answers at 57600 bit/s\n");
    // Only the beginning is compared, since the time that follows differs from run to run.
    EXPECT_EQ(r.out.rfind("restarted: the module answers again after ", 0), 0u) << r.out;
    // A well-formed number that the module has no setting for is treated as a bad command line,
    // status 2, and not as a write the module refused, status 7.
    r = vyrnctl({"line-speed", "--port", port, "--set", "100000"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("not one of the module's line speeds"), std::string::npos) << r.err;
}
