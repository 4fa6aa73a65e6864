// SPDX-License-Identifier: Apache-2.0
// What keeping a frame in the log costs the line's thread, against the time the frame
// itself takes on the wire at the default speed: the log must be a small part of it.
#include "device/Protocol.h"
#include "operations/FrameLog.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

using vyrn::ops::FrameLog;

namespace {

// Argument: the frame's size in bytes (an engineering report is 44, a full frame 74). The
// time includes a reader taking the new frames now and then, as the dialog does.
void BM_FrameLogAdd(benchmark::State& state)
{
    const std::vector<std::uint8_t> frame(static_cast<std::size_t>(state.range(0)), 0xA5);
    FrameLog log;
    int told = 0;
    log.setChanged([&told] { ++told; });                 // a reader that looks once a batch, as the dialog does
    for (std::size_t i = 0; i < 2 * log.capacity(); ++i) // full: every add reuses a slot
        log.add(RadarTraceDirection::Received, frame.data(), frame.size());
    // The reader takes what is new once per 64 frames (about 20 s of reports).
    std::uint64_t shown = log.seen();
    std::size_t added = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        log.add(RadarTraceDirection::Received, frame.data(), frame.size());
        if (++added % 64 == 0 && told > 0) {
            benchmark::DoNotOptimize(log.framesAfter(shown, &shown).size());
            told = 0;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double perFrame = seconds / static_cast<double>(state.iterations());
    const double wire = vyrn::device::protocol::wireSeconds(frame.size(), vyrn::device::protocol::kDefaultSpeed);
    state.counters["add_us"] = perFrame * 1e6;
    state.counters["wire_us"] = wire * 1e6;
    state.counters["ratio"] = perFrame / wire;
}
BENCHMARK(BM_FrameLogAdd)->Arg(10)->Arg(44)->Arg(74);

} // namespace
BENCHMARK_MAIN();
