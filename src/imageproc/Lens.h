#pragma once
#include "core/ImageBuffer.h"
#include "core/Progress.h"

namespace vtl {

struct LensSettings {
    int x = 0, y = 0;           // centre, picture pixels
    int width = 0, height = 0;  // the lens's extent
    double refraction = 1.7;    // index n; below 1 counts as 1
};

// The dialog's refraction box holds k with n = k / 10 + 1.
constexpr double lensRefraction(int box) { return box / 10.0 + 1.0; }

// Looks at the picture through an ellipsoidal lens of the given index: inside
// the ellipse inscribed in the lens's box each pixel shows the point where the
// ray through it, refracted at the lens's surface, meets the picture.
// 24-bit only.
void Lens(TImageBuffer& image, const LensSettings& settings, const ProgressFn& progress = {});

}  // namespace vtl
