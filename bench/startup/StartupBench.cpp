// SPDX-License-Identifier: Apache-2.0
// Start-up to the window shown, and resident memory once shown: the tool against a bare
// QDialog program built with the same Qt, each started as a fresh process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Run
{
    double seconds = 0;
    long residentKiB = 0;
};

Run startOnce(const std::string& program)
{
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = ::popen(program.c_str(), "r");
    Run run;
    char line[128] = {};
    if (pipe && std::fgets(line, sizeof line, pipe))
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sscanf(line, "shown %ld", &run.residentKiB);
    if (pipe)
        ::pclose(pipe);
    return run;
}

void startup(benchmark::State& state, const char* program)
{
    // Each probe runs in its own folder, so the tool's appConfig.xml is its own.
    const std::string command = std::string("cd " BENCH_DIR " && QT_QPA_PLATFORM=offscreen ./") + program + " 2>/dev/null";
    long resident = 0;
    for (auto _ : state) {
        const Run run = startOnce(command);
        if (run.residentKiB <= 0) {
            state.SkipWithError("the probe did not report");
            break;
        }
        state.SetIterationTime(run.seconds);
        resident = run.residentKiB;
    }
    state.counters["rss_KiB"] = static_cast<double>(resident);
}

} // namespace

BENCHMARK_CAPTURE(startup, bare_qdialog, "startup-probe-bare")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(startup, plain_qt_same_controls, "startup-probe-plain")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(startup, vyrntool, "startup-probe-vyrntool")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
