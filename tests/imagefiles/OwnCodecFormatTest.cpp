// Hand-made GIF, Targa, PNM and icon files: layouts the writers never produce.
#include <numeric>

#include "imagefiles/GifLzw.h"
#include "OwnCodecTestSupport.h"

namespace vtl::owntest {
namespace {

// Describes one single-image GIF for makeGif: the logical screen, the frame's place and size on
// it, and the colour indices exactly as they are to sit in the file. Interlaced frames must
// therefore already list their rows in pass order, and a transparent value of -1 leaves the
// transparency block out.
struct GifFrame {
    int screenW = 0, screenH = 0, bgIndex = 0;
    int left = 0, top = 0, w = 0, h = 0;
    bool interlaced = false;
    int transparent = -1;
    std::vector<std::uint32_t> table;  // 0xRRGGBB, size a power of two
    std::vector<std::uint8_t> stored;  // indices in file order
};

// Builds a GIF89a stream with one global colour table and one image, LZW-coding stored through
// gifLzwEncode. The table must hold exactly 2 to the power bits entries, or the declared table
// size disagrees with the bytes that follow it.
Bytes makeGif(const GifFrame& f) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    own::putLe16(b, static_cast<unsigned>(f.screenW));
    own::putLe16(b, static_cast<unsigned>(f.screenH));
    // bits becomes the smallest count with 2^bits at least the table size, never below 1: 16
    // entries give 4 and 4 entries give 2.
    int bits = 1;
    while ((1u << bits) < f.table.size()) ++bits;
    // The high bit flags a global table and the low bits hold bits - 1; the last byte, the aspect
    // ratio, stays zero.
    b.insert(b.end(), {static_cast<std::uint8_t>(0x80 | (bits - 1)), static_cast<std::uint8_t>(f.bgIndex), 0});
    for (std::uint32_t c : f.table)
        b.insert(b.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
    // The transparency block goes before the image descriptor so that it applies to this frame;
    // its flag byte marks the following index as transparent.
    if (f.transparent >= 0) b.insert(b.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(f.transparent), 0});
    b.push_back(0x2C);
    for (int v : {f.left, f.top, f.w, f.h}) own::putLe16(b, static_cast<unsigned>(v));
    b.push_back(f.interlaced ? 0x40 : 0);
    // GIF LZW never starts below 2 bits, so a two-entry table still codes with a minimum of 2.
    const int minCode = std::max(2, bits);
    b.push_back(static_cast<std::uint8_t>(minCode));
    Bytes codes;
    gifLzwEncode(minCode, f.stored, codes);
    // Codes are cut into sub-blocks of at most 255 bytes, each led by its length: 600 bytes give
    // blocks of 255, 255 and 90.
    for (std::size_t i = 0; i < codes.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - i);
        b.push_back(static_cast<std::uint8_t>(n));
        b.insert(b.end(), codes.begin() + static_cast<std::ptrdiff_t>(i), codes.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    // A zero-length block ends the image data and 0x3B ends the file.
    b.insert(b.end(), {0, 0x3B});
    return b;
}

// Grey palette where entry i has i*16 in red, green and blue, so 16 entries run from 0 to 240 and
// an index can be read back from the red channel divided by 16.
std::vector<std::uint32_t> grayRamp(int n) {
    std::vector<std::uint32_t> t;
    for (int i = 0; i < n; ++i) t.push_back(static_cast<std::uint32_t>(i * 16) * 0x010101u);
    return t;
}

// The four interlace passes of a 10-row picture: every eighth row from 0 (0, 8), every eighth from
// 4 (4), every fourth from 2 (2, 6), then the odd rows.
const int kInterlacedOrder[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};  // file row k holds picture row kInterlacedOrder[k]

TEST(GifReader, PlacesInterlacedRowsInTheirFourPasses) {
    GifSlots slots;
    GifFrame f;
    f.screenW = 1;
    f.screenH = 10;
    f.w = 1;
    f.h = 10;
    f.interlaced = true;
    f.table = grayRamp(16);
    // File row k carries index k, so grey k*16, and the reader must move it to picture row
    // kInterlacedOrder[k]; file row 1, for example, must land on row 8 with red 16.
    for (int k = 0; k < 10; ++k) f.stored.push_back(static_cast<std::uint8_t>(k));
    const TImageBuffer img = readGif(makeGif(f), nullptr);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(pixel(img, 0, kInterlacedOrder[k]).r, k * 16) << "file row " << k;
}

TEST(GifWriter, StoresInterlacedRowsInPassOrder) {
    GifSlots slots;
    // Red y*20 gives ten distinct colours, one per row, so each stored index shows which row it
    // came from.
    TImageBuffer img(1, 10);
    for (int y = 0; y < 10; ++y) setPixel(img, 0, y, y * 20, 0, 0);
    SaveParams p;
    p.gifInterlaced = true;
    const Bytes file = encode(img, ".gif", p);
    // Header, screen, a 16-entry table (10 colours), descriptor, then the data.
    const std::size_t at = 13 + 16 * 3 + 10;
    // at - 1 is the descriptor's flag byte and at is the LZW minimum code size; the offset holds
    // only if the writer puts no block between the table and the descriptor.
    ASSERT_EQ(file[at - 1] & 0x40, 0x40);
    Bytes codes;
    // Walks the length-prefixed sub-blocks up to the zero-length terminator, joining their
    // payloads into one code stream.
    for (std::size_t i = at + 1; file[i] != 0; i += file[i] + 1u) codes.insert(codes.end(), file.begin() + static_cast<std::ptrdiff_t>(i + 1), file.begin() + static_cast<std::ptrdiff_t>(i + 1 + file[i]));
    Bytes stored;
    ASSERT_TRUE(gifLzwDecode(file[at], codes, stored, 10));
    ASSERT_EQ(stored.size(), 10u);
    for (int k = 0; k < 10; ++k) {
        // Table entries start at byte 13 and take three bytes each, so the entry for index i
        // begins at 13 + 3i with red first.
        const std::uint32_t c = file[13 + 3 * stored[static_cast<std::size_t>(k)]];  // red of the entry
        // Picture row y has red y*20, so file row 1 must hold row 8's red of 160 and file row 3
        // must hold row 2's red of 40.
        EXPECT_EQ(c, static_cast<std::uint32_t>(kInterlacedOrder[k] * 20)) << "file row " << k;
    }
}

TEST(GifReader, FrameOnTheLogicalScreen) {
    GifSlots slots;
    GifFrame f;
    f.screenW = 4;
    f.screenH = 3;
    f.bgIndex = 2;
    f.left = 1;
    f.top = 1;
    f.w = 2;
    f.h = 1;
    // Four entries make bits 2, and bgIndex 2 selects blue for every pixel outside the 2 x 1 frame
    // at (1, 1).
    f.table = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    f.stored = {0, 1};
    TImageBuffer img = readGif(makeGif(f), nullptr);
    ASSERT_EQ(img.width(), 4);
    ASSERT_EQ(img.height(), 3);
    // Without a transparent index the result carries no alpha channel.
    EXPECT_FALSE(img.hasAlpha());
    EXPECT_EQ(pixel(img, 0, 0), (Rgba{0, 0, 255}));  // background colour
    EXPECT_EQ(pixel(img, 1, 1), (Rgba{255, 0, 0}));
    EXPECT_EQ(pixel(img, 2, 1), (Rgba{0, 255, 0}));
    EXPECT_EQ(pixel(img, 3, 2), (Rgba{0, 0, 255}));

    f.transparent = 1;  // now the uncovered area and colour 1 are see-through
    img = readGif(makeGif(f), nullptr);
    EXPECT_EQ(pixel(img, 0, 0).a, 0);
    EXPECT_EQ(pixel(img, 1, 1), (Rgba{255, 0, 0, 255}));
    // Index 1, green, is now the transparent one, so the frame's second pixel loses its alpha
    // while red at (1, 1) stays fully opaque.
    EXPECT_EQ(pixel(img, 2, 1).a, 0);
}

TEST(TgaReader, HonoursBothOriginBits) {
    // 2 x 2, 24-bit, file order A B C D; the descriptor says where that order starts.
    const Rgba A{255, 0, 0}, B{0, 255, 0}, C{0, 0, 255}, D{255, 255, 255};
    // Each case pairs a descriptor byte with the colours expected at the four corners after
    // reading.
    struct Case {
        std::uint8_t descriptor;
        Rgba tl, tr, bl, br;
    } const cases[] = {
        {0x00, C, D, A, B},  // bottom-up, left to right
        {0x20, A, B, C, D},  // top-down
        {0x10, D, C, B, A},  // bottom-up, right to left
        {0x30, B, A, D, C},  // top-down, right to left
    };
    for (const Case& c : cases) {
        // Only the last header byte, the case's descriptor, changes from case to case.
        Bytes f = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, c.descriptor};
        // Targa stores each pixel as blue, green, red, so the bytes are written in that order.
        for (const Rgba& p : {A, B, C, D})
            f.insert(f.end(), {static_cast<std::uint8_t>(p.b), static_cast<std::uint8_t>(p.g), static_cast<std::uint8_t>(p.r)});
        const TImageBuffer img = readTga(f, nullptr);
        // Trace for 0x00: bottom-up order puts A B in the bottom row and C D in the top row,
        // giving C at top left and A at bottom left.
        EXPECT_EQ(pixel(img, 0, 0), c.tl) << int(c.descriptor);
        EXPECT_EQ(pixel(img, 1, 0), c.tr) << int(c.descriptor);
        EXPECT_EQ(pixel(img, 0, 1), c.bl) << int(c.descriptor);
        EXPECT_EQ(pixel(img, 1, 1), c.br) << int(c.descriptor);
    }
}

TEST(TgaReader, MappedSixteenBitAndPacketsAcrossRows) {
    // Colour map of 16-bit entries starting at index 5; RLE packets spanning both rows.
    Bytes f = {0, 1, 9, 5, 0, 2, 0, 16, 0, 0, 0, 0, 3, 0, 2, 0, 8, 0x20};
    // The five red bits are all set here and must widen to 255.
    own::putLe16(f, 0x7C00);  // entry 5: red (attribute bit clear)
    // This entry has its top bit set, yet with no alpha bits in the descriptor the picture must
    // stay opaque.
    own::putLe16(f, 0x83E0);  // entry 6: green
    // Rows are three pixels wide, so the four-pixel run fills row 0 and the first pixel of row 1;
    // the raw packet then gives (1, 1) green and (2, 1) red, which shows packets are not cut at
    // row ends.
    f.insert(f.end(), {0x83, 5, 0x01, 6, 5});  // run of 4 x index 5, then raw 6, 5
    TImageBuffer img = readTga(f, nullptr);
    EXPECT_FALSE(img.hasAlpha());  // no alpha bits in the descriptor
    EXPECT_EQ(pixel(img, 2, 0), (Rgba{255, 0, 0}));
    EXPECT_EQ(pixel(img, 0, 1), (Rgba{255, 0, 0}));
    EXPECT_EQ(pixel(img, 1, 1), (Rgba{0, 255, 0}));

    // A run of three pixels of 77 in a one-row picture; the reader must copy the grey value into
    // all three channels.
    Bytes g = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 8, 0x20, 0x82, 77};  // grey RLE
    img = readTga(g, nullptr);
    EXPECT_EQ(pixel(img, 2, 0), (Rgba{77, 77, 77}));
}

