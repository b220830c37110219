#pragma once
// Small pictures for the processor tests.
#include <cstdint>
#include <vector>

#include "core/ImageBuffer.h"
#include "core/Selection.h"

namespace vtl::test {

inline void setPx(TImageBuffer& b, int x, int y, std::uint8_t bl, std::uint8_t g, std::uint8_t r) {
    std::uint8_t* p = b.scanline(y) + 3 * x;
    p[0] = bl;
    p[1] = g;
    p[2] = r;
}

struct Px {
    int b, g, r;
    friend bool operator==(const Px&, const Px&) = default;
};
inline Px px(const TImageBuffer& b, int x, int y) {
    const std::uint8_t* p = b.scanline(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

// Every pixel different, so that a misplaced pixel shows.
inline TImageBuffer gradient(int w, int h) {
    TImageBuffer b(w, h, PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPx(b, x, y, static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(y * 5 + 3),
                  static_cast<std::uint8_t>((x * 13 + y * 11) & 0xFF));
    return b;
}

inline TImageBuffer checker(int w, int h) {
    TImageBuffer b(w, h, PixelFormat::Bw1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.setBit(x, y, ((x * 3 + y * 5) % 7) < 3);
    return b;
}

inline TSelection rectSelection(int imgW, int imgH, int x0, int y0, int w, int h) {
    TSelection s;
    s.mask.allocate(imgW, imgH);
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) s.mask.set(x, y);
    s.mask.recomputeBox();
    s.selected = true;
    return s;
}

// The even-odd fill of an ellipse, by hand: (x-cx)^2/rx^2 + (y-cy)^2/ry^2 <= 1.
inline TSelection ellipseSelection(int imgW, int imgH, double cx, double cy, double rx, double ry) {
    TSelection s;
    s.mask.allocate(imgW, imgH);
    for (int y = 0; y < imgH; ++y)
        for (int x = 0; x < imgW; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) s.mask.set(x, y);
        }
    s.mask.recomputeBox();
    s.selected = true;
    return s;
}

// A hash of the used bytes of every row and of the size: a fixed result in one number.
inline std::uint64_t pixelHash(const TImageBuffer& b) {
    std::uint64_t h = 1469598103934665603ull;
    const std::size_t used = TImageBuffer::rowBytesFor(b.width(), b.bitsPerPixel());
    for (int y = 0; y < b.height(); ++y)
        for (std::size_t i = 0; i < used; ++i) h = (h ^ b.scanline(y)[i]) * 1099511628211ull;
    return h ^ (static_cast<std::uint64_t>(b.width()) << 32) ^ static_cast<std::uint64_t>(b.height());
}

// Noise, so that every interpolation weight shows in the bytes.
inline TImageBuffer noisePicture(int w, int h, PixelFormat f) {
    TImageBuffer b(w, h, f);
    std::uint32_t s = 12345;
    for (int y = 0; y < h; ++y)
        for (std::size_t i = 0; i < b.rowBytes(); ++i) {
            s = s * 1664525u + 1013904223u;
            b.scanline(y)[i] = static_cast<std::uint8_t>(s >> 24);
        }
    return b;
}

}  // namespace vtl::test
