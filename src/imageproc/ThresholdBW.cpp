/*
 * Turns a 24-bit picture into a 1-bit one by a gray threshold; a threshold of -1 is replaced by
 * the gray of the picture's average colour. Rows are thresholded in parallel into a new 1-bit
 * buffer of the same size, which then takes the picture's place through replaceKeepingAlpha.
 */
#include "core/Color.h"
#include "core/ThreadPool.h"
#include "imageproc/ColorConversions.h"
#include "imageproc/ConversionDetail.h"
#include "imageproc/GrayRows.h"

namespace vtl {

int averageGrayThreshold(const TImageBuffer& image) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return 0;
    const std::int32_t w = image.width(), h = image.height();
    // The mean of the rows' means, each in whole numbers.
    std::uint64_t r = 0, g = 0, b = 0;
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint64_t row[3] = {0, 0, 0};  // blue, green, red
        detail::channelSums(image.scanline(y), w, row);
        // Each row's sum is divided by the width at once, so each row's fraction is lost: a
        // 3-pixel row whose blue bytes sum to 10 adds 3, not 3.33.
        b += row[0] / static_cast<std::uint64_t>(w);
        g += row[1] / static_cast<std::uint64_t>(w);
        r += row[2] / static_cast<std::uint64_t>(w);
    }
    const auto rows = static_cast<std::uint64_t>(h);
    return grayValue(static_cast<int>(r / rows), static_cast<int>(g / rows), static_cast<int>(b / rows));
}

void ThresholdBW(TImageBuffer& image, int threshold, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    // Only -1 asks for the computed threshold; any other value is used exactly as given.
    const int t = threshold == -1 ? averageGrayThreshold(image) : threshold;
    const std::int32_t w = image.width(), h = image.height();
    TImageBuffer out(w, h, PixelFormat::Bw1);
    parallelFor(
        h, static_cast<std::size_t>(w) * 3,
        [&](std::int32_t y0, std::int32_t y1) {
            for (std::int32_t y = y0; y < y1; ++y) detail::thresholdRow(image.scanline(y), w, t, out.scanline(y));
        },
        [&](std::int32_t done) {
            // done counts finished rows, so done - 1 is the index of the last row finished.
            if (progress) progress(detail::rowPercent(done - 1, h));
        });
    detail::replaceKeepingAlpha(image, std::move(out));
}

}  // namespace vtl