TEST(PnmReader, HeadersCommentsAndMaximumValues) {
    const Rgba K{0, 0, 0}, W{255, 255, 255};
    struct Case {
        const char* what;
        std::string file;
        PixelFormat format;
        std::vector<Rgba> expect;
    } const cases[] = {
        {"plain pixmap, comments between every token", "P3#a\n2 # b\n1#c\n255\n#d\n255 0 0 0 0 255", PixelFormat::Rgb24,
         {{255, 0, 0}, {0, 0, 255}}},
        {"plain bitmap, digits run together", "P1\n# x\n3 1\n101", PixelFormat::Bw1, {K, W, K}},
        {"raw bitmap, 1 = black", std::string("P4\n3 1\n") + char(0xA0), PixelFormat::Bw1, {K, W, K}},
        {"plain grey map, maxval 1000", "P2 3 1 1000 0 500 1000", PixelFormat::Rgb24, {K, {128, 128, 128}, W}},
        {"raw grey map, 16-bit", std::string("P5 2 1 65535\n") + char(0xFF) + char(0xFF) + char(0x80) + char(0x00),
         PixelFormat::Rgb24, {W, {128, 128, 128}}},
        {"raw pixmap, maxval 1", std::string("P6 1 1 1\n") + char(1) + char(0) + char(1), PixelFormat::Rgb24,
         {{255, 0, 255}}},
    };
    // Worked values: 500 of maxval 1000 is half the range and 0x8000 of 65535 is too, both
    // expected as 128; the raw bitmap byte 0xA0 has bits 1 0 1 for its three pixels and padding
    // after; maxval 1 widens 1 to 255.
    for (const Case& c : cases) {
        const TImageBuffer img = readPnm(Bytes(c.file.begin(), c.file.end()), nullptr);
        EXPECT_EQ(img.format(), c.format) << c.what;
        std::vector<Rgba> got;
        // Every case is one row high, so comparing row 0 covers the whole picture.
        for (int x = 0; x < img.width(); ++x) got.push_back(pixel(img, x, 0));
        EXPECT_EQ(got, c.expect) << c.what;
    }
}

