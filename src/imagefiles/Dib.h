#pragma once
// The device-independent bitmap (DIB): a header (OS/2 1.x core, OS/2 2.x, or
// BITMAPINFOHEADER and its V4/V5 successors), bit-field masks, a colour table
// and the pixel rows. One bounds-checked decoder for every DIB we meet: BMP
// files and icon entries, the clipboard's block and the bitmaps inside
// metafiles. Everything is read through own::ByteCursor, so a block shorter
// than its header claims fails with ImageError tagged with the caller's format.
//
// Use: readHeader, then the caller's own limits on the size, readTables, then
// decode (which checks that it can decode what the header says).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagefiles/Codec.h"

namespace vtl::dib {

// biCompression.
enum : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kJpeg = 4, kPng = 5, kAlphaBitfields = 6 };

struct Header {
    std::size_t offset = 0;   // where the header starts in the data
    std::uint32_t size = 0;   // the header's own size, as declared
    bool core = false;        // OS/2 1.x (12 bytes): 16-bit sizes, 3-byte colours
    bool os2 = false;         // OS/2 2.x: 16..64 bytes other than Windows' 40, 52 and 56
    std::int64_t width = 0;
    std::int64_t height = 0;  // always positive; see topDown
    bool topDown = false;
    unsigned bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colorsUsed = 0;
    double dpiX = 0, dpiY = 0;

    // Set by readTables.
    std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    std::vector<std::uint32_t> palette;     // 00BBGGRR
    std::uint64_t tablesEnd = 0;            // offset just past the masks and the colour table
};

// How a 1-bit picture comes out.
enum class OneBit {
    Bw,     // 1-bit, 1 = white: the bits are flipped when palette entry 0 is the lighter one
    Colour  // 24-bit through the palette
};

// How a bit-field channel narrower or wider than 8 bits becomes 8 bits.
enum class ChannelScale {
    Round,  // v * 255 / max, rounded; 8 bits and more: the top 8 (width = span of the mask)
    Shift,  // shifted to the top of the byte, low bits 0 (width = bits set in the mask)
    Floor,  // v * 255 / (mask >> shift), rounded down, in 32-bit arithmetic
};

// The details in which the DIBs of our three sources have always been read
// differently. Everything else is common.
struct Rules {
    OneBit oneBit = OneBit::Bw;
    ChannelScale scale = ChannelScale::Round;
    // An alpha channel from the alpha mask (V4/V5 headers, compression 6) or
    // the fourth byte of plain 32-bit pixels, dropped when it carries nothing.
    bool alpha = true;
    // Palette indices past the colour table draw black instead of failing.
    bool unlistedColoursBlack = false;
    // The colour table has biClrUsed entries even when that is more than the
    // depth can index (otherwise at most 2^bits).
    bool paletteAsDeclared = false;
    // At most this many entries of a true-colour picture's colour table (a
    // display hint) are skipped to find the pixels.
    std::uint32_t maxTrueColourTable = 0xFFFFFFFFu;
    // Bit-field masks always follow the header, even one with room for them.
    bool masksAfterHeader = false;
};

// BMP files.
inline constexpr Rules kFileRules{};
// Icon and cursor entries: like files, but 1-bit entries are colour pictures.
inline constexpr Rules kIconRules{OneBit::Colour};
// The clipboard's CF_DIB block (src/imageproc/ClipboardDib.cpp).
// V4 and V5 headers hold their masks inside the header, as in files.
inline constexpr Rules kClipboardRules{OneBit::Bw, ChannelScale::Shift, false, true, true, 0xFFFFFFFFu, false};
// Bitmaps inside WMF and EMF records (src/imagefiles/gui/MetafileDib.cpp).
inline constexpr Rules kMetafileRules{OneBit::Colour, ChannelScale::Floor, false, true, false, 256, false};

// Reads the header fields at `offset`. Refuses only a header size no DIB has
// (below 12, or 13..15); the fields themselves must lie within the data, the
// declared size need not. Width, height, depth and compression are not judged.
Header readHeader(ByteView data, std::size_t offset, const char* format);

// Width and height within 1..kMaxImageDimension ("negative width", "no
// pixels", "too large").
void checkDimensions(const Header& h, const char* format);

// Whether the pixels can be decoded: dimensions, depth (1, 2, 4, 8, 16, 24, 32)
// and compression (none; RLE8 at 8 bits, RLE4 at 4 bits, bottom-up; bit fields
// at 16 and 32 bits). Throws ImageError naming what is not.
void checkDecodable(const Header& h, const char* format);

// Reads the masks (compression 3 and 6; defaults for plain 16 and 32 bits) and
// the colour table of a picture of at most 8 bits, and sets tablesEnd. When the
// pixels' offset is known (non-zero) the table ends there at the latest, and a
// true-colour picture's table is not looked at. With paletteIndices the table
// holds 16-bit indices into a logical palette (DIB_PAL_COLORS): it is skipped
// and the palette left empty.
void readTables(Header& h, ByteView data, std::size_t pixelOffset, const Rules& rules, const char* format,
                bool paletteIndices = false);

// Decodes the pixels stored at `pixelOffset`: a 1-bit picture as the rules say,
// everything else 24-bit, alpha in the alpha channel. Dots per inch from the
// header.
TImageBuffer decode(const Header& h, ByteView data, std::uint64_t pixelOffset, const Rules& rules,
                    const ProgressFn& progress, const char* format);

}  // namespace vtl::dib
