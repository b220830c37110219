/*
 * Reads the first frame of a GIF file into a picture the size of the logical screen, 1-bit black
 * and white or 24-bit. The header and optional global colour table come first. Extensions before
 * the first image descriptor are skipped, except that each graphic control extension sets the
 * transparent index, so the last one wins. The frame's sub-blocks are joined and passed to the LZW
 * decoder installed in lzwSlots(). Sizes are checked against the amount of compressed data before
 * pixel memory is allocated, and every decoded index is checked against the colour table before
 * drawing.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "imagefiles/LzwSlots.h"
#include "imagefiles/OwnCodecs.h"

namespace vtl {
namespace {

constexpr const char* kFormat = "GIF";

// LZW strings grow by at most one byte per code and codes are at least 2 bits
// (12 once the table is full), so no stream yields more pixels per byte than
// this; a frame claiming more than its data can hold is rejected up front.
constexpr std::uint64_t kMaxLzwPixelsPerByte = 4096;
// The logical screen around the first frame is filled with background; let it
// reach this size whatever the frame's data (48 MiB of pixels).
constexpr std::uint64_t kFreeCanvasPixels = 16u << 20;

// The entry count comes from the low three bits of a packed flags byte: 2 << 0 gives 2 entries, 2
// << 7 gives 256. The file's red, green, blue triples become 00BBGGRR words, with red in the low
// byte.
std::vector<std::uint32_t> readTable(own::ByteCursor& c, unsigned packed) {
    const std::size_t n = std::size_t{2} << (packed & 7);
    const std::uint8_t* p = c.take(n * 3, "colour table");
    std::vector<std::uint32_t> t(n);
    for (std::size_t i = 0; i < n; ++i)
        t[i] = static_cast<std::uint32_t>(p[3 * i]) | (static_cast<std::uint32_t>(p[3 * i + 1]) << 8) |
               (static_cast<std::uint32_t>(p[3 * i + 2]) << 16);
    return t;
}

// Each sub-block is a length byte and that many bytes; the zero-length terminator is consumed too,
// and running out of data fails through the cursor.
void skipSubBlocks(own::ByteCursor& c) {
    for (;;) {
        const std::uint8_t n = c.u8("extension data");
        if (n == 0) return;
        c.skip(n, "extension data");
    }
}

}  // namespace

// The picture is the logical screen with the first frame placed on it. Where
// the frame does not cover the screen, the screen's background colour shows;
// when the frame has a transparent colour that area is transparent instead.
TImageBuffer readGif(ByteView data, const ProgressFn& progress) {
    // The decoder is an installable slot, so a missing one fails with a message instead of a call
    // through an empty function.
    const auto decode = lzwSlots().gifDecode;
    if (!decode) own::fail(kFormat, "no GIF LZW decoder is installed, so GIF files cannot be read");
    own::ByteCursor c(data, kFormat);
    const std::uint8_t* sig = c.take(6, "header");
    if (std::memcmp(sig, "GIF87a", 6) != 0 && std::memcmp(sig, "GIF89a", 6) != 0)
        own::fail(kFormat, "not a GIF file (no GIF87a/GIF89a signature)");
    std::int64_t screenW = c.le16("screen descriptor");
    std::int64_t screenH = c.le16("screen descriptor");
    const unsigned screenFlags = c.u8("screen descriptor");
    const unsigned bgIndex = c.u8("screen descriptor");
    c.skip(1, "screen descriptor");
    std::vector<std::uint32_t> global;
    if (screenFlags & 0x80) global = readTable(c, screenFlags);

    bool transparent = false;
    unsigned transIndex = 0;
    for (;;) {
        const std::uint8_t block = c.u8("block");
        if (block == 0x3B) own::fail(kFormat, "file holds no picture");
        if (block == 0x21) {
            const std::uint8_t label = c.u8("extension");
            if (label == 0xF9) {  // graphic control: the transparent colour
                const std::uint8_t size = c.u8("graphic control extension");
                // g reads the fields from a copy of the cursor while c jumps the declared size. A
                // longer block is passed over whole, and one under 4 bytes leaves the earlier
                // transparency in force. skipSubBlocks then consumes the terminator or any further
                // sub-blocks.
                own::ByteCursor g = c;
                c.skip(size, "graphic control extension");
                if (size >= 4) {
                    // Bit 0 of the packed byte is the transparency flag; the two skipped bytes are
                    // the delay time.
                    transparent = (g.u8("graphic control extension") & 1) != 0;
                    g.skip(2, "graphic control extension");
                    transIndex = g.u8("graphic control extension");
                }
            }
            skipSubBlocks(c);
            continue;
        }
        // Only 0x2C, the image descriptor, ends the loop; any other byte fails.
        if (block != 0x2C) own::fail(kFormat, "unknown block type " + std::to_string(block));
        break;
    }
    const std::int64_t left = c.le16("image descriptor"), top = c.le16("image descriptor");
    const std::int64_t w = c.le16("image descriptor"), h = c.le16("image descriptor");
    const unsigned flags = c.u8("image descriptor");
    checkedDimensions(w, h, kFormat);
    std::vector<std::uint32_t> local;
    if (flags & 0x80) local = readTable(c, flags);
    const std::vector<std::uint32_t>& table = local.empty() ? global : local;
    if (table.empty()) own::fail(kFormat, "picture has no colour table");
    const int minCode = c.u8("image data");
    std::vector<std::uint8_t> lzw;
    for (;;) {
        const std::uint8_t n = c.u8("image data");
        if (n == 0) break;
        const std::uint8_t* p = c.take(n, "image data");
        lzw.insert(lzw.end(), p, p + n);
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    // Example: 100 bytes of LZW data admit at most 409600 pixels, so a 1000 x 1000 frame is
    // refused before decoding.
    if (pixels > lzw.size() * kMaxLzwPixelsPerByte)
        own::fail(kFormat, "image data too short for a " + std::to_string(w) + " x " + std::to_string(h) + " picture");

    // A screen smaller than the frame (or zero, as some writers leave it) grows to hold it.
    screenW = std::max(screenW, left + w);
    screenH = std::max(screenH, top + h);
    checkedDimensions(screenW, screenH, kFormat);
    const std::uint64_t canvas = static_cast<std::uint64_t>(screenW) * static_cast<std::uint64_t>(screenH);
    // Example: a 1 x 1 frame with a few bytes of data on a 65535 x 65535 screen is refused here.
    if (canvas > std::max(kFreeCanvasPixels, pixels + lzw.size() * kMaxLzwPixelsPerByte))
        own::fail(kFormat, "logical screen " + std::to_string(screenW) + " x " + std::to_string(screenH) +
                               " is implausibly large for its picture");

    std::vector<std::uint8_t> idx;
    // Decoding stops at the frame's pixel count, and a shorter result is refused rather than
    // padded.
    if (!decode(minCode, lzw, idx, static_cast<std::size_t>(pixels)))
        own::fail(kFormat, "damaged image data (bad LZW code or code size " + std::to_string(minCode) + ")");
    if (idx.size() < pixels) own::fail(kFormat, "image data ends before the picture is complete");
    const std::size_t tableSize = table.size();
    // The transparent index may lie past the table; it is drawn black with alpha 0.
    for (std::uint8_t i : idx)
        if (i >= tableSize && !(transparent && i == transIndex))
            own::fail(kFormat, "colour index " + std::to_string(i) + " out of range (colour table has " +
                                   std::to_string(tableSize) + " entries)");

    const bool covers = left == 0 && top == 0 && w == screenW && h == screenH;
    auto isBw = [](std::uint32_t a, std::uint32_t b) { return a == 0 && b == 0xFFFFFF; };
    // Only with this 1-bit choice can the frame need no background fill and no alpha, because it
    // must cover the screen and have no transparency.
    const bool bw = covers && !transparent && tableSize == 2 && (isBw(table[0], table[1]) || isBw(table[1], table[0]));

    TImageBuffer img(static_cast<std::int32_t>(screenW), static_cast<std::int32_t>(screenH),
                     bw ? PixelFormat::Bw1 : PixelFormat::Rgb24);
    TImageBuffer* alpha = transparent ? &img.alpha() : nullptr;
    if (!covers) {
        // The background comes only from the global table, and is black when the index lies past
        // it. Alpha is 0 there, so the surround of a transparent frame stays transparent.
        const std::uint32_t bg = bgIndex < global.size() ? global[bgIndex] : 0;
        for (int y = 0; y < img.height(); ++y) {
            std::uint8_t* row = img.scanline(y);
            for (int x = 0; x < img.width(); ++x) {
                row[3 * x] = static_cast<std::uint8_t>(bg >> 16);
                row[3 * x + 1] = static_cast<std::uint8_t>(bg >> 8);
                row[3 * x + 2] = static_cast<std::uint8_t>(bg);
            }
            if (alpha) std::memset(alpha->scanline(y), 0, static_cast<std::size_t>(img.width()));
        }
    }
    // A set bit means white. With white at index 1 the bit is (index == 1); with white at index 0
    // it is (index != 1), which is index 0.
    const bool whiteIsOne = bw && table[1] == 0xFFFFFF;
    // Interlaced frames store every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const bool interlaced = (flags & 0x40) != 0;
    // When next passes the frame's last row, the next pass's start row is taken. Example: a 5-row
    // frame stores screen rows 0, 4, 2, 1, 3 in that order.
    int pass = 0, next = 0;
    const int fw = static_cast<int>(w), fh = static_cast<int>(h);
    for (int r = 0; r < fh; ++r) {
        int y = r;
        if (interlaced) {
            while (next >= fh) next = kStart[++pass];
            y = next;
            next += kStep[pass];
        }
        const std::uint8_t* src = idx.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(fw);
        const int cy = static_cast<int>(top) + y;
        if (bw) {
            for (int x = 0; x < fw; ++x) img.setBit(x, cy, (src[x] == 1) == whiteIsOne);
        } else {
            // The colour is written blue, green, red from its 00BBGGRR word.
            std::uint8_t* dst = img.scanline(cy) + 3 * left;
            std::uint8_t* arow = alpha ? alpha->scanline(cy) + left : nullptr;
            for (int x = 0; x < fw; ++x) {
                const std::uint8_t i = src[x];
                if (arow) arow[x] = (i == transIndex) ? 0 : 255;
                const std::uint32_t col = i < tableSize ? table[i] : 0;
                dst[3 * x] = static_cast<std::uint8_t>(col >> 16);
                dst[3 * x + 1] = static_cast<std::uint8_t>(col >> 8);
                dst[3 * x + 2] = static_cast<std::uint8_t>(col);
            }
        }
        own::rowProgress(progress, r, fh);
    }
    own::dropUselessAlpha(img);
    return img;
}

}  // namespace vtl
