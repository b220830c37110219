#include "imageproc/ClipboardDib.h"

#include "core/ImageError.h"

#include <bit>
#include <cstring>

namespace vtl {
namespace {

constexpr std::size_t kHeaderSize = 40;
// The block handed to the clipboard carries 4 bytes beyond its contents.
constexpr std::size_t kTrailingBytes = 4;

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

DibReadResult fail(DibReadResult r, std::string* error, const std::string& why) {
    if (error) *error = "clipboard picture: " + why;
    return r;
}

// One channel of a 16-bit pixel, taken by its mask and scaled to 8 bits.
struct MaskChannel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    explicit MaskChannel(std::uint32_t m) : mask(m) {
        if (!m) return;
        shift = std::countr_zero(m);
        bits = std::popcount(m);
    }
    std::uint8_t operator()(std::uint32_t px) const {
        if (!mask) return 0;
        const std::uint32_t v = (px & mask) >> shift;
        return static_cast<std::uint8_t>(bits >= 8 ? v >> (bits - 8) : v << (8 - bits));
    }
};

}  // namespace

std::vector<std::uint8_t> writeClipboardDib(const TImageBuffer& image) {
    int bpp = 0;
    std::vector<std::uint32_t> pal;  // 00BBGGRR
    switch (image.format()) {
    case PixelFormat::Rgb24: bpp = 24; break;
    case PixelFormat::Bw1:
        bpp = 1;
        pal = {0x00000000u, 0xFFFFFFFFu};
        break;
    case PixelFormat::Gray8:
        bpp = 8;
        for (std::uint32_t i = 0; i < 256; ++i) pal.push_back(i | (i << 8) | (i << 16));
        break;
    case PixelFormat::Pal8:
        bpp = 8;
        pal = image.palette;
        pal.resize(256, 0);
        break;
    case PixelFormat::Gray16: throw ImageError("16-bit grey pictures cannot be put on the clipboard");
    }
    const std::size_t rows = image.rowBytes() * static_cast<std::size_t>(image.height());
    const std::size_t palBytes = pal.size() * 4;
    std::vector<std::uint8_t> b(kHeaderSize + palBytes + rows + kTrailingBytes, 0);
    put32(b, 0, kHeaderSize);
    put32(b, 4, static_cast<std::uint32_t>(image.width()));
    put32(b, 8, static_cast<std::uint32_t>(image.height()));
    put16(b, 12, 1);
    put16(b, 14, static_cast<std::uint16_t>(bpp));
    for (std::size_t i = 0; i < pal.size(); ++i) {
        const std::uint32_t c = pal[i];
        b[kHeaderSize + 4 * i] = static_cast<std::uint8_t>(c >> 16);  // blue
        b[kHeaderSize + 4 * i + 1] = static_cast<std::uint8_t>(c >> 8);
        b[kHeaderSize + 4 * i + 2] = static_cast<std::uint8_t>(c);
        b[kHeaderSize + 4 * i + 3] = static_cast<std::uint8_t>(c >> 24);
    }
    // Our buffer already has the DIB's row layout, bottom row first.
    if (rows) std::memcpy(b.data() + kHeaderSize + palBytes, image.bits(), rows);
    return b;
}

