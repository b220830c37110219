// Hostile and damaged files: every reader must refuse them with ImageError,
// never crash, hang or allocate what the file cannot back.
#include "imagefiles/GifLzw.h"
#include "OwnCodecTestSupport.h"
#include "support/AddressLimit.h"

namespace vtl::owntest {
namespace {

// Builds small damaged files for the program's own BMP, GIF, PCX, TGA, PNM and ICO readers and
// checks that each is refused with an ImageError whose text contains an expected fragment. The
// builders bmp, gif, pcx, tga and ico lay out headers field by field with own::putLe16 and
// putLe32. text and binary wrap string literals. crashers() pairs each file with its extension and
// fragment. FailsCleanly decodes each case first under an address-space limit, when one can be
// used, and then normally to check the message. A second test decodes every prefix of good
// RLE-compressed files, where only success or ImageError may result. Both tests hold a GifSlots
// while decoding.
Bytes bmp(std::int32_t w, std::int32_t h, unsigned bits, std::uint32_t compression, std::vector<std::uint32_t> palette,
          Bytes pixels, std::uint32_t headerSize = 40) {
    Bytes b = {'B', 'M'};
    own::putLe32(b, 0);
    own::putLe32(b, 0);
    // Pixel data follows the 14-byte file header, the info header and 4 bytes per palette entry.
    // For a two-colour palette that is 14 + 40 + 8 = 62.
    own::putLe32(b, static_cast<std::uint32_t>(14 + headerSize + 4 * palette.size()));
    own::putLe32(b, headerSize);
    own::putLe32(b, static_cast<std::uint32_t>(w));
    own::putLe32(b, static_cast<std::uint32_t>(h));
    own::putLe16(b, 1);
    own::putLe16(b, bits);
    own::putLe32(b, compression);
    // Zero image size and zero resolutions. The palette count follows, then a zero
    // important-colour count.
    for (int i = 0; i < 3; ++i) own::putLe32(b, 0);
    own::putLe32(b, static_cast<std::uint32_t>(palette.size()));
    own::putLe32(b, 0);
    // Pads with zeros up to a larger header size, such as 64 for bmpHuffman. A header size of 8
    // instead cuts the written fields back to 22 bytes.
    b.resize(14 + headerSize, 0);
    for (std::uint32_t c : palette) own::putLe32(b, c);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

Bytes gif(unsigned sw, unsigned sh, unsigned w, unsigned h, int tableBits, int minCode, Bytes codes, bool trailer = true) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    own::putLe16(b, sw);
    own::putLe16(b, sh);
    // Bit 0x80 announces a global colour table of 2^tableBits entries, with tableBits - 1 in the
    // low bits. A tableBits of 0 leaves the table out.
    b.insert(b.end(), {static_cast<std::uint8_t>(tableBits ? 0x80 | (tableBits - 1) : 0), 0, 0});
    // 3 bytes per table entry, so tableBits 2 adds 12 bytes, all set to 0x40.
    b.resize(b.size() + (tableBits ? 3u << tableBits : 0u), 0x40);
    b.push_back(0x2C);
    // Image descriptor: left and top at 0, then the frame width and height, which may differ from
    // the screen size.
    for (unsigned v : {0u, 0u, w, h}) own::putLe16(b, v);
    b.push_back(0);
    b.push_back(static_cast<std::uint8_t>(minCode));
    // The code bytes go out in sub-blocks of at most 255 bytes, each preceded by its length. For
    // example, 300 bytes become blocks of 255 and 45.
    for (std::size_t i = 0; i < codes.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - i);
        b.push_back(static_cast<std::uint8_t>(n));
        b.insert(b.end(), codes.begin() + static_cast<std::ptrdiff_t>(i), codes.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    // A zero-length block ends the data and 0x3B ends the file. With trailer false both are left
    // out, so the data is never terminated.
    if (trailer) b.insert(b.end(), {0, 0x3B});
    return b;
}

Bytes lzw(int minCode, std::vector<std::uint8_t> indices) {
    Bytes out;
    gifLzwEncode(minCode, indices, out);
    return out;
}

Bytes pcx(unsigned encoding, unsigned bpp, unsigned planes, unsigned w, unsigned h, unsigned bpl, Bytes data) {
    Bytes b(128, 0);
    // Manufacturer 0x0A, version 5, then encoding and bits per pixel. The window minimum stays 0,
    // so the maximum w - 1 gives width w.
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = static_cast<std::uint8_t>(encoding);
    b[3] = static_cast<std::uint8_t>(bpp);
    b[8] = static_cast<std::uint8_t>((w - 1) & 0xFF);
    b[9] = static_cast<std::uint8_t>((w - 1) >> 8);
    b[10] = static_cast<std::uint8_t>((h - 1) & 0xFF);
    b[11] = static_cast<std::uint8_t>((h - 1) >> 8);
    b[65] = static_cast<std::uint8_t>(planes);
    // Bytes per line per plane, little-endian. The reader compares this with the width, as
    // pcxLineTooShort shows.
    b[66] = static_cast<std::uint8_t>(bpl & 0xFF);
    b[67] = static_cast<std::uint8_t>(bpl >> 8);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes tga(std::uint8_t type, std::uint8_t mapType, unsigned mapLen, std::uint8_t mapBits, unsigned w, unsigned h,
          std::uint8_t depth, Bytes rest) {
    // ID length 0, colour map type, image type, then a first map entry of 0 in the two bytes that
    // follow.
    Bytes b = {0, mapType, type, 0, 0};
    own::putLe16(b, mapLen);
    b.push_back(mapBits);
    // X and Y origin at 0, followed by width, height, depth and a zero descriptor byte.
    own::putLe32(b, 0);
    own::putLe16(b, w);
    own::putLe16(b, h);
    b.push_back(depth);
    b.push_back(0);
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
template <std::size_t N>
Bytes binary(const char (&s)[N]) {  // a literal with embedded zero bytes, without its terminator
    return Bytes(s, s + N - 1);
}

Bytes ico(unsigned type, unsigned count, std::uint32_t size, std::uint32_t offset, Bytes tail) {
    Bytes b;
    own::putLe16(b, 0);
    own::putLe16(b, type);
    own::putLe16(b, count);
    if (count) {
        // One directory entry: 1x1 pixels, no colour count, a reserved byte, one plane and 24
        // bits. The data size and offset follow. An offset of 22 (6-byte header + 16-byte entry)
        // points just past the directory.
        b.insert(b.end(), {1, 1, 0, 0, 1, 0, 24, 0});
        own::putLe32(b, size);
        own::putLe32(b, offset);
    }
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

struct Crasher {
    const char* name;
    const char* ext;
    Bytes data;
    const char* message;  // a fragment the error must contain
};

std::vector<Crasher> crashers() {
    const std::vector<std::uint32_t> pal2 = {0, 0xFFFFFF};
    // Several cases claim huge dimensions backed by a few bytes. The reader must refuse these from
    // the data it lacks, not try to allocate the picture.
    return {
        {"bmpTruncatedHeader", ".bmp", {'B', 'M', 1, 2, 3}, "truncated"},
        {"bmpNoSignature", ".bmp", Bytes(60, 0), "signature"},
        {"bmpTruncatedPixels", ".bmp", bmp(10, 10, 24, 0, {}, Bytes(20, 0)), "truncated"},
        {"bmpHugeDimensions", ".bmp", bmp(1 << 30, 1 << 30, 24, 0, {}, {}), "too large"},
        {"bmpZeroWidth", ".bmp", bmp(0, 5, 24, 0, {}, {}), "no pixels"},
        {"bmpNegativeWidth", ".bmp", bmp(-4, 5, 24, 0, {}, {}), "negative width"},
        {"bmpOddBitCount", ".bmp", bmp(4, 4, 7, 0, {}, Bytes(64, 0)), "bit count"},
        {"bmpTinyHeader", ".bmp", bmp(4, 4, 24, 0, {}, Bytes(64, 0), 8), "header size"},
        {"bmpRleMismatch", ".bmp", bmp(4, 4, 24, 1, {}, Bytes(64, 0)), "does not fit"},
        {"bmpRleTopDown", ".bmp", bmp(4, -4, 8, 1, pal2, {0, 1}), "top-down"},
        {"bmpRleRunPastRow", ".bmp", bmp(4, 2, 8, 1, pal2, {9, 1, 0, 1}), "end of a row"},
        {"bmpRleLiteralPastRow", ".bmp", bmp(4, 2, 8, 1, pal2, {0, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1}), "end of a row"},
        {"bmpRleRunPastLastRow", ".bmp", bmp(4, 1, 8, 1, pal2, {0, 0, 2, 1, 0, 1}), "last row"},
        {"bmpRleDeltaOutside", ".bmp", bmp(4, 2, 8, 1, pal2, {0, 2, 0, 7, 0, 1}), "outside"},
        {"bmpRleNoEnd", ".bmp", bmp(4, 2, 4, 2, pal2, {4, 0x01}), "end-of-bitmap"},
        {"bmpRleLiteralTruncated", ".bmp", bmp(8, 2, 8, 1, pal2, {0, 6, 1, 1}), "truncated"},
        {"bmpRleHugeFromTinyData", ".bmp", bmp(1 << 20, 1 << 20, 8, 1, pal2, {0, 1}), "too short"},
        {"bmpPaletteIndexOutOfRange", ".bmp", bmp(4, 1, 8, 0, pal2, {0, 1, 5, 0}), "out of range"},
        {"bmpRlePaletteIndexOutOfRange", ".bmp", bmp(4, 1, 8, 1, pal2, {4, 3, 0, 1}), "out of range"},
        {"bmpHuffman", ".bmp", bmp(4, 1, 1, 3, pal2, {0, 0, 0, 0}, 64), "Huffman"},
        {"bmpOffsetIntoHeader", ".bmp", [] {
             Bytes b = bmp(2, 1, 24, 0, {}, Bytes(8, 0));
             // Byte 10 is the low byte of the pixel data offset. At 30 it points inside the 54
             // bytes of headers.
             b[10] = 30;
             return b;
         }(), "points into the header"},
        {"bmpPngInside", ".bmp", bmp(4, 1, 0, 5, {}, {0, 0, 0, 0}), "bit count"},

        {"gifTruncated", ".gif", {'G', 'I', 'F', '8', '9', 'a', 1}, "truncated"},
        {"gifNoSignature", ".gif", text("GIF90a........"), "signature"},
        {"gifNoColourTable", ".gif", gif(2, 2, 2, 2, 0, 2, lzw(2, {0, 0, 0, 0})), "colour table"},
        {"gifBadCode", ".gif", gif(2, 2, 2, 2, 2, 2, {0xFF, 0xFF, 0xFF, 0xFF}), "LZW"},
        {"gifBadCodeSize", ".gif", gif(2, 2, 2, 2, 2, 12, {0xFF, 0xFF}), "code size"},
        {"gifIndexOutOfRange", ".gif", gif(2, 2, 2, 2, 1, 2, lzw(2, {0, 3, 1, 0})), "out of range"},
        {"gifEndsEarly", ".gif", gif(4, 4, 4, 4, 2, 2, lzw(2, {0, 1, 2})), "ends before"},
        {"gifHugeFrame", ".gif", gif(65535, 65535, 65535, 65535, 1, 2, lzw(2, {0})), "too short"},
        {"gifHugeScreen", ".gif", gif(65535, 65535, 1, 1, 1, 2, lzw(2, {0})), "implausibly large"},
        {"gifZeroFrame", ".gif", gif(4, 4, 0, 4, 1, 2, lzw(2, {0})), "no pixels"},
        {"gifUnknownBlock", ".gif", binary("GIF89a\x01\x00\x01\x00\x00\x00\x00\x99"), "unknown block"},
        {"gifOnlyTrailer", ".gif", binary("GIF89a\x01\x00\x01\x00\x00\x00\x00\x3B"), "no picture"},
        {"gifDataUnterminated", ".gif", gif(2, 2, 2, 2, 1, 2, lzw(2, {0, 1, 1, 0}), false), "truncated"},

        {"pcxTruncatedHeader", ".pcx", {0x0A, 5, 1, 8}, "truncated"},
        {"pcxBadManufacturer", ".pcx", Bytes(200, 0), "manufacturer"},
        {"pcxUnknownEncoding", ".pcx", pcx(5, 8, 3, 2, 2, 2, Bytes(12, 0)), "encoding"},
        {"pcxUnsupportedLayout", ".pcx", pcx(1, 8, 2, 2, 2, 2, Bytes(12, 0)), "unsupported"},
        {"pcxLineTooShort", ".pcx", pcx(0, 8, 3, 10, 2, 4, Bytes(100, 0)), "bytes per line"},
        {"pcxTruncatedPlain", ".pcx", pcx(0, 8, 3, 10, 10, 10, Bytes(100, 0)), "truncated"},
        {"pcxTruncatedRle", ".pcx", pcx(1, 8, 3, 10, 10, 10, {0xFF, 1, 0xFF, 2}), "truncated"},
        {"pcxRunCountWithoutValue", ".pcx", pcx(1, 1, 1, 8, 1, 2, {0xC2}), "truncated"},
        {"pcxNoVgaPalette", ".pcx", pcx(0, 8, 1, 2, 2, 2, Bytes(4, 0)), "palette"},
        {"pcxHugeFromTinyData", ".pcx", pcx(1, 8, 3, 65535, 65535, 65535, Bytes(16, 0xC1)), "truncated"},

        {"tgaTruncatedHeader", ".tga", {0, 0, 2, 0}, "truncated"},
        {"tgaUnknownType", ".tga", tga(5, 0, 0, 0, 2, 2, 24, Bytes(12, 0)), "image type"},
        {"tgaMappedWithoutMap", ".tga", tga(1, 0, 0, 0, 2, 2, 8, Bytes(4, 0)), "colour map"},
        {"tgaOddDepth", ".tga", tga(2, 0, 0, 0, 2, 2, 12, Bytes(12, 0)), "bits per pixel"},
        {"tgaOddMapEntries", ".tga", tga(1, 1, 2, 8, 2, 2, 8, Bytes(6, 0)), "entry size"},
        {"tgaZeroHeight", ".tga", tga(2, 0, 0, 0, 2, 0, 24, {}), "no pixels"},
        {"tgaTruncatedPixels", ".tga", tga(2, 0, 0, 0, 4, 4, 24, Bytes(12, 0)), "truncated"},
        {"tgaTruncatedMap", ".tga", tga(1, 1, 200, 24, 2, 2, 8, Bytes(6, 0)), "truncated"},
        {"tgaPacketPastEnd", ".tga", tga(10, 0, 0, 0, 2, 2, 24, {0xFF, 1, 2, 3}), "past the end"},
        {"tgaRleTruncated", ".tga", tga(10, 0, 0, 0, 2, 2, 24, {0x81, 1, 2, 3, 0x01, 1}), "truncated"},
        {"tgaIndexOutsideMap", ".tga", tga(1, 1, 2, 24, 2, 1, 8, {0, 0, 0, 0, 0, 0, 1, 7}), "outside the colour map"},
        {"tgaHugeFromTinyData", ".tga", tga(10, 0, 0, 0, 65535, 65535, 24, {0xFF, 1, 2, 3}), "truncated"},

        {"pnmNoMagic", ".ppm", text("P7 1 1 255\n"), "signature"},
        {"pnmMissingWidth", ".ppm", text("P6 # nothing\n"), "truncated"},
        {"pnmWidthNotANumber", ".pgm", text("P5 x 1 255\n0"), "number"},
        {"pnmMaxvalZero", ".pgm", text("P5 1 1 0\n\x01"), "maximum value"},
        {"pnmMaxvalTooLarge", ".pgm", text("P2 1 1 70000 5"), "maximum value"},
        {"pnmSampleAboveMaxval", ".pgm", text("P2 2 1 100 5 101"), "exceeds"},
        {"pnmRawSampleAboveMaxval", ".ppm", text("P6 1 1 100\n\x10\x10\xF0"), "exceeds"},
        {"pnmTruncatedRaw", ".ppm", text("P6 4 4 255\n\x01\x02"), "truncated"},
        {"pnmNoSeparator", ".pbm", text("P4 8 1"), "whitespace"},
        {"pnmPlainBitmapBadDigit", ".pbm", text("P1 3 1 1 2 0"), "0 or 1"},
        {"pnmHugeDimensions", ".ppm", text("P6 999999999 999999999 255\n"), "too large"},
        {"pnmNumberOverflow", ".ppm", text("P6 99999999999999999999999 1 255\n"), "too large"},

        {"icoEmpty", ".ico", ico(1, 0, 0, 0, {}), "empty"},
        {"icoWrongType", ".ico", ico(3, 1, 4, 22, Bytes(4, 0)), "not an icon"},
        {"icoTruncatedDirectory", ".cur", {0, 0, 2, 0, 5, 0, 1, 1}, "truncated"},
        {"icoEntryBeyondFile", ".ico", ico(1, 1, 100, 5000, Bytes(10, 0)), "beyond the end"},
        {"icoEntryJunk", ".cur", ico(2, 1, 8, 22, Bytes(8, 0x33)), "header size"},
        {"icoEntryTruncatedPixels", ".ico", ico(1, 1, 44, 22, {40, 0, 0, 0, 16, 0, 0, 0, 32, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
                                                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}),
         "truncated"},
    };
}

// Test names carry the case; print only that instead of the raw bytes.
void PrintTo(const Crasher& c, std::ostream* os) { *os << c.name; }

class OwnCodecCrasher : public testing::TestWithParam<Crasher> {
    // Each parameterised test holds its own GifSlots for the whole run.
    GifSlots slots_;
};

TEST_P(OwnCodecCrasher, FailsCleanly) {
    const Crasher& c = GetParam();
    // Within 512 MB of address space, and refused by the reader's own checks
    // rather than by running out of memory.
    if (vtl::test::addressLimitUsable()) {
        // The returned code is decoded in the message next to it. Only 0, a refusal through the
        // reader's own error, passes.
        const int refused = vtl::test::refusalWithinAddressLimit([&] { decode(c.data, c.ext); });
        EXPECT_EQ(refused, 0) << c.name << " (1 decoded, 2 ran out of memory, 3 other error, 100+ signal)";
    }
    try {
        // A second run without the limit checks that the error text holds the case's fragment.
        decode(c.data, c.ext);
        FAIL() << "read without an error";
    } catch (const ImageError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

// Names each instance after its case, so a failure reads as
// All/OwnCodecCrasher.FailsCleanly/<name>.
INSTANTIATE_TEST_SUITE_P(All, OwnCodecCrasher, testing::ValuesIn(crashers()),
                         [](const testing::TestParamInfo<Crasher>& i) { return std::string(i.param.name); });

// Every prefix of a good file of each kind must fail cleanly or decode, never crash.
TEST(OwnCodecCrasherPrefixes, EveryTruncationOfAGoodFile) {
    GifSlots slots;
    SaveParams rle;
    // RLE is used for the three formats that offer it, so truncation also cuts through their run
    // and literal packets.
    rle.bmpCompression = rle.pcxCompression = rle.tgaCompression = RleCompression::Rle;
    const TImageBuffer few = withAlpha(fewColours(9, 5));
    for (const char* ext : {".bmp", ".gif", ".pcx", ".tga", ".ppm", ".pbm", ".ico"}) {
        const Bytes full = encode(few, ext, rle);
        // Prefix lengths run from 0 (empty input) to one byte short of the file, so the complete
        // file is never decoded here.
        for (std::size_t n = 0; n < full.size(); ++n) {
            const Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            // Only ImageError is caught. Any other exception fails the test, and a crash ends the
            // process.
            try {
                decode(part, ext);
            } catch (const ImageError&) {
            }
        }
    }
}

}  // namespace
}  // namespace vtl::owntest
