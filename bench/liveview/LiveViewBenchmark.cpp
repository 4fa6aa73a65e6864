// One frame of the live window as it runs: the report's bytes decoded, the model updated
// and the view repainted on the offscreen platform, at the window's usual size, through
// the widget's own paint (only what the frame changed). The module sends a frame every
// 300 ms.
#include "bench/common/SceneFrames.h"
#include "device/FrameCodec.h"
#include "device/Protocol.h"
#include "device/Report.h"
#include "ui/live/LiveView.h"

#include <QApplication>
#include <QImage>
#include <QWindow>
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
    view.show();
    while (!view.windowHandle() || !view.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    FrameDecoder decoder;
    std::size_t i = 0;
    double time = 0;
    // A full minute of history first, as the window has after it has been open a while.
    for (int warm = 0; warm < 200; ++warm) {
        model.addFrame(*DecodeReport(decodeFrames(frames[i++ % frames.size()])[0]), time);
        time += kFrameSeconds;
    }
    view.repaint();
    for (auto _ : state) {
        const auto& bytes = frames[i++ % frames.size()];
        decoder.feed(bytes.data(), bytes.size());
        model.addFrame(*DecodeReport(*decoder.next()), time);
        time += kFrameSeconds;
        // What the window's paint for this frame repaints, painted and flushed now.
        view.repaint(view.changedRegion());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["paints"] = view.paintCount();
}
BENCHMARK(BM_LiveWindowFrame)->Arg(1)->Arg(0)->ArgName("log")->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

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
