// Hand-made bitmaps: every header kind, run-length escapes, palettes, masks.
#include "OwnCodecTestSupport.h"

namespace vtl::owntest {
namespace {

void le16(Bytes& b, unsigned v) { own::putLe16(b, v); }
void le32(Bytes& b, std::uint32_t v) { own::putLe32(b, v); }

struct Dib {
    std::uint32_t headerSize = 40;
    std::int32_t width = 0, height = 0;
    unsigned bits = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB as stored: blue, green, red
    std::vector<std::uint32_t> masks;    // written after a 40-byte header, or inside larger ones
    Bytes pixels;
};

Bytes makeBmp(const Dib& d) {
    Bytes h;
    le32(h, d.headerSize);
    if (d.headerSize == 12) {
        le16(h, static_cast<unsigned>(d.width));
        le16(h, static_cast<unsigned>(d.height));
        le16(h, 1);
        le16(h, d.bits);
    } else {
        le32(h, static_cast<std::uint32_t>(d.width));
        le32(h, static_cast<std::uint32_t>(d.height));
        le16(h, 1);
        le16(h, d.bits);
        le32(h, d.compression);
        le32(h, static_cast<std::uint32_t>(d.pixels.size()));
        le32(h, 3780);  // 96 dpi
        le32(h, 3780);
        le32(h, static_cast<std::uint32_t>(d.palette.size()));
        le32(h, 0);
        for (std::size_t i = 0; i < d.masks.size() && d.headerSize > 40; ++i) le32(h, d.masks[i]);
        h.resize(d.headerSize, 0);
    }
    if (d.headerSize == 40)
        for (std::uint32_t m : d.masks) le32(h, m);
    for (std::uint32_t c : d.palette) {
        h.push_back(static_cast<std::uint8_t>(c));
        h.push_back(static_cast<std::uint8_t>(c >> 8));
        h.push_back(static_cast<std::uint8_t>(c >> 16));
        if (d.headerSize != 12) h.push_back(0);
    }
    Bytes f = {'B', 'M'};
    le32(f, static_cast<std::uint32_t>(14 + h.size() + d.pixels.size()));
    le32(f, 0);
    le32(f, static_cast<std::uint32_t>(14 + h.size()));
    f.insert(f.end(), h.begin(), h.end());
    f.insert(f.end(), d.pixels.begin(), d.pixels.end());
    return f;
}

std::vector<Rgba> pixels(const TImageBuffer& img) {
    std::vector<Rgba> v;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) v.push_back(pixel(img, x, y));
    return v;
}

const Rgba R{255, 0, 0}, G{0, 255, 0}, B{0, 0, 255}, K{0, 0, 0}, W{255, 255, 255};

TEST(BmpReader, ReadsEveryHeaderKind) {
    // 3 x 2, 24-bit, bottom row first; rows padded from 9 to 12 bytes.
    const Bytes px = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,  // bottom: red green blue
                      255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0};  // top: white black red
    for (std::uint32_t size : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        Dib d;
        d.headerSize = size;
        d.width = 3;
        d.height = 2;
        d.pixels = px;
        const TImageBuffer img = readBmp(makeBmp(d), nullptr);
        EXPECT_EQ(pixels(img), (std::vector<Rgba>{W, K, R, R, G, B})) << "header " << size;
        EXPECT_FALSE(img.hasAlpha());
        if (size >= 40) {
            EXPECT_NEAR(img.dpiX, 96, 0.1);
        }
    }
    Dib top;  // negative height: stored top row first
    top.width = 3;
    top.height = -2;
    top.pixels = px;
    EXPECT_EQ(pixels(readBmp(makeBmp(top), nullptr)), (std::vector<Rgba>{R, G, B, W, K, R}));
}

TEST(BmpReader, PalettedPicturesAndOs2Palettes) {
    for (std::uint32_t size : {12u, 40u}) {
        Dib d;
        d.headerSize = size;
        d.width = 5;
        d.height = 1;
        d.bits = 4;
        d.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
        if (size == 12) d.palette.resize(16, 0xFFFFFF);  // OS/2 1.x palettes are always full
        d.pixels = {0x12, 0x30, 0x10, 0x00};
        EXPECT_EQ(pixels(readBmp(makeBmp(d), nullptr)), (std::vector<Rgba>{R, G, B, K, R})) << size;
    }
    Dib d8;
    d8.width = 2;
    d8.height = 1;
    d8.bits = 8;
    d8.palette = {0x0000FF, 0x00FF00};
    d8.pixels = {1, 0, 0, 0};
    EXPECT_EQ(pixels(readBmp(makeBmp(d8), nullptr)), (std::vector<Rgba>{G, B}));
}

