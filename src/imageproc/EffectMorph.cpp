// Gray-value maximum and minimum filters and their openings and closings.
//
// The winner of a window is the first pixel, row by row from the top and left
// to right, whose gray is strictly beyond all before it. That is the topmost
// row holding the window's extreme, and in it the leftmost column holding it;
// coordinates clamped to the picture only repeat edge pixels, which cannot
// come first. So the window splits into a pass along each row (leftmost
// extreme of the row's span) and one down the columns (topmost row whose
// extreme is the window's), keeping the direct rule's result exactly.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ThreadPool.h"
#include "imageproc/Effects.h"

namespace vtl {
namespace {

template <bool Max>
bool beats(std::uint8_t a, std::uint8_t b) {
    if constexpr (Max) return a > b;
    else return a < b;
}

// Row y's extremes over each pixel's span: the value and the winner's offset.
template <bool Max>
void rowExtremes(const TImageBuffer& src, std::int32_t y, int r, std::uint8_t* gray, std::uint8_t* val,
                 std::int8_t* off) {
    const std::int32_t w = src.width();
    const std::uint8_t* p = src.scanline(y);
    for (std::int32_t x = 0; x < w; ++x, p += 3) gray[x] = static_cast<std::uint8_t>(grayValue(p[2], p[1], p[0]));
    for (std::int32_t x = 0; x < w; ++x) {
        const std::int32_t lo = std::max(0, x - r), hi = std::min(w - 1, x + r);
        std::uint8_t best = gray[lo];
        std::int32_t at = lo;
        for (std::int32_t k = lo + 1; k <= hi; ++k) {
            const bool better = beats<Max>(gray[k], best);
            best = better ? gray[k] : best;
            at = better ? k : at;
        }
        val[x] = best;
        off[x] = static_cast<std::int8_t>(at - x);
    }
}

template <bool Max>
void morphPass(TImageBuffer& image, int r, const ProgressFn& progress) {
    const TImageBuffer src = image;
    const std::int32_t w = image.width(), h = image.height();
    const std::size_t uw = static_cast<std::size_t>(w);
    const int ring = 2 * r + 1;
    // Bands of rows split across the threads; each band fills its own ring
    // from the rows above it, so bands are long beside the ring.
    const std::int32_t band = std::max(64, 16 * ring);
    const std::int32_t bands = (h + band - 1) / band;
    auto body = [&](std::int32_t b0, std::int32_t b1) {
        const std::int32_t y0 = b0 * band, y1 = std::min(h, b1 * band);
        std::vector<std::uint8_t> gray(uw), val(uw * static_cast<std::size_t>(ring));
        std::vector<std::int8_t> off(uw * static_cast<std::size_t>(ring));
        std::vector<std::uint8_t> best(uw);
        std::vector<std::int32_t> bestRow(uw);
        // The direct rule starts from 0 (maximum) or 255 (minimum) with the centre
        // pixel: a window that never beats it keeps the centre.
        constexpr std::uint8_t kStart = Max ? 0 : 255;
        std::int32_t ready = std::max(0, y0 - r);  // rows whose extremes are in the ring
        for (std::int32_t y = y0; y < y1; ++y) {
            const std::int32_t top = std::max(0, y - r), bottom = std::min(h - 1, y + r);
            for (; ready <= bottom; ++ready) {
                const std::size_t slot = static_cast<std::size_t>(ready % ring) * uw;
                rowExtremes<Max>(src, ready, r, gray.data(), val.data() + slot, off.data() + slot);
            }
            {
                const std::size_t slot = static_cast<std::size_t>(top % ring) * uw;
                std::memcpy(best.data(), val.data() + slot, uw);
                std::fill(bestRow.begin(), bestRow.end(), top);
            }
            for (std::int32_t yy = top + 1; yy <= bottom; ++yy) {
                const std::uint8_t* v = val.data() + static_cast<std::size_t>(yy % ring) * uw;
                // Selections, not branches: which row wins changes from pixel to pixel.
                for (std::size_t x = 0; x < uw; ++x) {
                    const bool better = beats<Max>(v[x], best[x]);
                    best[x] = better ? v[x] : best[x];
                    bestRow[x] = better ? yy : bestRow[x];
                }
            }
            std::uint8_t* d = image.scanline(y);
            for (std::int32_t x = 0; x < w; ++x, d += 3) {
                const std::size_t ux = static_cast<std::size_t>(x);
                if (best[ux] == kStart) continue;  // the centre pixel stays
                const std::int32_t row = bestRow[ux];
                const std::int32_t col = x + off[static_cast<std::size_t>(row % ring) * uw + ux];
                std::memcpy(d, src.scanline(row) + static_cast<std::size_t>(col) * 3, 3);
            }
        }
    };
    const std::size_t bandWork = static_cast<std::size_t>(band) * uw * 3 * static_cast<std::size_t>(ring);
    if (progress)
        parallelFor(bands, bandWork, body,
                    [&](std::int32_t done) { reportProgress(progress, std::min(done * band, h) - 1, 0, h); });
    else
        parallelFor(bands, bandWork, body);
}

}  // namespace

void effectMorph(TImageBuffer& image, MorphFilter filter, int radius, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    // The window's offsets are kept in a signed byte.
    const int r = std::clamp(radius, 1, 64);
    switch (filter) {
    case MorphFilter::Maximum: morphPass<true>(image, r, progress); break;
    case MorphFilter::Minimum: morphPass<false>(image, r, progress); break;
    case MorphFilter::Opening:
        morphPass<false>(image, r, progress);
        morphPass<true>(image, r, progress);
        break;
    case MorphFilter::Closing:
        morphPass<true>(image, r, progress);
        morphPass<false>(image, r, progress);
        break;
    }
}

}  // namespace vtl
