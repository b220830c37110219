#include "Rotate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vtl {
namespace {

constexpr std::array<std::uint8_t, 256> makeBitReverse() {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (i & (1 << b)) r |= 0x80 >> b;
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r);
    }
    return t;
}
constexpr std::array<std::uint8_t, 256> kBitReverse = makeBitReverse();

void mirrorBitsRow(std::uint8_t* row, std::int32_t width) {
    const std::size_t n = (static_cast<std::size_t>(width) + 7) / 8;
    std::reverse(row, row + n);
    for (std::size_t i = 0; i < n; ++i) row[i] = kBitReverse[row[i]];
    // The last byte's unused low bits now sit at the front: shift them out.
    const int sh = width % 8 ? 8 - width % 8 : 0;
    if (!sh) return;
    for (std::size_t i = 0; i + 1 < n; ++i)
        row[i] = static_cast<std::uint8_t>((row[i] << sh) | (row[i + 1] >> (8 - sh)));
    row[n - 1] = static_cast<std::uint8_t>(row[n - 1] << sh);
}

template <int CH>
void mirrorBytesRow(std::uint8_t* row, std::int32_t width) {
    std::uint8_t* l = row;
    std::uint8_t* r = row + static_cast<std::size_t>(width - 1) * CH;
    for (; l < r; l += CH, r -= CH)
        for (int c = 0; c < CH; ++c) std::swap(l[c], r[c]);
}

void flipOne(TImageBuffer& img, bool horizontal) {
    if (img.empty()) return;
    if (!horizontal) {
        std::vector<std::uint8_t> tmp(img.rowBytes());
        for (std::int32_t y = 0, z = img.height() - 1; y < z; ++y, --z) {
            std::memcpy(tmp.data(), img.scanline(y), img.rowBytes());
            std::memcpy(img.scanline(y), img.scanline(z), img.rowBytes());
            std::memcpy(img.scanline(z), tmp.data(), img.rowBytes());
        }
        return;
    }
    for (std::int32_t y = 0; y < img.height(); ++y) {
        switch (img.format()) {
        case PixelFormat::Bw1: mirrorBitsRow(img.scanline(y), img.width()); break;
        case PixelFormat::Rgb24: mirrorBytesRow<3>(img.scanline(y), img.width()); break;
        case PixelFormat::Gray8: mirrorBytesRow<1>(img.scanline(y), img.width()); break;
        default: break;
        }
    }
}

}  // namespace

void flipPicture(TImageBuffer& image, bool horizontal) {
    if (image.format() != PixelFormat::Rgb24 && image.format() != PixelFormat::Bw1) return;
    flipOne(image, horizontal);
    if (image.hasAlpha()) flipOne(image.alpha(), horizontal);
}

}  // namespace vtl
