// SPDX-License-Identifier: Apache-2.0
// vyrnctl monitor, calibrate and read against version-1 and version-2 modules; vyrnsim's
// scene switches.
#include "operations/ModuleConnection.h"
#include "tests/common/ExpectedFiles.h"
#include "tests/common/TempFolder.h"
#include "tests/tools/Process.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <chrono>
#include <poll.h>
#include <regex>
#include <signal.h>
#include <sstream>
#include <unistd.h>

using vyrn::ops::ModuleConnection;
using vyrn::sim::defaultScene;
using vyrn::sim::emptyScene;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::Scene;
using vyrn::sim::SimulatorOptions;
using vyrn::sim::TargetKind;

namespace {

// Splits on newline only. A newline at the very end adds no empty last element, so the size equals
// the number of printed lines. Blank lines in between are kept, and empty text gives an empty
// vector.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Each test starts its own simulated module in this process and runs the real vyrnctl program
// against the simulator's device path. Output, error text and exit code come back in a
// ProcessResult, while the simulator object shows what state the module was left in. A test calls
// startSimulator before vyrnctl, which dereferences m_simulator.
class VyrnctlLiveTest : public ::testing::Test
{
protected:
    // May be called again within one test: the new simulator then replaces the previous one, as
    // the occupied-field test does for its two scenes. A failed ASSERT here leaves only this
    // helper, not the test that called it.
    void startSimulator(int protocol = 2, Scene scene = defaultScene())
    {
        SimulatorOptions o;
        // The frame counts expected below rest on this value: 50 ms a frame is 20 frames a second.
        o.frameMs = 50;
        o.identity.protocolVersion = static_cast<std::uint16_t>(protocol);
        o.scene = std::move(scene);
        m_simulator = std::make_unique<ModuleSimulator>(o);
        std::string error;
        ASSERT_TRUE(m_simulator->start(&error)) << error;
    }
    ProcessResult vyrnctl(const std::string& command, std::vector<std::string> more = {})
    {
        std::vector<std::string> args = {VYRNCTL_PATH, command, "--port", m_simulator->devicePath()};
        args.insert(args.end(), more.begin(), more.end());
        // monitor reads its gate distance from appConfig.xml: the test's, not one beside the build
        if (command == "monitor" && std::find(more.begin(), more.end(), "--config") == more.end())
            args.insert(args.end(), {"--config", (m_dir / "appConfig.xml").string()});
        return runProcess(args);
    }

    // Declared before the simulator, so the folder is destroyed after it. The default
    // appConfig.xml path points in here, and the file exists only if a test creates it.
    TempFolder m_dir;
    std::unique_ptr<ModuleSimulator> m_simulator;
};

} // namespace

TEST_F(VyrnctlLiveTest, MonitorPrintsAndRecordsOneLinePerFrame)
{
    startSimulator();
    const std::string csv = (m_dir / "frames.csv").string();
    const ProcessResult r = vyrnctl("monitor", {"--seconds", "1", "--csv", csv});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = linesOf(r.out);
    // Guards both the access to lines[0] and the subtraction below, which would wrap around for an
    // empty vector.
    ASSERT_GE(lines.size(), 2u);
    // The settings line comes once, ahead of the frames, with sixteen thresholds. The values are
    // those the simulated module starts with, so a change to its default configuration has to be
    // repeated here, in the CSV check below and in the other CSV test.
    EXPECT_EQ(lines[0], "range index 2, delay 17 frames, thresholds 60000 6000 1000 600 550 550 550 450 "
                        "400 400 400 400 400 390 390 290");
    const std::size_t frames = lines.size() - 1;
    EXPECT_GE(frames, 10u); // 20 frames in a second at 50 ms, less the start's transactions
    EXPECT_LE(frames, 21u);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find("nearest gate"), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find("  energy "), std::string::npos) << lines[i];
    }
    const std::string text = fileText(csv);
    // One header line plus one row for each frame printed, so a frame that is shown but not
    // recorded, or the reverse, breaks the equality.
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), frames + 1);
    EXPECT_NE(text.find(",2,17,60000,6000,1000,600,550,550,550,450,400,400,400,400,400,390,390,290\n"), std::string::npos);
    EXPECT_EQ(m_simulator->reportMode(), 0); // switched back at the end
}

