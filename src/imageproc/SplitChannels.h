#pragma once
#include "core/ImageBuffer.h"
#include "core/Progress.h"

namespace vtl {

// 24-bit pictures: each target becomes a 24-bit gray picture of the source's
// size holding one channel in all three bytes; the whole picture, whatever the
// selection. Other formats leave the targets as they were.

// Red, green and blue bytes.
void SplitRGB(const TImageBuffer& image, TImageBuffer& red, TImageBuffer& green, TImageBuffer& blue,
              const ProgressFn& progress = {});

// Integer HSV, stretched to 0..255: hue h * 255 / 359, saturation s * 255 / 99,
// value v * 255 / 99, truncated.
void SplitHSV(const TImageBuffer& image, TImageBuffer& hue, TImageBuffer& saturation, TImageBuffer& value,
              const ProgressFn& progress = {});

}  // namespace vtl