DibReadResult readClipboardDib(const std::uint8_t* data, std::size_t size, TImageBuffer& out, std::string* error) {
    using R = DibReadResult;
    if (!data || size < kHeaderSize) return fail(R::Damaged, error, "block shorter than its 40-byte header");
    const std::uint32_t headerSize = get32(data);
    if (headerSize < kHeaderSize) return fail(R::Unsupported, error, "old-style header of " + std::to_string(headerSize) + " bytes");
    if (headerSize > size) return fail(R::Damaged, error, "header size larger than the block");
    const auto width = static_cast<std::int32_t>(get32(data + 4));
    const auto rawHeight = static_cast<std::int32_t>(get32(data + 8));
    const int bpp = get16(data + 14);
    const std::uint32_t compression = get32(data + 16);
    const std::uint32_t colorsUsed = get32(data + 32);

    if (width <= 0 || width > kMaxImageDimension) return fail(R::Damaged, error, "width " + std::to_string(width));
    if (rawHeight == 0 || rawHeight == INT32_MIN || (rawHeight < 0 ? -rawHeight : rawHeight) > kMaxImageDimension)
        return fail(R::Damaged, error, "height " + std::to_string(rawHeight));
    // A negative height marks rows stored top-down.
    const bool topDown = rawHeight < 0;
    const std::int32_t height = topDown ? -rawHeight : rawHeight;

    bool accepted = false;
    switch (bpp) {
    case 1:
    case 4:
    case 8: accepted = compression <= 3; break;
    case 16: accepted = compression == 0 || compression == 3; break;
    case 24: accepted = compression == 0; break;
    case 32: accepted = compression == 0 || compression == 3; break;
    default: return fail(R::Unsupported, error, std::to_string(bpp) + " bits per pixel");
    }
    if (!accepted)
        return fail(R::Unsupported, error, "compression " + std::to_string(compression) + " at " + std::to_string(bpp) + " bits");

    std::uint64_t offset = headerSize;
    std::uint32_t masks[3] = {0x7C00u, 0x03E0u, 0x001Fu};
    if ((bpp == 16 || bpp == 32) && compression == 3) {
        if (offset + 12 > size) return fail(R::Damaged, error, "colour masks beyond the block");
        for (int i = 0; i < 3; ++i) masks[i] = get32(data + offset + 4 * static_cast<std::uint64_t>(i));
        offset += 12;
    }
    std::uint64_t paletteCount = colorsUsed;
    if (bpp <= 8 && paletteCount == 0) paletteCount = 1ull << bpp;
    if (paletteCount > (size - offset) / 4) return fail(R::Damaged, error, "palette of " + std::to_string(paletteCount) + " colours beyond the block");
    const std::uint8_t* palette = data + offset;
    offset += paletteCount * 4;

    const std::uint64_t rowBytes = TImageBuffer::rowBytesFor(width, bpp);
    if (rowBytes == 0 || static_cast<std::uint64_t>(height) > (size - offset) / rowBytes)
        return fail(R::Damaged, error,
                    std::to_string(width) + " x " + std::to_string(height) + " pixels do not fit the block");
    const std::uint8_t* pixels = data + offset;
    // Row y of the picture (0 = top) in the block.
    auto srcRow = [&](std::int32_t y) {
        const std::int32_t stored = topDown ? y : height - 1 - y;
        return pixels + static_cast<std::uint64_t>(stored) * rowBytes;
    };

    if (bpp == 1) {
        TImageBuffer img(width, height, PixelFormat::Bw1);
        for (std::int32_t y = 0; y < height; ++y) std::memcpy(img.scanline(y), srcRow(y), img.rowBytes());
        out = std::move(img);
        return R::Ok;
    }

    TImageBuffer img(width, height, PixelFormat::Rgb24);
    auto lookup = [&](std::uint32_t index, std::uint8_t* d) {
        if (index >= paletteCount) {
            d[0] = d[1] = d[2] = 0;
            return;
        }
        std::memcpy(d, palette + 4 * static_cast<std::uint64_t>(index), 3);
    };
    const MaskChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* s = srcRow(y);
        std::uint8_t* d = img.scanline(y);
        switch (bpp) {
        case 4:
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint8_t byte = s[x >> 1];
                lookup((x & 1) ? (byte & 0x0F) : (byte >> 4), d + 3 * x);
            }
            break;
        case 8:
            for (std::int32_t x = 0; x < width; ++x) lookup(s[x], d + 3 * x);
            break;
        case 16:
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint32_t px = get16(s + 2 * x);
                d[3 * x] = blue(px);
                d[3 * x + 1] = green(px);
                d[3 * x + 2] = red(px);
            }
            break;
        case 24: std::memcpy(d, s, static_cast<std::size_t>(width) * 3); break;
        case 32:
            for (std::int32_t x = 0; x < width; ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
            break;
        default: break;
        }
    }
    out = std::move(img);
    return R::Ok;
}

}  // namespace vtl