TEST_F(VyrnctlLiveTest, MonitorJsonHasOneObjectPerFrame)
{
    startSimulator();
    const ProcessResult r = vyrnctl("monitor", {"--seconds", "1", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With --json there is no settings line on standard output: the loop below requires each line,
    // the first included, to be a frame object.
    const auto lines = linesOf(r.out);
    ASSERT_GE(lines.size(), 10u);
    // The spaced form scripts parse, byte for byte.
    const std::regex frame(R"(\{"time": "20\d\d-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z", "presence": [01], )"
                           R"("nearest_gate": (null|\d{1,2}), "energy": \[(\d+, ){15}\d+\]\})");
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, frame)) << line;
}

// The gate number comes from the module, while the span in metres is that number times the
// configured distance. Gate 2 at 0.2 m runs from 2 x 0.2 = 0.40 to 3 x 0.2 = 0.60 m; at 0.75 m it
// runs from 1.50 to 2.25 m.
TEST_F(VyrnctlLiveTest, MonitorShowsGateSpansInTheConfiguredGateDistance)
{
    Scene scene;
    scene.targets.push_back({TargetKind::Stand, 0, 1000, 2, 2}); // gate 2 of the module's 0.75 m
    startSimulator(2, scene);
    struct Case
    {
        const char* config;
        const char* span;
    };
    for (const Case c : {Case{"<AppConfig DetectGateDistance=\"0.2\"/>", "nearest gate 2 (0.40-0.60 m)"},
                         Case{nullptr, "nearest gate 2 (1.50-2.25 m)"}}) {
        const std::string config = (m_dir / (c.config ? "short.xml" : "none.xml")).string();
        // For the null case none.xml is never written, so the monitor is given a path with no file
        // behind it and has to fall back to 0.75 m a gate.
        if (c.config)
            writeAll(config, std::string("<?xml version=\"1.0\"?>\n") + c.config + "\n");
        const ProcessResult r = vyrnctl("monitor", {"--seconds", "2", "--config", config});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Frames without presence are skipped, so this count keeps the test from passing when no
        // line was compared at all.
        int present = 0;
        for (const std::string& line : linesOf(r.out)) {
            if (line.find("present") == std::string::npos)
                continue;
            ++present;
            EXPECT_NE(line.find(c.span), std::string::npos) << line;
        }
        EXPECT_GT(present, 0) << r.out;
    }
}

TEST_F(VyrnctlLiveTest, MonitorCsvGoesToAFileOrStandardOutputNeverDownALine)
{
    startSimulator();
    // The module's own port, and any other terminal: refused before anything is written.
    const int otherTerminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(otherTerminal, 0);
    // The other side of a pseudo-terminal can be opened only after grantpt and unlockpt, hence
    // this order.
    ASSERT_EQ(grantpt(otherTerminal), 0);
    ASSERT_EQ(unlockpt(otherTerminal), 0);
    // Copied at once, because ptsname returns a buffer that a later call may overwrite.
    const std::string otherPath = ptsname(otherTerminal);
    const int otherHeld = open(otherPath.c_str(), O_RDWR | O_NOCTTY); // what it is sent stays readable
    ASSERT_GE(otherHeld, 0);
    for (const std::string& target : {m_simulator->devicePath(), otherPath}) {
        const ProcessResult r = vyrnctl("monitor", {"--seconds", "1", "--csv", target});
        EXPECT_EQ(r.exitCode, 2) << target << ": " << r.err;
        EXPECT_NE(r.err.find("is a terminal or serial port"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Bytes written to the other terminal would become readable on this side. With a timeout of 0,
    // poll returns 0 only if nothing is waiting. The second descriptor stays open until after this
    // check, since on Linux the closing of the last one is reported as a hangup, which poll would
    // count too.
    pollfd nothing{otherTerminal, POLLIN, 0};
    EXPECT_EQ(poll(&nothing, 1, 0), 0); // not even a CSV header reached the other terminal
    close(otherHeld);
    close(otherTerminal);
    EXPECT_EQ(m_simulator->reportMode(), 0); // the port was never used

    // A character device that is no terminal is accepted: the refusal above does not extend to
    // everything under /dev.
    const ProcessResult toNull = vyrnctl("monitor", {"--seconds", "1", "--csv", "/dev/null"});
    EXPECT_EQ(toNull.exitCode, 0) << toNull.err;

    const ProcessResult toOut = vyrnctl("monitor", {"--seconds", "1", "--csv", "-"});
    ASSERT_EQ(toOut.exitCode, 0) << toOut.err;
    const auto lines = linesOf(toOut.out);
    ASSERT_GE(lines.size(), 2u);
    // With the CSV on standard output, the header takes the place of the settings line, so the
    // stream is CSV from its first byte.
    EXPECT_EQ(lines[0], kRecordingCsvHeader);
    // Each frame with the values the module holds: it powers up with the default configuration.
    const std::string inForce = ",2,17,60000,6000,1000,600,550,550,550,450,400,400,400,400,400,390,390,290";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // 36 commas make 37 fields. The expected ending holds 18 of the commas, for the range
        // index, the delay and sixteen thresholds, which leaves 19 fields in front of them.
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 36) << lines[i];
        EXPECT_TRUE(lines[i].ends_with(inForce)) << lines[i];
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir / "-"));

    // Both options claim standard output, so the pair is refused as a usage error.
    EXPECT_EQ(vyrnctl("monitor", {"--csv", "-", "--json"}).exitCode, 2);
}

