// SPDX-License-Identifier: Apache-2.0
// Apply against a simulated module whose line runs at 256000 bit/s, measured against the
// time the frames of the exchange need on that line.
#include "config/AppConfigRecord.h"
#include "files/AppConfigFile.h"
#include "operations/ApplyConfiguration.h"
#include "operations/ModuleConnection.h"
#include "device/Protocol.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>

using vyrn::config::LoadAppConfig;
using vyrn::config::RadarConfig;
using vyrn::config::SaveAppConfig;
using vyrn::files::AppConfigDocument;
using vyrn::ops::ApplyConfiguration;
using vyrn::ops::ApplyOutcome;
using vyrn::ops::ApplyResult;
using vyrn::ops::ModuleConnection;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;

namespace {

constexpr int kLineSpeed = 256000;

void BM_ApplyAt256000(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vyrn-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    AppConfigDocument file(dir / "appConfig.xml");
    RadarConfig config;
    LoadAppConfig(file, config);

    SimulatorOptions options;
    options.paceBitsPerSecond = kLineSpeed;
    ModuleSimulator simulator(options);
    std::string error;
    if (!simulator.start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ModuleConnection connection;
    if (!connection.open(simulator.devicePath(), kLineSpeed)) {
        state.SkipWithError(connection.error().message.c_str());
        return;
    }
    // The trace sees every frame: their bytes give the wire time, and the first one sent and
    // the last one received bound the part of apply spent on the line.
    using Clock = std::chrono::steady_clock;
    std::size_t wireBytes = 0;
    Clock::time_point firstSent, lastReceived;
    connection.setTrace([&](RadarTraceDirection direction, const std::uint8_t*, std::size_t size) {
        wireBytes += size;
        if (direction == RadarTraceDirection::Received)
            lastReceived = Clock::now();
        else if (firstSent == Clock::time_point{})
            firstSent = Clock::now();
    });

    double measured = 0, onLine = 0;
    for (auto _ : state) {
        firstSent = {};
        const auto begin = Clock::now();
        const ApplyResult result = ApplyConfiguration(config, file, connection.handle());
        measured += std::chrono::duration<double>(Clock::now() - begin).count();
        onLine += std::chrono::duration<double>(lastReceived - firstSent).count();
        if (result.outcome != ApplyOutcome::Succeeded)
            state.SkipWithError("apply failed");
    }
    const double iterations = static_cast<double>(state.iterations());
    const double wire = vyrn::device::protocol::wireSeconds(wireBytes, kLineSpeed) / iterations;
    state.counters["measured_ms"] = measured / iterations * 1e3;
    state.counters["on_line_ms"] = onLine / iterations * 1e3;
    state.counters["wire_ms"] = wire * 1e3;
    state.counters["wire_bytes"] = static_cast<double>(wireBytes) / iterations;
    state.counters["ratio"] = measured / iterations / wire;
    state.counters["line_ratio"] = onLine / iterations / wire;

    connection.close();
    simulator.stop();
    fs::remove_all(dir);
}

// Storing appConfig.xml, the part of apply that is not on the line.
void BM_SaveAppConfig(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vyrn-bench-save-" + std::to_string(getpid()));
    fs::create_directories(dir);
    AppConfigDocument file(dir / "appConfig.xml");
    RadarConfig config;
    LoadAppConfig(file, config);
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveAppConfig(file, config));
    fs::remove_all(dir);
}

} // namespace

BENCHMARK(BM_SaveAppConfig)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyAt256000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
