// Device-independent bitmaps embedded in metafile records.
#include <cstdint>
#include <vector>

#include "imagefiles/gui/MetafilePlayer.h"

namespace vtl::metafile {

namespace {

// An embedded bitmap is drawn through a 32-bit QImage: 64 Mpixel is 256 MiB,
// more than any picture a metafile carries in practice.
constexpr std::int64_t kMaxDibPixels = std::int64_t{64} << 20;
constexpr std::int64_t kMaxDibSide = 65535;

enum : std::uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6 };

struct DibHeader {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t masks[3] = {0, 0, 0};
    std::vector<QRgb> colors;
    std::size_t end = 0;  // first byte after the colour table
    bool drawable = true;
};

DibHeader parseHeader(const Reader& r, bool paletteIndices) {
    DibHeader h;
    const std::uint32_t size = r.u32(0);
    std::size_t colorSize = 4;
    std::uint32_t used = 0;
    std::size_t pos = 0;
    if (size == 12) {
        h.width = r.u16(4);
        h.height = r.u16(6);
        h.bits = r.u16(10);
        colorSize = 3;
        pos = 12;
    } else if (size >= 40 && size <= 1024) {
        h.width = r.i32(4);
        const std::int64_t height = r.i32(8);
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        h.bits = r.u16(14);
        h.compression = r.u32(16);
        used = r.u32(32);
        pos = size;
        if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
            if (size >= 52) {
                for (int i = 0; i < 3; ++i) h.masks[i] = r.u32(40 + 4 * static_cast<std::size_t>(i));
            } else {
                for (int i = 0; i < 3; ++i) h.masks[i] = r.u32(pos + 4 * static_cast<std::size_t>(i));
                pos += h.compression == kBiAlphaBitfields ? 16 : 12;
            }
        }
    } else {
        r.fail("embedded bitmap has a header of unknown size " + std::to_string(size));
    }
    if (h.width > kMaxDibSide || h.height > kMaxDibSide || h.width * h.height > kMaxDibPixels)
        r.fail("embedded bitmap too large (" + std::to_string(h.width) + " x " + std::to_string(h.height) + ")");
    if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
        r.fail("embedded bitmap with " + std::to_string(h.bits) + " bits per pixel");
    if (h.bits <= 8) {
        const std::uint32_t full = 1u << h.bits;
        if (used > full) r.fail("embedded bitmap with " + std::to_string(used) + " colours for " +
                                std::to_string(h.bits) + " bits");
        const std::uint32_t n = used ? used : full;
        // Palette-index colour tables hold 16-bit indices into a logical palette we do not track.
        const std::size_t entry = paletteIndices ? 2 : colorSize;
        const ByteView table = r.sub(pos, n * entry);
        if (!paletteIndices) {
            h.colors.resize(full, qRgb(0, 0, 0));
            for (std::uint32_t i = 0; i < n; ++i)
                h.colors[i] = qRgb(table[i * entry + 2], table[i * entry + 1], table[i * entry]);
        }
        pos += n * entry;
    } else if (size != 12) {
        // Colour tables of true-colour bitmaps are optimisation hints only.
        pos += static_cast<std::size_t>(std::min<std::uint32_t>(used, 256)) * 4;
    }
    h.end = pos;
    if (paletteIndices && h.bits <= 8) h.drawable = false;
    if (h.compression == kBiRle8 || h.compression == kBiRle4) h.drawable = false;
    if (h.compression != kBiRgb && h.compression != kBiBitfields && h.compression != kBiAlphaBitfields)
        h.drawable = false;
    if ((h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) && h.bits != 16 && h.bits != 32)
        h.drawable = false;
    if (h.compression == kBiRgb && h.bits == 16) {
        h.masks[0] = 0x7C00;
        h.masks[1] = 0x03E0;
        h.masks[2] = 0x001F;
    }
    if (h.compression == kBiRgb && h.bits == 32) {
        h.masks[0] = 0x00FF0000;
        h.masks[1] = 0x0000FF00;
        h.masks[2] = 0x000000FF;
    }
    return h;
}

int channel(std::uint32_t v, std::uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const std::uint32_t max = mask >> shift;
    return static_cast<int>(((v & mask) >> shift) * 255 / max);
}

QImage decodePixels(const DibHeader& h, ByteView bits, const char* format) {
    if (!h.drawable || h.width <= 0 || h.height <= 0) return QImage();
    const std::int64_t rowBytes = (h.width * h.bits + 31) / 32 * 4;
    if (rowBytes * h.height > static_cast<std::int64_t>(bits.size()))
        Reader(bits, format).fail("embedded bitmap data shorter than its " + std::to_string(h.width) + " x " +
                                  std::to_string(h.height) + " pixels");
    QImage img(static_cast<int>(h.width), static_cast<int>(h.height), QImage::Format_RGB32);
    if (img.isNull()) Reader(bits, format).fail("not enough memory for an embedded bitmap");
    for (std::int64_t y = 0; y < h.height; ++y) {
        const std::int64_t srcRow = h.topDown ? y : h.height - 1 - y;
        const std::uint8_t* s = bits.data() + srcRow * rowBytes;
        QRgb* d = reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(y)));
        for (std::int64_t x = 0; x < h.width; ++x) {
            switch (h.bits) {
            case 1: d[x] = h.colors[(s[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: d[x] = h.colors[(s[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F]; break;
            case 8: d[x] = h.colors[s[x]]; break;
            case 24: d[x] = qRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]); break;
            case 16: {
                const std::uint32_t v = static_cast<std::uint32_t>(s[2 * x] | (s[2 * x + 1] << 8));
                d[x] = qRgb(channel(v, h.masks[0]), channel(v, h.masks[1]), channel(v, h.masks[2]));
                break;
            }
            default: {
                const std::uint32_t v = static_cast<std::uint32_t>(s[4 * x]) |
                                        (static_cast<std::uint32_t>(s[4 * x + 1]) << 8) |
                                        (static_cast<std::uint32_t>(s[4 * x + 2]) << 16) |
                                        (static_cast<std::uint32_t>(s[4 * x + 3]) << 24);
                d[x] = qRgb(channel(v, h.masks[0]), channel(v, h.masks[1]), channel(v, h.masks[2]));
                break;
            }
            }
        }
    }
    return img;
}

}  // namespace

QImage decodeDib(ByteView info, ByteView bits, bool paletteIndices, const char* format) {
    const Reader r(info, format);
    return decodePixels(parseHeader(r, paletteIndices), bits, format);
}

QImage decodePackedDib(ByteView dib, bool paletteIndices, const char* format) {
    const Reader r(dib, format);
    const DibHeader h = parseHeader(r, paletteIndices);
    if (h.end > dib.size()) r.fail("embedded bitmap shorter than its colour table");
    return decodePixels(h, dib.subspan(h.end), format);
}

}  // namespace vtl::metafile
