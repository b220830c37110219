/*
 * Encodes a picture as a Targa file in the sink's buffer: an 18-byte header, then rows from the
 * bottom up, optionally run-length packed per row by encodeRow, then a 26-byte footer. Each row is
 * converted to blue, green, red through rowToBgr and repacked to the chosen byte count before it
 * is written. The sink is flushed after every row.
 */
#include <vector>

#include "imagefiles/OwnCodecs.h"

namespace vtl {
namespace {

constexpr const char* kFormat = "Targa";
constexpr int kMaxTgaDimension = 65535;  // 16-bit fields

// One row as RLE packets; packets stay within the row, as readers expect.
void encodeRow(const std::uint8_t* p, std::size_t n, std::size_t bytes, Bytes& out) {
    // Compares two whole pixels, each bytes bytes long.
    auto same = [&](std::size_t a, std::size_t b) {
        for (std::size_t k = 0; k < bytes; ++k)
            if (p[a * bytes + k] != p[b * bytes + k]) return false;
        return true;
    };
    // Run packets start wherever two adjacent pixels are equal. Literal packets grow until such a
    // pair begins, the row ends or 128 pixels are reached. Example: pixels A A A B C C give 0x82
    // A, 0x00 B, 0x81 C.
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 128 && same(i, i + run)) ++run;
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), p + i * bytes, p + (i + 1) * bytes);
            i += run;
            continue;
        }
        std::size_t lit = 1;  // until two equal pixels start a run
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && same(i + lit, i + lit + 1))) ++lit;
        // The header byte holds lit minus one with the top bit clear, which marks literal pixels.
        out.push_back(static_cast<std::uint8_t>(lit - 1));
        out.insert(out.end(), p + i * bytes, p + (i + lit) * bytes);
        i += lit;
    }
}

}  // namespace

// 24-bit true colour (32-bit when the picture has alpha); 1-bit pictures as
// 8-bit grey. Rows are written bottom-up, the format's default order.
void writeTga(const TImageBuffer& image, const SaveParams& params, const std::string&, ByteSink& sink,
              const ProgressFn& progress) {
    Bytes& out = sink.bytes();
    if (image.empty()) own::fail(kFormat, "cannot write an empty picture");
    const int w = image.width(), h = image.height();
    if (w > kMaxTgaDimension || h > kMaxTgaDimension)
        own::fail(kFormat, "picture too large for Targa (at most 65535 x 65535 pixels)");
    const bool bw = image.format() == PixelFormat::Bw1;
    const TImageBuffer* alpha = bw ? nullptr : image.alphaChannel();
    const std::size_t bytes = bw ? 1 : alpha ? 4 : 3;
    const bool rle = params.tgaCompression == RleCompression::Rle;
    // Type 3 is grey and type 2 is true colour; adding 8 gives their run-length forms, 11 and 10.
    const std::uint8_t type = static_cast<std::uint8_t>((bw ? 3 : 2) + (rle ? 8 : 0));
    // ID length 0 and no colour map, followed by the map specification and the x/y origin, all
    // zero.
    out.insert(out.end(), {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    own::putLe16(out, static_cast<unsigned>(w));
    own::putLe16(out, static_cast<unsigned>(h));
    // Pixel depth: 8, 24 or 32 bits.
    out.push_back(static_cast<std::uint8_t>(bytes * 8));
    out.push_back(alpha ? 8 : 0);  // alpha bits; origin lower left
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(w) * 3), row(static_cast<std::size_t>(w) * bytes);
    for (int r = 0; r < h; ++r) {
        const int y = h - 1 - r;
        rowToBgr(image, y, bgr.data());
        if (bytes == 1) {
            // A 1-bit picture is written as the first (blue) channel of each converted pixel.
            for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = bgr[3 * static_cast<std::size_t>(x)];
        } else if (bytes == 3) {
            row.assign(bgr.begin(), bgr.end());
        } else {
            const std::uint8_t* a = alpha->scanline(y);
            for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x) {
                row[4 * x] = bgr[3 * x];
                row[4 * x + 1] = bgr[3 * x + 1];
                row[4 * x + 2] = bgr[3 * x + 2];
                row[4 * x + 3] = a[x];
            }
        }
        if (rle)
            encodeRow(row.data(), static_cast<std::size_t>(w), bytes, out);
        else
            out.insert(out.end(), row.begin(), row.end());
        own::rowProgress(progress, r, h);
        sink.flush();
    }
    // Version 2 footer: no extension or developer area.
    own::putLe32(out, 0);
    own::putLe32(out, 0);
    static const char kSignature[] = "TRUEVISION-XFILE.";
    // sizeof includes the terminating zero byte, so it is written after the signature.
    out.insert(out.end(), kSignature, kSignature + sizeof kSignature);
}

}  // namespace vtl
