// The image processor's geometry on the 6000 x 4000 picture that
// bench/imageproc.sh also gives ImageMagick and vips.
#include "core/ImageBuffer.h"
#include "imageproc/Resample.h"
#include "core/ThreadPool.h"
#include "imageproc/Rotate.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

// 6000 x 4000 at 3 bytes per pixel is 72,000,000 bytes per picture.
constexpr int kW = 6000, kH = 4000;

// Smooth content with some detail, like a micrograph, the same every run.
const vtl::TImageBuffer& picture() {
    // Built on the first call and shared by every benchmark, so its cost is never timed.
    static const vtl::TImageBuffer pic = [] {
        vtl::TImageBuffer b(kW, kH, vtl::PixelFormat::Rgb24);
        std::uint32_t seed = 12345;
        for (int y = 0; y < kH; ++y) {
            std::uint8_t* p = b.scanline(y);
            for (int x = 0; x < kW; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // The top 4 bits of the generator give noise of 0..15.
                const int noise = static_cast<int>(seed >> 28);
                // 128 + 100 * sin spans 28..228, so adding at most 15 noise reaches 243 and the
                // cast never wraps; the same holds for the cosine line.
                p[3 * x] = static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.01) + noise);
                p[3 * x + 1] = static_cast<std::uint8_t>(128 + 100 * std::cos(y * 0.013) + noise);
                // Blue comes from x ^ y, which gives hard edges next to the smooth red and green.
                p[3 * x + 2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
            }
        }
        return b;
    }();
    return pic;
}

// The memcpy of the whole picture is the floor that any full pass over it can be compared against.
void BM_Copy(benchmark::State& st) {
    const auto& src = picture();
    vtl::TImageBuffer dst(kW, kH, vtl::PixelFormat::Rgb24);
    for (auto _ : st) {
        std::memcpy(dst.bits(), src.bits(), src.byteSize());
        benchmark::DoNotOptimize(dst.bits());
    }
}

// Each round allocates a new output picture, so the allocation is part of the measured time.
void BM_Resample(benchmark::State& st, vtl::TResampleFilter f, int w, int h) {
    const auto& src = picture();
    for (auto _ : st) {
        auto out = vtl::resamplePicture(src, w, h, f);
        benchmark::DoNotOptimize(out.bits());
    }
}

void BM_Rotate(benchmark::State& st, bool interpolate) {
    const auto& src = picture();
    for (auto _ : st) {
        auto out = vtl::rotatePicture(src, 20, interpolate, vtl::clWhite);
        benchmark::DoNotOptimize(out.bits());
    }
}

// The rotation dialog's preview: a 1920 x 1080 copy, one thread.
void BM_RotatePreview(benchmark::State& st, bool interpolate) {
    // The reduced copy is made once, outside the loop.
    const vtl::TImageBuffer small = vtl::resamplePicture(picture(), 1920, 1080, vtl::rfNone);
    // Resetting to 0 after the loop keeps the one-thread limit from reaching the benchmarks that
    // run next.
    vtl::setThreadLimit(1);
    for (auto _ : st) {
        auto out = vtl::rotatePicture(small, 20, interpolate, vtl::clWhite);
        benchmark::DoNotOptimize(out.bits());
    }
    vtl::setThreadLimit(0);
}

// Flips one working copy in place, round after round; each flip costs the same whatever the
// earlier rounds left.
void BM_Flip(benchmark::State& st, bool horizontal) {
    vtl::TImageBuffer img = picture();
    for (auto _ : st) {
        vtl::flipPicture(img, horizontal);
        benchmark::DoNotOptimize(img.bits());
    }
}

}  // namespace

BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);
// Both resample runs produce 3000 x 2000, so the two filters are compared on equal output sizes.
BENCHMARK_CAPTURE(BM_Resample, Lanczos3_half, vtl::rfLanczos3, kW / 2, kH / 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Resample, Mitchell_3000x2000, vtl::rfMitchell, 3000, 2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rotate, plain_20, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rotate, interpolated_20, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RotatePreview, interpolated_1920x1080, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Flip, horizontal, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Flip, vertical, false)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
