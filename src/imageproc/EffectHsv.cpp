// Shifts in the integer HSV model.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "core/ThreadPool.h"
#include "imageproc/Effects.h"

namespace vtl {

void effectHsv(TImageBuffer& image, int hue, int saturation, int value, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    // The model scales each channel to 100 levels first, so the result depends
    // only on the three levels: each of the 10^6 level triples is converted
    // once, when a pixel first needs it.
    std::array<std::uint32_t, 256> level{};
    for (int c = 0; c < 256; ++c) level[static_cast<std::size_t>(c)] = static_cast<std::uint32_t>(std::nearbyint(c / 255.0 * 99.0));
    // Threads share the table: a triple two threads meet at once is converted
    // twice, to the same value.
    constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
    std::vector<std::atomic<std::uint32_t>> done(100 * 100 * 100);
    for (auto& d : done) d.store(kUnknown, std::memory_order_relaxed);
    const std::int32_t w = image.width(), h = image.height();
    parallelRows(h, static_cast<std::size_t>(w) * 3, progress, [&](std::int32_t y) {
        std::uint8_t* p = image.scanline(y);
        for (std::int32_t x = 0; x < w; ++x, p += 3) {
            const std::uint32_t key = (level[p[2]] * 100 + level[p[1]]) * 100 + level[p[0]];
            std::uint32_t out = done[key].load(std::memory_order_relaxed);
            if (out == kUnknown) {
                const Hsv in = rgbToHsv(p[2], p[1], p[0]);
                // hsvToRgb clamps: the hue stops at 0 and 359 instead of going round.
                const Rgb c = hsvToRgb(in.h + hue, in.s + saturation, in.v + value);
                out = static_cast<std::uint32_t>(c.b) | (static_cast<std::uint32_t>(c.g) << 8) |
                      (static_cast<std::uint32_t>(c.r) << 16);
                done[key].store(out, std::memory_order_relaxed);
            }
            p[0] = static_cast<std::uint8_t>(out);
            p[1] = static_cast<std::uint8_t>(out >> 8);
            p[2] = static_cast<std::uint8_t>(out >> 16);
        }
    });
}

}  // namespace vtl
