#include "imageproc/ColorConversions.h"
#include "imageproc/GrayRows.h"

namespace vtl {

void MakeGray(TImageBuffer& image, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    const std::int32_t h = image.height();
    for (std::int32_t y = 0; y < h; ++y) {
        detail::grayRow(image.scanline(y), image.width());
        reportProgress(progress, y, 0, h);
    }
}

}  // namespace vtl
