// One frame of the live window as it runs: the report's bytes decoded, the model updated
// and the view repainted offscreen, at the window's usual size. The module sends a frame
// every 300 ms, the simulator's stress rate is 100 a second: 1 ms a frame keeps the view
// under 1 % and 10 % of a core.
#include "bench/common/SceneFrames.h"
#include "device/FrameCodec.h"
#include "device/Protocol.h"
#include "device/Report.h"
#include "ui/live/LiveView.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

using namespace vyrn::protocol;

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
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    FrameDecoder decoder;
    std::size_t i = 0;
    double time = 0;
    // A full minute of history first, as the window has after it has been open a while.
    for (int warm = 0; warm < 200; ++warm) {
        model.addFrame(*DecodeReport(decodeFrames(frames[i++ % frames.size()])[0]), time);
        time += kFrameSeconds;
    }
    for (auto _ : state) {
        const auto& bytes = frames[i++ % frames.size()];
        decoder.feed(bytes.data(), bytes.size());
        model.addFrame(*DecodeReport(*decoder.next()), time);
        time += kFrameSeconds;
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiveWindowFrame)->Arg(1)->Arg(0)->ArgName("log")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
