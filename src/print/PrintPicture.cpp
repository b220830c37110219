/*
 * Turns a picture into device pixels for printing and splits the page output into bands.
 * printedPicture picks a resampler: the caller's shrink function when the target is narrower than
 * the source and one is given, pixel repetition otherwise. Unless the gamma is an identity, it
 * then runs each channel of a 24-bit result through a table from gammaTable. printBands works from
 * sizes alone, so it can be called with the finished picture's height and row length.
 */
#include "print/PrintPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ImageError.h"

namespace vtl {

// NaN fails gamma > 0 and infinity fails isfinite, so both count as identity along with 1 and
// non-positive values.
bool isGammaIdentity(double gamma) { return !(gamma > 0) || gamma == 1 || !std::isfinite(gamma); }

TGammaTable gammaTable(double gamma) {
    TGammaTable t{};
    for (int v = 0; v < 256; ++v) {
        double out = v;
        // For gamma 2 and v = 64: (64/255)^0.5 ≈ 0.501, times 255 ≈ 127.75, stored as 128.
        if (!isGammaIdentity(gamma)) out = std::nearbyint(255 * std::pow(v / 255.0, 1 / gamma));  // ties to even
        t[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(std::clamp(out, 0.0, 255.0));
    }
    return t;
}

void applyGamma(TImageBuffer& image, const TGammaTable& table) {
    if (image.format() != PixelFormat::Rgb24) return;
    const std::size_t n = static_cast<std::size_t>(image.width()) * 3;
    for (std::int32_t y = 0; y < image.height(); ++y) {
        std::uint8_t* p = image.scanline(y);
        for (std::size_t i = 0; i < n; ++i) p[i] = table[p[i]];
    }
}

TImageBuffer repeatPixels(const TImageBuffer& src, std::int32_t width, std::int32_t height) {
    TImageBuffer dst(width, height, src.format());
    dst.dpiX = src.dpiX;
    dst.dpiY = src.dpiY;
    if (src.empty() || dst.empty()) return dst;
    // The floored source column of each target column: a 3-pixel source stretched to 6 maps to
    // 0,0,1,1,2,2. The 64-bit product keeps x * src.width() from overflowing.
    std::vector<std::int32_t> col(static_cast<std::size_t>(width));
    for (std::int32_t x = 0; x < width; ++x)
        col[static_cast<std::size_t>(x)] =
            static_cast<std::int32_t>(static_cast<std::int64_t>(x) * src.width() / width);
    const bool bw = src.format() == PixelFormat::Bw1;
    if (!bw && src.format() != PixelFormat::Rgb24)
        throw ImageError("printing takes 24-bit and black-and-white pictures");
    std::int32_t lastSy = -1;
    for (std::int32_t y = 0; y < height; ++y) {
        const auto sy = static_cast<std::int32_t>(static_cast<std::int64_t>(y) * src.height() / height);
        std::uint8_t* d = dst.scanline(y);
        // Consecutive target rows that share a source row copy the row just written instead of
        // resampling it again.
        if (sy == lastSy) {
            std::memcpy(d, dst.scanline(y - 1), dst.rowBytes());
            continue;
        }
        lastSy = sy;
        if (bw) {
            for (std::int32_t x = 0; x < width; ++x) dst.setBit(x, y, src.bit(col[static_cast<std::size_t>(x)], sy));
        } else {
            const std::uint8_t* s = src.scanline(sy);
            for (std::int32_t x = 0; x < width; ++x) {
                std::memcpy(d + static_cast<std::size_t>(x) * 3, s + static_cast<std::size_t>(col[static_cast<std::size_t>(x)]) * 3, 3);
            }
        }
    }
    return dst;
}

TImageBuffer printedPicture(const TImageBuffer& src, std::int32_t width, std::int32_t height, double gamma,
                            const TShrinkFn& shrink) {
    TImageBuffer out = width < src.width() && shrink ? shrink(src, width, height) : repeatPixels(src, width, height);
    if (!isGammaIdentity(gamma)) applyGamma(out, gammaTable(gamma));
    return out;
}

std::vector<TPrintBand> printBands(std::int32_t height, std::size_t rowBytes, std::size_t bandBytes) {
    std::vector<TPrintBand> bands;
    if (height <= 0) return bands;
    // Rows per band, at least one; a zero rowBytes takes bandBytes itself as the row count. With
    // bandBytes 10000, rowBytes 3000 and height 7 this gives 3 rows per band and the bands (0,3),
    // (3,3), (6,1).
    const std::size_t perBand = std::max<std::size_t>(1, rowBytes ? bandBytes / rowBytes : bandBytes);
    const auto rows = static_cast<std::int32_t>(std::min<std::size_t>(perBand, static_cast<std::size_t>(height)));
    for (std::int32_t first = 0; first < height; first += rows)
        bands.push_back({first, std::min(rows, height - first)});
    return bands;
}

}  // namespace vtl
