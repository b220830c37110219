#pragma once
#include "core/Color.h"
#include "core/ImageBuffer.h"

namespace vtl {

// Fills every pixel of `image` with `c` (1-bit: white when c > 0, else black).
void fillImage(TImageBuffer& image, TColor c);

}  // namespace vtl
