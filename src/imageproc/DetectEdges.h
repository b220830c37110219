#pragma once
#include "core/ImageBuffer.h"
#include "core/Progress.h"

namespace vtl {

// Settings of the Shen-Castan detector; the defaults are the Edge detection command's.
struct EdgeSettings {
    int window = 7;           // side of the square over which the adaptive gradient is taken (odd, 1..51)
    bool hysteresis = true;   // trace from the high threshold down to half of it
    float smoothing = 0.9f;   // b of the exponential filter, 0 < b < 1
    double ratio = 0.99;      // share of the pixels at or below the high threshold
};

// 24-bit pictures become a 1-bit edge map of the same size (black on the
// edges) by the Shen-Castan detector with the infinite symmetric exponential
// filter; other formats are left alone. Progress is reported after each of six
// stages.
void DetectEdges(TImageBuffer& image, const EdgeSettings& settings = {}, const ProgressFn& progress = {});

}  // namespace vtl
