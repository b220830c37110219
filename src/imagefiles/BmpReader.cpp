#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "imagefiles/BmpCodec.h"
#include "imagefiles/OwnCodecs.h"

namespace vtl {
namespace bmp {
namespace {

// Run-length data can legitimately leave most of a picture untouched (delta
// and end-of-line codes), so its size says little about the picture's. This
// caps how many pixels one byte may stand for, so that a tiny hostile file
// cannot claim a multi-gigabyte picture.
constexpr std::uint64_t kMaxRlePixelsPerByte = 8192;

struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    std::uint8_t get(std::uint32_t px) const {
        if (!mask) return 0;
        const std::uint32_t v = (px & mask) >> shift;
        if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
        const std::uint32_t max = (1u << bits) - 1;
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

Channel channelOf(std::uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (!mask) return c;
    c.shift = std::countr_zero(mask);
    c.bits = 32 - std::countl_zero(mask) - c.shift;
    return c;
}

void clearTailBits(TImageBuffer& img) {
    // Other writers leave junk in the padding; keep the buffer canonical.
    const int w = img.width();
    const std::size_t used = (static_cast<std::size_t>(w) + 7) / 8;
    for (int y = 0; y < img.height(); ++y) {
        std::uint8_t* row = img.scanline(y);
        if (w & 7) row[used - 1] &= static_cast<std::uint8_t>(0xFF << (8 - (w & 7)));
        std::memset(row + used, 0, img.rowBytes() - used);
    }
}

// Decodes RLE8/RLE4 into one palette index per pixel, rows in file order
// (bottom-up). Pixels the codes skip keep index 0.
std::vector<std::uint8_t> decodeRle(const DibHeader& h, ByteView data, std::size_t pos, const char* format) {
    const std::size_t w = static_cast<std::size_t>(h.width), rows = static_cast<std::size_t>(h.height);
    const std::uint64_t budget = static_cast<std::uint64_t>(data.size() - pos) * kMaxRlePixelsPerByte;
    if (static_cast<std::uint64_t>(w) * rows > budget)
        own::fail(format, "run-length data too short for a " + std::to_string(w) + " x " + std::to_string(rows) +
                              " picture");
    std::vector<std::uint8_t> idx(w * rows, 0);
    const bool four = h.compression == Compression::Rle4;
    std::size_t x = 0, row = 0;
    const std::size_t end = data.size();
    // Some writers code each row out to its 32-bit padding; those pixels are
    // dropped. A run reaching beyond the padding is damage.
    const std::size_t padded = four ? (w + 7) / 8 * 8 : (w + 3) / 4 * 4;
    auto put = [&](std::size_t count) {
        if (row >= rows) own::fail(format, "run-length data runs past the last row");
        if (x + count > padded) own::fail(format, "run-length run runs past the end of a row");
        return x >= w ? 0 : std::min(count, w - x);  // pixels that land inside the picture
    };
    for (;;) {
        if (pos + 2 > end) {
            if (row >= rows) break;
            own::fail(format, "run-length data ends before the end-of-bitmap code");
        }
        const std::uint8_t a = data[pos], b = data[pos + 1];
        pos += 2;
        if (a > 0) {
            const std::size_t n = put(a);
            std::uint8_t* dst = idx.data() + row * w + x;
            if (four) {
                for (std::size_t i = 0; i < n; ++i)
                    dst[i] = (i & 1) ? static_cast<std::uint8_t>(b & 15) : static_cast<std::uint8_t>(b >> 4);
            } else {
                std::memset(dst, b, n);
            }
            x += a;
        } else if (b == 0) {
            x = 0;
            ++row;
        } else if (b == 1) {
            break;
        } else if (b == 2) {
            if (pos + 2 > end) own::fail(format, "file is truncated (run-length delta)");
            x += data[pos];
            row += data[pos + 1];
            pos += 2;
            if (x > padded || row > rows) own::fail(format, "run-length delta moves outside the picture");
        } else {
            const std::size_t n = b;
            std::size_t bytes = four ? (n + 1) / 2 : n;
            bytes += bytes & 1;  // absolute runs are padded to a 16-bit boundary
            if (pos + bytes > end) own::fail(format, "file is truncated (run-length literal run)");
            const std::size_t inside = put(n);
            std::uint8_t* dst = idx.data() + row * w + x;
            for (std::size_t i = 0; i < inside; ++i)
                dst[i] = four ? ((i & 1) ? static_cast<std::uint8_t>(data[pos + i / 2] & 15)
                                         : static_cast<std::uint8_t>(data[pos + i / 2] >> 4))
                              : data[pos + i];
            x += n;
            pos += bytes;
        }
    }
    return idx;
}

std::uint8_t indexAt(const std::uint8_t* row, std::size_t x, unsigned bits) {
    switch (bits) {
    case 8: return row[x];
    case 4: return static_cast<std::uint8_t>((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
    case 2: return static_cast<std::uint8_t>((row[x >> 2] >> (6 - 2 * (x & 3))) & 3);
    default: return static_cast<std::uint8_t>((row[x >> 3] >> (7 - (x & 7))) & 1);
    }
}

}  // namespace

DibHeader parseDibHeader(ByteView data, std::size_t offset, std::size_t pixelOffset, const char* format) {
    own::ByteCursor c(data, format, offset);
    DibHeader h;
    const std::uint32_t size = c.le32("bitmap header");
    // 12: OS/2 1.x; 16..64 other than Windows' 40, 52 and 56: OS/2 2.x.
    const bool os2v1 = size == 12;
    const bool os2v2 = size >= 16 && size <= 64 && size != 40 && size != 52 && size != 56;
    if (size < 12 || (size > 64 && size != 108 && size != 124) || (size > 12 && size < 16))
        own::fail(format, "unsupported bitmap header size " + std::to_string(size));
    c.need(size - 4, "bitmap header");
    std::uint32_t compression = 0, clrUsed = 0;
    if (os2v1) {
        h.width = c.le16("width");
        h.height = c.le16("height");
        c.skip(2, "planes");
        h.bits = c.le16("bit count");
    } else {
        h.width = static_cast<std::int32_t>(c.le32("width"));
        std::int64_t height = static_cast<std::int32_t>(c.le32("height"));
        c.skip(2, "planes");
        h.bits = c.le16("bit count");
        if (size >= 20) compression = c.le32("compression");
        if (size >= 24) c.skip(4, "image size");
        double ppmX = 0, ppmY = 0;
        if (size >= 28) ppmX = static_cast<std::int32_t>(c.le32("resolution"));
        if (size >= 32) ppmY = static_cast<std::int32_t>(c.le32("resolution"));
        if (size >= 36) clrUsed = c.le32("colours used");
        if (ppmX > 0) h.dpiX = ppmX * 0.0254;
        if (ppmY > 0) h.dpiY = ppmY * 0.0254;
        if (height < 0) {
            h.topDown = true;
            height = -height;
        }
        h.height = height;
    }
    if (h.width < 0) own::fail(format, "negative width " + std::to_string(h.width));
    checkedDimensions(h.width, h.height, format);
    if (h.bits != 1 && h.bits != 2 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
        own::fail(format, "unsupported bit count " + std::to_string(h.bits));

    std::size_t masksEnd = offset + size;
    switch (compression) {
    case 0: h.compression = Compression::None; break;
    case 1: h.compression = Compression::Rle8; break;
    case 2: h.compression = Compression::Rle4; break;
    case 3:
    case 6:
        if (os2v2) own::fail(format, "OS/2 Huffman-coded bitmaps are not supported");
        h.compression = Compression::Bitfields;
        if (size >= 52) {
            own::ByteCursor m(data, format, offset + 40);
            for (int i = 0; i < (size >= 56 ? 4 : 3); ++i) h.masks[i] = m.le32("colour masks");
        } else {
            own::ByteCursor m(data, format, masksEnd);
            const int n = compression == 6 ? 4 : 3;
            for (int i = 0; i < n; ++i) h.masks[i] = m.le32("colour masks");
            masksEnd = m.pos();
        }
        break;
    case 4:
        own::fail(format, os2v2 ? "OS/2 RLE24 bitmaps are not supported" : "JPEG-compressed bitmaps are not supported");
    case 5: own::fail(format, "PNG-compressed bitmaps are not supported");
    default: own::fail(format, "unknown compression " + std::to_string(compression));
    }
    if ((h.compression == Compression::Rle8 && h.bits != 8) || (h.compression == Compression::Rle4 && h.bits != 4) ||
        (h.compression == Compression::Bitfields && h.bits != 16 && h.bits != 32))
        own::fail(format, "compression " + std::to_string(compression) + " does not fit " + std::to_string(h.bits) +
                              " bits per pixel");
    if (h.compression != Compression::None && h.compression != Compression::Bitfields && h.topDown)
        own::fail(format, "run-length bitmaps cannot be stored top-down");
    if (h.compression == Compression::None) {
        if (h.bits == 16) {
            h.masks[0] = 0x7C00;
            h.masks[1] = 0x03E0;
            h.masks[2] = 0x001F;
        } else if (h.bits == 32) {
            // The fourth byte is alpha when any pixel uses it.
            h.masks[0] = 0xFF0000;
            h.masks[1] = 0xFF00;
            h.masks[2] = 0xFF;
            h.masks[3] = 0xFF000000u;
        }
    }

    h.paletteEnd = masksEnd;
    if (h.bits <= 8) {
        const std::size_t entry = os2v1 ? 3 : 4;
        std::size_t count = std::size_t{1} << h.bits;
        if (clrUsed != 0 && clrUsed < count) count = clrUsed;
        if (pixelOffset > masksEnd) count = std::min(count, (pixelOffset - masksEnd) / entry);
        if (masksEnd > data.size() || count > (data.size() - masksEnd) / entry)
            own::fail(format, "file is truncated (palette)");
        h.palette.resize(count);
        const std::uint8_t* p = data.data() + masksEnd;
        for (std::size_t i = 0; i < count; ++i, p += entry)
            h.palette[i] = static_cast<std::uint32_t>(p[2]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                           (static_cast<std::uint32_t>(p[0]) << 16);
        h.paletteEnd = masksEnd + count * entry;
    } else if (clrUsed != 0 && pixelOffset == 0) {
        // A palette beside true-colour pixels is only a display hint; skip it.
        if (clrUsed > (1u << 16)) own::fail(format, "implausible palette size " + std::to_string(clrUsed));
        h.paletteEnd = masksEnd + static_cast<std::size_t>(clrUsed) * 4;
    }
    return h;
}

TImageBuffer decodeDib(const DibHeader& h, ByteView data, std::size_t pixelOffset, bool keepBw,
                       const ProgressFn& progress, const char* format) {
    const int w = static_cast<int>(h.width), hh = static_cast<int>(h.height);
    if (pixelOffset > data.size()) own::fail(format, "pixel data offset lies beyond the end of the file");

    std::vector<std::uint8_t> rle;
    const std::uint8_t* pixels = data.data() + pixelOffset;
    std::uint64_t stride = own::paddedRowBytes(static_cast<std::uint64_t>(w), h.bits, 4);
    unsigned bits = h.bits;
    if (h.compression == Compression::Rle8 || h.compression == Compression::Rle4) {
        rle = decodeRle(h, data, pixelOffset, format);
        pixels = rle.data();
        stride = static_cast<std::uint64_t>(w);
        bits = 8;
    } else if (stride * static_cast<std::uint64_t>(hh) > data.size() - pixelOffset) {
        own::fail(format, "file is truncated (pixel data)");
    }
    auto fileRow = [&](int y) {  // row y counted from the top
        const std::uint64_t r = h.topDown ? static_cast<std::uint64_t>(y) : static_cast<std::uint64_t>(hh - 1 - y);
        return pixels + r * stride;
    };

    TImageBuffer img;
    if (h.bits == 1 && keepBw) {
        img.allocate(w, hh, PixelFormat::Bw1);
        // 1 means white here: flip the bits when entry 0 is the lighter one.
        const bool invert = h.palette.size() >= 2 && own::entryGray(h.palette[0]) > own::entryGray(h.palette[1]);
        const std::size_t n = (static_cast<std::size_t>(w) + 7) / 8;
        for (int y = 0; y < hh; ++y) {
            const std::uint8_t* src = fileRow(y);
            std::uint8_t* dst = img.scanline(y);
            if (invert)
                for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(~src[i]);
            else
                std::memcpy(dst, src, n);
            own::rowProgress(progress, y, hh);
        }
        clearTailBits(img);
    } else if (h.bits <= 8) {
        img.allocate(w, hh, PixelFormat::Rgb24);
        const std::size_t pal = h.palette.size();
        for (int y = 0; y < hh; ++y) {
            const std::uint8_t* src = fileRow(y);
            std::uint8_t* dst = img.scanline(y);
            for (int x = 0; x < w; ++x) {
                const std::uint8_t i = indexAt(src, static_cast<std::size_t>(x), bits);
                if (i >= pal)
                    own::fail(format, "palette index " + std::to_string(i) + " out of range (palette has " +
                                          std::to_string(pal) + " colours)");
                const std::uint32_t col = h.palette[i];
                dst[3 * x] = static_cast<std::uint8_t>(col >> 16);
                dst[3 * x + 1] = static_cast<std::uint8_t>(col >> 8);
                dst[3 * x + 2] = static_cast<std::uint8_t>(col);
            }
            own::rowProgress(progress, y, hh);
        }
    } else if (h.bits == 24) {
        img.allocate(w, hh, PixelFormat::Rgb24);
        for (int y = 0; y < hh; ++y) {
            std::memcpy(img.scanline(y), fileRow(y), static_cast<std::size_t>(w) * 3);
            own::rowProgress(progress, y, hh);
        }
    } else {
        img.allocate(w, hh, PixelFormat::Rgb24);
        const Channel r = channelOf(h.masks[0]), g = channelOf(h.masks[1]), b = channelOf(h.masks[2]),
                      a = channelOf(h.masks[3]);
        TImageBuffer* alpha = a.mask ? &img.alpha() : nullptr;
        const bool plain32 = h.bits == 32 && h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF;
        for (int y = 0; y < hh; ++y) {
            const std::uint8_t* src = fileRow(y);
            std::uint8_t* dst = img.scanline(y);
            std::uint8_t* arow = alpha ? alpha->scanline(y) : nullptr;
            if (plain32) {
                for (int x = 0; x < w; ++x) {
                    dst[3 * x] = src[4 * x];
                    dst[3 * x + 1] = src[4 * x + 1];
                    dst[3 * x + 2] = src[4 * x + 2];
                }
                if (arow) {
                    for (int x = 0; x < w; ++x) {
                        std::uint32_t px;
                        std::memcpy(&px, src + 4 * x, 4);
                        arow[x] = a.get(px);
                    }
                }
            } else {
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t px = h.bits == 16
                                                 ? static_cast<std::uint32_t>(src[2 * x] | (src[2 * x + 1] << 8))
                                                 : static_cast<std::uint32_t>(src[4 * x]) |
                                                       (static_cast<std::uint32_t>(src[4 * x + 1]) << 8) |
                                                       (static_cast<std::uint32_t>(src[4 * x + 2]) << 16) |
                                                       (static_cast<std::uint32_t>(src[4 * x + 3]) << 24);
                    dst[3 * x] = b.get(px);
                    dst[3 * x + 1] = g.get(px);
                    dst[3 * x + 2] = r.get(px);
                    if (arow) arow[x] = a.get(px);
                }
            }
            own::rowProgress(progress, y, hh);
        }
        own::dropUselessAlpha(img);
    }
    img.dpiX = h.dpiX;
    img.dpiY = h.dpiY;
    return img;
}

}  // namespace bmp

TImageBuffer readBmp(ByteView data, const ProgressFn& progress) {
    static const char* const kFormat = "BMP";
    own::ByteCursor c(data, kFormat);
    const std::uint8_t* magic = c.take(2, "file header");
    if (magic[0] != 'B' || magic[1] != 'M') own::fail(kFormat, "not a Windows or OS/2 bitmap (no BM signature)");
    c.skip(8, "file header");
    const std::uint32_t offBits = c.le32("file header");
    if (offBits > data.size()) own::fail(kFormat, "pixel data offset lies beyond the end of the file");
    const std::size_t hint = offBits >= 14 + 12 ? offBits : 0;
    const bmp::DibHeader h = bmp::parseDibHeader(data, 14, hint, kFormat);
    if (hint && hint < h.paletteEnd) own::fail(kFormat, "pixel data offset points into the header");
    // Some writers leave the offset at 0; the pixels then follow the palette.
    const std::size_t pixelOffset = hint ? hint : h.paletteEnd;
    return bmp::decodeDib(h, data, pixelOffset, true, progress, kFormat);
}

}  // namespace vtl
