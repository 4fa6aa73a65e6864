// SPDX-License-Identifier: Apache-2.0
// Many modules at once: the lines are independent, so 32 modules should take about as long
// as one. Reports time(n) / time(1) as `vs_one`, the CPU time per module of the tool and of
// the simulator, and `cpu_floor_vs_one`, below which that CPU time on this machine's cores
// cannot bring vs_one.
#include "bench/line/Simulators.h"
#include "operations/LineApply.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using vyrn::config::ComputeDeviceSettings;
using vyrn::config::RadarConfig;
using vyrn::ops::configureModules;
using vyrn::ops::LineJob;
using vyrn::ops::ModuleOutcome;
using vyrn::ops::ModuleResult;

extern char** environ;

namespace {

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double g_secondsForOne = 0;

void BM_ApplyVerifyModules(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Simulators simulators(count);
    if (static_cast<int>(simulators.ports().size()) != count) {
        state.SkipWithError("cannot start the simulators");
        return;
    }
    LineJob job;
    job.settings = ComputeDeviceSettings(RadarConfig{});
    job.baud = kLineSpeed;
    job.verify = true;

    double wall = 0, cpu = 0;
    const double simulatorCpuBegin = simulators.cpuSeconds();
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const double cpuBegin = processCpuSeconds();
        for (const ModuleResult& r : configureModules(simulators.ports(), job))
            if (r.outcome != ModuleOutcome::Succeeded)
                state.SkipWithError(("a module failed: " + r.error.message).c_str());
        cpu += processCpuSeconds() - cpuBegin;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    const double perRun = wall / iterations;
    if (count == 1)
        g_secondsForOne = perRun;
    state.counters["run_ms"] = perRun * 1e3;
    state.counters["cpu_ms_per_module"] = cpu / iterations / count * 1e3;
    state.counters["sim_cpu_ms_per_module"] =
        (simulators.cpuSeconds() - simulatorCpuBegin) / iterations / count * 1e3;
    if (g_secondsForOne > 0) {
        state.counters["vs_one"] = perRun / g_secondsForOne;
        // The least vs_one this machine allows: the tool's and the simulator's CPU time spread
        // over every core, without the kernel's own work for the terminals.
        const double cores = std::max(1u, std::thread::hardware_concurrency());
        const double cpuPerRun = (cpu + simulators.cpuSeconds() - simulatorCpuBegin) / iterations;
        state.counters["cpu_floor_vs_one"] = std::max(1.0, cpuPerRun / cores / g_secondsForOne);
    }
}

} // namespace

// In this order, so the runs for 8, 32 and 128 can be set against the one for 1.
BENCHMARK(BM_ApplyVerifyModules)->Arg(1)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
