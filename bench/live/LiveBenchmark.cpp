// SPDX-License-Identifier: Apache-2.0
// One frame of the live view's core: the report decoded from the line's bytes, the
// detection rule and the calibration maxima updated, the CSV row made; and the
// simulator's own frame (scene, rule, report), which bounds its stress rate.
#include "bench/common/SceneFrames.h"
#include "config/Detection.h"
#include "device/FrameCodec.h"
#include "device/Protocol.h"
#include "device/Report.h"
#include "operations/Calibrate.h"
#include "operations/Monitor.h"

#include <benchmark/benchmark.h>
#include <optional>

using vyrn::config::ComputeDeviceSettings;
using vyrn::config::DetectionState;
using vyrn::config::DeviceSettings;
using vyrn::config::RadarConfig;
using vyrn::config::stepDetection;
using vyrn::ops::MaximaCollector;
using vyrn::ops::recorderRow;
using vyrn::sim::AcceptedWrite;
using vyrn::sim::ModuleModel;

namespace {

using namespace vyrn::device::protocol;

void BM_DecodeAndUpdatePerFrame(benchmark::State& state)
{
    // The 256 encoded frames are made before the loop, so the timing covers decoding and updating
    // but not building the scene.
    const auto frames = sceneFrames(256);
    FrameDecoder decoder;
    DetectionState detection;
    const DeviceSettings held = ComputeDeviceSettings(RadarConfig{});
    MaximaCollector maxima;
    std::size_t i = 0;
    for (auto _ : state) {
        // The index wraps round the prepared frames: with 256 of them, iteration 256 reads frame 0
        // again.
        const auto& bytes = frames[i++ % frames.size()];
        decoder.feed(bytes.data(), bytes.size());
        // The result of next() is dereferenced unchecked, which relies on each element of frames
        // being one whole frame, so that one feed yields one report.
        const auto report = decodeReport(*decoder.next());
        // Each step starts from the state the previous frame left, so the rule runs as a
        // continuous sequence and not from a fresh state each time.
        detection = stepDetection(detection, report->energy, held);
        maxima.add(*report);
        benchmark::DoNotOptimize(detection);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeAndUpdatePerFrame);

void BM_RecorderRowPerFrame(benchmark::State& state)
{
    const auto frames = sceneFrames(64);
    std::vector<RadarReport> reports;
    // Decoding is done here, ahead of the loop, so that only recorderRow() is timed.
    for (const auto& bytes : frames)
        reports.push_back(*decodeReport(decodeFrames(bytes)[0]));
    // One time stamp serves every row, which keeps reading the clock out of the measurement.
    const auto now = std::chrono::system_clock::now();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(recorderRow(reports[i++ % reports.size()], now));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecorderRowPerFrame);

// As the live window records: with the module's values in force after the frame's columns.
void BM_RecorderRowWithValuesInForce(benchmark::State& state)
{
    const auto frames = sceneFrames(64);
    std::vector<RadarReport> reports;
    for (const auto& bytes : frames)
        reports.push_back(*decodeReport(decodeFrames(bytes)[0]));
    // Computed once outside the loop; each iteration pays for writing the values into the row, not
    // for deriving them.
    const std::optional<DeviceSettings> held = ComputeDeviceSettings(RadarConfig{});
    const auto now = std::chrono::system_clock::now();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(recorderRow(reports[i++ % reports.size()], now, held));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecorderRowWithValuesInForce);

void BM_SimulatorFrame(benchmark::State& state)
{
    ModuleModel model;
    std::optional<AcceptedWrite> accepted;
    // The report mode is written before timing starts. The loop dereferences what advanceFrame()
    // returns, so it needs a model that yields a frame on every call.
    model.answer(Frame{0, 1, CMD_SET_REPORT_MODE, {1}}, &accepted);
    for (auto _ : state) {
        auto frame = model.advanceFrame();
        benchmark::DoNotOptimize(encodeFrame(*frame));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimulatorFrame);

} // namespace

BENCHMARK_MAIN();
