// SPDX-License-Identifier: Apache-2.0
// RegionFromImage against Qt's own mask-to-region path (QRegion from a QBitmap of the
// same key mask) on the same images. Prints the ratio of the two at the end.
#include "support/Bitmap.h"
#include "ui/balloon/BalloonPainter.h"
#include "ui/balloon/RegionFromImage.h"

#include <QBitmap>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

using vyrn::ui::BuildBody;
using vyrn::ui::imageOf;
using vyrn::ui::RegionFromImage;
namespace balloon = vyrn::ui::balloon;

namespace {

struct Image
{
    Image(int width, int height)
    {
        void* bits = nullptr;
        bitmap = CreateHBitmap(&bits, width, height, 24, nullptr, 0);
    }
    ~Image() { DeleteHBitmap(bitmap); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    KBitmap* bitmap;
};

// A balloon of one message, as the layout pass makes it.
Image& typicalBalloon()
{
    static Image image(216, 83);
    static const bool built = BuildBody(image.bitmap).has_value();
    (void)built;
    return image;
}

// Diagonal stripes 5 px wide: 100 runs in every row, no two rows alike.
Image& manyRuns()
{
    static Image image(1000, 1000);
    static const bool painted = [] {
        QImage view = imageOf(image.bitmap);
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x)
                view.setPixelColor(x, y, (x + y) / 5 % 2 ? QColor(255, 255, 255) : QColor(255, 0, 0));
        return true;
    }();
    (void)painted;
    return image;
}

Image& imageFor(int which)
{
    return which == 0 ? typicalBalloon() : manyRuns();
}

const char* nameOf(int which)
{
    return which == 0 ? "balloon 216x83" : "stripes 1000x1000";
}

void BM_RegionFromImage(benchmark::State& state)
{
    Image& image = imageFor(static_cast<int>(state.range(0)));
    int rects = 0;
    for (auto _ : state) {
        const auto region = RegionFromImage(image.bitmap);
        rects = region->rectCount();
        benchmark::DoNotOptimize(rects);
    }
    state.SetLabel(nameOf(static_cast<int>(state.range(0))));
    state.counters["rects"] = rects;
}

// The scan alone, without making regions.
void BM_ScanOnly(benchmark::State& state)
{
    Image& image = imageFor(static_cast<int>(state.range(0)));
    const KBitmap& b = *image.bitmap;
    const balloon::RgbImageView view{b.pixels.data(), b.width, b.height, b.bytesPerLine};
    for (auto _ : state) {
        int rects = 0;
        balloon::scanRegionRects(view, [&](const balloon::RegionRects& batch) { rects += batch.count(); });
        benchmark::DoNotOptimize(rects);
    }
    state.SetLabel(nameOf(static_cast<int>(state.range(0))));
}

void BM_QRegionFromQBitmap(benchmark::State& state)
{
    Image& image = imageFor(static_cast<int>(state.range(0)));
    // Set bits: the pixels that are not the key colour.
    const QBitmap mask = QBitmap::fromImage(
        imageOf(image.bitmap).createMaskFromColor(qRgb(255, 0, 0), Qt::MaskInColor));
    int rects = 0;
    for (auto _ : state) {
        const QRegion region(mask);
        rects = region.rectCount();
        benchmark::DoNotOptimize(rects);
    }
    state.SetLabel(nameOf(static_cast<int>(state.range(0))));
    state.counters["rects"] = rects;
}

BENCHMARK(BM_RegionFromImage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QRegionFromQBitmap)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Keeps each run's CPU time per iteration so the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) {
                // With --benchmark_repetitions the fastest repetition counts: the machine is shared.
                auto [it, added] = times.try_emplace(run.benchmark_name(), run.GetAdjustedCPUTime());
                if (!added)
                    it->second = std::min(it->second, run.GetAdjustedCPUTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const
    {
        for (const char* arg : {"/0", "/1"}) {
            const auto ours = times.find(std::string("BM_RegionFromImage") + arg);
            const auto qt = times.find(std::string("BM_QRegionFromQBitmap") + arg);
            if (ours == times.end() || qt == times.end())
                continue;
            std::printf("%-18s RegionFromImage %9.1f us   QRegion(QBitmap) %9.1f us   ratio %.2f (CPU time)\n",
                        nameOf(arg[1] - '0'), ours->second, qt->second, ours->second / qt->second);
        }
    }

    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // QBitmap needs it
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
