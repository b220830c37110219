// Contrast and brightness around the channel means, in 16.16 fixed point.
#include <cmath>
#include <cstdint>

#include "imageproc/EffectDetail.h"
#include "imageproc/Effects.h"

namespace vtl {

// Sums each row's bytes 0, 1 and 2 (blue, green, red), truncates each row sum to its row mean,
// then averages those means over the rows with truncation again. A non-Rgb24 or empty picture
// returns a default-constructed ChannelMeans.
ChannelMeans channelMeans(const TImageBuffer& image) {
    ChannelMeans m;
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return m;
    const std::int32_t w = image.width(), h = image.height();
    std::int64_t sum[3] = {0, 0, 0};
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* p = image.scanline(y);
        std::int64_t row[3] = {0, 0, 0};
        for (std::int32_t x = 0; x < w; ++x, p += 3) {
            row[0] += p[0];
            row[1] += p[1];
            row[2] += p[2];
        }
        // Each row's mean is truncated before the rows are averaged.
        for (int c = 0; c < 3; ++c) sum[c] += row[c] / w;
    }
    // Example: with w = 3 and one row summing to 10, that row adds 3 (10 / 3), not 3.33.
    m.b = static_cast<int>(sum[0] / h);
    m.g = static_cast<int>(sum[1] / h);
    m.r = static_cast<int>(sum[2] / h);
    return m;
}

namespace {

// Turns the slider value into a 16.16 factor. Positive values grow linearly, so c = 50 gives 6.0,
// or 393216. Negative values shrink by a square root, so c = -25 gives 0.5, or 32768, and c = -100
// gives 0, which flattens every level to the mean.
std::int64_t contrastFactor(int c) {
    const double f = c >= 0 ? (c / 10.0 + 1.0) : (1.0 - std::sqrt(static_cast<double>(-c)) / 10.0);
    return static_cast<std::int64_t>(std::trunc(f * 65536.0));
}

detail::ChannelTable contrastTable(int mean, std::int64_t f, int brightness) {
    detail::ChannelTable t{};
    for (int v = 0; v < 256; ++v) {
        // Integer division truncates toward zero, as the factor's rule wants.
        const std::int64_t c = detail::clampByte(mean + (static_cast<std::int64_t>(v - mean) * f) / 65536);
        // Brightness is added after the contrast clamp, so levels already pinned at 0 or 255 move
        // with it.
        t[static_cast<std::size_t>(v)] = detail::clampByte(c + brightness);
    }
    return t;
}

}  // namespace

void effectContrast(TImageBuffer& image, int contrast, int brightness, const ChannelMeans& means,
                    const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    const std::int64_t f = contrastFactor(contrast);
    // The tables go in blue, green, red order, matching byte order and mapChannels' parameters.
    detail::mapChannels(image, contrastTable(means.b, f, brightness), contrastTable(means.g, f, brightness),
                        contrastTable(means.r, f, brightness), progress);
}

}  // namespace vtl
