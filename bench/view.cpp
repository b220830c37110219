// Picture view benchmarks. Goals: any zoom of a 20000 x 20000 24-bit picture
// painted into a 1920 x 1080 client in under 10 ms without a filter; the
// magic wand on a uniform 8000 x 8000 picture under 1 s; a 10000-vertex
// polygon rasterised on a 10000 x 10000 mask under 100 ms.
#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include "view/ImageView.h"
#include "core/MagicWand.h"
#include "core/SelectionRaster.h"

using namespace vtl;

namespace {

// One picture for all painting runs: 1.2 GB is allocated and filled once.
vtl::TImageBuffer& hugePicture() {
    static vtl::TImageBuffer img = [] {
        vtl::TImageBuffer b(20000, 20000);
        for (int y = 0; y < b.height(); ++y) {
            std::uint8_t* row = b.scanline(y);
            for (int x = 0; x < b.width(); ++x) {
                row[3 * x] = static_cast<std::uint8_t>(x);
                row[3 * x + 1] = static_cast<std::uint8_t>(y);
                row[3 * x + 2] = static_cast<std::uint8_t>(x ^ y);
            }
        }
        return b;
    }();
    return img;
}

void BM_PaintHugePicture(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0)) / 10.0;
    TImageView view;
    view.setBackgroundStyle(bsChessboard);
    view.image() = std::move(hugePicture());
    view.imageReplaced();
    view.resize(1920, 1080);
    view.show();
    view.setZoom(zoom);
    // Grow the widget by whatever the scroll bars take, so the client is 1920 x 1080.
    view.resize(view.size() + QSize(1920, 1080) - view.viewport()->size());
    view.setOrigin(view.maxOrigin().x() / 2, view.maxOrigin().y() / 2);
    if (state.range(1)) {
        view.selection().outline.addVertex({100, 100});
        view.selection().outline.addVertex({19000, 100});
        view.selection().outline.addVertex({19000, 19000});
        view.selection().outline.addVertex({100, 19000});
        view.selection().selected = true;
        view.selection().outline.visible = true;
    }
    QImage frame;
    for (auto _ : state) {
        view.refresh();  // forces the picture to be drawn again
        view.renderTo(frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel(std::to_string(view.viewport()->width()) + "x" + std::to_string(view.viewport()->height()));
    hugePicture() = std::move(view.image());
}
BENCHMARK(BM_PaintHugePicture)
    ->ArgsProduct({{10, 100, 500, 1000, 3330, 10000, 40000, 160000}, {0}})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_MagicWandUniform(benchmark::State& state) {
    vtl::TImageBuffer img(8000, 8000);
    for (int y = 0; y < img.height(); ++y) std::memset(img.scanline(y), 120, img.rowBytes());
    vtl::TSelection sel;
    sel.mask.allocate(img.width(), img.height());
    for (auto _ : state) {
        vtl::applyMagicWand(img, sel, 4000, 4000, false);
        benchmark::DoNotOptimize(sel.mask.x2);
    }
}
BENCHMARK(BM_MagicWandUniform)->Unit(benchmark::kMillisecond);

void BM_RasterisePolygon(benchmark::State& state) {
    vtl::TSelectionOutline outline;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> radius(2000, 4999);
    const int n = 10000;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const int r = radius(rng);
        outline.addVertex({static_cast<std::int32_t>(5000 + std::cos(a) * r), static_cast<std::int32_t>(5000 + std::sin(a) * r)});
    }
    vtl::TSelectionMask mask(10000, 10000);
    for (auto _ : state) {
        state.PauseTiming();
        mask.clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(vtl::rasterizeOutline(outline, mask));
    }
}
BENCHMARK(BM_RasterisePolygon)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
