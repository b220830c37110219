#include "imageproc/ColorConversions.h"

#include <cstddef>

#include "core/ThreadPool.h"

namespace vtl {

void InvertColors(TImageBuffer& image, const ProgressFn& progress) {
    if (image.empty()) return;
    const std::int32_t h = image.height();
    if (image.format() == PixelFormat::Rgb24) {
        const std::size_t bytes = static_cast<std::size_t>(image.width()) * 3;
        parallelRows(h, bytes, progress, [&](std::int32_t y) {
            std::uint8_t* p = image.scanline(y);
            for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
        });
    } else if (image.format() == PixelFormat::Bw1) {
        // The row's padding bits stay as they are.
        const std::size_t whole = static_cast<std::size_t>(image.width()) / 8;
        const int rest = image.width() % 8;
        const auto restMask = static_cast<std::uint8_t>(0xFF00u >> rest);
        parallelRows(h, whole + 1, progress, [&](std::int32_t y) {
            std::uint8_t* p = image.scanline(y);
            for (std::size_t i = 0; i < whole; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
            if (rest) p[whole] ^= restMask;
        });
    }
}

}  // namespace vtl
