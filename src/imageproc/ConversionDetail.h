#pragma once
// Helpers shared by the conversions that change the pixel format.
#include <utility>

#include "core/ImageBuffer.h"

namespace vtl::detail {

// `converted` takes the place of `image` with the resolution and the alpha
// channel (same size) of the picture it was made from.
inline void replaceKeepingAlpha(TImageBuffer& image, TImageBuffer converted) {
    converted.dpiX = image.dpiX;
    converted.dpiY = image.dpiY;
    if (image.hasAlpha()) converted.setAlpha(std::move(image.alpha()));
    image = std::move(converted);
}

// Progress of the conversions to black and white: trunc((row + 1) * 100 / (rows + 0.5)).
inline int rowPercent(std::int32_t row, std::int32_t rows) {
    return static_cast<int>((row + 1) * 100.0 / (rows + 0.5));
}

}  // namespace vtl::detail
