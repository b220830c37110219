/*
 * Turns a 1-bit black-and-white picture into 24-bit RGB, where a set bit becomes white and a clear
 * bit black, and keeps its alpha channel. A table built at compile time holds 24 output bytes for
 * each of the 256 source bytes, so each row is a run of copies. Other formats and empty pictures
 * are left unchanged.
 */
#include <array>
#include <cstring>

#include "imageproc/ColorConversions.h"
#include "imageproc/ConversionDetail.h"

namespace vtl {
namespace {

// The 8 pixels (24 bytes) of every byte of a black-and-white row.
using Expansion = std::array<std::array<std::uint8_t, 24>, 256>;

constexpr Expansion makeExpansion() {
    Expansion t{};
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < 8; ++k) {
            // Bits are read from the most significant down, so the first pixel of a byte is its
            // top bit.
            const std::uint8_t c = (v >> (7 - k)) & 1 ? 255 : 0;
            for (int i = 0; i < 3; ++i) t[static_cast<std::size_t>(v)][static_cast<std::size_t>(3 * k + i)] = c;
        }
    return t;
}
constexpr Expansion kExpansion = makeExpansion();

}  // namespace

void PromoteTo24Bit(TImageBuffer& image, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Bw1 || image.empty()) return;
    const std::int32_t w = image.width(), h = image.height();
    const std::size_t whole = static_cast<std::size_t>(w) / 8;
    // A partial last byte gives 3 bytes per leftover pixel: width 10 copies one whole expansion,
    // then 6 bytes from the second.
    const std::size_t rest = static_cast<std::size_t>(w % 8) * 3;
    TImageBuffer out(w, h, PixelFormat::Rgb24);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* s = image.scanline(y);
        std::uint8_t* d = out.scanline(y);
        for (std::size_t i = 0; i < whole; ++i, d += 24) std::memcpy(d, kExpansion[s[i]].data(), 24);
        if (rest) std::memcpy(d, kExpansion[s[whole]].data(), rest);
        reportProgress(progress, y, 0, h);
    }
    detail::replaceKeepingAlpha(image, std::move(out));
}

}  // namespace vtl
