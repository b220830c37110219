#pragma once
#include "core/ImageBuffer.h"
#include "core/Progress.h"

namespace vtl {

// Blends `other`, stretched by nearest neighbour over `image`, into `image`:
// each byte becomes round(a * p/100 + b * (100-p)/100), ties to even, clamped
// to 0..255 (a from `image`, b from the stretched `other`). Only 24-bit
// pictures are blended; false when nothing was done. A partner that is not
// 24-bit is refused with an ImageError: stretching it would copy bits, not
// pixels.
bool BlendWith(TImageBuffer& image, const TImageBuffer& other, int p, const ProgressFn& progress = {});

}  // namespace vtl
