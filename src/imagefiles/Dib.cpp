/*
 * Decodes a bitmap information header, its colour tables and its pixel data into a 24-bit or 1-bit
 * picture. readHeader parses only the fields the declared header size covers; checkDecodable
 * rejects depth and compression pairs it cannot handle; readTables fills the masks and palette and
 * finds where the tables end; decode then reads the rows uncompressed, through the run-length
 * decoder, or through per-channel masks. A Rules value passed by the caller settles how each such
 * choice is made.
 */
#include "imagefiles/Dib.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "imagefiles/OwnCodecs.h"

namespace vtl::dib {
namespace {

// Run-length data can legitimately leave most of a picture untouched (delta
// and end-of-line codes), so its size says little about the picture's. This
// caps how many pixels one byte may stand for, so that a tiny hostile file
// cannot claim a multi-gigabyte picture.
constexpr std::uint64_t kMaxRlePixelsPerByte = 8192;

bool isRle(const Header& h) { return h.compression == kRle8 || h.compression == kRle4; }
bool isBitfields(const Header& h) { return h.compression == kBitfields || h.compression == kAlphaBitfields; }

// Turns one masked field of a 16- or 32-bit pixel into an 8-bit value. The shift is the mask's
// trailing zero count; Round treats the mask as spanning from its lowest to its highest set bit,
// Shift counts only its set bits, and Floor keeps the field's largest value as max_. For mask
// 0x7C00 and field value 16, Round gives (16*255+15)/31 = 132, Shift gives 16<<3 = 128 and Floor
// gives 16*255/31 = 131.
class Channel {
public:
    Channel(std::uint32_t mask, ChannelScale scale) : mask_(mask), scale_(scale) {
        // A zero mask leaves every member zero, and get returns 0 for it, so a channel the file
        // lacks reads as 0.
        if (!mask) return;
        shift_ = std::countr_zero(mask);
        switch (scale) {
        case ChannelScale::Round: bits_ = 32 - std::countl_zero(mask) - shift_; break;
        case ChannelScale::Shift: bits_ = std::popcount(mask); break;
        case ChannelScale::Floor: break;
        }
        // For Round and Shift, max_ stays 0 for fields of 8 bits or more; get then keeps the top 8
        // bits instead of dividing.
        max_ = scale == ChannelScale::Floor ? mask >> shift_ : (bits_ < 8 ? (1u << bits_) - 1 : 0);
    }
    std::uint32_t mask() const { return mask_; }
    std::uint8_t get(std::uint32_t px) const {
        if (!mask_) return 0;
        const std::uint32_t v = (px & mask_) >> shift_;
        switch (scale_) {
        case ChannelScale::Round:
            if (bits_ >= 8) return static_cast<std::uint8_t>(v >> (bits_ - 8));
            return static_cast<std::uint8_t>((v * 255 + max_ / 2) / max_);
        case ChannelScale::Shift:
            return static_cast<std::uint8_t>(bits_ >= 8 ? v >> (bits_ - 8) : v << (8 - bits_));
        case ChannelScale::Floor: break;
        }
        return static_cast<std::uint8_t>(v * 255u / max_);
    }

private:
    std::uint32_t mask_;
    ChannelScale scale_;
    int shift_ = 0;
    int bits_ = 0;
    std::uint32_t max_ = 0;
};

void clearTailBits(TImageBuffer& img) {
    // Other writers leave junk in the padding; keep the buffer canonical.
    const int w = img.width();
    // With w = 10, used is 2 bytes and the last is masked with 0xC0, keeping its two pixel bits;
    // bytes from used up to the stride are zeroed.
    const std::size_t used = (static_cast<std::size_t>(w) + 7) / 8;
    for (int y = 0; y < img.height(); ++y) {
        std::uint8_t* row = img.scanline(y);
        if (w & 7) row[used - 1] &= static_cast<std::uint8_t>(0xFF << (8 - (w & 7)));
        std::memset(row + used, 0, img.rowBytes() - used);
    }
}

// Decodes RLE8/RLE4 a row at a time: `emitRow(fileRow, indices)` gets each
// row that the codes reach, in file order (bottom-up), one palette index per
// pixel; pixels the codes skip keep index 0. Only one row of indices is held,
// so a small file declaring a large picture costs no more than the picture.
void checkRleBudget(const Header& h, ByteView data, std::size_t pos, const char* format) {
    const std::uint64_t w = static_cast<std::uint64_t>(h.width), rows = static_cast<std::uint64_t>(h.height);
    // For example, 100 bytes of run-length data allow at most 819,200 pixels; the check compares
    // 64-bit products before anything is allocated.
    const std::uint64_t budget = static_cast<std::uint64_t>(data.size() - pos) * kMaxRlePixelsPerByte;
    if (w * rows > budget)
        own::fail(format, "run-length data too short for a " + std::to_string(w) + " x " + std::to_string(rows) +
                              " picture");
}

template <typename EmitRow>
void decodeRle(const Header& h, ByteView data, std::size_t pos, const char* format, EmitRow emitRow) {
    const std::size_t w = static_cast<std::size_t>(h.width), rows = static_cast<std::size_t>(h.height);
    checkRleBudget(h, data, pos, format);
    // line holds one row of indices; touched tells whether any code wrote into it, so rows the
    // codes never reach are never emitted and keep what the caller put there.
    std::vector<std::uint8_t> line(w, 0);
    bool touched = false;
    const bool four = h.compression == kRle4;
    std::size_t x = 0, row = 0;
    const std::size_t end = data.size();
    // Emits the current row only when it was touched and lies inside the picture, then clears it
    // to index 0 for the next one.
    auto finishRow = [&] {
        if (touched && row < rows) emitRow(row, line.data());
        if (touched) std::fill(line.begin(), line.end(), std::uint8_t{0});
        touched = false;
    };
    // Some writers code each row out to its 32-bit padding; those pixels are
    // dropped. A run reaching beyond the padding is damage.
    const std::size_t padded = four ? (w + 7) / 8 * 8 : (w + 3) / 4 * 4;
    // Fails before anything is written and returns how many of count pixels fall inside the
    // picture, 0 once x has passed the width; the caller still advances x by the full count.
    auto put = [&](std::size_t count) {
        if (row >= rows) own::fail(format, "run-length data runs past the last row");
        if (x + count > padded) own::fail(format, "run-length run runs past the end of a row");
        touched = true;
        return x >= w ? 0 : std::min(count, w - x);  // pixels that land inside the picture
    };
    for (;;) {
        // Data may stop without the end-of-bitmap code once every row has been reached; stopping
        // any earlier is an error.
        if (pos + 2 > end) {
            if (row >= rows) break;
            own::fail(format, "run-length data ends before the end-of-bitmap code");
        }
        const std::uint8_t a = data[pos], b = data[pos + 1];
        pos += 2;
        if (a > 0) {
            const std::size_t n = put(a);
            std::uint8_t* dst = line.data() + x;
            // RLE4 alternates the high and low nibble of b, starting with the high one.
            if (four) {
                for (std::size_t i = 0; i < n; ++i)
                    dst[i] = (i & 1) ? static_cast<std::uint8_t>(b & 15) : static_cast<std::uint8_t>(b >> 4);
            } else {
                std::memset(dst, b, n);
            }
            x += a;
        } else if (b == 0) {
            // End of line: the row is emitted, x returns to 0 and decoding moves to the next file
            // row.
            finishRow();
            x = 0;
            ++row;
        } else if (b == 1) {
            // End of bitmap; the row in progress is still emitted after the loop.
            break;
        } else if (b == 2) {
            // A delta moves right by its first byte and up by its second; the row is emitted only
            // when the move leaves it, and x is kept across rows. row may equal rows afterwards,
            // but any later pixel then fails in put.
            if (pos + 2 > end) own::fail(format, "file is truncated (run-length delta)");
            x += data[pos];
            if (data[pos + 1] > 0) finishRow();
            row += data[pos + 1];
            pos += 2;
            if (x > padded || row > rows) own::fail(format, "run-length delta moves outside the picture");
        } else {
            // An absolute run of b pixels, b being 3 or more here; RLE4 packs two per byte, so 5
            // pixels take 3 bytes, padded to 4.
            const std::size_t n = b;
            std::size_t bytes = four ? (n + 1) / 2 : n;
            bytes += bytes & 1;  // absolute runs are padded to a 16-bit boundary
            if (pos + bytes > end) own::fail(format, "file is truncated (run-length literal run)");
            const std::size_t inside = put(n);
            std::uint8_t* dst = line.data() + x;
            for (std::size_t i = 0; i < inside; ++i)
                dst[i] = four ? ((i & 1) ? static_cast<std::uint8_t>(data[pos + i / 2] & 15)
                                         : static_cast<std::uint8_t>(data[pos + i / 2] >> 4))
                              : data[pos + i];
            x += n;
            pos += bytes;
        }
    }
    finishRow();
}

// Pixels are packed from the most significant bit: at 4 bits an even x is the high nibble, at 2
// bits x = 1 is bits 5 and 4, and any other depth is read as 1 bit.
std::uint8_t indexAt(const std::uint8_t* row, std::size_t x, unsigned bits) {
    switch (bits) {
    case 8: return row[x];
    case 4: return static_cast<std::uint8_t>((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
    case 2: return static_cast<std::uint8_t>((row[x >> 2] >> (6 - 2 * (x & 3))) & 3);
    default: return static_cast<std::uint8_t>((row[x >> 3] >> (7 - (x & 7))) & 1);
    }
}

bool knownDepth(unsigned bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

// The header size picks the layout: 12 is the core header with 16-bit sizes, 13 to 15 are refused,
// and every later field is read only when the size covers it, so fields past a short header keep
// the values Header starts with.
Header readHeader(ByteView data, std::size_t offset, const char* format) {
    own::ByteCursor c(data, format, offset);
    Header h;
    h.offset = offset;
    h.size = c.le32("bitmap header");
    if (h.size < 12 || (h.size > 12 && h.size < 16))
        own::fail(format, "unsupported bitmap header size " + std::to_string(h.size));
    // Running out inside the fields names the size the header claimed.
    const std::string what = "bitmap header, header size " + std::to_string(h.size);
    h.core = h.size == 12;
    // Sizes from 16 to 64, other than 40, 52 and 56, are taken as OS/2; checkDecodable uses this
    // to name the OS/2 meaning of compression 3 and 4.
    h.os2 = h.size >= 16 && h.size <= 64 && h.size != 40 && h.size != 52 && h.size != 56;
    if (h.core) {
        h.width = c.le16(what.c_str());
        h.height = c.le16(what.c_str());
        c.skip(2, what.c_str());  // planes
        h.bits = c.le16(what.c_str());
        return h;
    }
    h.width = static_cast<std::int32_t>(c.le32(what.c_str()));
    // The height is signed: a negative value marks a top-down picture and is made positive below,
    // and holding it in 64 bits lets even the smallest int32 be negated.
    std::int64_t height = static_cast<std::int32_t>(c.le32(what.c_str()));
    c.skip(2, what.c_str());  // planes
    h.bits = c.le16(what.c_str());
    if (h.size >= 20) h.compression = c.le32(what.c_str());
    if (h.size >= 24) c.skip(4, what.c_str());  // image size
    double ppmX = 0, ppmY = 0;
    if (h.size >= 28) ppmX = static_cast<std::int32_t>(c.le32(what.c_str()));
    if (h.size >= 32) ppmY = static_cast<std::int32_t>(c.le32(what.c_str()));
    if (h.size >= 36) h.colorsUsed = c.le32(what.c_str());
    // Pixels per metre become dots per inch, so 3780 becomes about 96.01; zero or negative values
    // leave the dpi as Header starts it.
    if (ppmX > 0) h.dpiX = ppmX * 0.0254;
    if (ppmY > 0) h.dpiY = ppmY * 0.0254;
    if (height < 0) {
        h.topDown = true;
        height = -height;
    }
    h.height = height;
    return h;
}

void checkDimensions(const Header& h, const char* format) {
    // Checked here, because checkedDimensions would report a negative width only as a picture with
    // no pixels.
    if (h.width < 0) own::fail(format, "negative width " + std::to_string(h.width));
    checkedDimensions(h.width, h.height, format);
}

void checkDecodable(const Header& h, const char* format) {
    checkDimensions(h, format);
    if (!knownDepth(h.bits)) own::fail(format, "unsupported bit count " + std::to_string(h.bits));
    bool fits = true;
    // Each compression code needs its depth: RLE8 8 bits, RLE4 4, bitfields 16 or 32; the JPEG,
    // PNG and unknown codes are refused outright.
    switch (h.compression) {
    case kRgb: break;
    case kRle8: fits = h.bits == 8; break;
    case kRle4: fits = h.bits == 4; break;
    case kBitfields:
    case kAlphaBitfields:
        fits = h.bits == 16 || h.bits == 32;
        // OS/2 2.x uses 3 for its 1-bit Huffman coding.
        if (!fits && h.os2 && h.compression == kBitfields)
            own::fail(format, "OS/2 Huffman-coded bitmaps are not supported");
        break;
    case kJpeg:
        own::fail(format, h.os2 ? "OS/2 RLE24 bitmaps are not supported" : "JPEG-compressed bitmaps are not supported");
    case kPng: own::fail(format, "PNG-compressed bitmaps are not supported");
    default: own::fail(format, "unknown compression " + std::to_string(h.compression));
    }
    if (!fits)
        own::fail(format, "compression " + std::to_string(h.compression) + " does not fit " + std::to_string(h.bits) +
                              " bits per pixel");
    // Run-length rows are emitted and mapped bottom-up only, so a negative height is refused for
    // them.
    if (isRle(h) && h.topDown) own::fail(format, "run-length bitmaps cannot be stored top-down");
}

// Fills masks and palette and sets tablesEnd, where the tables end in data; paletteIndices means
// 2-byte palette entries, whose space is counted but whose values are not read.
void readTables(Header& h, ByteView data, std::size_t pixelOffset, const Rules& rules, const char* format,
                bool paletteIndices) {
    if (!knownDepth(h.bits)) own::fail(format, "unsupported bit count " + std::to_string(h.bits));
    std::uint64_t masksEnd = static_cast<std::uint64_t>(h.offset) + h.size;
    std::fill(std::begin(h.masks), std::end(h.masks), 0u);
    if (isBitfields(h)) {
        // Headers of 52 bytes or more hold the masks from their offset 40 unless the rules say
        // they follow the header; otherwise three masks are read after the header and masksEnd
        // moves past them, plus 4 bytes for alpha bitfields even when alpha is not wanted.
        if (h.size >= 52 && !rules.masksAfterHeader) {
            // V2 and later headers hold the masks themselves; V3 (56) and later the alpha mask too.
            own::ByteCursor m(data, format, h.offset + 40);
            const int n = h.size >= 56 && rules.alpha ? 4 : 3;
            for (int i = 0; i < n; ++i) h.masks[i] = m.le32("colour masks");
        } else {
            own::ByteCursor m(data, format, static_cast<std::size_t>(masksEnd));
            for (int i = 0; i < 3; ++i) h.masks[i] = m.le32("colour masks");
            masksEnd = m.pos();
            if (h.compression == kAlphaBitfields) {
                if (rules.alpha) h.masks[3] = m.le32("colour masks");
                masksEnd += 4;
            }
        }
    } else if (h.compression == kRgb && h.bits == 16) {
        // Uncompressed 16-bit pixels are 5-5-5, with the top bit unused.
        h.masks[0] = 0x7C00;
        h.masks[1] = 0x03E0;
        h.masks[2] = 0x001F;
    } else if (h.compression == kRgb && h.bits == 32) {
        // The fourth byte is alpha when any pixel uses it.
        h.masks[0] = 0xFF0000;
        h.masks[1] = 0xFF00;
        h.masks[2] = 0xFF;
        h.masks[3] = 0xFF000000u;
    }

    h.palette.clear();
    h.tablesEnd = masksEnd;
    const std::size_t colourBytes = h.core ? 3 : 4;
    if (h.bits <= 8) {
        const std::size_t entry = paletteIndices ? 2 : colourBytes;
        std::uint64_t count = std::uint64_t{1} << h.bits;
        // The palette has 2^bits entries unless colorsUsed names fewer, or names any non-zero
        // count the rules take as declared; it is then cut to what fits before the pixels. With 8
        // bits, no count, a 40-byte header at 14 and pixels at 118: (118 - 54) / 4 = 16 entries.
        if (h.colorsUsed != 0 && (h.colorsUsed < count || rules.paletteAsDeclared)) count = h.colorsUsed;
        if (pixelOffset > masksEnd) count = std::min<std::uint64_t>(count, (pixelOffset - masksEnd) / entry);
        if (masksEnd > data.size() || count > (data.size() - masksEnd) / entry)
            own::fail(format, "file is truncated (palette)");
        if (!paletteIndices) {
            h.palette.resize(static_cast<std::size_t>(count));
            const std::uint8_t* p = data.data() + masksEnd;
            // Entries are stored blue, green, red, and become 0xRRGGBB.
            for (std::size_t i = 0; i < h.palette.size(); ++i, p += entry)
                h.palette[i] = static_cast<std::uint32_t>(p[2]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                               (static_cast<std::uint32_t>(p[0]) << 16);
        }
        h.tablesEnd = masksEnd + count * entry;
    } else if (h.colorsUsed != 0 && pixelOffset == 0) {
        // A palette beside true-colour pixels is only a display hint; skip it.
        h.tablesEnd = masksEnd + std::uint64_t{std::min(h.colorsUsed, rules.maxTrueColourTable)} * colourBytes;
    }
}

TImageBuffer decode(const Header& h, ByteView data, std::uint64_t pixelOffset, const Rules& rules,
                    const ProgressFn& progress, const char* format) {
    checkDecodable(h, format);
    const int w = static_cast<int>(h.width), hh = static_cast<int>(h.height);
    // After this check, data.size() - pixelOffset cannot wrap below.
    if (pixelOffset > data.size()) own::fail(format, "pixel data offset lies beyond the end of the file");

    const std::uint8_t* pixels = data.data() + static_cast<std::size_t>(pixelOffset);
    const std::uint64_t stride = own::paddedRowBytes(static_cast<std::uint64_t>(w), h.bits, 4);
    const unsigned bits = h.bits;
    // Run-length data is only held to the pixel budget, since its length says little about the
    // picture; uncompressed data must hold every padded row.
    if (isRle(h))
        checkRleBudget(h, data, static_cast<std::size_t>(pixelOffset), format);
    else if (stride * static_cast<std::uint64_t>(hh) > data.size() - pixelOffset)
        own::fail(format, "file is truncated (pixel data)");
    // With hh = 3 and a bottom-up file, row 0 from the top is file row 2.
    auto fileRow = [&](int y) {  // row y counted from the top
        const std::uint64_t r = h.topDown ? static_cast<std::uint64_t>(y) : static_cast<std::uint64_t>(hh - 1 - y);
        return pixels + r * stride;
    };

    TImageBuffer img;
    // Only OneBit::Bw looks at the palette; other values besides Colour copy the file's bits
    // unchanged.
    if (h.bits == 1 && rules.oneBit != OneBit::Colour) {
        img.allocate(w, hh, PixelFormat::Bw1);
        // 1 means white here: flip the bits when entry 0 is the lighter one.
        const bool invert = rules.oneBit == OneBit::Bw && h.palette.size() >= 2 &&
                            own::entryGray(h.palette[0]) > own::entryGray(h.palette[1]);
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
        // Whole bytes were copied, carrying the file's padding bits along; clearTailBits zeroes
        // them.
        clearTailBits(img);
    } else if (h.bits <= 8) {
        img.allocate(w, hh, PixelFormat::Rgb24);
        const std::size_t pal = h.palette.size();
        // Every index has an entry; those past the palette are black.
        std::vector<std::uint32_t> colours(h.palette);
        // Padding to 256 lets any 8-bit index be looked up; limit decides whether an index past
        // the real palette is refused or painted black.
        colours.resize(std::max<std::size_t>(pal, 256), 0);
        const std::size_t limit = rules.unlistedColoursBlack ? colours.size() : pal;
        auto badIndex = [&](std::uint8_t i) {
            own::fail(format, "palette index " + std::to_string(i) + " out of range (palette has " +
                                  std::to_string(pal) + " colours)");
        };
        auto paint = [&](std::uint8_t* dst, std::size_t x, std::uint8_t i) {
            if (i >= limit) badIndex(i);
            const std::uint32_t col = colours[i];
            dst[3 * x] = static_cast<std::uint8_t>(col >> 16);
            dst[3 * x + 1] = static_cast<std::uint8_t>(col >> 8);
            dst[3 * x + 2] = static_cast<std::uint8_t>(col);
        };
        if (isRle(h)) {
            // Pixels the codes skip are index 0.
            if (limit == 0) badIndex(0);
            for (int y = 0; y < hh; ++y)
                for (int x = 0; x < w; ++x) paint(img.scanline(y), static_cast<std::size_t>(x), 0);
            decodeRle(h, data, static_cast<std::size_t>(pixelOffset), format,
                      [&](std::size_t fileRowIndex, const std::uint8_t* indices) {
                          const int y = hh - 1 - static_cast<int>(fileRowIndex);  // run-length rows are bottom-up
                          std::uint8_t* dst = img.scanline(y);
                          for (int x = 0; x < w; ++x) paint(dst, static_cast<std::size_t>(x), indices[x]);
                          // Progress counts file rows, which run from the bottom.
                          own::rowProgress(progress, static_cast<int>(fileRowIndex), hh);
                      });
        } else {
            for (int y = 0; y < hh; ++y) {
                const std::uint8_t* src = fileRow(y);
                std::uint8_t* dst = img.scanline(y);
                for (int x = 0; x < w; ++x) paint(dst, static_cast<std::size_t>(x), indexAt(src, static_cast<std::size_t>(x), bits));
                own::rowProgress(progress, y, hh);
            }
        }
    } else if (h.bits == 24) {
        img.allocate(w, hh, PixelFormat::Rgb24);
        for (int y = 0; y < hh; ++y) {
            // Rgb24 rows keep the file's byte order, so 24-bit rows copy unchanged.
            std::memcpy(img.scanline(y), fileRow(y), static_cast<std::size_t>(w) * 3);
            own::rowProgress(progress, y, hh);
        }
    } else {
        img.allocate(w, hh, PixelFormat::Rgb24);
        // Alpha comes only with rules.alpha and a non-zero fourth mask; otherwise the alpha
        // channel is never created.
        const Channel r(h.masks[0], rules.scale), g(h.masks[1], rules.scale), b(h.masks[2], rules.scale),
            a(rules.alpha ? h.masks[3] : 0, rules.scale);
        TImageBuffer* alpha = a.mask() ? &img.alpha() : nullptr;
        // Every scale leaves a whole-byte channel as it is.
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
                    // Pixels are assembled little-endian; the buffer takes blue, green, red in
                    // that order, as in the file's 24-bit rows.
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

}  // namespace vtl::dib
