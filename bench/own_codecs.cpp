// In-memory decode and encode of GIF, PCX, Targa, BMP and PNM on one large
// photo-like picture. The picture is read from $VTL_BENCH_PICTURE (a PPM, as
// own_codecs.sh makes it); without it a 6000 x 4000 stand-in is synthesised.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "imagefiles/ImageIO.h"
#include "imagefiles/LzwSlots.h"
#include "imagefiles/OwnCodecs.h"

namespace {

using namespace vtl;

// Built once. With VTL_BENCH_PICTURE set, that PPM is read; otherwise a 6000 x 4000 picture is
// made with a smooth pattern, two ramps and small noise.
const TImageBuffer& picture() {
    static const TImageBuffer img = [] {
        if (const char* path = std::getenv("VTL_BENCH_PICTURE")) return readPnm(readWholeFile(path), nullptr);
        TImageBuffer p(6000, 4000);
        std::uint32_t noise = 1;
        for (int y = 0; y < p.height(); ++y) {
            std::uint8_t* row = p.scanline(y);
            for (int x = 0; x < p.width(); ++x) {
                noise = noise * 1664525u + 1013904223u;
                // The top 3 bits give 0..7, so n lies in -4..3.
                const int n = static_cast<int>(noise >> 29) - 4;
                const double s = std::sin(x * 0.003) * std::cos(y * 0.004);
                // The clamps keep each channel in 0..255. For example, at x = 5999, 5999 * 255 /
                // 6000 = 254, and adding noise of 3 gives 257, which is clamped to 255.
                row[3 * x] = static_cast<std::uint8_t>(std::clamp(128 + static_cast<int>(100 * s) + n, 0, 255));
                row[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(x * 255 / p.width() + n, 0, 255));
                row[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(y * 255 / p.height() + n, 0, 255));
            }
        }
        return p;
    }();
    return img;
}

// Each format is encoded once with default settings, so decode reads the same bytes the encoder
// writes; the file is made on the first decode of that format.
const Bytes& encoded(const std::string& ext) {
    static std::map<std::string, Bytes> files;
    auto it = files.find(ext);
    if (it == files.end()) {
        it = files.emplace(ext, encodeToBytes(*codecForWrite(ext), picture(), SaveParams{}, ext)).first;
    }
    return it->second;
}

void encode(benchmark::State& state, const std::string& ext) {
    // The coders are installed first, because GIF encoding and decoding use the LZW slots, and
    // encoded() may encode inside this call.
    installLzwCoders();
    const TImageBuffer& img = picture();
    const CodecEntry* c = codecForWrite(ext);
    for (auto _ : state) {
        const Bytes out = encodeToBytes(*c, img, SaveParams{}, ext);
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput is counted as the raw picture size per round, e.g. 72,000,000 bytes for the
    // made-up picture.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(img.byteSize()));
}

void decode(benchmark::State& state, const std::string& ext) {
    installLzwCoders();
    const Bytes& file = encoded(ext);
    const CodecEntry* c = codecForRead(ext);
    for (auto _ : state) {
        TImageBuffer img = c->read(file, nullptr);
        benchmark::DoNotOptimize(img.bits());
    }
    // Decode is measured against the same raw picture size, so encode and decode rates compare
    // directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(picture().byteSize()));
}

}  // namespace

BENCHMARK_CAPTURE(encode, gif, std::string(".gif"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, gif, std::string(".gif"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, pcx, std::string(".pcx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, pcx, std::string(".pcx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, tga, std::string(".tga"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, tga, std::string(".tga"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, bmp, std::string(".bmp"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, bmp, std::string(".bmp"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, ppm, std::string(".ppm"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, ppm, std::string(".ppm"))->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
