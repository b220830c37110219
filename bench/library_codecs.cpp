// JPEG, PNG and TIFF-LZW decoding and encoding of one 6000 x 4000 photo-like
// picture held in memory. bench/library_codecs.sh makes the input files
// (VTL_BENCH_PHOTO + ".jpg", ".png", ".tif") and runs ImageMagick beside us.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

#include "imagefiles/Codec.h"
#include "core/ImageError.h"
#include "imagefiles/ImageIO.h"
#include "imagefiles/LzwSlots.h"
#include "core/SaveParams.h"

namespace {

using namespace vtl;

// When VTL_BENCH_PHOTO is unset or empty, the fixed path is used; ".jpg", ".png" and ".tif" are
// appended to this base.
std::string photoBase() {
    const char* e = std::getenv("VTL_BENCH_PHOTO");
    return e && *e ? e : "/tmp/vtl-bench/photo";
}

// Caches each file's bytes by extension. The returned pointer stays valid because map nodes never
// move. A failed read is not cached, so later calls try it again.
const Bytes* input(const std::string& ext) {
    static std::map<std::string, Bytes> cache;
    auto it = cache.find(ext);
    if (it == cache.end()) {
        try {
            it = cache.emplace(ext, readWholeFile(photoBase() + ext)).first;
        } catch (const ImageError&) {
            return nullptr;
        }
    }
    return &it->second;
}

// The picture every encoder writes: the PNG input decoded once (lossless).
const TImageBuffer* picture() {
    // The tried flag allows only one decode attempt; an empty result, from a missing or failed
    // input, makes every caller get nullptr.
    static TImageBuffer img;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (const Bytes* png = input(".png")) img = codecForRead(".png")->read(ByteView(png->data(), png->size()), {});
    }
    return img.empty() ? nullptr : &img;
}

void decode(benchmark::State& state, const std::string& ext) {
    // The LZW coders are installed before any codec is looked up, which TIFF LZW needs.
    installLzwCoders();
    const Bytes* data = input(ext);
    if (!data) {
        state.SkipWithError("input missing: run bench/library_codecs.sh");
        return;
    }
    const CodecEntry* codec = codecForRead(ext);
    for (auto _ : state) {
        TImageBuffer img = codec->read(ByteView(data->data(), data->size()), {});
        benchmark::DoNotOptimize(img.bits());
    }
    // Counts 72,000,000 bytes per round, the 6000 x 4000 RGB size, fixed rather than read from the
    // decoded image.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 6000 * 4000 * 3);
}

void encode(benchmark::State& state, const std::string& ext) {
    installLzwCoders();
    const TImageBuffer* img = picture();
    if (!img) {
        state.SkipWithError("input missing: run bench/library_codecs.sh");
        return;
    }
    SaveParams params;  // JPEG quality 80, PNG level 6, TIFF LZW: the defaults
    const CodecEntry* codec = codecForWrite(ext);
    for (auto _ : state) {
        const Bytes out = encodeToBytes(*codec, *img, params, ext);
        benchmark::DoNotOptimize(out.data());
    }
    // Here the count comes from the real picture size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * img->width() * img->height() * 3);
}

BENCHMARK_CAPTURE(decode, jpeg, std::string(".jpg"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, jpeg, std::string(".jpg"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, png, std::string(".png"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, png, std::string(".png"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, tiff_lzw, std::string(".tif"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, tiff_lzw, std::string(".tif"))->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