TEST(BmpReader, OneBitStaysOneBitWithWhiteAsOne) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> palette;
        std::vector<Rgba> expect;
    } const cases[] = {
        {"black, white", {0x000000, 0xFFFFFF}, {W, W, K, K}},
        {"white, black: bits flipped", {0xFFFFFF, 0x000000}, {W, W, K, K}},
        {"dark blue, yellow", {0x000080, 0xFFFF00}, {W, W, K, K}},
    };
    for (const Case& c : cases) {
        Dib d;
        d.width = 4;
        d.height = 1;
        d.bits = 1;
        d.palette = c.palette;
        // Index 1 for the first two pixels: the lighter entry when the palette is ordinary.
        const bool lightFirst = c.palette[0] == 0xFFFFFF;
        d.pixels = {static_cast<std::uint8_t>(lightFirst ? 0x30 : 0xC0), 0, 0, 0xFF};  // junk in the padding
        const TImageBuffer img = readBmp(makeBmp(d), nullptr);
        EXPECT_EQ(img.format(), PixelFormat::Bw1) << c.what;
        EXPECT_EQ(pixels(img), c.expect) << c.what;
        EXPECT_EQ(img.scanline(0)[0] & 0x0F, 0) << c.what << ": padding bits cleared";
    }
}

TEST(BmpReader, MasksAndAlpha) {
    Dib d16;  // 5-6-5 bit fields
    d16.width = 4;
    d16.height = 1;
    d16.bits = 16;
    d16.compression = 3;
    d16.masks = {0xF800, 0x07E0, 0x001F};
    d16.pixels = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84};
    EXPECT_EQ(pixels(readBmp(makeBmp(d16), nullptr)), (std::vector<Rgba>{R, G, B, {132, 130, 132}}));

    Dib d555 = d16;  // no masks: 5-5-5
    d555.compression = 0;
    d555.masks.clear();
    d555.pixels = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F};
    EXPECT_EQ(pixels(readBmp(makeBmp(d555), nullptr)), (std::vector<Rgba>{R, G, B, W}));

    Dib d32;
    d32.width = 2;
    d32.height = 1;
    d32.bits = 32;
    d32.pixels = {0, 0, 255, 0, 255, 0, 0, 0};  // fourth bytes all 0: no alpha
    TImageBuffer img = readBmp(makeBmp(d32), nullptr);
    EXPECT_FALSE(img.hasAlpha());
    EXPECT_EQ(pixels(img), (std::vector<Rgba>{R, B}));
    d32.pixels[3] = 200;
    d32.pixels[7] = 10;
    img = readBmp(makeBmp(d32), nullptr);
    EXPECT_EQ(pixels(img), (std::vector<Rgba>{{255, 0, 0, 200}, {0, 0, 255, 10}}));

    Dib v5 = d32;  // alpha from a mask in a large header, channels in unusual places
    v5.headerSize = 124;
    v5.compression = 3;
    v5.masks = {0x000000FF, 0x0000FF00, 0xFF000000u, 0x00FF0000};
    v5.pixels = {255, 0, 77, 0, 0, 255, 128, 255};
    EXPECT_EQ(pixels(readBmp(makeBmp(v5), nullptr)), (std::vector<Rgba>{{255, 0, 0, 77}, {0, 255, 255, 128}}));
}

TEST(BmpReader, RunLengthEscapes) {
    Dib d8;
    d8.width = 4;
    d8.height = 3;
    d8.bits = 8;
    d8.compression = 1;
    d8.palette = {0x000000, 0xFF0000, 0x00FF00};
    d8.pixels = {3, 1, 0, 0,                    // bottom: run of 3 red, end of line (last pixel untouched)
                 0, 3, 2, 1, 2, 0, 1, 1, 0, 0,  // middle: literal green red green (padded), one red
                 0, 2, 2, 0, 2, 2, 0, 1};       // top: delta right 2, two green, end of bitmap
    EXPECT_EQ(pixels(readBmp(makeBmp(d8), nullptr)), (std::vector<Rgba>{K, K, G, G, G, R, G, R, R, R, R, K}));

    Dib d4;
    d4.width = 5;
    d4.height = 2;
    d4.bits = 4;
    d4.compression = 2;
    d4.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    d4.pixels = {5, 0x12, 0, 0,              // bottom: alternating nibbles 1 2 1 2 1
                 0, 3, 0x31, 0x20, 2, 0x30,  // top: literal 3 1 2, run 3 0
                 0, 1};
    EXPECT_EQ(pixels(readBmp(makeBmp(d4), nullptr)), (std::vector<Rgba>{B, R, G, B, K, R, G, R, G, R}));

    // Runs that fill a row out to its 32-bit padding are accepted; the padding is dropped.
    Dib pad = d8;
    pad.width = 3;
    pad.height = 1;
    pad.pixels = {4, 2, 0, 1};
    EXPECT_EQ(pixels(readBmp(makeBmp(pad), nullptr)), (std::vector<Rgba>{G, G, G}));
}

}  // namespace
}  // namespace vtl::owntest