TEST_F(VyrnctlLiveTest, AVersion1ModuleIsMonitoredForPresenceOnly)
{
    startSimulator(1);
    const ProcessResult read = vyrnctl("read");
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // rfind with position 0 can match only at the very start, so this is a "starts with" test; the
    // same form is used throughout these tests.
    EXPECT_EQ(read.out.rfind("protocol version: 1\nfirmware version: 0x00010000\n"
                             "serial number: none (protocol version 1)\nrange index: 2\n",
                             0),
              0u)
        << read.out;

    const ProcessResult monitor = vyrnctl("monitor", {"--seconds", "1", "--json"});
    ASSERT_EQ(monitor.exitCode, 0) << monitor.err;
    // The notice goes to standard error, which keeps standard output purely one JSON object per
    // line.
    EXPECT_NE(monitor.err.find("no engineering reports (protocol version 1): presence only"), std::string::npos)
        << monitor.err;
    const auto lines = linesOf(monitor.out);
    ASSERT_GE(lines.size(), 10u);
    const std::regex frame(R"(\{"time": "[^"]+", "presence": [01], "nearest_gate": (null|\d{1,2}), "energy": null\})");
    EXPECT_TRUE(std::regex_match(lines[0], frame)) << lines[0];

    // 5 seconds is accepted for a version-2 module below, so status 1 comes from what this module
    // cannot report and not from the options, whose refusal is status 2.
    const ProcessResult calibrate = vyrnctl("calibrate", {"--seconds", "5"});
    EXPECT_EQ(calibrate.exitCode, 1);
    EXPECT_NE(calibrate.err.find("no gate energies"), std::string::npos) << calibrate.err;
}

