#include "imageproc/BumpMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vtl {
namespace {

// L[i][j] = min(255, trunc(256 max(0, 1 - d))), d the distance of (i, j) from
// (128, 128) in units of 128.
const std::array<std::uint8_t, 256 * 256>& lightTable() {
    static const auto table = [] {
        std::array<std::uint8_t, 256 * 256> t{};
        for (int i = 0; i < 256; ++i)
            for (int j = 0; j < 256; ++j) {
                const double di = (i - 128) / 128.0, dj = (j - 128) / 128.0;
                const double v = std::max(0.0, 1.0 - std::sqrt(di * di + dj * dj));
                t[static_cast<std::size_t>(i) * 256 + static_cast<std::size_t>(j)] =
                    static_cast<std::uint8_t>(std::min(255, static_cast<int>(v * 256.0)));
            }
        return t;
    }();
    return table;
}

int clampByte(long long v) { return static_cast<int>(std::clamp<long long>(v, 0, 255)); }

// trunc((p - centre) / extent * 128) for every p of 0..count-1: the offset of
// the light's slope at that column or row, the same for the whole line.
std::vector<int> lightOffsets(int count, int centre, int extent) {
    std::vector<int> t(static_cast<std::size_t>(count));
    for (int p = 0; p < count; ++p) {
        const double v = (static_cast<double>(p) - centre) / extent * 128.0;
        // Far outside the light every value clamps the same way.
        t[static_cast<std::size_t>(p)] = static_cast<int>(std::clamp(v, -1024.0, 1024.0));
    }
    return t;
}

void grayRow(const std::uint8_t* s, int w, std::int16_t* g) {
    for (int x = 0; x < w; ++x) g[x] = static_cast<std::int16_t>(grayValue(s[3 * x + 2], s[3 * x + 1], s[3 * x]));
}

}  // namespace

void BumpMap(TImageBuffer& image, const BumpSettings& st, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    if (st.width == 0 || st.height == 0) return;
    const int w = image.width(), h = image.height();
    const auto& light = lightTable();
    const int q = std::clamp(st.quantity, 0, 100);

    // out[c][light * 256 + v]: round(v q / 100 + light (100 - q) / 100 colour / 255), clamped.
    std::vector<std::uint8_t> mix(3 * 256 * 256);
    const double fraction[3] = {st.color.b / 255.0, st.color.g / 255.0, st.color.r / 255.0};
    for (int c = 0; c < 3; ++c)
        for (int l = 0; l < 256; ++l) {
            const double lit = static_cast<double>(l) * (100 - q) / 100.0 * fraction[c];
            for (int v = 0; v < 256; ++v)
                mix[(static_cast<std::size_t>(c) * 256 + static_cast<std::size_t>(l)) * 256 + static_cast<std::size_t>(v)] =
                    static_cast<std::uint8_t>(clampByte(std::llrint(static_cast<double>(v) * q / 100.0 + lit)));
        }
    const std::uint8_t* mixB = mix.data();
    const std::uint8_t* mixG = mixB + 65536;
    const std::uint8_t* mixR = mixG + 65536;

    const std::vector<int> tx = lightOffsets(w, st.x, st.width);
    const std::vector<int> ty = lightOffsets(h, st.y, st.height);

    // Gray rows y - 1, y, y + 1 of the unchanged picture, rolling down.
    std::vector<std::int16_t> rows(3 * static_cast<std::size_t>(w));
    std::int16_t* above = rows.data();
    std::int16_t* here = above + w;
    std::int16_t* below = here + w;
    grayRow(image.scanline(0), w, here);
    std::copy_n(here, w, above);
    for (int y = 0; y < h; ++y) {
        if (y + 1 < h) grayRow(image.scanline(y + 1), w, below);
        else std::copy_n(here, w, below);
        std::uint8_t* d = image.scanline(y);
        const int jBase = 128 - ty[static_cast<std::size_t>(y)];
        for (int x = 0; x < w; ++x) {
            const int gx = here[std::min(x + 1, w - 1)] - here[std::max(x - 1, 0)];
            const int gy = below[x] - above[x];
            const int i = std::clamp(gx - tx[static_cast<std::size_t>(x)] + 128, 0, 255);
            const int j = std::clamp(gy + jBase, 0, 255);
            const std::size_t l = static_cast<std::size_t>(light[static_cast<std::size_t>(i) * 256 + static_cast<std::size_t>(j)]) * 256;
            d[3 * x] = mixB[l + d[3 * x]];
            d[3 * x + 1] = mixG[l + d[3 * x + 1]];
            d[3 * x + 2] = mixR[l + d[3 * x + 2]];
        }
        // Roll: the old row above is free for the next row below.
        std::int16_t* free = above;
        above = here;
        here = below;
        below = free;
        reportProgress(progress, y, 0, h);
    }
}

}  // namespace vtl
