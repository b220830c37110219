#pragma once
#include <array>
#include <cstdint>

#include "core/ImageBuffer.h"
#include "core/Selection.h"

namespace vtl {

// For each value 0..255, how many pixels have that red, green, blue and gray.
struct THistogram {
    std::array<std::uint32_t, 256> red{}, green{}, blue{}, gray{};
};

// 24-bit pictures: clears `out` and counts every pixel of the selection's
// bounding box (the whole picture without a selection). Other formats leave
// `out` as it was.
void ComputeHistogram(const TImageBuffer& image, const TSelection* selection, THistogram& out);

// What one channel's counters say about its pixels. Without pixels everything is 0.
struct HistogramStats {
    std::uint64_t count = 0;
    double mean = 0;
    double standardDeviation = 0;  // of the pixels themselves (divided by count)
    int minimum = 0, maximum = 0;
    int mode = 0;  // the most frequent value, the lowest of equals
};
HistogramStats histogramStats(const std::array<std::uint32_t, 256>& counts);

}  // namespace vtl