TEST_F(VyrnctlLiveTest, CalibrateProposesTenRowsAndSavesThem)
{
    startSimulator(2, emptyScene(3));
    const std::string config = (m_dir / "appConfig.xml").string();
    // Five seconds are their 17 frames: under a second at 50 ms a frame.
    const ProcessResult dry = vyrnctl("calibrate", {"--seconds", "5", "--config", config});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    // Has to be checked before the next run, which creates this same file.
    EXPECT_FALSE(std::filesystem::exists(config)); // nothing stored without --save

    const ProcessResult r = vyrnctl("calibrate", {"--save", "--config", config});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 13u) << r.out; // frames, maximum, ten levels, where stored
    EXPECT_EQ(lines[0].rfind("frames measured: ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("maximum: ", 0), 0u);
    // Printed levels count from 1 and sit behind two leading lines, so level 1 is lines[2] and
    // level 10 is lines[11]. The stored attributes count from 0: ThresholdLevel_0 to
    // ThresholdLevel_9.
    for (int level = 1; level <= 10; ++level)
        EXPECT_EQ(lines[static_cast<std::size_t>(level + 1)].rfind("level " + std::to_string(level) + ": ", 0), 0u);
    EXPECT_EQ(lines[12], "stored in " + config);
    const std::string stored = fileText(config);
    for (int row = 0; row < 10; ++row)
        EXPECT_NE(stored.find("ThresholdLevel_" + std::to_string(row) + "=\""), std::string::npos) << stored;
}

// Somebody in the field: in range the module's flag tells, beyond it one gate's energy.
// Nothing is stored, the status is 13 and standard error says why.
TEST_F(VyrnctlLiveTest, CalibrateRefusesAnOccupiedField)
{
    // 2 m is near enough for the module's own presence flag. 4 m is not, and falls in gate 5,
    // which spans 5 x 0.75 = 3.75 to 4.50 m, so there the energy comparison has to notice the
    // target.
    struct Case
    {
        double metres;
        std::string sentence; // up to the numbers
    };
    const Case cases[] = {
        {2, "vyrnctl: the field was not empty: presence in "},
        {4, "vyrnctl: the field was not empty: gate 5 (3.75-4.50 m) reached "},
    };
    for (const Case& c : cases) {
        Scene scene = emptyScene(5);
        scene.targets.push_back({TargetKind::Stand, 0, 1e6, c.metres, c.metres});
        startSimulator(2, scene);
        const std::string config = (m_dir / "appConfig.xml").string();
        // Written afresh on each pass, so the comparison at the end shows that the refused --save
        // left the file exactly as it was.
        writeAll(config, "<AppConfig Language=\"ENG\" />");
        const ProcessResult r = vyrnctl("calibrate", {"--seconds", "5", "--save", "--config", config});
        EXPECT_EQ(r.exitCode, 13) << r.err;
        EXPECT_EQ(r.err.rfind("vyrnctl: measuring for 5 s: keep the field empty\n", 0), 0u) << r.err;
        const std::string last = linesOf(r.err).back();
        EXPECT_EQ(last.rfind(c.sentence, 0), 0u) << last;
        EXPECT_NE(last.find("; nothing stored: measure again with the field empty"), std::string::npos) << last;
        if (c.metres == 2) {
            // Every frame had presence: "presence in 17 of 17 frames", or one or two more.
            int presence = 0;
            int frames = 0;
            // The sentence ends just before the first number, so scanning starts at its length.
            // The result 2 means both numbers were read.
            ASSERT_EQ(std::sscanf(last.c_str() + c.sentence.size(), "%d of %d frames", &presence, &frames), 2) << last;
            EXPECT_GE(presence, 17);
            EXPECT_EQ(presence, frames);
        } else {
            EXPECT_NE(last.find(", more than 6 times the other gates' background of "), std::string::npos) << last;
        }
        EXPECT_EQ(fileText(config), "<AppConfig Language=\"ENG\" />");
        // A refused calibration has to switch the reports back as well, not only a successful one.
        EXPECT_EQ(m_simulator->reportMode(), 0);
    }
}

TEST_F(VyrnctlLiveTest, CtrlCEndsTheMonitorCleanly)
{
    startSimulator();
    RunningProcess monitor = startProcess({VYRNCTL_PATH, "monitor", "--port", m_simulator->devicePath(), "--config",
                                           (m_dir / "appConfig.xml").string()});
    ASSERT_GT(monitor.pid, 0);
    // Reading the settings line and then one frame makes sure the monitor is running, with reports
    // switched on, before the signal is sent. Without these reads the mode check could come too
    // early.
    EXPECT_EQ(readLine(monitor).rfind("range index 2", 0), 0u);
    EXPECT_NE(readLine(monitor).find("nearest gate"), std::string::npos);
    EXPECT_EQ(m_simulator->reportMode(), 1);
    // Status 0 is expected although a signal ended the run, and the mode check after it shows that
    // the module was switched back on the way out.
    EXPECT_EQ(stopProcess(monitor, SIGINT), 0);
    EXPECT_EQ(m_simulator->reportMode(), 0);
}

// Calls runProcess directly, because the fixture's helper would add the simulator's port and a
// configuration path. The seconds lie just outside what each command takes: 0 and 86401, one more
// than a day, for monitor, and 4 and 121 for calibrate. The last case lacks the port.
TEST_F(VyrnctlLiveTest, LiveOptionsGoWithTheirCommandsOnly)
{
    startSimulator();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {VYRNCTL_PATH, "read", "--port", "x", "--csv", "f"},
             {VYRNCTL_PATH, "calibrate", "--port", "x", "--json"},
             {VYRNCTL_PATH, "monitor", "--port", "x", "--save"},
             {VYRNCTL_PATH, "monitor", "--port", "x", "--seconds", "0"},
             {VYRNCTL_PATH, "monitor", "--port", "x", "--seconds", "86401"},
             {VYRNCTL_PATH, "calibrate", "--port", "x", "--seconds", "4"},
             {VYRNCTL_PATH, "calibrate", "--port", "x", "--seconds", "121"},
             {VYRNCTL_PATH, "monitor"}}) {
        const ProcessResult r = runProcess(args);
        EXPECT_EQ(r.exitCode, 2) << args[1] << " " << args.back() << ": " << r.err;
    }
}

