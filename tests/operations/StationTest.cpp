// SPDX-License-Identifier: Apache-2.0
// The station against simulators on pseudo-terminals; the test waits on the station's own
// turns (its hooks), never on the clock.
#include "config/ModuleParameters.h"
#include "operations/ModuleConnection.h"
#include "operations/ModuleJson.h"
#include "operations/ModuleStatus.h"
#include "operations/Station.h"
#include "tests/common/TempFolder.h"
#include "support/PortIdentity.h"
#include "tests/operations/SimulatedModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <pty.h>
#include <thread>
#include <unistd.h>

using vyrn::config::kApplyWriteCount;
using vyrn::config::ComputeDeviceSettings;
using vyrn::config::DeviceSettings;
using vyrn::config::RadarConfig;
using vyrn::ops::ApplyState;
using vyrn::ops::configureModule;
using vyrn::ops::LineJob;
using vyrn::ops::ModuleConnection;
using vyrn::ops::ModuleOutcome;
using vyrn::ops::ModuleResult;
using vyrn::ops::PortCheck;
using vyrn::ops::PortRound;
using vyrn::ops::PortSource;
using vyrn::ops::runStation;
using vyrn::ops::StationHooks;
using vyrn::ops::moduleJson;
using vyrn::ops::resultCause;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

SimulatedModuleOptions withSerial(std::uint32_t serial)
{
    SimulatedModuleOptions o;
    o.serialNumber = serial;
    return o;
}

SimulatedModuleOptions silent()
{
    SimulatedModuleOptions o;
    o.silent = true;
    return o;
}

// A station on its own thread, its ports set by the test, what it reports collected.
class StationRun
{
public:
    explicit StationRun(std::vector<std::string> ports, bool verify = true,
                        DeviceSettings settings = ComputeDeviceSettings(RadarConfig{}))
        : m_ports(std::move(ports))
    {
        m_source.setGivenPorts([this] {
            const std::lock_guard<std::mutex> lock(m_mutex);
            return m_ports;
        });
        m_source.addRoundHook([this](const PortRound& round) { record([&] { m_rounds.push_back(round.names()); }); });
        StationHooks hooks;
        hooks.configured = [this](const ModuleResult& r) { record([&] { m_results.push_back(r); }); };
        hooks.silent = [this](const std::string& port) { record([&] { m_silent.push_back(port); }); };
        hooks.portProblem = [this](const std::string& port, const RadarDeviceError& e) {
            record([&] { m_problems.push_back(port + ": " + e.message); });
        };
        hooks.checked = [this](const std::string& port, PortCheck check) {
            record([&] { m_checks.emplace_back(port, check); });
        };
        hooks.progress = [this](const std::string& port, int done, int) {
            if (done > 0)
                record([&] { m_started.push_back(port); });
        };
        hooks.stopRequested = [this] { return m_stop.load(); };
        LineJob job;
        job.settings = settings;
        job.verify = verify;
        m_thread = std::thread([this, hooks, job] { runStation(job, m_source, hooks, 50ms); });
    }
    ~StationRun() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    void setPorts(std::vector<std::string> ports)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ports = std::move(ports);
    }
    bool waitForResults(std::size_t count)
    {
        return waitUntil([&] { return m_results.size() >= count; });
    }
    bool waitForProblems(std::size_t count)
    {
        return waitUntil([&] { return m_problems.size() >= count; });
    }
    bool waitForSilent(std::size_t count)
    {
        return waitUntil([&] { return m_silent.size() >= count; });
    }
    // Waits until a round from now on has found exactly `ports`: the station then acts on that list.
    bool waitForRoundOf(const std::vector<std::string>& ports)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const std::size_t from = m_rounds.size();
        return m_changed.wait_for(lock, 10s, [&] {
            return std::find(m_rounds.begin() + static_cast<std::ptrdiff_t>(from), m_rounds.end(), ports) != m_rounds.end();
        });
    }
    bool waitUntilStarted()
    {
        return waitUntil([&] { return !m_started.empty(); });
    }
    // Waits until the station has looked at `port` `count` more times with `check`.
    bool waitForChecks(const std::string& port, PortCheck check, int count = 2)
    {
        const auto seen = [&] {
            return std::count(m_checks.begin(), m_checks.end(), std::pair{port, check});
        };
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto before = seen();
        return m_changed.wait_for(lock, 10s, [&] { return seen() >= before + count; });
    }
    std::vector<ModuleResult> results() { return copy(m_results); }
    std::vector<std::string> problems() { return copy(m_problems); }
    std::vector<std::string> silentPorts() { return copy(m_silent); }
    std::vector<std::string> started() { return copy(m_started); }

