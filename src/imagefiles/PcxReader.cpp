/*
 * Decodes PCX files held in memory. readPcx checks the 128-byte header, accepts one of four
 * layouts (8-bit indexed with the 256-colour palette at the end of the file, 8-bit RGB or RGBA
 * planes, 1 to 4 planes of 1 bit, or one plane of 2 or 4 packed bits) and refuses files too short
 * for the declared size before allocating. A LineDecoder then hands out one scan line of all
 * planes at a time, raw or run-length, and each line is turned into Bw1 or Rgb24 pixels plus an
 * optional alpha channel.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "imagefiles/OwnCodecs.h"

namespace vtl {
namespace {

constexpr const char* kFormat = "PCX";
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kVgaPaletteSize = 769;  // 0x0C marker + 256 x RGB at the end of the file
// One run byte pair stands for at most 63 bytes.
constexpr std::uint64_t kMaxRleExpansion = 32;

// The standard 16-colour EGA palette, for files whose header leaves it empty.
constexpr std::uint32_t kEgaPalette[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAAAA00, 0x0000AA, 0xAA00AA,
                                           0x0055AA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                           0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

// Hands out decoded scan lines; runs may carry over from one line into the next.
class LineDecoder {
public:
    // end is exclusive, so a trailing VGA palette is never decoded as pixels.
    LineDecoder(ByteView data, std::size_t pos, std::size_t end, bool rle)
        : data_(data), pos_(pos), end_(end), rle_(rle) {}
    // Fills exactly n bytes or fails; pos_ never passes end_.
    void next(std::uint8_t* dst, std::size_t n) {
        if (!rle_) {
            if (end_ - pos_ < n) own::fail(kFormat, "file is truncated (pixel data)");
            std::memcpy(dst, data_.data() + pos_, n);
            pos_ += n;
            return;
        }
        std::size_t i = 0;
        while (i < n) {
            // A run left over from the previous line is spent first, so runs may cross line
            // boundaries.
            if (pending_) {
                const std::size_t k = std::min<std::size_t>(pending_, n - i);
                std::memset(dst + i, value_, k);
                i += k;
                pending_ -= k;
                continue;
            }
            if (pos_ >= end_) own::fail(kFormat, "file is truncated (run-length data)");
            const std::uint8_t b = data_[pos_++];
            // The two top bits set mark a count in the low six bits (0 to 63) followed by the
            // value byte; a count of 0 consumes the pair and yields nothing.
            if ((b & 0xC0) == 0xC0) {
                if (pos_ >= end_) own::fail(kFormat, "file is truncated (run-length data)");
                pending_ = b & 0x3F;
                value_ = data_[pos_++];
            } else {
                dst[i++] = b;
            }
        }
    }

private:
    ByteView data_;
    std::size_t pos_, end_;
    bool rle_;
    // Bytes still owed by the current run, carried between calls.
    std::size_t pending_ = 0;
    std::uint8_t value_ = 0;
};

}  // namespace

// Only stores 0 or 1 in the encoding byte are accepted; resolution comes from the header fields at
// offsets 12 and 14.
TImageBuffer readPcx(ByteView data, const ProgressFn& progress) {
    own::ByteCursor c(data, kFormat);
    const std::uint8_t* hd = c.take(kHeaderSize, "header");
    // Every PCX file starts with the manufacturer byte 0x0A.
    if (hd[0] != 0x0A) own::fail(kFormat, "not a PCX file (bad manufacturer byte)");
    const unsigned encoding = hd[2], bpp = hd[3];
    if (encoding > 1) own::fail(kFormat, "unknown encoding " + std::to_string(encoding));
    // Little-endian 16-bit header field at offset o.
    auto le16 = [&](std::size_t o) { return static_cast<std::int64_t>(hd[o] | (hd[o + 1] << 8)); };
    // The header stores the first and last pixel coordinates: Xmin 0 and Xmax 639 give width 640.
    // Reversed coordinates give zero or less and go to checkedDimensions.
    const std::int64_t w = le16(8) - le16(4) + 1, h = le16(10) - le16(6) + 1;
    checkedDimensions(w, h, kFormat);
    const unsigned planes = hd[65];
    // Bytes per line of a single plane, which may exceed what the width needs.
    const std::uint64_t bpl = static_cast<std::uint64_t>(le16(66));
    const bool vga = bpp == 8 && planes == 1;
    const bool rgb = bpp == 8 && (planes == 3 || planes == 4);
    const bool planar = bpp == 1 && planes >= 1 && planes <= 4;
    const bool packed = (bpp == 2 || bpp == 4) && planes == 1;
    if (!vga && !rgb && !planar && !packed)
        own::fail(kFormat, "unsupported layout: " + std::to_string(bpp) + " bits x " + std::to_string(planes) +
                               " planes");
    // Each plane line must hold width x bpp bits: width 10 at 1 bit needs at least 2 bytes.
    if (bpl < own::paddedRowBytes(static_cast<std::uint64_t>(w), bpp, 1))
        own::fail(kFormat, "bytes per line " + std::to_string(bpl) + " too small for width " + std::to_string(w));
    // One decoded scan line covers all planes laid end to end.
    const std::uint64_t line = bpl * planes;

    std::size_t end = data.size();
    std::vector<std::uint32_t> palette;
    if (vga) {
        // The palette is a 0x0C marker and 768 RGB bytes as the last 769 bytes, after at least a
        // full header.
        if (data.size() < kHeaderSize + kVgaPaletteSize || data[data.size() - kVgaPaletteSize] != 0x0C)
            own::fail(kFormat, "256-colour palette missing at the end of the file");
        end = data.size() - kVgaPaletteSize;
        const std::uint8_t* p = data.data() + end + 1;
        for (int i = 0; i < 256; ++i)
            palette.push_back(p[3 * i] | (p[3 * i + 1] << 8) | (static_cast<std::uint32_t>(p[3 * i + 2]) << 16));
    } else if (!rgb) {
        // The 16-entry palette is 48 RGB bytes at header offset 16.
        for (int i = 0; i < 16; ++i)
            palette.push_back(hd[16 + 3 * i] | (hd[17 + 3 * i] << 8) | (static_cast<std::uint32_t>(hd[18 + 3 * i]) << 16));
        // An all-zero header palette falls back to EGA only beyond 1 bit per pixel; a 1-bit file
        // keeps it, and equal entries then leave the bits as stored.
        if (std::all_of(palette.begin(), palette.end(), [](std::uint32_t v) { return v == 0; }) && bpp * planes > 1)
            palette.assign(std::begin(kEgaPalette), std::end(kEgaPalette));
    }
    // end is at least the header size here: the header read succeeded and the VGA branch required
    // the full palette.
    const std::uint64_t avail = end - kHeaderSize;
    const std::uint64_t need = line * static_cast<std::uint64_t>(h);
    // A raw file must hold every byte; RLE is allowed up to 32 output bytes per input byte, so
    // 2000 bytes may declare up to 64000. Both refuse before the picture is allocated.
    if (encoding == 0 ? need > avail : need > avail * kMaxRleExpansion)
        own::fail(kFormat, "file is truncated (pixel data)");

    const int iw = static_cast<int>(w), ih = static_cast<int>(h);
    const bool bw = planar && planes == 1;
    // Only a single 1-bit plane stays bilevel; every other layout is expanded to 24-bit colour.
    TImageBuffer img(iw, ih, bw ? PixelFormat::Bw1 : PixelFormat::Rgb24);
    // Four 8-bit planes carry alpha in the fourth.
    TImageBuffer* alpha = rgb && planes == 4 ? &img.alpha() : nullptr;
    // 1 means white here: flip when the header's entry 0 is the lighter one.
    const bool invert = bw && palette[0] != palette[1] && own::entryGray(palette[0]) > own::entryGray(palette[1]);
    LineDecoder dec(data, kHeaderSize, end, encoding == 1);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(line));
    for (int y = 0; y < ih; ++y) {
        dec.next(buf.data(), buf.size());
        std::uint8_t* dst = img.scanline(y);
        if (bw) {
            // Width 10 copies 2 bytes; 0xFF << 6 narrows to 0xC0, clearing the bits past the last
            // pixel.
            const std::size_t n = (static_cast<std::size_t>(iw) + 7) / 8;
            for (std::size_t i = 0; i < n; ++i) dst[i] = invert ? static_cast<std::uint8_t>(~buf[i]) : buf[i];
            if (iw & 7) dst[n - 1] &= static_cast<std::uint8_t>(0xFF << (8 - (iw & 7)));
        } else if (rgb) {
            // Planes arrive as red, green, blue, each bpl bytes apart, and are written blue first.
            const std::uint8_t *r = buf.data(), *g = r + bpl, *b = g + bpl;
            for (int x = 0; x < iw; ++x) {
                dst[3 * x] = b[x];
                dst[3 * x + 1] = g[x];
                dst[3 * x + 2] = r[x];
            }
            // The fourth plane follows blue and becomes the alpha row.
            if (alpha) std::memcpy(alpha->scanline(y), b + bpl, static_cast<std::size_t>(iw));
        } else {
            for (int x = 0; x < iw; ++x) {
                unsigned i = 0;
                if (vga) {
                    i = buf[static_cast<std::size_t>(x)];
                } else if (planar) {
                    // Plane p supplies bit p of the index, reading the most significant bit first:
                    // with 4 planes indices run 0 to 15 over the 16-entry palette.
                    for (unsigned p = 0; p < planes; ++p)
                        i |= ((buf[p * bpl + static_cast<std::size_t>(x >> 3)] >> (7 - (x & 7))) & 1u) << p;
                } else {
                    const unsigned perByte = 8 / bpp;
                    const std::uint8_t byte = buf[static_cast<std::size_t>(x) / perByte];
                    // At 2 bits, x = 5 lies in byte 1, shifted right by 8 - 2 x 2 = 4 and masked
                    // with 3.
                    i = (byte >> (8 - bpp * (static_cast<unsigned>(x) % perByte + 1))) & ((1u << bpp) - 1);
                }
                const std::uint32_t col = palette[i];
                // 00BBGGRR unpacked into blue, green, red byte order.
                dst[3 * x] = static_cast<std::uint8_t>(col >> 16);
                dst[3 * x + 1] = static_cast<std::uint8_t>(col >> 8);
                dst[3 * x + 2] = static_cast<std::uint8_t>(col);
            }
        }
        own::rowProgress(progress, y, ih);
    }
    // An alpha plane that is all 0 or all 255 is removed.
    if (alpha) own::dropUselessAlpha(img);
    // The header values are taken directly as dots per inch.
    const double dpiX = static_cast<double>(le16(12)), dpiY = static_cast<double>(le16(14));
    img.dpiX = dpiX;
    img.dpiY = dpiY;
    return img;
}

}  // namespace vtl
