// Shifts in floating-point HSL.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "core/ThreadPool.h"
#include "imageproc/Effects.h"

namespace vtl {
namespace {

// The channel of hue t between p and q. Written as selections rather than
// branches: on photographs the branch taken changes from pixel to pixel.
inline double hueChannel(double p, double q, double t) {
    t = t < 0 ? t + 1 : t;
    t = t > 1 ? t - 1 : t;
    const double rise = p + (q - p) * 6 * t;
    const double fall = p + (q - p) * (2.0 / 3.0 - t) * 6;
    const double late = 3 * t < 2 ? fall : p;
    const double mid = 2 * t < 1 ? q : late;
    return 6 * t < 1 ? rise : mid;
}

inline std::uint8_t toByte(double x) {
    const double v = std::trunc(x * 255.0);
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One pixel, blue, green, red in place.
inline void shiftPixel(std::uint8_t* px, const std::array<double, 256>& unit, double dh, double ds, double dl) {
    const double r = unit[px[2]], g = unit[px[1]], b = unit[px[0]];
    const double mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    const double L = (mx + mn) / 2;
    double H = 0, S = 0;
    if (mx != mn) {
        const double d = mx - mn;
        S = d / (L >= 0.5 ? 2 - mx - mn : mx + mn);
        const double num = r == mx ? g - b : g == mx ? b - r : r - g;
        const double add = r == mx ? 0.0 : g == mx ? 2.0 : 4.0;
        H = (num / d + add) / 6;
        H = H < 0 ? H + 1 : H;
    }
    const double h2 = std::clamp(H + dh, 0.0, 1.0);
    const double s2 = std::clamp(S + ds, 0.0, 1.0);
    const double l2 = std::clamp(L + dl, 0.0, 1.0);
    if (s2 == 0) {
        px[0] = px[1] = px[2] = toByte(l2);
    } else {
        const double q = l2 <= 0.5 ? l2 * (1 + s2) : l2 + s2 - l2 * s2;
        const double p = 2 * l2 - q;
        px[2] = toByte(hueChannel(p, q, h2 + 1.0 / 3.0));
        px[1] = toByte(hueChannel(p, q, h2));
        px[0] = toByte(hueChannel(p, q, h2 - 1.0 / 3.0));
    }
}

}  // namespace

void effectHsl(TImageBuffer& image, int hue, int saturation, int luminosity, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    const double dh = hue / 360.0, ds = saturation / 100.0, dl = luminosity / 100.0;
    std::array<double, 256> unit{};  // channel / 255, exactly as divided
    for (int c = 0; c < 256; ++c) unit[static_cast<std::size_t>(c)] = c / 255.0;
    // Pictures repeat colours: each slot remembers the last colour hashed to it
    // and its result (an empty slot holds a key no colour has). The threads
    // share the slots; a slot holds key and result in one word, so a thread
    // sees either a whole entry or a miss.
    constexpr unsigned kCacheBits = 18;
    std::vector<std::atomic<std::uint64_t>> cache(std::size_t{1} << kCacheBits);
    for (auto& slot : cache) slot.store(~std::uint64_t{0}, std::memory_order_relaxed);
    const std::int32_t w = image.width(), h = image.height();
    // Returns the number of colours the cache did not know.
    auto cachedRow = [&](std::int32_t y) {
        std::int64_t misses = 0;
        std::uint8_t* px = image.scanline(y);
        for (std::int32_t x = 0; x < w; ++x, px += 3) {
            const std::uint32_t key = px[0] | (static_cast<std::uint32_t>(px[1]) << 8) |
                                      (static_cast<std::uint32_t>(px[2]) << 16);
            std::atomic<std::uint64_t>& slot = cache[(key * 2654435761u) >> (32 - kCacheBits)];
            const std::uint64_t entry = slot.load(std::memory_order_relaxed);
            if (entry >> 32 == key) {
                px[0] = static_cast<std::uint8_t>(entry);
                px[1] = static_cast<std::uint8_t>(entry >> 8);
                px[2] = static_cast<std::uint8_t>(entry >> 16);
                continue;
            }
            shiftPixel(px, unit, dh, ds, dl);
            ++misses;
            slot.store((static_cast<std::uint64_t>(key) << 32) | px[0] | (static_cast<std::uint32_t>(px[1]) << 8) |
                           (static_cast<std::uint32_t>(px[2]) << 16),
                       std::memory_order_relaxed);
        }
        return misses;
    };
    // The first rows decide: a picture of few repeats (noise) does better without the cache.
    constexpr std::int32_t kTrialRows = 16;
    const std::int32_t trial = std::min(h, kTrialRows);
    std::int64_t misses = 0;
    for (std::int32_t y = 0; y < trial; ++y) {
        misses += cachedRow(y);
        reportProgress(progress, y, 0, h);
    }
    const bool cached = misses * 4 <= static_cast<std::int64_t>(trial) * w * 3;
    auto body = [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t y = trial + begin; y < trial + end; ++y) {
            if (cached) {
                cachedRow(y);
            } else {
                std::uint8_t* px = image.scanline(y);
                for (std::int32_t x = 0; x < w; ++x, px += 3) shiftPixel(px, unit, dh, ds, dl);
            }
        }
    };
    const std::size_t rowWork = static_cast<std::size_t>(w) * 3;
    if (progress)
        parallelFor(h - trial, rowWork, body, [&](std::int32_t done) { reportProgress(progress, trial + done - 1, 0, h); });
    else
        parallelFor(h - trial, rowWork, body);
}

}  // namespace vtl