private:
    // Waits (ten seconds at most) until `done` holds; false when it never did.
    template <typename Done>
    bool waitUntil(Done done)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return done(); });
    }
    template <typename F>
    void record(F&& change)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        change();
        m_changed.notify_all();
    }
    template <typename T>
    T copy(const T& list)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return list;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_ports;
    PortSource m_source;
    std::vector<std::vector<std::string>> m_rounds; // the names each round found
    std::vector<ModuleResult> m_results;
    std::vector<std::string> m_problems;
    std::vector<std::string> m_silent;
    std::vector<std::string> m_started;
    std::vector<std::pair<std::string, PortCheck>> m_checks;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class StationTest : public ::testing::Test
{
protected:
    // Points the link `name` at `device` in one step: no scan finds it missing between.
    std::string link(const std::string& name, const std::string& device)
    {
        fs::create_symlink(device, m_dir / "next");
        fs::rename(m_dir / "next", m_dir / name);
        return (m_dir / name).string();
    }
    TempFolder m_temporary;
    const fs::path m_dir = m_temporary.path;
};

} // namespace

TEST_F(StationTest, ConfiguresEachModuleOnceWhileItStaysAndAgainWhenItComesBack)
{
    auto a = startedSimulator();
    auto unplugged = startedSimulator(silent()); // the fixture with no module in it
    StationRun station({a->devicePath()});
    ASSERT_TRUE(station.waitForResults(1));
    EXPECT_EQ(station.results()[0].port, a->devicePath());
    EXPECT_EQ(station.results()[0].outcome, ModuleOutcome::Succeeded);

    SimulatedModuleOptions refusing;
    refusing.refuseWrite = 5;
    refusing.protocolVersion = 2; // takes the four writes before the refused one
    auto b = startedSimulator(refusing);
    station.setPorts({a->devicePath(), b->devicePath()});
    ASSERT_TRUE(station.waitForResults(2));
    EXPECT_EQ(station.results()[1].port, b->devicePath());
    EXPECT_EQ(station.results()[1].outcome, ModuleOutcome::WriteFailed);

    // A fixture's port that stays: its module goes silent, then another answers there.
    // (The link goes to a silent module rather than to a closed terminal: another test's
    // new terminal may take a closed one's name.)
    auto c = startedSimulator();
    const std::string fixture = link("fixture", c->devicePath());
    station.setPorts({a->devicePath(), b->devicePath(), fixture});
    ASSERT_TRUE(station.waitForResults(3));
    EXPECT_EQ(station.results()[2].port, fixture);
    link("fixture", unplugged->devicePath());
    ASSERT_TRUE(station.waitForChecks(fixture, PortCheck::Gone, 1));
    auto c2 = startedSimulator();
    link("fixture", c2->devicePath());
    ASSERT_TRUE(station.waitForResults(4));
    EXPECT_EQ(station.results()[3].port, fixture);
    EXPECT_EQ(station.results()[3].outcome, ModuleOutcome::Succeeded);
    EXPECT_EQ(c2->writes().size(), kApplyWriteCount);

    // Nothing more while every module stays where it is.
    ASSERT_TRUE(station.waitForChecks(a->devicePath(), PortCheck::Same));
    ASSERT_TRUE(station.waitForChecks(fixture, PortCheck::Same));
    EXPECT_EQ(station.results().size(), 4u);
    EXPECT_EQ(a->writes().size(), kApplyWriteCount);
    EXPECT_EQ(b->writes().size(), 4u);
    EXPECT_TRUE(station.problems().empty());
    EXPECT_TRUE(station.silentPorts().empty()); // the fixture had answered before it fell silent
    station.stop();                             // before c2 goes: its terminal's name may be another test's next
}

// On a fixture the port stays while modules change; a quick hand never lets it fall silent.
// A name that leads to another device is a new module too, whatever its serial number.
TEST_F(StationTest, AnotherSerialNumberOrDeviceOnAPortThatNeverFellSilentIsANewModule)
{
    auto a = startedSimulator(withSerial(1001));
    auto b = startedSimulator(withSerial(1002));
    auto c = startedSimulator(withSerial(1002)); // a twin of b: the same serial number
    const std::string fixture = link("fixture", a->devicePath());
    StationRun station({fixture});
    ASSERT_TRUE(station.waitForResults(1));
    link("fixture", b->devicePath());
    ASSERT_TRUE(station.waitForResults(2));
    EXPECT_EQ(station.results()[1].identity->serialNumber, 1002u);
    EXPECT_EQ(b->writes().size(), kApplyWriteCount);

    // A twin of b (the same serial number) on another device.
    link("fixture", c->devicePath());
    ASSERT_TRUE(station.waitForChecks(fixture, PortCheck::Another, 1));
    ASSERT_TRUE(station.waitForResults(3));
    EXPECT_EQ(station.results()[2].identity->serialNumber, 1002u);
    EXPECT_EQ(c->writes().size(), kApplyWriteCount);
    ASSERT_TRUE(station.waitForChecks(fixture, PortCheck::Same));
    EXPECT_EQ(station.results().size(), 3u);
    EXPECT_EQ(a->writes().size(), kApplyWriteCount);
    EXPECT_EQ(b->writes().size(), kApplyWriteCount);
}

