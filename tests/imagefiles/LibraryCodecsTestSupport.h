/*
 * Shared helpers for the library codec tests. makeRgb, makeBw and withAlpha build fixed test
 * pictures. encodeAs and decodeAs pick codecs by extension and throw std::runtime_error when none
 * matches. maxDifference, meanDifference and asRgb compare results. scratch, the file helpers and
 * the PNM reader and writer exchange files with outside tools such as convert. LzwCodersInstalled
 * installs the program's LZW coders both before and after each test.
 */
#pragma once
// Fixtures and helpers for the tests of the codecs on Debian's libraries.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "imagefiles/Codec.h"
#include "core/ImageBuffer.h"
#include "core/ImageError.h"
#include "imagefiles/LzwSlots.h"

namespace vtl::testing {

// A colour picture with smooth areas, edges and every byte value in play;
// odd sizes so row padding and partial strips are exercised.
inline TImageBuffer makeRgb(int w = 37, int h = 23, bool checker = true) {
    TImageBuffer img(w, h, PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = img.scanline(y);
        for (int x = 0; x < w; ++x) {
            // Red runs from 0 to 255 along the row: for w = 37, x = 36 gives 36 * 255 / 36 = 255.
            // A width of 1 divides by 1 instead of 0.
            p[3 * x] = static_cast<std::uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
            p[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
            // With checker set, blue alternates between 200 and 40 in 4x4 blocks. Otherwise it is
            // the smooth ramp (x + y) * 2, at most 116 for the default 37x23 size.
            p[3 * x + 2] = checker ? static_cast<std::uint8_t>(((x / 4 + y / 4) & 1) ? 200 : 40)
                                   : static_cast<std::uint8_t>((x + y) * 2);
        }
    }
    return img;
}

inline TImageBuffer makeBw(int w = 37, int h = 23) {
    TImageBuffer img(w, h, PixelFormat::Bw1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setBit(x, y, ((x * x + 3 * y) % 7) < 3);
    return img;
}

inline TImageBuffer withAlpha(TImageBuffer img) {
    // img is a copy, so the caller's picture keeps no alpha. The loop writes into the plane that
    // alpha() returns by reference.
    TImageBuffer& a = img.alpha();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) a.scanline(y)[x] = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
    return img;
}

inline Bytes encodeAs(const std::string& ext, const TImageBuffer& img, const SaveParams& params = {}) {
    const CodecEntry* c = codecForWrite(ext);
    if (!c) throw std::runtime_error("no writer for " + ext);
    return encodeToBytes(*c, img, params, ext);
}

inline TImageBuffer decodeAs(const std::string& ext, const Bytes& data) {
    const CodecEntry* c = codecForRead(ext);
    if (!c) throw std::runtime_error("no reader for " + ext);
    // Passes an empty progress callback.
    return c->read(ByteView(data.data(), data.size()), {});
}

// Largest difference of any colour byte; sizes and formats must agree.
inline int maxDifference(const TImageBuffer& a, const TImageBuffer& b) {
    // 1000 lies outside any byte difference, so a size or format mismatch fails every bound the
    // tests use.
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format()) return 1000;
    int worst = 0;
    // Non-Rgb24 rows are compared as packed bits, (w + 7) / 8 bytes per row. For width 37 that is
    // 5 bytes, including the padding bits of the last byte.
    const std::size_t n = a.format() == PixelFormat::Rgb24 ? static_cast<std::size_t>(a.width()) * 3
                                                            : static_cast<std::size_t>(a.width() + 7) / 8;
    for (int y = 0; y < a.height(); ++y)
        for (std::size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(a.scanline(y)[i] - b.scanline(y)[i]));
    return worst;
}

// Mean absolute difference of the colour bytes of two 24-bit pictures of one size.
inline double meanDifference(const TImageBuffer& a, const TImageBuffer& b) {
    // The format is not checked: both pictures are read as 3 bytes per pixel.
    if (a.width() != b.width() || a.height() != b.height()) return 1000;
    double sum = 0;
    const std::size_t n = static_cast<std::size_t>(a.width()) * 3;
    for (int y = 0; y < a.height(); ++y)
        for (std::size_t i = 0; i < n; ++i) sum += std::abs(a.scanline(y)[i] - b.scanline(y)[i]);
    // Divides by the number of compared bytes. For 64x48 that is 64 * 3 * 48 = 9216.
    return sum / (static_cast<double>(n) * a.height());
}

// The colour picture a 1-bit picture shows.
inline TImageBuffer asRgb(const TImageBuffer& bw) {
    TImageBuffer out(bw.width(), bw.height(), PixelFormat::Rgb24);
    for (int y = 0; y < bw.height(); ++y)
        for (int x = 0; x < bw.width(); ++x) {
            const std::uint8_t v = bw.bit(x, y) ? 255 : 0;
            out.scanline(y)[3 * x] = out.scanline(y)[3 * x + 1] = out.scanline(y)[3 * x + 2] = v;
        }
    return out;
}

inline std::string scratch(const std::string& name) {
    // The process id in the name keeps test processes that run at the same time from sharing
    // files. VTL_TEST_TMP must expand to a directory string.
    return std::string(VTL_TEST_TMP) + "/libcodecs_" + std::to_string(::getpid()) + "_" + name;
}

// std::system returns 0 only when the shell's command -v finds convert.
inline bool haveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

inline void run(const std::string& cmd) {
    // A failing ASSERT here returns only from run, not from the calling test.
    ASSERT_EQ(std::system((cmd + " 2>/dev/null").c_str()), 0) << cmd;
}

inline void writeFile(const std::string& path, const Bytes& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline Bytes readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void writePpm(const std::string& path, const TImageBuffer& img) {
    std::ostringstream s;
    s << "P6\n" << img.width() << " " << img.height() << "\n255\n";
    std::string data = s.str();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const std::uint8_t* p = img.scanline(y) + 3 * x;
            // PPM samples go red, green, blue, so pixel byte 2 is written first and byte 0 last.
            // The buffer's byte order is the reverse of the file's.
            data += static_cast<char>(p[2]);
            data += static_cast<char>(p[1]);
            data += static_cast<char>(p[0]);
        }
    writeFile(path, Bytes(data.begin(), data.end()));
}

// Reads a binary PPM (P6) or PGM (P5) of 8 bits as a 24-bit picture.
inline TImageBuffer readPnm(const std::string& path) {
    const Bytes d = readFile(path);
    // Only the first 64 bytes are parsed, so a header longer than that, such as one with comments,
    // is not read.
    std::string head(d.begin(), d.begin() + std::min<std::size_t>(d.size(), 64));
    std::istringstream s(head);
    std::string magic;
    int w = 0, h = 0, max = 0;
    s >> magic >> w >> h >> max;
    if ((magic != "P6" && magic != "P5") || max != 255) throw std::runtime_error("unexpected PNM " + path);
    // After maxval is read, tellg points at the single whitespace byte that ends the header, and
    // +1 steps past it to the samples.
    const std::size_t start = static_cast<std::size_t>(s.tellg()) + 1;
    const int ch = magic == "P6" ? 3 : 1;
    TImageBuffer img(w, h, PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = d.data() + start + (static_cast<std::size_t>(y) * w + x) * ch;
            std::uint8_t* q = img.scanline(y) + 3 * x;
            // A P5 sample fills all three bytes. A P6 pixel is reversed into the buffer's order,
            // as writePpm does.
            q[0] = p[ch == 3 ? 2 : 0];
            q[1] = p[ch == 3 ? 1 : 0];
            q[2] = p[0];
        }
    return img;
}

// Installs the program's LZW coders for the duration of a test.
class LzwCodersInstalled : public ::testing::Test {
protected:
    void SetUp() override { installLzwCoders(); }
    // Reinstalling after the test means a test that cleared the slots leaves them filled for the
    // next one.
    void TearDown() override { installLzwCoders(); }
};

}  // namespace vtl::testing
