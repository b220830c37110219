/*
 * Shared helpers for the library-backed codecs: overflow-checked sizes and a picture-size limit
 * that throw ImageError, masking of 1-bit row padding, and conversion between dots per metre and
 * dots per inch.
 */
#include "imagefiles/LibraryCodecSupport.h"

#include "imagefiles/Codec.h"
#include "core/ImageError.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vtl::libcodec {

std::size_t checkedMul(std::size_t a, std::size_t b, const std::string& what) {
    // Comparing b with max / a catches the overflow before multiplying; a zero a can never
    // overflow.
    if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a) throw ImageError(what + ": size overflows");
    return a * b;
}

void checkPictureSize(std::int64_t width, std::int64_t height, int bitsPerPixel, const char* format) {
    checkedDimensions(width, height, format);
    // Both factors are below 2^21 here, so the product cannot overflow.
    const std::uint64_t bytes = static_cast<std::uint64_t>(TImageBuffer::rowBytesFor(width, bitsPerPixel)) *
                                static_cast<std::uint64_t>(height);
    if (bytes > kMaxImageBytes)
        throw ImageError(std::string(format) + ": picture too large (" + std::to_string(width) + " x " +
                         std::to_string(height) + ")");
}

void clearBw1Padding(std::uint8_t* row, std::int32_t width) {
    const int used = width & 7;
    // Width 10 leaves 2 pixels in byte 1: 0xFF00 >> 2 narrows to 0xC0, keeping those two bits and
    // clearing the six after them.
    if (used) row[width >> 3] &= static_cast<std::uint8_t>(0xFF00u >> used);
}

// 0.0254 metres per inch: 11811 per metre gives about 300 dpi.
double dpiFromPerMetre(double perMetre) { return perMetre > 0 ? perMetre * 0.0254 : 0; }

std::uint32_t perMetreFromDpi(double dpi) {
    // Written as !(dpi > 0) so that NaN also maps to 0.
    if (!(dpi > 0)) return 0;
    const double v = std::round(dpi / 0.0254);
    // 300 dpi rounds to 11811; anything above 4e9 is clamped so the result fits in 32 bits.
    return v > 4e9 ? 4000000000u : static_cast<std::uint32_t>(v);
}

}  // namespace vtl::libcodec
