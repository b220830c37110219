/*
 * Converts between picture buffers and the clipboard's device-independent bitmap block.
 * writeClipboardDib builds the block byte by byte: a 40-byte header holding width, height, one
 * plane and the depth, then any palette at 4 bytes an entry, then the picture's rows copied as
 * they lie, then 4 zero bytes. readClipboardDib checks the header size against the block and
 * limits the depths and compressions it takes. It leaves header parsing, table reading and
 * decoding to the shared dib decoder under the clipboard rules, and turns any ImageError it raises
 * into Damaged.
 */
#include "imageproc/ClipboardDib.h"

#include <cstring>

#include "core/ImageError.h"
#include "imagefiles/Dib.h"

namespace vtl {
namespace {

// Size of the header that is written, and the smallest header that is read; shorter headers come
// back as Unsupported.
constexpr std::size_t kHeaderSize = 40;
// The block handed to the clipboard carries 4 bytes beyond its contents.
constexpr std::size_t kTrailingBytes = 4;

// Little-endian store; the caller keeps at + 4 within b.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Little-endian read, e.g. the bytes 28 00 00 00 give 40.
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Sets the message with the common prefix only when a string was passed, and returns r unchanged
// so that each check can return in one statement.
DibReadResult fail(DibReadResult r, std::string* error, const std::string& why) {
    if (error) *error = "clipboard picture: " + why;
    return r;
}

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
        // Grey ramp: entry i holds i in all three channels, so index 128 becomes 0x808080.
        for (std::uint32_t i = 0; i < 256; ++i) pal.push_back(i | (i << 8) | (i << 16));
        break;
    case PixelFormat::Pal8:
        bpp = 8;
        pal = image.palette;
        // Padded with black to 256 entries, so the table always takes 1024 bytes.
        pal.resize(256, 0);
        break;
    case PixelFormat::Gray16: throw ImageError("16-bit grey pictures cannot be put on the clipboard");
    }
    const std::size_t rows = image.rowBytes() * static_cast<std::size_t>(image.height());
    const std::size_t palBytes = pal.size() * 4;
    // Compression, image size, resolution and colour counts stay zero from this fill. E.g. an
    // 8-bit picture with 400 row bytes gives 40 + 1024 + 400 + 4 = 1468 bytes.
    std::vector<std::uint8_t> b(kHeaderSize + palBytes + rows + kTrailingBytes, 0);
    put32(b, 0, kHeaderSize);
    put32(b, 4, static_cast<std::uint32_t>(image.width()));
    // A positive height marks the rows as stored bottom-up.
    put32(b, 8, static_cast<std::uint32_t>(image.height()));
    put16(b, 12, 1);
    put16(b, 14, static_cast<std::uint16_t>(bpp));
    for (std::size_t i = 0; i < pal.size(); ++i) {
        const std::uint32_t c = pal[i];
        // Each entry goes out as blue, green, red, then the top byte.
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
    static const char* const kFormat = "clipboard picture";
    // Null data is also reported as Damaged, before any byte is read.
    if (!data || size < kHeaderSize) return fail(R::Damaged, error, "block shorter than its 40-byte header");
    const ByteView block(data, size);
    try {
        const std::uint32_t headerSize = get32(data);
        // Tells an older, shorter header apart from a truncated block.
        if (headerSize < kHeaderSize)
            return fail(R::Unsupported, error, "old-style header of " + std::to_string(headerSize) + " bytes");
        if (headerSize > size) return fail(R::Damaged, error, "header size larger than the block");
        dib::Header h = dib::readHeader(block, 0, kFormat);
        dib::checkDimensions(h, kFormat);
        // The block's own contract, narrower than the decoder's: these depths
        // and compressions only. Anything else is not ours to paste
        // (Unsupported), not damage.
        bool accepted = false;
        switch (h.bits) {
        case 1: accepted = h.compression == dib::kRgb; break;
        case 4: accepted = h.compression == dib::kRgb || h.compression == dib::kRle4; break;
        case 8: accepted = h.compression == dib::kRgb || h.compression == dib::kRle8; break;
        case 16:
        case 32: accepted = h.compression == dib::kRgb || h.compression == dib::kBitfields; break;
        case 24: accepted = h.compression == dib::kRgb; break;
        default: return fail(R::Unsupported, error, std::to_string(h.bits) + " bits per pixel");
        }
        if (!accepted)
            return fail(R::Unsupported, error,
                        "compression " + std::to_string(h.compression) + " at " + std::to_string(h.bits) + " bits");
        dib::Rules rules = dib::kClipboardRules;
        dib::readTables(h, block, 0, rules, kFormat);
        // 32-bit pixels are blue, green, red and an unused byte, masks or not.
        if (h.bits == 32) {
            h.masks[0] = 0xFF0000;
            h.masks[1] = 0xFF00;
            h.masks[2] = 0xFF;
        }
        // A black-and-white block stays 1-bit, in whichever order its palette
        // has the two; any other two colours are kept as colours.
        if (h.bits == 1 && h.palette.size() >= 2) {
            const auto bw = [](std::uint32_t a, std::uint32_t b) {
                // Only the low 24 bits are compared, so an entry with a non-zero top byte still
                // counts as black or white.
                return (a & 0xFFFFFF) == 0 && (b & 0xFFFFFF) == 0xFFFFFF;
            };
            const bool blackWhite = bw(h.palette[0], h.palette[1]) || bw(h.palette[1], h.palette[0]);
            rules.oneBit = blackWhite ? dib::OneBit::Bw : dib::OneBit::Colour;
        }
        // Pixel data begins where readTables left tablesEnd.
        TImageBuffer img = dib::decode(h, block, h.tablesEnd, rules, nullptr, kFormat);
        // The resolution is cleared, so the block's resolution values are not carried into the
        // pasted picture.
        img.dpiX = img.dpiY = 0;
        out = std::move(img);
        return R::Ok;
    } catch (const ImageError& e) {
        if (error) *error = e.what();  // "clipboard picture: ..." already
        return R::Damaged;
    }
}

}  // namespace vtl
