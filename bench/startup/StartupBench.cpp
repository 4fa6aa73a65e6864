// SPDX-License-Identifier: Apache-2.0
// Start-up to the window shown, and peak resident memory (the kernel's count for the whole
// process, as /usr/bin/time -v shows it), each probe started as a fresh process.
// vyrntool_vs_same_controls runs the tool and a plain Qt dialog with the same controls in
// turn, pair by pair, and gives the ratios of each pair's times and peaks: median, least and
// most. Pairs hold where the machine's speed drifts; the single times do not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kTool = "./startup-probe-vyrntool";
constexpr const char* kSameControls = "./startup-probe-same-controls";
constexpr const char* kBare = "./startup-probe-bare";

struct Run
{
    bool ok = false;
    double seconds = 0; // from the start to the window shown
    double peakMiB = 0; // the process's largest resident set, to its end
};

// Starts `program` in the bench folder (each probe's appConfig.xml is there), times it to
// its "shown" line and reaps it for its peak resident memory.
Run startOnce(const char* program)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), nullptr};
    Run run;
    pid_t child = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = ::posix_spawn(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return {};
    }
    FILE* lines = ::fdopen(out[0], "r");
    char line[64] = {};
    const bool shown = lines && std::fgets(line, sizeof line, lines) && std::string(line).rfind("shown", 0) == 0;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (lines)
        std::fclose(lines);
    else
        ::close(out[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child)
        return {};
    run.ok = shown && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void setSpread(benchmark::State& state, const std::string& name, const std::vector<double>& values)
{
    state.counters[name] = median(values);
    state.counters[name + "_min"] = *std::min_element(values.begin(), values.end());
    state.counters[name + "_max"] = *std::max_element(values.begin(), values.end());
}

void startup(benchmark::State& state, const char* program)
{
    startOnce(program); // the first run fills the page cache and writes appConfig.xml
    std::vector<double> peaks;
    for (auto _ : state) {
        const Run run = startOnce(program);
        if (!run.ok) {
            state.SkipWithError("the probe did not report");
            return;
        }
        state.SetIterationTime(run.seconds);
        peaks.push_back(run.peakMiB);
    }
    state.counters["peak_MiB"] = median(peaks);
}

void vyrntoolVsSameControls(benchmark::State& state)
{
    startOnce(kTool);
    startOnce(kSameControls);
    std::vector<double> times, peaks, toolMs, plainMs, toolMiB, plainMiB;
    bool toolFirst = true;
    for (auto _ : state) {
        // Each goes first in every other pair, so neither always meets the other's leftovers.
        const Run first = startOnce(toolFirst ? kTool : kSameControls);
        const Run second = startOnce(toolFirst ? kSameControls : kTool);
        const Run& tool = toolFirst ? first : second;
        const Run& plain = toolFirst ? second : first;
        toolFirst = !toolFirst;
        if (!tool.ok || !plain.ok) {
            state.SkipWithError("a probe did not report");
            return;
        }
        state.SetIterationTime(tool.seconds);
        times.push_back(tool.seconds / plain.seconds);
        peaks.push_back(tool.peakMiB / plain.peakMiB);
        toolMs.push_back(tool.seconds * 1e3);
        plainMs.push_back(plain.seconds * 1e3);
        toolMiB.push_back(tool.peakMiB);
        plainMiB.push_back(plain.peakMiB);
    }
    setSpread(state, "time_ratio", times);
    setSpread(state, "peak_ratio", peaks);
    state.counters["vyrntool_ms"] = median(toolMs);
    state.counters["same_controls_ms"] = median(plainMs);
    state.counters["vyrntool_peak_MiB"] = median(toolMiB);
    state.counters["same_controls_peak_MiB"] = median(plainMiB);
}

} // namespace

BENCHMARK_CAPTURE(startup, bare_qdialog, kBare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(startup, same_controls, kSameControls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(startup, vyrntool, kTool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
// Aim: time_ratio at most 1.1, peak_ratio at most 1.1.
BENCHMARK(vyrntoolVsSameControls)->Name("startup/vyrntool_vs_same_controls")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv)
{
    // The probes find each other, and keep their appConfig.xml, in the bench folder.
    if (::chdir(BENCH_DIR) != 0 || ::setenv("QT_QPA_PLATFORM", "offscreen", 1) != 0)
        return EXIT_FAILURE;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
