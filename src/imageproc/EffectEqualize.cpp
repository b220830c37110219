// The equalization page: threshold, range, and equalization by the 3 x 3 mean.
#include <cmath>
#include <cstring>
#include <vector>

#include "imageproc/EffectDetail.h"
#include "imageproc/Effects.h"

namespace vtl {
namespace {

// Threshold and range of one channel composed into one table.
detail::ChannelTable levelTable(int low, int high, bool threshold, int rangeLow, int rangeHigh, bool range) {
    detail::ChannelTable t{};
    const double span = 255 - rangeLow == 0 ? 1.0 : 255.0 - rangeLow;
    const double top = std::max(rangeHigh, 1);
    for (int v0 = 0; v0 < 256; ++v0) {
        long long v = v0;
        if (threshold) {
            if (v <= low) v = 0;
            if (v > high) v = 255;
        }
        if (range) {
            v = detail::clampByte(static_cast<long long>(std::nearbyint((v - rangeLow) / span * 255.0)));
            v = detail::clampByte(static_cast<long long>(std::nearbyint(v / top * 255.0)));
        }
        t[static_cast<std::size_t>(v0)] = static_cast<std::uint8_t>(v);
    }
    return t;
}

void equalize(TImageBuffer& image, const ProgressFn& progress) {
    const std::int32_t w = image.width(), h = image.height();
    std::array<std::uint64_t, 256> count{};
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* p = image.scanline(y);
        for (std::int32_t x = 0; x < w; ++x, p += 3) ++count[static_cast<std::size_t>(grayValue(p[2], p[1], p[0]))];
    }
    // Each gray level gets the span of output levels its share of the pixels covers.
    const double share = static_cast<double>(w) * static_cast<double>(h) / 256.0;
    std::array<std::uint8_t, 256> lo{}, hi{};
    double acc = 0;
    int i = 0;
    for (std::size_t k = 0; k < 256; ++k) {
        lo[k] = static_cast<std::uint8_t>(std::min(i, 255));
        acc += static_cast<double>(count[k]);
        while (acc > share) {
            acc -= share;
            ++i;
        }
        hi[k] = static_cast<std::uint8_t>(std::min(i, 255));
    }

    std::array<std::uint8_t, 512> ranks{};  // lo, then hi
    std::copy(lo.begin(), lo.end(), ranks.begin());
    std::copy(hi.begin(), hi.end(), ranks.begin() + 256);

    const std::size_t n = static_cast<std::size_t>(w) * 3;
    detail::windowRanges(image, progress, [&](detail::RowWindow& rows, std::int32_t begin, std::int32_t end) {
        const std::size_t padded = rows.bytes();
        std::vector<std::uint16_t> column(padded);
        std::vector<std::uint8_t> mean(n);
        for (std::int32_t y = begin; y < end; ++y) {
            rows.loadBelow(y);
            const std::uint8_t *above = rows.above(), *mid = rows.mid(), *below = rows.below();
            for (std::size_t j = 0; j < padded; ++j)
                column[j] = static_cast<std::uint16_t>(above[j] + mid[j] + below[j]);
            // s * 7282 >> 16 is s div 9 for every sum of nine bytes (s <= 2295), and vectorizes.
            for (std::size_t j = 0; j < n; ++j)
                mean[j] = static_cast<std::uint8_t>(
                    (static_cast<std::uint32_t>(column[j] + column[j + 3] + column[j + 6]) * 7282u) >> 16);
            std::uint8_t* d = image.scanline(y);
            const std::uint8_t* c = mid + 3;
            for (std::size_t j = 0; j < n; j += 3) {
                const auto L = static_cast<std::size_t>(grayValue(c[j + 2], c[j + 1], c[j]));
                const int E = grayValue(mean[j + 2], mean[j + 1], mean[j]);
                // 0: the levels' lower ends, 1: their upper ends, 2: the mean colour.
                // Chosen without branches: on a photograph the choice changes from pixel to pixel.
                const int toLow = static_cast<int>(lo[L] == hi[L]) | static_cast<int>(E < lo[L]);
                const int toHigh = E > hi[L];
                const int choice = toLow ? 0 : toHigh ? 1 : 2;
                const std::uint8_t* ends = ranks.data() + (choice & 1) * 256;
                const auto keepMean = static_cast<std::uint8_t>(-(choice >> 1));
                for (std::size_t k = 0; k < 3; ++k)
                    d[j + k] = static_cast<std::uint8_t>((mean[j + k] & keepMean) | (ends[c[j + k]] & ~keepMean));
            }
            rows.advance();
        }
    });
}

}  // namespace

void effectEqualize(TImageBuffer& image, const EqualizeSettings& s, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    bool threshold = false, range = false;
    for (std::size_t c = 0; c < 3; ++c) {
        threshold = threshold || s.low[c] != 0 || s.high[c] != 255;
        range = range || std::max(s.rangeHigh[c], 1) != s.rangeLow[c];
    }
    if (threshold || range) {
        detail::ChannelTable t[3];
        bool identity = true;
        for (std::size_t c = 0; c < 3; ++c) {
            t[c] = levelTable(s.low[c], s.high[c], threshold, s.rangeLow[c], s.rangeHigh[c], range);
            for (std::size_t v = 0; v < 256; ++v) identity = identity && t[c][v] == v;
        }
        // The default range maps every level to itself: no pass over the picture.
        if (!identity) detail::mapChannels(image, t[2], t[1], t[0], progress);
    }
    if (s.equalize) equalize(image, progress);
}

}  // namespace vtl