// Fills a 128-byte PCX header in which only the low byte of each 16-bit field is set, so w and h
// up to 256 and bpl up to 255 fit. The window ends at w - 1 and h - 1, and palette entries go in
// as RGB triples from offset 16, at most 16 of them.
Bytes pcxHeader(unsigned encoding, unsigned bpp, unsigned planes, unsigned w, unsigned h, unsigned bpl,
                const std::vector<std::uint32_t>& egaPalette) {
    Bytes b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = static_cast<std::uint8_t>(encoding);
    b[3] = static_cast<std::uint8_t>(bpp);
    b[8] = static_cast<std::uint8_t>(w - 1);
    b[10] = static_cast<std::uint8_t>(h - 1);
    for (std::size_t i = 0; i < egaPalette.size(); ++i) {
        b[16 + 3 * i] = static_cast<std::uint8_t>(egaPalette[i] >> 16);
        b[17 + 3 * i] = static_cast<std::uint8_t>(egaPalette[i] >> 8);
        b[18 + 3 * i] = static_cast<std::uint8_t>(egaPalette[i]);
    }
    b[65] = static_cast<std::uint8_t>(planes);
    b[66] = static_cast<std::uint8_t>(bpl);
    return b;
}

TEST(PcxWriter, WidestLinesTheHeaderCanHold) {
    struct Case {
        int width;
        PixelFormat format;
        bool writes;
    };
    // A line's byte count is a 16-bit even number: 65535 or 65536 colour pixels would store 0.
    for (const Case c : {Case{65534, PixelFormat::Rgb24, true}, Case{65535, PixelFormat::Rgb24, false},
                         Case{65536, PixelFormat::Rgb24, false}, Case{65536, PixelFormat::Bw1, true}}) {
        TImageBuffer img(c.width, 1, c.format);
        if (!c.writes) {
            EXPECT_THROW(encode(img, ".pcx"), ImageError) << c.width;
            continue;
        }
        const TImageBuffer back = decode(encode(img, ".pcx"), ".pcx");
        EXPECT_EQ(back.width(), c.width);
        EXPECT_EQ(back.format(), c.format);
    }
}

