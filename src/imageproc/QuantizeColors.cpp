/*
 * Reduces a 24-bit picture in place to at most n colours. Fewer than 3 colours gives a dithered
 * black-and-white picture, while other formats, counts above kMaxQuantizeColors and empty pictures
 * are left unchanged.
 */
#include "core/ColorQuantizer.h"
#include "imageproc/ColorConversions.h"

namespace vtl {

void QuantizeColors(TImageBuffer& image, int n, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24) return;
    if (n < 3) {
        DitherBW(image, progress);
        return;
    }
    if (n > kMaxQuantizeColors || image.empty()) return;
    const TColorQuantizer quantizer(image, n);
    // The gray and exact palettes map every pixel to itself.
    const bool recolor = !quantizer.keepsPicture();
    const std::int32_t h = image.height();
    for (std::int32_t y = 0; y < h; ++y) {
        if (recolor) quantizer.recolorRow(image.scanline(y), image.width());
        // Progress stays below 100: with h = 1 it reports 66.
        if (progress) progress(static_cast<int>(100.0 / (h + 0.5) * (y + 1)));
    }
}

}  // namespace vtl