// Runs the vyrnsim program itself and reads its reports through ModuleConnection, without vyrnctl.
// The same target is given once as an option and once in a file, and a target at 2 m has to appear
// in gate 2 (1.50-2.25 m) both ways.
TEST(VyrnsimScene, TargetsAndProtocolFromTheCommandLine)
{
    TempFolder dir;
    writeAll(dir / "scene.txt", "# somebody sits at 2 m\nseed 4\nsit 0 1000 2\n");
    for (const std::vector<std::string>& scene : std::vector<std::vector<std::string>>{
             {"--target", "stand 0 1000 2"}, {"--scene", (dir / "scene.txt").string()}}) {
        std::vector<std::string> command = {VYRNSIM_PATH, "--frame-ms", "20", "--protocol", "2"};
        command.insert(command.end(), scene.begin(), scene.end());
        RunningProcess sim = startProcess(command);
        ASSERT_GT(sim.pid, 0);
        // The simulator's first output line is the device path to open, so reading it also waits
        // until the simulator has got that far.
        const std::string device = readLine(sim);
        ModuleConnection connection;
        ASSERT_TRUE(connection.open(device)) << connection.error().message;
        const RadarDeviceHandle h = connection.handle();
        int atGate2 = 0;
        // Bounds the wait: if the target never shows up, the loop ends after ten seconds and the
        // count below fails, instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (atGate2 < 3 && std::chrono::steady_clock::now() < deadline) {
            // The condition adds 1 for a report that has presence and gate 2 together, and 0
            // otherwise.
            Kelto_Interface_RadarDevice_DrainReports(h, [&](const RadarReport& r) { atGate2 += r.presence && r.nearestGate == 2; });
            pollfd p{Kelto_Interface_RadarDevice_PollFd(h), POLLIN, 0};
            // Sleeps until reports arrive, or 50 ms at most, so the deadline is looked at
            // regularly. The result is not needed, since the next pass drains whatever is there.
            poll(&p, 1, 50);
        }
        EXPECT_EQ(atGate2, 3) << scene[0];
        connection.close();
        EXPECT_EQ(stopProcess(sim, SIGTERM), 0);
    }
    writeAll(dir / "bad.txt", "stand 0 10 2\nwalk 5 3 1 2\n");
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--target", "jump 0 1 2"}, {"--target", "stand 0 1"}, {"--protocol", "5"}, {"--scene", (dir / "bad.txt").string()}, {"--scene", (dir / "none.txt").string()}}) {
        // These runs have to end by themselves with status 2. One of the paths, none.txt, is never
        // created, so a missing scene file counts as a usage error too.
        const ProcessResult r = runProcess({VYRNSIM_PATH, bad[0], bad[1]});
        EXPECT_EQ(r.exitCode, 2) << bad[1] << ": " << r.err;
    }
    const ProcessResult line2 = runProcess({VYRNSIM_PATH, "--scene", (dir / "bad.txt").string()});
    EXPECT_NE(line2.err.find("line 2: "), std::string::npos) << line2.err;
}
