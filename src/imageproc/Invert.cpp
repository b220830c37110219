/*
 * Inverts 24-bit and 1-bit pictures and leaves every other format as it is. invertRow flips each
 * pixel byte or bit of one row. InvertColors runs it over all rows through parallelRows, and
 * invertRows applies the same change to a RowSource's rows as they are asked for.
 */
#include "imageproc/ColorConversions.h"

#include <cstddef>

#include "core/ThreadPool.h"

namespace vtl {

void invertRow(std::uint8_t* p, std::int32_t width, PixelFormat format) {
    if (format == PixelFormat::Rgb24) {
        const std::size_t bytes = static_cast<std::size_t>(width) * 3;
        for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
    } else if (format == PixelFormat::Bw1) {
        // The row's padding bits stay as they are.
        const std::size_t whole = static_cast<std::size_t>(width) / 8;
        const int rest = width % 8;
        for (std::size_t i = 0; i < whole; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
        // Flips only the top `rest` bits. For width 10, rest is 2 and 0xFF00 >> 2 = 0x3FC0, which
        // narrows to 0xC0.
        if (rest) p[whole] ^= static_cast<std::uint8_t>(0xFF00u >> rest);
    }
}

void InvertColors(TImageBuffer& image, const ProgressFn& progress) {
    if (image.empty()) return;
    if (image.format() != PixelFormat::Rgb24 && image.format() != PixelFormat::Bw1) return;
    const std::int32_t w = image.width();
    const PixelFormat f = image.format();
    // A 1-bit row is counted as width / 8 + 1 bytes.
    parallelRows(image.height(), f == PixelFormat::Rgb24 ? static_cast<std::size_t>(w) * 3 : static_cast<std::size_t>(w) / 8 + 1,
                 progress, [&](std::int32_t y) { invertRow(image.scanline(y), w, f); });
}

std::unique_ptr<RowSource> invertRows(std::unique_ptr<RowSource> src) {
    const std::int32_t w = src->width();
    const PixelFormat f = src->format();
    // w and f are captured by value, so the lambda does not depend on src after it is moved into
    // ChangedRows.
    return std::make_unique<ChangedRows>(std::move(src), [w, f](std::uint8_t* row) { invertRow(row, w, f); });
}

}  // namespace vtl
