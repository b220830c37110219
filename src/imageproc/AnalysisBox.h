#pragma once
#include <algorithm>
#include <cstdint>

#include "core/ImageBuffer.h"
#include "core/Selection.h"

namespace vtl {

// The rectangle the analysing operations look at: the selection's bounding
// box clipped to the picture (its mask is not applied), or the whole picture
// when nothing is selected. Width or height may come out 0.
struct AnalysisBox {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
};

inline AnalysisBox analysisBox(const TImageBuffer& image, const TSelection* selection) {
    if (!selection || !selection->active()) return {0, 0, image.width(), image.height()};
    const TSelectionMask& m = selection->mask;
    const std::int32_t l = std::max(0, m.x1), t = std::max(0, m.y1);
    const std::int32_t r = std::min(image.width() - 1, m.x2), b = std::min(image.height() - 1, m.y2);
    return {l, t, std::max(0, r - l + 1), std::max(0, b - t + 1)};
}

}  // namespace vtl
