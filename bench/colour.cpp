// The colour conversions alone on a 6000 x 4000 picture, against a plain copy
// of it (bench/colour.sh runs the whole commands beside ImageMagick).
#include "core/ImageBuffer.h"
#include "imageproc/ColorConversions.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int kW = 6000, kH = 4000;

// Smooth content with some detail and noise, the same every run.
const vtl::TImageBuffer& picture() {
    static const vtl::TImageBuffer pic = [] {
        vtl::TImageBuffer b(kW, kH, vtl::PixelFormat::Rgb24);
        std::uint32_t seed = 12345;
        for (int y = 0; y < kH; ++y) {
            std::uint8_t* p = b.scanline(y);
            for (int x = 0; x < kW; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = static_cast<int>(seed >> 27);
                p[3 * x] = static_cast<std::uint8_t>(120 + 100 * std::sin(x * 0.01) + noise);
                p[3 * x + 1] = static_cast<std::uint8_t>(120 + 100 * std::cos(y * 0.013) + noise);
                p[3 * x + 2] = static_cast<std::uint8_t>(120 + 100 * std::sin((x + y) * 0.007) + noise);
            }
        }
        return b;
    }();
    return pic;
}

void BM_Copy(benchmark::State& st) {
    const auto& src = picture();
    vtl::TImageBuffer dst(kW, kH, vtl::PixelFormat::Rgb24);
    for (auto _ : st) {
        std::memcpy(dst.bits(), src.bits(), src.byteSize());
        benchmark::DoNotOptimize(dst.bits());
    }
}

// In place on one working copy: the operation's cost does not depend on
// what an earlier round left.
template <void (*Op)(vtl::TImageBuffer&, const vtl::ProgressFn&)>
void BM_InPlace(benchmark::State& st) {
    vtl::TImageBuffer img = picture();
    for (auto _ : st) {
        Op(img, {});
        benchmark::DoNotOptimize(img.bits());
    }
}

// Operations that replace the picture start each round from a fresh copy,
// made outside the timing.
template <class Op>
void fresh(benchmark::State& st, Op op) {
    vtl::TImageBuffer img;
    for (auto _ : st) {
        st.PauseTiming();
        img = picture();
        st.ResumeTiming();
        op(img);
        benchmark::DoNotOptimize(img.bits());
    }
}

void BM_Threshold(benchmark::State& st) { fresh(st, [](vtl::TImageBuffer& i) { vtl::ThresholdBW(i, 128); }); }
void BM_ThresholdAuto(benchmark::State& st) { fresh(st, [](vtl::TImageBuffer& i) { vtl::ThresholdBW(i, -1); }); }
void BM_Dither(benchmark::State& st) { fresh(st, [](vtl::TImageBuffer& i) { vtl::DitherBW(i); }); }
void BM_Quantize(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    fresh(st, [n](vtl::TImageBuffer& i) { vtl::QuantizeColors(i, n); });
}
void BM_PromoteTo24(benchmark::State& st) {
    vtl::TImageBuffer bw = picture();
    vtl::ThresholdBW(bw, 128);
    vtl::TImageBuffer img;
    for (auto _ : st) {
        st.PauseTiming();
        img = bw;
        st.ResumeTiming();
        vtl::PromoteTo24Bit(img);
        benchmark::DoNotOptimize(img.bits());
    }
}

}  // namespace

BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InPlace<vtl::InvertColors>)->Name("BM_Negative")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InPlace<vtl::MakeGray>)->Name("BM_Grayscale")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threshold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThresholdAuto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dither)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PromoteTo24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quantize)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
