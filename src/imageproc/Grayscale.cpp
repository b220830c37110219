/*
 * Turns a 24-bit picture gray in place by handing each row to grayRow through parallelRows; other
 * formats and empty pictures are left unchanged.
 */
#include "core/ThreadPool.h"
#include "imageproc/ColorConversions.h"
#include "imageproc/GrayRows.h"

namespace vtl {

void MakeGray(TImageBuffer& image, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    const std::int32_t h = image.height();
    parallelRows(h, static_cast<std::size_t>(image.width()) * 3, progress,
                 [&](std::int32_t y) { detail::grayRow(image.scanline(y), image.width()); });
}

}  // namespace vtl
