/*
 * Converts a non-empty 24-bit picture into a new 1-bit buffer of the same size, one row at a time
 * through detail::ditherRow with progress reported after each row. The result then replaces the
 * picture through detail::replaceKeepingAlpha; any other format is left as it is.
 */
#include "imageproc/ColorConversions.h"
#include "imageproc/ConversionDetail.h"
#include "imageproc/GrayRows.h"

namespace vtl {

void DitherBW(TImageBuffer& image, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    const std::int32_t w = image.width(), h = image.height();
    TImageBuffer out(w, h, PixelFormat::Bw1);
    for (std::int32_t y = 0; y < h; ++y) {
        detail::ditherRow(image.scanline(y), w, y, out.scanline(y));
        reportProgress(progress, y, 0, h);
    }
    detail::replaceKeepingAlpha(image, std::move(out));
}

}  // namespace vtl
