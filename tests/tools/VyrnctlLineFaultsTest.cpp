// SPDX-License-Identifier: Apache-2.0
// vyrnctl against modules whose answers get lost or damaged, that stay in configuration
// mode or read back wrong, served by the vyrnsim program with its switches.
#include "config/ModuleParameters.h"
#include "tests/common/TempFolder.h"
#include "tests/tools/Process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <sstream>

namespace {

using vyrn::config::kApplyWriteCount;
using nlohmann::json;

// A vyrnsim program with the given switches, its terminals and its end.
class Simulators
{
public:
    Simulators(std::vector<std::string> args, int modules = 1)
    {
        args.insert(args.begin(), VYRNSIM_PATH);
        args.insert(args.end(), {"--frame-ms", "0", "--modules", std::to_string(modules)});
        m_process = startProcess(args);
        for (int i = 0; m_process.pid > 0 && i < modules; ++i)
            m_ports.push_back(readLine(m_process));
    }
    ~Simulators()
    {
        if (m_process.pid > 0)
            stopProcess(m_process, SIGTERM);
    }
    const std::string& port(std::size_t i = 0) const { return m_ports.at(i); }
    std::size_t size() const { return m_ports.size(); }

private:
    RunningProcess m_process;
    std::vector<std::string> m_ports;
};

class VyrnctlLineFaultsTest : public ::testing::Test
{
protected:
    ProcessResult apply(const std::vector<std::string>& ports, std::vector<std::string> more = {})
    {
        std::vector<std::string> args = {VYRNCTL_PATH, "apply", "--config", (m_dir / "appConfig.xml").string()};
        for (const std::string& p : ports)
            args.insert(args.end(), {"--port", p});
        args.insert(args.end(), more.begin(), more.end());
        return runProcess(args);
    }

    TempFolder m_dir;
};

const char kNotLeft[] = "the module did not leave configuration mode; power it again";

} // namespace

