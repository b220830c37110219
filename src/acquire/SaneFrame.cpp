/*
 * Checks a frame's parameters before any data is read, and converts each received row into the
 * program's picture layout. 1-bit line art stays packed with its bits inverted. Every other frame
 * becomes three bytes per pixel, stored blue, green, red. sample() brings one sample of any
 * accepted depth down to 8 bits.
 */
#include "acquire/SaneFrame.h"

#include <cstring>

namespace vtl {
namespace {

// A row longer than this is not a scanner's: 1 Mi pixels of three 16-bit
// samples need 6 MiB.
constexpr std::int64_t kMaxBytesPerLine = 64ll << 20;

std::uint8_t sample(const std::uint8_t* row, std::int64_t i, int depth) {
    switch (depth) {
    // Bits are packed most significant first: pixel 10 is bit 5 of byte 1.
    case 1: return (row[i >> 3] >> (7 - (i & 7))) & 1 ? 255 : 0;
    case 8: return row[i];
    default: {  // 16 bits in the machine's byte order; keep the high byte
        std::uint16_t v;
        std::memcpy(&v, row + 2 * i, 2);
        return static_cast<std::uint8_t>(v >> 8);
    }
    }
}

}  // namespace

std::string SaneFrame::check() const {
    if (depth != 1 && depth != 8 && depth != 16) return "a sample depth of " + std::to_string(depth) + " bits";
    if (pixelsPerLine < 0 || pixelsPerLine > kMaxImageDimension)
        return "a width of " + std::to_string(pixelsPerLine) + " pixels";
    // A height of -1 passes, because the device does not know it yet.
    if (lines < -1 || lines > kMaxImageDimension) return "a height of " + std::to_string(lines) + " lines";
    // The row's bits are rounded up to whole bytes: 100 RGB pixels of 16 bits need 600 bytes, and
    // 10 line-art pixels need 2. Padding beyond that is accepted.
    const std::int64_t needed = (pixelsPerLine * channels() * depth + 7) / 8;
    if (bytesPerLine < needed || bytesPerLine > kMaxBytesPerLine)
        return "rows of " + std::to_string(bytesPerLine) + " bytes for " + std::to_string(pixelsPerLine) + " pixels";
    return {};
}

void convertSaneRow(const SaneFrame& f, const std::uint8_t* src, std::uint8_t* dst, std::int32_t width) {
    if (f.target() == PixelFormat::Bw1) {
        // For a width of 10 this is 2 bytes; the mask 0xFF00 >> 2 then keeps 0xC0 of the last
        // byte, the two real pixels.
        const std::size_t bytes = (static_cast<std::size_t>(width) + 7) / 8;
        for (std::size_t i = 0; i < bytes; ++i) dst[i] = static_cast<std::uint8_t>(~src[i]);
        // Bits past the last pixel stay 0, as everywhere else in our pictures.
        if (width % 8) dst[bytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> (width % 8));
        return;
    }
    switch (f.kind) {
    case SaneFrame::Kind::Gray:
        for (std::int32_t x = 0; x < width; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = sample(src, x, f.depth);
        break;
    case SaneFrame::Kind::Rgb:
        for (std::int32_t x = 0; x < width; ++x) {
            // SANE sends red, green and blue in that order; they land at offsets 2, 1 and 0.
            dst[3 * x + 2] = sample(src, 3 * std::int64_t{x}, f.depth);
            dst[3 * x + 1] = sample(src, 3 * std::int64_t{x} + 1, f.depth);
            dst[3 * x] = sample(src, 3 * std::int64_t{x} + 2, f.depth);
        }
        break;
    case SaneFrame::Kind::Red:
    case SaneFrame::Kind::Green:
    case SaneFrame::Kind::Blue: {
        // A single-colour pass fills its own byte of each pixel and leaves the other two as
        // earlier passes wrote them.
        const int c = f.kind == SaneFrame::Kind::Red ? 2 : f.kind == SaneFrame::Kind::Green ? 1 : 0;
        for (std::int32_t x = 0; x < width; ++x) dst[3 * x + c] = sample(src, x, f.depth);
        break;
    }
    }
}

}  // namespace vtl
