#include "operations/LineApply.h"
#include "operations/Station.h"
#include "tests/operations/SimulatedModule.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::unique_ptr<SimulatedModule> startedSimulator(SimulatedModuleOptions options = {})
{
    auto simulator = std::make_unique<SimulatedModule>(options);
    EXPECT_TRUE(simulator->started()) << simulator->error();
    return simulator;
}

LineJob defaultsJob(bool verify)
{
    LineJob job;
    job.settings = ComputeDeviceSettings(RadarConfig{});
    job.verify = verify;
    return job;
}

SimulatedModuleOptions refusing(int write)
{
    SimulatedModuleOptions o;
    o.refuseWrite = write;
    return o;
}

SimulatedModuleOptions silent()
{
    SimulatedModuleOptions o;
    o.silent = true;
    return o;
}

} // namespace

TEST(LineApply, FourModulesAtOnceEachGetTheirOwnOutcome)
{
    auto good1 = startedSimulator();
    auto refuses5th = startedSimulator(refusing(5));
    auto quiet = startedSimulator(silent());
    auto good2 = startedSimulator();
    const std::vector<std::string> ports = {good1->devicePath(), refuses5th->devicePath(), quiet->devicePath(),
                                            good2->devicePath()};
    std::vector<std::string> finishedOrder;
    const std::vector<ModuleResult> results = ConfigureModules(
        ports, defaultsJob(true), [&](const ModuleResult& r) { finishedOrder.push_back(r.port); });

    ASSERT_EQ(results.size(), 4u);
    for (std::size_t i = 0; i < ports.size(); ++i)
        EXPECT_EQ(results[i].port, ports[i]);
    EXPECT_EQ(finishedOrder.size(), 4u);
    EXPECT_EQ(finishedOrder.back(), quiet->devicePath());  // it takes its whole answer time

    for (const ModuleResult* ok : {&results[0], &results[3]}) {
        EXPECT_EQ(ok->outcome, ModuleOutcome::Succeeded) << ok->error.message;
        EXPECT_EQ(ok->writes.size(), 18u);
        ASSERT_TRUE(ok->verify);
        EXPECT_EQ(ok->verify->outcome, VerifyOutcome::Matched);
    }
    EXPECT_EQ(good1->writes().size(), 18u);
    EXPECT_EQ(good2->writes().size(), 18u);

    const ModuleResult& refused = results[1];
    EXPECT_EQ(refused.outcome, ModuleOutcome::WriteFailed);
    EXPECT_EQ(refused.error.code, RadarDeviceErrorCode::Refused);
    ASSERT_EQ(refused.writes.size(), 5u);
    EXPECT_FALSE(refused.writes.back().accepted);
    EXPECT_EQ(refused.writes.back().write, (ParameterWrite{4, 0x03E80002u}));
    EXPECT_FALSE(refused.verify);
    EXPECT_EQ(refuses5th->writes().size(), 4u);
    EXPECT_FALSE(refuses5th->inConfigMode());

    EXPECT_EQ(results[2].outcome, ModuleOutcome::NotOpened);
    EXPECT_EQ(results[2].error.code, RadarDeviceErrorCode::NoAnswer);
    EXPECT_TRUE(results[2].writes.empty());
    EXPECT_TRUE(MeansNoModule(results[2].error));
}

TEST(LineApply, ProgressCountsEveryWriteAndReadBack)
{
    auto simulator = startedSimulator();
    std::vector<int> steps;
    ConfigureModule(simulator->devicePath(), defaultsJob(true), [&](const std::string&, int done, int total) {
        EXPECT_EQ(total, 36);
        steps.push_back(done);
    });
    ASSERT_EQ(steps.size(), 37u);
    for (int i = 0; i <= 36; ++i)
        EXPECT_EQ(steps[static_cast<std::size_t>(i)], i);
}

namespace {

// A station on its own thread, its ports set by the test, its results collected.
class StationRun
{
public:
    explicit StationRun(std::vector<std::string> ports) : m_ports(std::move(ports))
    {
        StationHooks hooks;
        hooks.ports = [this] {
            const std::lock_guard<std::mutex> lock(m_mutex);
            return m_ports;
        };
        hooks.configured = [this](const ModuleResult& r) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_results.push_back(r);
            m_changed.notify_all();
        };
        hooks.portProblem = [this](const std::string& port, const RadarDeviceError&) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_problems.push_back(port);
        };
        hooks.stopRequested = [this] { return m_stop.load(); };
        m_thread = std::thread([this, hooks] { RunStation(defaultsJob(true), hooks, 50ms); });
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
    // The results once there are `count`, or as many as came within five seconds.
    std::vector<ModuleResult> waitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, 5s, [&] { return m_results.size() >= count; });
        return m_results;
    }
    // The results so far, without waiting: for checking that no more come.
    std::vector<ModuleResult> results()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_results;
    }
    std::vector<std::string> problems()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_problems;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_ports;
    std::vector<ModuleResult> m_results;
    std::vector<std::string> m_problems;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

