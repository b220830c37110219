/*
 * Blends a second 24-bit picture into the current one. The partner is first stretched by nearest
 * neighbour into a buffer of the picture's size. Each byte is then mixed with the weights p/100
 * and (100-p)/100, rounded and clamped.
 */
#include "imageproc/Merge.h"

#include <algorithm>
#include <cmath>

#include "core/ImageError.h"
#include "imageproc/Resample.h"

namespace vtl {

bool BlendWith(TImageBuffer& image, const TImageBuffer& other, int p, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return false;
    if (other.format() != PixelFormat::Rgb24)
        throw ImageError(other.format() == PixelFormat::Bw1
                             ? "a black-and-white picture cannot be merged into a colour picture; "
                               "convert it to true colour first"
                             : "only a 24-bit colour picture can be merged into a colour picture");
    // An empty partner is not an error: the picture is left unchanged and false is returned.
    if (other.empty()) return false;
    TImageBuffer stretched(image.width(), image.height(), PixelFormat::Rgb24);
    // Because stretched has the picture's size, its rows line up byte for byte with the picture's.
    stretchNearest(other, stretched);
    const double own = p / 100.0;
    const double rest = (100 - p) / 100.0;
    const std::size_t bytes = 3 * static_cast<std::size_t>(image.width());
    for (std::int32_t y = 0; y < image.height(); ++y) {
        std::uint8_t* a = image.scanline(y);
        const std::uint8_t* b = stretched.scanline(y);
        for (std::size_t i = 0; i < bytes; ++i) {
            // nearbyint rounds in the default mode: to nearest, ties to even (127.5 -> 128).
            const double v = std::nearbyint(a[i] * own + b[i] * rest);
            // The clamp matters when p lies outside 0..100. With p = 150, a = 200 and b = 0, the
            // sum is 300, which becomes 255.
            a[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
        reportProgress(progress, y, 0, image.height());
    }
    return true;
}

}  // namespace vtl