// The device a module was configured on hangs up (unplugged): the station sees it even when
// something has already taken the name again.
TEST_F(StationTest, ADeviceThatHungUpIsSeenThroughItsOwnDescriptor)
{
    int master = -1, terminal = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &terminal, name, nullptr, nullptr), 0);
    close(terminal);
    vyrn::support::PortHangUpWatch watch;
    EXPECT_FALSE(watch.hungUp()); // nothing watched
    watch.watch(name);
    EXPECT_FALSE(watch.hungUp());
    close(master);
    EXPECT_TRUE(watch.hungUp());
    watch.watch((m_dir / "missing").string());
    EXPECT_FALSE(watch.hungUp());
}

// Another program (the window, vyrnctl read) holding the port for a while takes nothing
// away: the module is asked again once the port is free, and it is the same one.
TEST_F(StationTest, APortAnotherProgramHoldsIsNeitherGoneNorNew)
{
    auto a = startedSimulator(withSerial(2001));
    const std::string fixture = link("fixture", a->devicePath());
    const auto hold = [&] {
        auto connection = std::make_optional<ModuleConnection>();
        EXPECT_TRUE(connection->open(fixture)) << connection->error().message;
        return connection;
    };
    std::optional<ModuleConnection> held = hold(); // held before the station starts
    StationRun station({fixture});
    ASSERT_TRUE(station.waitForProblems(1));
    held.reset();
    ASSERT_TRUE(station.waitForResults(1));
    EXPECT_EQ(station.problems(), std::vector<std::string>{fixture + ": " + fixture + " is in use by another program"});

    for (int i = 0; i < 3; ++i) {
        held = hold();
        ASSERT_TRUE(station.waitForChecks(fixture, PortCheck::InUse, 1));
        held.reset();
        ASSERT_TRUE(station.waitForChecks(fixture, PortCheck::Same, 1));
    }
    EXPECT_EQ(station.results().size(), 1u);
    EXPECT_EQ(a->writes().size(), kApplyWriteCount);

    // Held while the module is swapped: once free, the other serial number is a new module.
    auto b = startedSimulator(withSerial(2002));
    held = hold();
    ASSERT_TRUE(station.waitForChecks(fixture, PortCheck::InUse, 1));
    link("fixture", b->devicePath());
    held.reset();
    ASSERT_TRUE(station.waitForChecks(fixture, PortCheck::Another, 1));
    ASSERT_TRUE(station.waitForResults(2));
    EXPECT_EQ(station.results()[1].identity->serialNumber, 2002u);
    EXPECT_EQ(b->writes().size(), kApplyWriteCount);
    EXPECT_EQ(a->writes().size(), kApplyWriteCount);
}

TEST_F(StationTest, NamesOfOneDeviceAreOneModule)
{
    auto a = startedSimulator();
    const std::string byId = link("by-id", a->devicePath());
    const std::string linkToLink = link("again", byId);
    StationRun station({byId, a->devicePath(), linkToLink});
    ASSERT_TRUE(station.waitForResults(1));
    const std::string served = station.results()[0].port;
    ASSERT_TRUE(station.waitForChecks(served, PortCheck::Same));
    EXPECT_EQ(station.results().size(), 1u);
    EXPECT_EQ(a->writes().size(), kApplyWriteCount);
    EXPECT_TRUE(station.problems().empty()); // no name of it was found in use by the station itself
}

TEST_F(StationTest, ASilentPortIsReportedOnceEachTimeItAppears)
{
    auto quiet = startedSimulator(silent());
    auto good = startedSimulator();
    StationRun station({quiet->devicePath(), good->devicePath()});
    ASSERT_TRUE(station.waitForSilent(1));
    ASSERT_TRUE(station.waitForResults(1));
    ASSERT_TRUE(station.waitForChecks(good->devicePath(), PortCheck::Same, 4));
    EXPECT_EQ(station.silentPorts(), std::vector<std::string>{quiet->devicePath()});
    EXPECT_TRUE(station.problems().empty());

    station.setPorts({good->devicePath()}); // unplugged
    ASSERT_TRUE(station.waitForRoundOf({good->devicePath()}));
    station.setPorts({quiet->devicePath(), good->devicePath()}); // and plugged in again
    ASSERT_TRUE(station.waitForSilent(2));
    EXPECT_EQ(station.silentPorts(), (std::vector<std::string>{quiet->devicePath(), quiet->devicePath()}));
    EXPECT_EQ(station.results().size(), 1u);
}