TEST_F(VyrnctlLineFaultsTest, ALostOrDamagedAnswerIsSentAgainAndShownInTheTraceAndTheJson)
{
    // Answer 5 is gate 0's write.
    for (const char* fault : {"--drop-answer", "--corrupt-answer", "--bad-crc"}) {
        SCOPED_TRACE(fault);
        {
            const Simulators sim({fault, "5", "--protocol", "2"});
            ASSERT_EQ(sim.size(), 1u);
            const ProcessResult traced = apply({sim.port()}, {"--trace"});
            EXPECT_EQ(traced.exitCode, 0) << traced.err;
            EXPECT_NE(traced.out.find("applied: " + std::to_string(kApplyWriteCount) + " writes"), std::string::npos) << traced.out;
            int retried = 0;
            for (const std::string& line : lines(traced.err))
                if (line.find("(retry: the answer was lost or damaged)") != std::string::npos) {
                    ++retried;
                    // Gate 0's write again, as a request (flags 0), gate 0 at 60000.
                    EXPECT_NE(line.find("> 5A A5 00 "), std::string::npos) << line;
                    EXPECT_NE(line.find(" 10 00 06 00 04 00 00 00 60 EA "), std::string::npos) << line;
                }
            EXPECT_EQ(retried, 1) << traced.err;
        }
        const Simulators sim({fault, "5", "--protocol", "2"});
        const ProcessResult r = apply({sim.port()}, {"--json", "--verify"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const json module = json::parse(r.out);
        EXPECT_EQ(module["outcome"], "succeeded");
        EXPECT_EQ(module["retries"], 1);
        EXPECT_EQ(module["writes"].size(), kApplyWriteCount);
        EXPECT_EQ(module["error"], nullptr);
    }
}

TEST_F(VyrnctlLineFaultsTest, AModuleLeftInConfigurationModeFailsWithItsOwnCauseAndStatus)
{
    {
        const Simulators sim({"--ignore-exit", "--protocol", "2"});
        const ProcessResult r = apply({sim.port()});
        EXPECT_EQ(r.exitCode, 14) << r.err;
        // The last line is the failure (a note on uncalibrated levels may stand before it).
        const std::string failure = std::string("vyrnctl: ") + kNotLeft + "\n";
        ASSERT_GE(r.err.size(), failure.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - failure.size()), failure);
        EXPECT_EQ(r.err.find("configuration mode"), r.err.find(failure) + failure.find("configuration mode")) << r.err;
        EXPECT_EQ(r.out.find("applied:"), std::string::npos) << r.out;
        // The module took the writes and holds them; it is the leaving that failed.
        const ProcessResult read = runProcess({VYRNCTL_PATH, "read", "--port", sim.port()});
        EXPECT_EQ(read.exitCode, 14) << read.err;
    }
    // Beside a module that passes, in --json: the cause on its line and the status of the run.
    const Simulators stuck({"--ignore-exit", "--protocol", "2"});
    const Simulators good({});
    const ProcessResult r = apply({stuck.port(), good.port()}, {"--json"});
    EXPECT_EQ(r.exitCode, 14) << r.err;
    const std::vector<std::string> objects = lines(r.out);
    ASSERT_EQ(objects.size(), 2u) << r.out;
    for (const std::string& line : objects) {
        const json m = json::parse(line);
        if (m["port"] == stuck.port()) {
            EXPECT_EQ(m["outcome"], "write_failed");
            EXPECT_EQ(m["exit_status"], 14);
            EXPECT_EQ(m["error"], kNotLeft);
            EXPECT_EQ(m["writes"].size(), kApplyWriteCount);
            EXPECT_EQ(m["retries"], 2); // EXIT_CONFIG sent three times
        } else {
            EXPECT_EQ(m["outcome"], "succeeded");
            EXPECT_EQ(m["retries"], 0);
        }
    }
}

TEST_F(VyrnctlLineFaultsTest, AMisreadGateFailsVerifyWithStatus8)
{
    const Simulators sim({"--misread-gate", "3", "--protocol", "3"});
    const ProcessResult plain = apply({sim.port()});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    const ProcessResult verified = apply({sim.port()}, {"--verify"});
    EXPECT_EQ(verified.exitCode, 8) << verified.err;
    // Gate 3 holds 600 (0x0258); it reads back with its lowest bit flipped.
    EXPECT_NE(verified.err.find("parameter 4 = 0x02580003 (gate 3, threshold 600) reads back as 0x02590003"),
              std::string::npos)
        << verified.err;
}

TEST_F(VyrnctlLineFaultsTest, EachModuleOfARackHasItsOwnSerialNumber)
{
    const Simulators rack({"--serial", "1000"}, 3);
    ASSERT_EQ(rack.size(), 3u);
    for (std::size_t i = 0; i < rack.size(); ++i) {
        const ProcessResult r = runProcess({VYRNCTL_PATH, "read", "--port", rack.port(i)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("serial number: " + std::to_string(1000 + i) + "\n"), std::string::npos) << r.out;
    }
}

TEST(VyrnsimSwitches, AGateOutsideTheModuleIsRefused)
{
    for (const char* gate : {"16", "-1", "x"}) {
        const ProcessResult r = runProcess({VYRNSIM_PATH, "--misread-gate", gate});
        EXPECT_EQ(r.exitCode, 2) << gate;
    }
}

// What a failure left on the module, in the words and in --json: a module that stages its
// writes keeps its old configuration when a batch is refused or reads back wrong, and holds
// one whole configuration when leaving was not confirmed; an older one keeps what it took.
TEST_F(VyrnctlLineFaultsTest, AFailureSaysWhatTheModuleWasLeftWith)
{
    struct Case
    {
        std::vector<std::string> simulator;
        std::vector<std::string> apply;
        int status;
        const char* failure;
        const char* words;
        std::size_t written; // in --json, by what became of them
        bool refused;
        std::size_t unknown;
    };
    const std::string oldOrNew = "; the module holds its old or its new configuration, complete: read it back to see which";
    // --vanish-after 4: IDENTIFY, ENTER_CONFIG and two writes are answered; the third is sent
    // and the line goes.
    for (const Case& c : {Case{{"--refuse-write", "5", "--protocol", "3"}, {}, 7, "nothing_changed", "; nothing was changed on the module", 0, true, 0},
                          Case{{"--misread-gate", "3", "--protocol", "3"}, {"--verify"}, 8, "nothing_changed", "reads back as 0x02590003; nothing was changed on the module", 0, false, 0},
                          Case{{"--ignore-exit", "--protocol", "3"}, {}, 14, "old_or_new", oldOrNew.c_str(), 18, false, 0},
                          Case{{"--refuse-write", "5", "--protocol", "2"}, {}, 7, "partial", "; 4 writes took effect", 4, true, 0},
                          Case{{"--refuse-write", "1", "--protocol", "2"}, {}, 7, "nothing_changed", "; nothing was changed on the module", 0, true, 0},
                          Case{{"--vanish-after", "4", "--protocol", "2"}, {}, 10, "unknown", "; 2 writes took effect, 1 unknown (its answer never came", 2, false, 1},
                          Case{{}, {}, 0, nullptr, nullptr, 18, false, 0}}) {
        SCOPED_TRACE(c.simulator.empty() ? "passes" : c.simulator[0]);
        // One port alone, and the same in --json, each on a fresh module (faults count on).
        const Simulators alone(c.simulator);
        const ProcessResult single = apply({alone.port()}, c.apply);
        EXPECT_EQ(single.exitCode, c.status) << single.err;
        std::vector<std::string> json = c.apply;
        json.emplace_back("--json");
        const Simulators sim(c.simulator);
        const ProcessResult r = apply({sim.port()}, json);
        EXPECT_EQ(r.exitCode, c.status) << r.err;
        const nlohmann::json m = nlohmann::json::parse(r.out);
        EXPECT_EQ(m["written"].size(), c.written) << r.out;
        EXPECT_EQ(!m["refused"].is_null(), c.refused) << r.out;
        EXPECT_EQ(m["unknown"].size(), c.unknown) << r.out;
        EXPECT_TRUE(m["contradiction"].is_null()) << r.out;
        if (!c.failure) {
            EXPECT_TRUE(m["failure"].is_null()) << r.out;
            continue;
        }
        EXPECT_EQ(m["failure"], c.failure) << r.out;
        EXPECT_NE(m["error"].get<std::string>().find(c.words), std::string::npos) << m["error"];
        EXPECT_NE(single.err.find(c.words), std::string::npos) << single.err;
    }
}

// A module that says version 3 but refuses the batches is written one value at a time and
// read back all the same; every form of the result names the contradiction.
TEST_F(VyrnctlLineFaultsTest, AModuleThatContradictsItsVersionIsReadBackAndNamed)
{
    const std::string words = "module claims version 3 but refused SET_PARAMS";
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "one port");
        const Simulators alone({"--no-batches", "--protocol", "3"});
        std::vector<std::string> more = {"--verify"};
        if (json)
            more.emplace_back("--json");
        const ProcessResult r = apply({alone.port()}, more);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        if (json) {
            const nlohmann::json m = nlohmann::json::parse(r.out);
            EXPECT_EQ(m["contradiction"], words) << r.out;
            EXPECT_EQ(m["verify"]["result"], "matched") << r.out;
            EXPECT_EQ(m["written"].size(), kApplyWriteCount) << r.out;
        } else {
            EXPECT_NE(r.out.find("applied: 18 writes; " + words + "\n"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("verified parameter 4"), std::string::npos) << r.out;
        }
    }
    // A value that differs is found on such a module as on any other.
    const Simulators wrong({"--no-batches", "--protocol", "3", "--misread-gate", "3"}, 2);
    const ProcessResult r = apply({wrong.port(0), wrong.port(1)}, {"--verify"});
    EXPECT_EQ(r.exitCode, 8) << r.err;
    for (const std::string& line : lines(r.out)) {
        if (line.rfind("FAIL", 0) == 0) {
            EXPECT_NE(line.find("reads back as 0x02590003; " + words), std::string::npos) << line;
        }
    }
}

// A 20 s delay (67 frames) applied with --verify to a module that stages its writes and reads
// gate 3 back wrong: one port alone and in --json, the module keeps the 17 frames it held.
TEST_F(VyrnctlLineFaultsTest, AReadBackThatDiffersLeavesAStagingModuleWithItsOldConfiguration)
{
    writeAll(m_dir / "appConfig.xml", "<AppConfig InactiveTime=\"20\"/>");
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "one port");
        const Simulators sim({"--misread-gate", "3", "--protocol", "3"});
        std::vector<std::string> more = {"--verify"};
        if (json)
            more.emplace_back("--json");
        const ProcessResult r = apply({sim.port()}, more);
        EXPECT_EQ(r.exitCode, 8) << r.err;
        EXPECT_NE((json ? r.out : r.err).find("reads back as 0x02590003; nothing was changed on the module"),
                  std::string::npos)
            << r.out << r.err;
        const ProcessResult read = runProcess({VYRNCTL_PATH, "read", "--port", sim.port()});
        EXPECT_EQ(read.exitCode, 0) << read.err;
        EXPECT_NE(read.out.find("frame count: 17\n"), std::string::npos) << read.out;
    }
}