TEST(PcxReader, EgaPlanesPackedNibblesVgaPaletteAndRuns) {
    std::vector<std::uint32_t> ega;
    // Entry i is (i*16, 255 - i*16, i), so every index maps to a distinct colour; entry 5 is (80,
    // 175, 5).
    for (std::uint32_t i = 0; i < 16; ++i) ega.push_back((i * 16) << 16 | (255 - i * 16) << 8 | i);
    auto entry = [&](int i) { return Rgba{i * 16, 255 - i * 16, i}; };
    const std::vector<Rgba> expect = {entry(5), entry(10), entry(15)};
    auto row = [](const TImageBuffer& img, int y) {
        std::vector<Rgba> v;
        for (int x = 0; x < img.width(); ++x) v.push_back(pixel(img, x, y));
        return v;
    };

    Bytes planar = pcxHeader(0, 1, 4, 3, 1, 2, ega);  // indices 5, 10, 15 as four bit planes
    // Bit k of each index goes into plane k, two bytes per plane: 5, 10 and 15 give plane 0 the
    // bits 1 0 1 (0xA0), plane 1 the bits 0 1 1 (0x60), and planes 2 and 3 repeat that pattern.
    planar.insert(planar.end(), {0xA0, 0, 0x60, 0, 0xA0, 0, 0x60, 0});
    EXPECT_EQ(row(readPcx(planar, nullptr), 0), expect);

    Bytes packed = pcxHeader(1, 4, 1, 3, 1, 2, ega);  // the same as nibbles, run-length coded
    // 0x5A holds indices 5 and 10; 0xC1 is a run of one copy of 0xF0, whose high nibble is 15 and
    // whose low nibble is padding.
    packed.insert(packed.end(), {0x5A, 0xC1, 0xF0});
    EXPECT_EQ(row(readPcx(packed, nullptr), 0), expect);

    Bytes vga = pcxHeader(1, 8, 1, 2, 1, 2, {});
    // A run of two bytes of index 7, then the 0x0C marker that introduces the 768-byte palette at
    // the end of the file.
    vga.insert(vga.end(), {0xC2, 7, 0x0C});
    vga.resize(vga.size() + 768, 0);
    // Entry 7 starts at 7 * 3 = 21 within that palette.
    vga[vga.size() - 768 + 21] = 1;  // entry 7: (1, 2, 3)
    vga[vga.size() - 768 + 22] = 2;
    vga[vga.size() - 768 + 23] = 3;
    EXPECT_EQ(row(readPcx(vga, nullptr), 0), (std::vector<Rgba>{{1, 2, 3}, {1, 2, 3}}));

    Bytes across = pcxHeader(1, 8, 3, 1, 2, 2, {});  // one run covering both three-plane lines
    // 0xCC is a run of 12 bytes of 0x40, covering two lines of three planes of two bytes each. The
    // reader must carry one run across every plane and line boundary; 0x40 is 64 in each channel.
    across.insert(across.end(), {0xCC, 0x40});
    const TImageBuffer a = readPcx(across, nullptr);
    EXPECT_EQ(pixel(a, 0, 0), (Rgba{64, 64, 64}));
    EXPECT_EQ(pixel(a, 0, 1), (Rgba{64, 64, 64}));

    Bytes mono = pcxHeader(0, 1, 1, 8, 1, 2, {0xFFFFFF, 0x000000});  // white first: bits flipped
    // The first four pixels have bit 1, which this palette makes black; the reader must flip the
    // bits so that the Bw1 scanline reads 0x0F, with 0 for black.
    mono.insert(mono.end(), {0xF0, 0});
    const TImageBuffer m = readPcx(mono, nullptr);
    EXPECT_EQ(m.format(), PixelFormat::Bw1);
    EXPECT_EQ(m.scanline(0)[0], 0x0F);
}

