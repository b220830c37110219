/*
 * Splits a 24-bit picture into three 24-bit grey pictures of the same size: red, green and blue,
 * or hue, saturation and value scaled to 0..255. Each output pixel repeats one grey level in all
 * three bytes, and progress is reported after each row.
 */
#include "imageproc/SplitChannels.h"

#include "core/Color.h"

namespace vtl {
namespace {

// Progress of the splits: trunc(row * 100 / height).
void rowDone(const ProgressFn& progress, std::int32_t row, std::int32_t height) {
    // The 64-bit product cannot overflow on tall pictures; with a height of 4 the rows report 0,
    // 25, 50, 75, so 100 is never reported here.
    if (progress) progress(static_cast<int>(static_cast<std::int64_t>(row) * 100 / height));
}

void put(std::uint8_t* row, std::int32_t x, std::uint8_t v) {
    row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
}

}  // namespace

void SplitRGB(const TImageBuffer& image, TImageBuffer& red, TImageBuffer& green, TImageBuffer& blue,
              const ProgressFn& progress) {
    // Any other format returns without allocating or touching the three outputs.
    if (image.format() != PixelFormat::Rgb24) return;
    const std::int32_t w = image.width(), h = image.height();
    red.allocate(w, h, PixelFormat::Rgb24);
    green.allocate(w, h, PixelFormat::Rgb24);
    blue.allocate(w, h, PixelFormat::Rgb24);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* s = image.scanline(y);
        std::uint8_t* r = red.scanline(y);
        std::uint8_t* g = green.scanline(y);
        std::uint8_t* b = blue.scanline(y);
        for (std::int32_t x = 0; x < w; ++x, s += 3) {
            // Source bytes are in blue, green, red order, so s[0] goes to the blue picture.
            put(b, x, s[0]);
            put(g, x, s[1]);
            put(r, x, s[2]);
        }
        rowDone(progress, y, h);
    }
}

void SplitHSV(const TImageBuffer& image, TImageBuffer& hue, TImageBuffer& saturation, TImageBuffer& value,
              const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24) return;
    const std::int32_t w = image.width(), h = image.height();
    hue.allocate(w, h, PixelFormat::Rgb24);
    saturation.allocate(w, h, PixelFormat::Rgb24);
    value.allocate(w, h, PixelFormat::Rgb24);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* s = image.scanline(y);
        std::uint8_t* hr = hue.scanline(y);
        std::uint8_t* sr = saturation.scanline(y);
        std::uint8_t* vr = value.scanline(y);
        for (std::int32_t x = 0; x < w; ++x, s += 3) {
            const Hsv c = rgbToHsv(s[2], s[1], s[0]);
            // Whole-number arithmetic: the exact quotients (33 -> 85) are not lost to rounding.
            put(hr, x, static_cast<std::uint8_t>(c.h * 255 / 359));
            // A saturation or value of 99 gives 255, and 50 gives 128 (12750 / 99 truncated).
            put(sr, x, static_cast<std::uint8_t>(c.s * 255 / 99));
            put(vr, x, static_cast<std::uint8_t>(c.v * 255 / 99));
        }
        rowDone(progress, y, h);
    }
}

}  // namespace vtl
