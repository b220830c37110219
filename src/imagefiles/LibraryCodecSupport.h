#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ImageBuffer.h"
#include "core/RowSource.h"

// Helpers shared by the codecs built on Debian's image libraries.
namespace vtl::libcodec {

// a * b, or ImageError naming `what` when the product does not fit.
std::size_t checkedMul(std::size_t a, std::size_t b, const std::string& what);

// checkedDimensions, and also refuses a picture whose pixels would exceed
// what a picture buffer may hold, with the format named in the message.
void checkPictureSize(std::int64_t width, std::int64_t height, int bitsPerPixel, const char* format);

// Calls write(rows, alphaRows) with the rows of a picture and those of its
// alpha channel, or null when it has none: writers that carry alpha take both.
template <class Write>
void withPictureRows(const TImageBuffer& image, Write write) {
    PictureRows rows(image);
    if (const TImageBuffer* a = image.alphaChannel()) {
        PictureRows alphaRows(*a);
        write(rows, &alphaRows);
    } else {
        write(rows, static_cast<RowSource*>(nullptr));
    }
}

// Clears the padding bits after the last pixel of a 1-bit row so that equal
// pictures compare equal byte for byte.
void clearBw1Padding(std::uint8_t* row, std::int32_t width);

// Dots per inch from a density in dots per metre, and back (0 = unknown).
double dpiFromPerMetre(double perMetre);
std::uint32_t perMetreFromDpi(double dpi);

}  // namespace vtl::libcodec