// An icon entry in DIB form: w x h, 24-bit, with an AND mask.
Bytes dibEntry(int w, int h, unsigned bits, std::uint8_t value, const std::vector<int>& transparent) {
    Bytes b;
    own::putLe32(b, 40);
    own::putLe32(b, static_cast<std::uint32_t>(w));
    // The height is doubled because the header counts the colour rows and the mask rows together.
    own::putLe32(b, static_cast<std::uint32_t>(2 * h));
    own::putLe16(b, 1);
    own::putLe16(b, bits);
    // The rest of the 40-byte header stays zero.
    for (int i = 0; i < 6; ++i) own::putLe32(b, 0);
    // The 8-bit grey palette maps index i to (i, i, i), so a pixel byte of value shows as grey
    // value, just as in the 24-bit case where each channel byte is value.
    if (bits == 8)
        for (int i = 0; i < 256; ++i) own::putLe32(b, static_cast<std::uint32_t>(i) * 0x010101u);
    const std::size_t stride = TImageBuffer::rowBytesFor(w, static_cast<int>(bits));
    b.resize(b.size() + stride * static_cast<std::size_t>(h), value);
    const std::size_t maskStride = TImageBuffer::rowBytesFor(w, 1);
    const std::size_t maskAt = b.size();
    b.resize(b.size() + maskStride * static_cast<std::size_t>(h), 0);
    // Rows run bottom-up, so the mask's last row is the picture's top row; the bit 0x80 >> x marks
    // pixel x transparent, which limits x to 0 through 7.
    for (int x : transparent) b[maskAt + maskStride * static_cast<std::size_t>(h - 1)] |= static_cast<std::uint8_t>(0x80 >> x);  // top row
    return b;
}