TEST(Station, ConfiguresEachModuleOnceWhileItStaysAndAgainWhenItComesBack)
{
    const fs::path dir = fs::temp_directory_path() / ("vyrn-station-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto a = startedSimulator();
    auto quiet = startedSimulator(silent());
    auto unplugged = startedSimulator(silent());  // the fixture with no module in it
    StationRun station({a->devicePath(), quiet->devicePath()});
    auto results = station.waitFor(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].port, a->devicePath());
    EXPECT_EQ(results[0].outcome, ModuleOutcome::Succeeded);

    auto b = startedSimulator(refusing(5));
    station.setPorts({a->devicePath(), quiet->devicePath(), b->devicePath()});
    results = station.waitFor(2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].port, b->devicePath());
    EXPECT_EQ(results[1].outcome, ModuleOutcome::WriteFailed);

    // A fixture's port that stays: its module goes silent, then another answers there.
    const std::string fixture = (dir / "fixture").string();
    auto c = startedSimulator();
    fs::create_symlink(c->devicePath(), fixture);
    station.setPorts({a->devicePath(), quiet->devicePath(), b->devicePath(), fixture});
    results = station.waitFor(3);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[2].port, fixture);
    // Gone for longer than a round takes (the silent port costs its answer time in each),
    // so the station sees the port fall silent. The link goes to a silent module rather
    // than to a closed terminal: another test's new terminal may take a closed one's name.
    const auto repoint = [&](const std::string& device) {
        fs::create_symlink(device, dir / "next");
        fs::rename(dir / "next", fixture);
    };
    repoint(unplugged->devicePath());
    std::this_thread::sleep_for(1s);
    auto c2 = startedSimulator();
    repoint(c2->devicePath());
    results = station.waitFor(4);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[3].port, fixture);
    EXPECT_EQ(results[3].outcome, ModuleOutcome::Succeeded);
    EXPECT_EQ(c2->writes().size(), 18u);

    // Nothing more while every module stays where it is.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(station.results().size(), 4u);
    EXPECT_EQ(a->writes().size(), 18u);
    EXPECT_EQ(b->writes().size(), 4u);
    EXPECT_TRUE(station.problems().empty());
    station.stop();  // before c2 goes: its terminal's name may be another test's next
    fs::remove_all(dir);
}

// On a fixture the port stays while modules change; a quick hand never lets it fall silent.
TEST(Station, AnotherSerialNumberOnAPortThatNeverFellSilentIsANewModule)
{
    const fs::path dir = fs::temp_directory_path() / ("vyrn-station-swap-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path fixture = dir / "fixture";
    const auto plugIn = [&](const SimulatedModule& module) {
        fs::create_symlink(module.devicePath(), dir / "next");
        fs::rename(dir / "next", fixture);  // at once: no round finds the port missing or silent
    };
    SimulatedModuleOptions first, second;
    first.serialNumber = 1001;
    second.serialNumber = 1002;
    auto a = startedSimulator(first);
    auto b = startedSimulator(second);
    auto c = startedSimulator(second);  // a twin of b: the same serial number
    plugIn(*a);
    StationRun station({fixture.string()});
    ASSERT_EQ(station.waitFor(1).size(), 1u);
    plugIn(*b);
    const auto results = station.waitFor(2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].identity.serialNumber, 1002u);
    EXPECT_EQ(b->writes().size(), 18u);

    // Without a new serial number there is nothing to tell the modules apart by.
    plugIn(*c);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(station.results().size(), 2u);
    EXPECT_EQ(a->writes().size(), 18u);
    fs::remove_all(dir);
}

TEST(Station, APortThatCannotBeOpenedIsReportedOnceNotConfigured)
{
    const fs::path dir = fs::temp_directory_path() / ("vyrn-station-file-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string notATerminal = (dir / "plain-file").string();
    { std::FILE* f = std::fopen(notATerminal.c_str(), "w"); std::fclose(f); }
    StationRun station({notATerminal});
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(station.results().empty());
    EXPECT_EQ(station.problems(), std::vector<std::string>{notATerminal});
    fs::remove_all(dir);
}
