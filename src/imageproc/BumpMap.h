#pragma once
#include "core/Color.h"
#include "core/ImageBuffer.h"
#include "core/Progress.h"

namespace vtl {

struct BumpSettings {
    int x = 0, y = 0;            // the light's centre, picture pixels
    int width = 0, height = 0;   // the light's extent; 0 leaves the picture alone
    Rgb color{255, 255, 255};    // the light's colour
    int quantity = 0;            // percent of the source kept, 0..100
};

// The relief of the picture's gray values lit by a round light: each pixel's
// gray gradient, offset by its distance from the light's centre, picks a
// value of the light table (bright where the two balance). 24-bit only.
void BumpMap(TImageBuffer& image, const BumpSettings& settings, const ProgressFn& progress = {});

}  // namespace vtl