TEST_F(StationTest, APortThatCannotBeOpenedIsReportedOnceNotConfigured)
{
    const std::string notATerminal = (m_dir / "plain-file").string();
    {
        std::FILE* f = std::fopen(notATerminal.c_str(), "w");
        std::fclose(f);
    }
    auto good = startedSimulator();
    StationRun station({notATerminal, good->devicePath()});
    ASSERT_TRUE(station.waitForResults(1));
    ASSERT_TRUE(station.waitForChecks(good->devicePath(), PortCheck::Same, 4));
    EXPECT_EQ(station.results().size(), 1u);
    ASSERT_EQ(station.problems().size(), 1u);
    EXPECT_EQ(station.problems()[0].rfind(notATerminal + ": ", 0), 0u) << station.problems()[0];
}

// Each port is served on its own: a module that appears while a slow one is being written
// is done first.
TEST_F(StationTest, AModuleThatAppearsIsServedWhileASlowOneIsStillBeingWritten)
{
    SimulatedModuleOptions slow;
    slow.writeDelayMs = 150; // 18 writes: close to three seconds
    slow.protocolVersion = 2;
    auto slowModule = startedSimulator(slow);
    StationRun station({slowModule->devicePath()}, false);
    ASSERT_TRUE(station.waitUntilStarted());
    auto quick = startedSimulator();
    station.setPorts({slowModule->devicePath(), quick->devicePath()});
    ASSERT_TRUE(station.waitForResults(1));
    EXPECT_EQ(station.results()[0].port, quick->devicePath());
    EXPECT_LT(slowModule->writes().size(), kApplyWriteCount);
    ASSERT_TRUE(station.waitForResults(2));
    EXPECT_EQ(station.results()[1].port, slowModule->devicePath());
}

// Applies with verify to one module, at a station or as the line does.
void configureVerified(const std::string& port, const DeviceSettings& settings, bool atStation, ModuleResult& result)
{
    if (atStation) {
        StationRun station({port}, true, settings);
        ASSERT_TRUE(station.waitForResults(1));
        result = station.results()[0];
    } else {
        LineJob job;
        job.settings = settings;
        job.verify = true;
        result = configureModule(port, job);
    }
}

// A module that stages its writes and reads one back wrong keeps its old configuration, on the
// line and at the station alike: the read-back comes before the writes are taken.
TEST_F(StationTest, AReadBackThatDiffersLeavesAStagingModuleAsItWasOnTheLineAndAtTheStation)
{
    DeviceSettings settings = ComputeDeviceSettings(RadarConfig{});
    settings.INACTIVE_FRAME_NUM = 67; // the module holds 17
    SimulatedModuleOptions misreading;
    misreading.misreadGate = 6;
    misreading.protocolVersion = 3; // read back while staged
    for (const bool atStation : {false, true}) {
        SCOPED_TRACE(atStation ? "station" : "line");
        auto module = startedSimulator(misreading);
        ModuleResult result;
        ASSERT_NO_FATAL_FAILURE(configureVerified(module->devicePath(), settings, atStation, result));
        EXPECT_EQ(result.outcome, ModuleOutcome::VerifyDiffers);
        EXPECT_EQ(result.apply.state, ApplyState::NothingChanged);
        const std::string cause = resultCause(result);
        EXPECT_EQ(cause.find("parameter 4 = 0x02260006 (gate 6, threshold 550) reads back as 0x02270006"), 0u) << cause;
        EXPECT_TRUE(cause.ends_with("; nothing was changed on the module")) << cause;
        EXPECT_EQ(module->values().INACTIVE_FRAME_NUM, 17);
        EXPECT_FALSE(module->inConfigMode());
    }
}

// A module whose answers contradict its version passes only once read back, on the line and
// at the station, and its record and words say so.
TEST_F(StationTest, AModuleThatContradictsItsVersionIsReadBackAndNamedInItsRecord)
{
    SimulatedModuleOptions lying;
    lying.noBatches = true;
    lying.protocolVersion = 3;
    const DeviceSettings settings = ComputeDeviceSettings(RadarConfig{});
    for (const bool atStation : {false, true}) {
        SCOPED_TRACE(atStation ? "station" : "line");
        auto module = startedSimulator(lying);
        ModuleResult result;
        ASSERT_NO_FATAL_FAILURE(configureVerified(module->devicePath(), settings, atStation, result));
        EXPECT_EQ(result.outcome, ModuleOutcome::Succeeded);
        EXPECT_EQ(result.apply.state, ApplyState::Verified);
        EXPECT_EQ(resultCause(result), "18 writes, verified; module claims version 3 but refused SET_PARAMS");
        EXPECT_EQ(moduleJson(result)["contradiction"], "module claims version 3 but refused SET_PARAMS");
    }
}
