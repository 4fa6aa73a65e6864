// SPDX-License-Identifier: Apache-2.0
// The station serves each port on its own: the time from a module's appearance to its
// result should not grow when 31 other ports hold slow modules in the middle of their
// writes. Reports the mean time against the same with the 31 others idle (configured and
// only looked at) as `vs_idle`; the aim is at most 1.2.
#include "bench/line/Simulators.h"
#include "operations/Station.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using vyrn::config::ComputeDeviceSettings;
using vyrn::config::RadarConfig;
using vyrn::ops::LineJob;
using vyrn::ops::ModuleOutcome;
using vyrn::ops::ModuleResult;
using vyrn::ops::PortSource;
using vyrn::ops::runStation;
using vyrn::ops::StationHooks;
using vyrn::ops::kStationRound;

namespace {

constexpr int kOthers = 31;

// A station on its own thread whose port list the benchmark changes.
class Station
{
public:
    Station(std::vector<std::string> ports, const LineJob& job) : m_ports(std::move(ports))
    {
        m_source.setGivenPorts([this] {
            const std::lock_guard<std::mutex> lock(m_mutex);
            return m_ports;
        });
        StationHooks hooks;
        hooks.configured = [this](const ModuleResult& r) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done.insert(r.port);
            m_failed |= r.outcome != ModuleOutcome::Succeeded;
            m_changed.notify_all();
        };
        hooks.progress = [this](const std::string& port, int done, int) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (done > 0 && m_started.insert(port).second)
                m_changed.notify_all();
        };
        hooks.stopRequested = [this] { return m_stop.load(); };
        m_thread = std::thread([this, hooks, job] { runStation(job, m_source, hooks); });
    }
    ~Station()
    {
        m_stop = true;
        m_thread.join();
    }
    void setPorts(std::vector<std::string> ports)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ports = std::move(ports);
        for (auto it = m_done.begin(); it != m_done.end();)
            it = std::find(m_ports.begin(), m_ports.end(), *it) == m_ports.end() ? m_done.erase(it) : std::next(it);
    }
    // Waits until `count` ports have started (`started`) or finished.
    void waitFor(std::size_t count, bool started)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return (started ? m_started : m_done).size() >= count; });
    }
    bool done(const std::string& port)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_done.count(port) > 0;
    }
    void waitDone(const std::string& port)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done.count(port) > 0; });
    }
    bool failed()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_failed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_ports;
    PortSource m_source;
    std::set<std::string> m_done;
    std::set<std::string> m_started;
    bool m_failed = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

double g_idleSeconds = 0;

// busy: the others answer each write after almost the write's whole budget, so they are
// still being written all through the measurement; else they answer at once and are done
// before it starts.
void BM_StationAppearanceToResult(benchmark::State& state)
{
    const bool busy = state.range(0) != 0;
    Simulators others(kOthers, busy ? std::vector<std::string>{"--write-delay", "1800"} : std::vector<std::string>{});
    Simulators measured(1);
    if (static_cast<int>(others.ports().size()) != kOthers || measured.ports().size() != 1) {
        state.SkipWithError("cannot start the simulators");
        return;
    }
    LineJob job;
    job.settings = ComputeDeviceSettings(RadarConfig{});
    job.baud = kLineSpeed;
    Station station(others.ports(), job);
    station.waitFor(kOthers, busy);
    const std::string port = measured.ports()[0];
    std::vector<std::string> all = others.ports();
    all.push_back(port);

    double seconds = 0;
    for (auto _ : state) {
        const auto appeared = std::chrono::steady_clock::now();
        station.setPorts(all);
        station.waitDone(port);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - appeared).count();
        station.setPorts(others.ports()); // unplugged again for the next round
        state.PauseTiming();
        std::this_thread::sleep_for(2 * kStationRound); // the station lets the port go
        state.ResumeTiming();
    }
    if (station.failed())
        state.SkipWithError("a module failed");
    const double mean = seconds / static_cast<double>(state.iterations());
    state.counters["to_result_ms"] = mean * 1e3;
    if (!busy)
        g_idleSeconds = mean;
    else if (g_idleSeconds > 0)
        state.counters["vs_idle"] = mean / g_idleSeconds;
}

} // namespace

// Idle first, so the busy run can be set against it. Ten appearances each: the slow
// modules' writes last about 34 s, longer than the busy run.
BENCHMARK(BM_StationAppearanceToResult)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
