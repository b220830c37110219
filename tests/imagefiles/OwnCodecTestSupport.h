/*
 * Gives the tests of the own codecs sample pictures, pixel access, codec lookup by extension, and
 * file and shell helpers. setPixel stores three bytes per pixel in blue, green, red order. pixel
 * reads those bytes back in the same order, or reads a one-bit picture as black or white, and
 * takes alpha from the alpha plane when there is one. encode and decode find the codec for an
 * extension and throw ImageError when there is none. The remaining helpers let a test pass files
 * to the convert tool and read its output back.
 */
#pragma once
// Pictures, pixel access and ImageMagick helpers for the tests of our own coders.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "imagefiles/Codec.h"
#include "core/ImageError.h"
#include "imagefiles/LzwSlots.h"
#include "imagefiles/OwnCodecs.h"

namespace vtl::owntest {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

// Any format other than Bw1 is read as three bytes per pixel. Without an alpha plane the alpha
// stays 255.
inline Rgba pixel(const TImageBuffer& img, int x, int y) {
    Rgba p;
    if (img.format() == PixelFormat::Bw1) {
        p.r = p.g = p.b = img.bit(x, y) ? 255 : 0;
    } else {
        const std::uint8_t* s = img.scanline(y) + 3 * x;
        p = {s[2], s[1], s[0], 255};
    }
    if (const TImageBuffer* a = img.alphaChannel()) p.a = a->scanline(y)[x];
    return p;
}

// Only three-byte pixels are written. The cast keeps only the low eight bits, so 300 is stored as
// 44.
inline void setPixel(TImageBuffer& img, int x, int y, int r, int g, int b) {
    std::uint8_t* s = img.scanline(y) + 3 * x;
    s[0] = static_cast<std::uint8_t>(b);
    s[1] = static_cast<std::uint8_t>(g);
    s[2] = static_cast<std::uint8_t>(r);
}

// An odd-sized picture (odd widths exercise row padding) of a handful of colours.
inline TImageBuffer fewColours(int w = 29, int h = 13) {
    TImageBuffer img(w, h, PixelFormat::Rgb24);
    static const int pal[6][3] = {{0, 0, 0}, {255, 255, 255}, {200, 30, 40}, {10, 180, 90}, {20, 40, 250}, {255, 200, 0}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The palette index for x = 4, y = 1 is (4 / 3 + 2 + 4 % 5) % 6 = (1 + 2 + 4) % 6 = 1,
            // which is white.
            const int* c = pal[(x / 3 + y * 2 + (x * y) % 5) % 6];
            setPixel(img, x, y, c[0], c[1], c[2]);
        }
    return img;
}

// Every pixel its own colour, more than 256 in all.
inline TImageBuffer manyColours(int w = 31, int h = 17) {
    TImageBuffer img(w, h, PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) setPixel(img, x, y, (x * 8 + y) & 255, (y * 15 + x * 3) & 255, (x * y * 7 + 13) & 255);
    return img;
}

inline TImageBuffer blackWhite(int w = 27, int h = 11) {
    TImageBuffer img(w, h, PixelFormat::Bw1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setBit(x, y, ((x ^ y) % 3) == 0 || x == 0);
    return img;
}

inline TImageBuffer withAlpha(TImageBuffer img) {
    TImageBuffer& a = img.alpha();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) a.scanline(y)[x] = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
    return img;
}

inline Bytes encode(const TImageBuffer& img, const std::string& ext, const SaveParams& params = {}) {
    const CodecEntry* c = codecForWrite(ext);
    if (!c) throw ImageError("no writer for " + ext);
    return encodeToBytes(*c, img, params, ext);
}

inline TImageBuffer decode(const Bytes& data, const std::string& ext, const ProgressFn& progress = nullptr) {
    const CodecEntry* c = codecForRead(ext);
    if (!c) throw ImageError("no reader for " + ext);
    return c->read(data, progress);
}

// Makes sure the GIF slots are filled for the tests that need them.
struct GifSlots {
    // A test that holds one of these gets the coders installed before it encodes anything.
    GifSlots() { installLzwCoders(); }
};

// True when the shell finds a convert command. The command's output is discarded.
inline bool haveImageMagick() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

inline std::string tmpPath(const std::string& name) { return std::string(VTL_TEST_TMP) + "/own_" + name; }

// A file that cannot be opened gives empty Bytes.
inline Bytes readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline void writeFile(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Error output is discarded. The result is true only for exit status 0.
inline bool run(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()) == 0; }

}  // namespace vtl::owntest
