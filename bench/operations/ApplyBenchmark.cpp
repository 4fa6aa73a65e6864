// SPDX-License-Identifier: Apache-2.0
// Apply against a simulated module whose line runs at 256000 bit/s, measured against the
// time the frames of the exchange need on that line; and apply with verify on a module of
// each protocol version behind a USB adapter's latency timer.
#include "config/AppConfigRecord.h"
#include "files/AppConfigFile.h"
#include "operations/ApplyAndVerify.h"
#include "operations/ModuleConnection.h"
#include "device/Protocol.h"
#include "tools/vyrnsim/ModuleSimulator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace vyrn::config;
using namespace vyrn::device::protocol;
using namespace vyrn::files;
using namespace vyrn::ops;
using namespace vyrn::sim;
using namespace vyrn::support;

using vyrn::config::LoadAppConfig;
using vyrn::config::RadarConfig;
using vyrn::config::SaveAppConfig;
using vyrn::files::AppConfigDocument;
using vyrn::ops::applyAndVerify;
using vyrn::ops::ApplyChecks;
using vyrn::ops::ApplyOutcome;
using vyrn::ops::ApplyState;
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
        const ApplyOutcome result = applyAndVerify(config, file, connection.handle(), ApplyChecks{});
        measured += std::chrono::duration<double>(Clock::now() - begin).count();
        onLine += std::chrono::duration<double>(lastReceived - firstSent).count();
        if (!result.succeeded())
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

// One module of each protocol version behind a USB adapter's latency timer.
struct LatencyModule
{
    LatencyModule(std::uint16_t protocol, int latencyMs)
    {
        SimulatorOptions options;
        options.paceBitsPerSecond = kLineSpeed;
        options.latencyMs = latencyMs;
        options.identity.protocolVersion = protocol;
        simulator = std::make_unique<ModuleSimulator>(options);
        std::string cause;
        if (!simulator->start(&cause)) {
            error = cause;
            return;
        }
        if (!connection.open(simulator->devicePath(), kLineSpeed)) {
            error = connection.error().message;
            return;
        }
        connection.setTrace([this](RadarTraceDirection, const std::uint8_t*, std::size_t size) { wireBytes += size; });
    }
    // Seconds for one apply with verify; negative when it failed.
    double applyWithVerify(const DeviceSettings& settings)
    {
        const auto begin = std::chrono::steady_clock::now();
        const ApplyOutcome done = applyAndVerify(settings, connection.handle(), ApplyChecks{true});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        const bool ok = done.succeeded() && done.state == ApplyState::Verified;
        return ok ? seconds : -1;
    }
    std::unique_ptr<ModuleSimulator> simulator;
    ModuleConnection connection;
    std::size_t wireBytes = 0;
    std::string error;
};

// Apply with verify on a version-2 and a version-3 module in turn, behind the same latency
// timer (argument: milliseconds). version3_to_version2: their times; version3_to_bound:
// version 3 against its wire time plus six exchanges of (latency + 1) ms.
void BM_ApplyVerifyVersions(benchmark::State& state)
{
    const int latencyMs = static_cast<int>(state.range(0));
    LatencyModule v2(2, latencyMs);
    LatencyModule v3(3, latencyMs);
    for (const LatencyModule* m : {&v2, &v3})
        if (!m->error.empty()) {
            state.SkipWithError(m->error.c_str());
            return;
        }
    const DeviceSettings settings = ComputeDeviceSettings(RadarConfig{});
    v2.wireBytes = v3.wireBytes = 0;
    double seconds2 = 0, seconds3 = 0;
    for (auto _ : state) {
        const double t2 = v2.applyWithVerify(settings);
        const double t3 = v3.applyWithVerify(settings);
        if (t2 < 0 || t3 < 0) {
            state.SkipWithError("apply with verify failed");
            return;
        }
        seconds2 += t2;
        seconds3 += t3;
    }
    const double n = static_cast<double>(state.iterations());
    const double wire3 = vyrn::device::protocol::wireSeconds(v3.wireBytes, kLineSpeed) / n;
    const double bound3 = wire3 + 6 * (latencyMs + 1) / 1e3;
    state.counters["version2_ms"] = seconds2 / n * 1e3;
    state.counters["version3_ms"] = seconds3 / n * 1e3;
    state.counters["version2_wire_ms"] = vyrn::device::protocol::wireSeconds(v2.wireBytes, kLineSpeed) / n * 1e3;
    state.counters["version3_wire_ms"] = wire3 * 1e3;
    state.counters["version3_to_version2"] = seconds3 / seconds2;
    state.counters["version3_to_bound"] = seconds3 / n / bound3;
}

// Apply with verify on a version-3 and a version-4 module in turn, behind the same latency
// timer (argument: milliseconds). version4_to_version3: their times (target at most 0.3);
// version4_to_bound: version 4 against its wire time plus one exchange of (latency + 1) ms
// (target at most 1.2): its verify is the module's CRC check, in the same exchange.
void BM_ApplyVerifyOneExchange(benchmark::State& state)
{
    const int latencyMs = static_cast<int>(state.range(0));
    LatencyModule v3(3, latencyMs);
    LatencyModule v4(4, latencyMs);
    for (const LatencyModule* m : {&v3, &v4})
        if (!m->error.empty()) {
            state.SkipWithError(m->error.c_str());
            return;
        }
    const DeviceSettings settings = ComputeDeviceSettings(RadarConfig{});
    v3.wireBytes = v4.wireBytes = 0;
    double seconds3 = 0, seconds4 = 0;
    for (auto _ : state) {
        const double t3 = v3.applyWithVerify(settings);
        const double t4 = v4.applyWithVerify(settings);
        if (t3 < 0 || t4 < 0) {
            state.SkipWithError("apply with verify failed");
            return;
        }
        seconds3 += t3;
        seconds4 += t4;
    }
    const double n = static_cast<double>(state.iterations());
    const double wire4 = vyrn::device::protocol::wireSeconds(v4.wireBytes, kLineSpeed) / n;
    const double bound4 = wire4 + (latencyMs + 1) / 1e3;
    state.counters["version3_ms"] = seconds3 / n * 1e3;
    state.counters["version4_ms"] = seconds4 / n * 1e3;
    state.counters["version4_wire_ms"] = wire4 * 1e3;
    state.counters["version4_to_version3"] = seconds4 / seconds3;
    state.counters["version4_to_bound"] = seconds4 / n / bound4;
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
BENCHMARK(BM_ApplyVerifyVersions)->Arg(16)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ApplyVerifyOneExchange)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ApplyAt256000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