Bytes makeIco(const std::vector<Bytes>& entries, unsigned type = 1) {
    Bytes f;
    own::putLe16(f, 0);
    own::putLe16(f, type);
    own::putLe16(f, static_cast<unsigned>(entries.size()));
    // Image data begins after the 6-byte header and one 16-byte directory entry per image; each
    // entry's offset is the running total of the sizes before it.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const Bytes& e : entries) {
        f.insert(f.end(), {16, 16, 0, 0, 1, 0, 32, 0});  // deliberately wrong sizes: the entry's own header counts
        own::putLe32(f, static_cast<std::uint32_t>(e.size()));
        own::putLe32(f, offset);
        offset += static_cast<std::uint32_t>(e.size());
    }
    for (const Bytes& e : entries) f.insert(f.end(), e.begin(), e.end());
    return f;
}

TEST(IcoReader, PicksTheLargestEntryAndMasksIt) {
    // Three entries: a 2 x 2 entry of grey 10, a 3 x 3 8-bit entry of grey 50 with top-row pixel 1
    // clear, and a 3 x 3 24-bit entry of grey 90 with top-row pixels 0 and 2 clear.
    const Bytes small = dibEntry(2, 2, 24, 10, {}), big8 = dibEntry(3, 3, 8, 50, {1}), big24 = dibEntry(3, 3, 24, 90, {0, 2});
    // Icon (type 1) and cursor (type 2) directories must be read the same way.
    for (unsigned type : {1u, 2u}) {
        TImageBuffer img = readIco(makeIco({small, big8, big24}, type), nullptr);
        ASSERT_EQ(img.width(), 3);
        EXPECT_EQ(pixel(img, 1, 1), (Rgba{90, 90, 90}));  // 24 bits beat 8 at the same size
        EXPECT_EQ(pixel(img, 0, 0).a, 0);
        EXPECT_EQ(pixel(img, 1, 0).a, 255);
        EXPECT_EQ(pixel(img, 2, 0).a, 0);
        // With no 24-bit rival the 3 x 3 8-bit entry wins, and its own mask must apply.
        img = readIco(makeIco({big8, small}, type), nullptr);
        EXPECT_EQ(pixel(img, 0, 0), (Rgba{50, 50, 50}));
        EXPECT_EQ(pixel(img, 1, 0).a, 0);
    }
    // A damaged entry is passed over while a good one remains.
    Bytes file = makeIco({small, big24});
    // The second directory entry starts at 6 + 16 with its offset in bytes 12 to 15; raising the
    // top bytes pushes it past the end, which leaves only the 2 x 2 entry.
    file[6 + 16 + 12] = 0xFF;  // second entry's offset far beyond the file
    file[6 + 16 + 15] = 0x7F;
    EXPECT_EQ(readIco(file, nullptr).width(), 2);
}

TEST(IcoReader, PngEntriesGoThroughThePngCodec) {
    const CodecEntry* png = codecForRead(".png");
    const CodecEntry* pngWriter = codecForWrite(".png");
    if (!png || !pngWriter) {
        // Without a PNG codec the entry still fails with a clear message.
        Bytes fake = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 4, 0, 0, 0, 4, 8, 6};
        try {
            readIco(makeIco({fake}), nullptr);
            FAIL() << "expected an error";
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find("PNG"), std::string::npos);
        }
        return;
    }
    const TImageBuffer src = withAlpha(fewColours(20, 20));
    const Bytes encoded = encodeToBytes(*pngWriter, src, SaveParams{}, ".png");
    // The 20 x 20 PNG entry outranks the 2 x 2 DIB, so the result must come from the PNG codec
    // with its pixels unchanged.
    const TImageBuffer img = readIco(makeIco({dibEntry(2, 2, 24, 1, {}), encoded}), nullptr);
    ASSERT_EQ(img.width(), 20);
    EXPECT_EQ(pixel(img, 5, 7), pixel(src, 5, 7));
}

}  // namespace
}  // namespace vtl::owntest
