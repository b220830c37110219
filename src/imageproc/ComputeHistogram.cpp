/*
 * Counts each red, green, blue and gray value over a 24-bit picture's analysis box in parallel,
 * merging per-range tables under a lock. histogramStats then reduces one 256-entry table of counts
 * to the pixel count, mean, deviation, range and mode.
 */
#include "imageproc/ComputeHistogram.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/Color.h"
#include "core/ThreadPool.h"
#include "imageproc/AnalysisBox.h"

namespace vtl {

void ComputeHistogram(const TImageBuffer& image, const TSelection* selection, THistogram& out) {
    if (image.format() != PixelFormat::Rgb24) return;
    // Cleared only after the format check, so any other format leaves out untouched.
    out = THistogram{};
    const AnalysisBox box = analysisBox(image, selection);
    // Each range of rows counts into its own tables, added up afterwards: the
    // sums do not depend on how the rows were split.
    std::mutex m;
    // The max keeps a negative box width from turning into a huge byte count.
    parallelFor(box.height, 3 * static_cast<std::size_t>(std::max(box.width, 0)), [&](std::int32_t r0, std::int32_t r1) {
        THistogram part{};
        for (std::int32_t y = box.top + r0; y < box.top + r1; ++y) {
            const std::uint8_t* p = image.scanline(y) + 3 * static_cast<std::size_t>(box.left);
            for (std::int32_t x = 0; x < box.width; ++x, p += 3) {
                ++part.blue[p[0]];
                ++part.green[p[1]];
                ++part.red[p[2]];
                ++part.gray[grayValue(p[2], p[1], p[0])];
            }
        }
        std::lock_guard lock(m);
        for (std::size_t v = 0; v < 256; ++v) {
            out.blue[v] += part.blue[v];
            out.green[v] += part.green[v];
            out.red[v] += part.red[v];
            out.gray[v] += part.gray[v];
        }
    });
}

HistogramStats histogramStats(const std::array<std::uint32_t, 256>& counts) {
    HistogramStats s;
    double sum = 0;
    bool first = true;
    for (int v = 0; v < 256; ++v) {
        const std::uint32_t c = counts[static_cast<std::size_t>(v)];
        if (!c) continue;
        if (first) s.minimum = v;
        first = false;
        s.maximum = v;
        // A strictly greater count is needed to move the mode, so the lowest of equal values is
        // kept.
        if (c > counts[static_cast<std::size_t>(s.mode)]) s.mode = v;
        s.count += c;
        sum += static_cast<double>(c) * v;
    }
    if (!s.count) return s;
    s.mean = sum / static_cast<double>(s.count);
    double squares = 0;
    // Only minimum..maximum can hold non-zero counts. E.g. two pixels at 10 and two at 20 give
    // mean 15, squares 100, deviation sqrt(100 / 4) = 5 and mode 10.
    for (int v = s.minimum; v <= s.maximum; ++v) {
        const double d = v - s.mean;
        squares += counts[static_cast<std::size_t>(v)] * d * d;
    }
    s.standardDeviation = std::sqrt(squares / static_cast<double>(s.count));
    return s;
}

}  // namespace vtl
