// SPDX-License-Identifier: Apache-2.0
// The live window's view as it runs, on the offscreen platform at its usual size:
// - one frame: the report's bytes decoded, the model updated and the view repainted
//   through the widget's own paint (only what the frame changed);
// - a minute of reports at the module's rate (a frame every 300 ms) and under a flood,
//   each in a fresh process of its own: processor time per second and resident memory at
//   the end. The flood is what the window reads when the line never stops: 16 KiB (the
//   device library's most per read) every kMinDrainGapMs; the view's own pacing decides
//   when it paints, on a clock that follows the simulated minute.
#include "bench/common/SceneFrames.h"
#include "device/FrameCodec.h"
#include "device/Protocol.h"
#include "device/Report.h"
#include "ui/live/LiveView.h"

#include "ui/live/LiveWindow.h"

#include <QApplication>
#include <QImage>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

using vyrn::config::DeviceSettings;
using vyrn::config::kDefaultThresholdRow;
using vyrn::config::kFrameSeconds;
using vyrn::ui::LiveModel;
using vyrn::ui::LiveView;
using vyrn::ui::kMinDrainGapMs;

namespace {

using namespace vyrn::device::protocol;

void BM_LiveWindowFrame(benchmark::State& state)
{
    const auto frames = sceneFrames(512);
    LiveModel model;
    model.setActualThresholds(kDefaultThresholdRow, 11);
    DeviceSettings pending;
    pending.MAX_RANGE_IDX = 11;
    pending.threshold = kDefaultThresholdRow;
    model.setPendingSettings(pending);
    model.setScale(state.range(0) ? LiveModel::Scale::Logarithmic : LiveModel::Scale::Linear);
    LiveView view(model);
    view.resize(900, 580);
    view.show();
    while (!view.windowHandle() || !view.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    FrameDecoder decoder;
    std::size_t i = 0;
    double time = 0;
    // A full minute of history first, as the window has after it has been open a while.
    for (int warm = 0; warm < 200; ++warm) {
        model.addFrame(*decodeReport(decodeFrames(frames[i++ % frames.size()])[0]), time);
        time += kFrameSeconds;
    }
    view.repaint();
    for (auto _ : state) {
        const auto& bytes = frames[i++ % frames.size()];
        decoder.feed(bytes.data(), bytes.size());
        model.addFrame(*decodeReport(*decoder.next()), time);
        time += kFrameSeconds;
        // What the window's paint for this frame repaints, painted and flushed now.
        view.repaint(view.changedRegion());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["paints"] = view.paintCount();
}
BENCHMARK(BM_LiveWindowFrame)->Arg(1)->Arg(0)->ArgName("log")->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

constexpr std::size_t kBytesPerDrain = 16384;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

enum class Rate {
    Normal,
    Flood,
    BasicFlood
};

// A simulated minute in this process; prints "<cpu seconds> <resident KiB> <reports> <paints>".
// Flood: engineering reports of the default scene; basic flood: the presence-only report
// `vyrnsim --flood reports` sends, four times as many to a read.
int RunMinute(Rate rate)
{
    const bool flood = rate != Rate::Normal;
    const auto frames = rate == Rate::BasicFlood
                            ? std::vector<std::vector<std::uint8_t>>{encodeFrame(Frame{kModuleFlag, 0, CMD_REPORT, {1, 3}})}
                            : sceneFrames(512);
    LiveModel model;
    model.setActualThresholds(kDefaultThresholdRow, 11);
    DeviceSettings pending;
    pending.MAX_RANGE_IDX = 11;
    pending.threshold = kDefaultThresholdRow;
    model.setPendingSettings(pending);
    LiveView view(model);
    qint64 nowMs = 0;
    view.setClock([&] { return nowMs; });
    view.setRepaintInterval(16);
    view.resize(900, 580);
    view.show();
    while (!view.windowHandle() || !view.windowHandle()->isExposed())
        QCoreApplication::processEvents();

    // One read of the line: its bytes, as many reports as fit.
    const int drainMs = flood ? kMinDrainGapMs : static_cast<int>(kFrameSeconds * 1000);
    const std::size_t perDrain = flood ? kBytesPerDrain / frames[0].size() : 1;
    FrameDecoder decoder;
    std::size_t next = 0;
    std::uint64_t reports = 0;
    const double started = CpuSeconds();
    for (nowMs = 0; nowMs < 60000; nowMs += drainMs) {
        for (std::size_t k = 0; k < perDrain; ++k) {
            const auto& bytes = frames[next++ % frames.size()];
            decoder.feed(bytes.data(), bytes.size());
        }
        while (auto frame = decoder.next()) {
            model.addFrame(*decodeReport(*frame), nowMs / 1000.0);
            ++reports;
        }
        model.setPendingSettings(pending); // as the window does after each read
        view.framesArrived();
        QCoreApplication::processEvents();
    }
    const double cpu = CpuSeconds() - started;
    std::printf("%f %ld %llu %d\n", cpu, ResidentKiB(), static_cast<unsigned long long>(reports), view.paintCount());
    return 0;
}

struct Minute
{
    double cpuSeconds = 0;
    long residentKiB = 0;
    unsigned long long reports = 0;
    int paints = 0;
};

Minute MeasureMinute(int rate)
{
    const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --minute=" + std::to_string(rate);
    Minute minute;
    if (FILE* child = popen(command.c_str(), "r")) {
        if (std::fscanf(child, "%lf %ld %llu %d", &minute.cpuSeconds, &minute.residentKiB, &minute.reports, &minute.paints) != 4)
            minute = {};
        pclose(child);
    }
    return minute;
}

long g_normalResidentKiB = 0;

void BM_LiveViewMinute(benchmark::State& state)
{
    const bool flood = state.range(0) != 0;
    Minute minute;
    for (auto _ : state)
        minute = MeasureMinute(static_cast<int>(state.range(0)));
    if (minute.residentKiB <= 0) {
        state.SkipWithError("the measuring process failed");
        return;
    }
    if (!flood)
        g_normalResidentKiB = minute.residentKiB;
    state.counters["core_share"] = minute.cpuSeconds / 60.0;
    state.counters["resident_MB"] = minute.residentKiB / 1024.0;
    state.counters["reports_per_s"] = minute.reports / 60.0;
    state.counters["paints_per_s"] = minute.paints / 60.0;
    if (flood && g_normalResidentKiB > 0)
        state.counters["resident_vs_normal"] = double(minute.residentKiB) / g_normalResidentKiB;
}
// Normal first: the flood's memory is compared with it.
BENCHMARK(BM_LiveViewMinute)->Arg(0)->Arg(1)->Arg(2)->ArgName("flood")->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--minute=", 9) == 0)
            return RunMinute(static_cast<Rate>(std::atoi(argv[i] + 9)));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
