/*
 * Exercises writeClipboardDib and readClipboardDib. The cases cover the exact bytes written for
 * 24-bit and 1-bit pictures, round trips, reading every accepted depth and compression, and
 * refusing unsupported or damaged blocks. The Dib helper assembles a 40-byte info header, optional
 * masks or palette, and raw rows field by field, so each case states only the fields under test. A
 * refused read must fill the reason string and leave the target picture as it was.
 */
#include "imageproc/ClipboardDib.h"
#include "core/ImageError.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using namespace vtl;
using vtl::test::Px;
using vtl::test::px;

namespace {

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The top byte is widened to unsigned before the 24-bit shift, since a byte of 128 or more
    // shifted that far does not fit a signed int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A DIB block built field by field.
struct Dib {
    std::int32_t width = 0, height = 0;
    int bpp = 24;
    std::uint32_t compression = 0, colorsUsed = 0, headerSize = 40;
    std::vector<std::uint8_t> extra;  // masks and palette
    std::vector<std::uint8_t> rows;   // as stored
    // Fields sit at their info-header offsets: size at 0, width 4, height 8, planes 12, bit count
    // 14, compression 16 and colours used 32. Every other header byte stays zero, and extra and
    // rows follow.
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> b(40, 0);
        auto put = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        put(0, headerSize);
        put(4, static_cast<std::uint32_t>(width));
        put(8, static_cast<std::uint32_t>(height));
        b[12] = 1;
        b[14] = static_cast<std::uint8_t>(bpp);
        put(16, compression);
        put(32, colorsUsed);
        b.insert(b.end(), extra.begin(), extra.end());
        b.insert(b.end(), rows.begin(), rows.end());
        return b;
    }
};

TEST(ClipboardDib, WritesTheHeaderPaletteRowsAndSpareBytes) {
    const TImageBuffer rgb = vtl::test::gradient(5, 3);
    const auto b = writeClipboardDib(rgb);
    // A 5-pixel row is 15 bytes, padded to 16 for 4-byte alignment; three rows plus the 40-byte
    // header and 4 spare bytes at the end make 100.
    ASSERT_EQ(b.size(), 40u + 16u * 3u + 4u);  // rows of 15 bytes padded to 16
    EXPECT_EQ(u32(b, 0), 40u);
    EXPECT_EQ(u32(b, 4), 5u);
    EXPECT_EQ(u32(b, 8), 3u);
    EXPECT_EQ(b[12] | (b[13] << 8), 1);
    EXPECT_EQ(b[14] | (b[15] << 8), 24);
    for (std::size_t i = 16; i < 40; ++i) EXPECT_EQ(b[i], 0) << i;
    // Bottom row first, blue green red.
    EXPECT_EQ(b[40], rgb.scanline(2)[0]);
    EXPECT_EQ(b[42], rgb.scanline(2)[2]);
    // 40 + 16 * 2 is the start of the third stored row, which is the picture's top row; offset 3
    // is the first byte of the second pixel.
    EXPECT_EQ(b[40 + 16 * 2 + 3], rgb.scanline(0)[3]);

    const TImageBuffer bw = vtl::test::checker(9, 2);
    const auto c = writeClipboardDib(bw);
    // The size is a 40-byte header, two palette entries of 4 bytes, 4 spare bytes, and two rows of
    // 9 bits each padded from 2 bytes to 4.
    ASSERT_EQ(c.size(), 52u + 4u * 2u);
    EXPECT_EQ(c[14], 1);
    // Entry 0 is black and entry 1 white, each with a zero fourth byte, so set bits read back as
    // white.
    const std::uint8_t pal[8] = {0, 0, 0, 0, 255, 255, 255, 255};
    EXPECT_EQ(std::memcmp(c.data() + 40, pal, 8), 0);
    EXPECT_EQ(c[48], bw.scanline(1)[0]);
}

TEST(ClipboardDib, RoundTripsOurOwnBlocks) {
    for (const TImageBuffer& src : {vtl::test::gradient(13, 7), vtl::test::checker(13, 7), vtl::test::gradient(1, 1)}) {
        const auto block = writeClipboardDib(src);
        TImageBuffer back;
        ASSERT_EQ(readClipboardDib(block.data(), block.size(), back), DibReadResult::Ok);
        EXPECT_TRUE(back.samePixels(src));
    }
    // 8-bit grey goes out as an indexed block and comes back as 24-bit grey.
    TImageBuffer g(3, 2, PixelFormat::Gray8);
    g.scanline(0)[1] = 77;
    const auto block = writeClipboardDib(g);
    TImageBuffer back;
    ASSERT_EQ(readClipboardDib(block.data(), block.size(), back), DibReadResult::Ok);
    ASSERT_EQ(back.format(), PixelFormat::Rgb24);
    EXPECT_EQ(px(back, 1, 0), (Px{77, 77, 77}));
}

TEST(ClipboardDib, ReadsEveryAcceptedDepth) {
    // Two pixels wide, two high; the stored first row is the picture's bottom row.
    std::vector<std::uint8_t> pal16;
    // There are sixteen entries, each with blue i * 10, green i, red 0 and fourth byte 0xAA; the
    // fourth byte must never reach the picture.
    for (int i = 0; i < 16; ++i) pal16.insert(pal16.end(), {static_cast<std::uint8_t>(i * 10), static_cast<std::uint8_t>(i), 0, 0xAA});
    struct Case {
        const char* name;
        Dib dib;
        Px topLeft, topRight, bottomLeft;
    };
    std::vector<Case> cases;
    {
        // The fields go in order: width, height, bits, compression, colours used, header size,
        // extra, rows. Colours used 0 means all 16 entries. 0x12 gives bottom pixels 1 and 2 (high
        // nibble on the left), and 0xF3 gives top pixels 15 and 3, hence {150, 15, 0} and {30, 3,
        // 0}.
        Dib d{2, 2, 4, 0, 0, 40, pal16, {0x12, 0, 0, 0, 0xF3, 0, 0, 0}};
        cases.push_back({"4-bit", d, {150, 15, 0}, {30, 3, 0}, {10, 1, 0}});
    }
    {
        // Run lengths: bottom row a run of two index 1, top row index 2 then 0; end of bitmap.
        std::vector<std::uint8_t> pal = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
        // Pairs read as count then index: (2, 1) is two pixels of index 1, (0, 0) ends the row,
        // (1, 2) and (1, 0) fill the top row, and (0, 1) ends the bitmap.
        Dib d{2, 2, 8, 1, 3, 40, pal, {2, 1, 0, 0, 1, 2, 1, 0, 0, 1}};
        cases.push_back({"8-bit run lengths", d, {7, 8, 9}, {1, 2, 3}, {4, 5, 6}});
    }
    {
        // 4-bit run lengths: a run of two alternating 1 and 2 on the bottom row only.
        Dib d{2, 2, 4, 2, 0, 40, pal16, {2, 0x12, 0, 1}};
        cases.push_back({"4-bit run lengths", d, {0, 0, 0}, {0, 0, 0}, {10, 1, 0}});
    }
    {
        std::vector<std::uint8_t> pal = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
        // The bottom row has indices 2 and 0 and the top row 1 and 9; index 9 is past the 3
        // colours used and reads back black.
        Dib d{2, 2, 8, 0, 3, 40, pal, {2, 0, 0, 0, 1, 9, 0, 0}};  // index 9 is beyond the 3 colours
        cases.push_back({"8-bit", d, {4, 5, 6}, {0, 0, 0}, {7, 8, 9}});
    }
    {
        // 5-5-5: red 31, green 0, blue 16 -> 0x7C10; green 31 -> 0x03E0.
        Dib d{2, 2, 16, 0, 0, 40, {}, {0x10, 0x7C, 0xE0, 0x03, 0, 0, 0, 0}};
        // Five-bit fields are shifted left by 3 without filling the low bits, so red 31 gives 248
        // and blue 16 gives 128.
        cases.push_back({"16-bit 555", d, {0, 0, 0}, {0, 0, 0}, {128, 0, 248}});
    }
    {
        // 5-6-5 by masks: pure green 0x07E0.
        Dib d{2, 2, 16, 3, 0, 40, {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}, {0, 0, 0, 0, 0xE0, 0x07, 0x1F, 0}};
        cases.push_back({"16-bit masks", d, {0, 252, 0}, {248, 0, 0}, {0, 0, 0}});
    }
    {
        Dib d{2, 2, 24, 0, 0, 40, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}};
        cases.push_back({"24-bit", d, {7, 8, 9}, {10, 11, 12}, {1, 2, 3}});
    }
    for (std::uint32_t comp : {0u, 3u}) {
        // The fourth byte 99 is dropped. With compression 3, the masks put red in bits 16 to 23,
        // matching the uncompressed layout, so both cases read the same.
        Dib d{2, 2, 32, comp, 0, 40, {}, {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99}};
        if (comp == 3) d.extra = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
        cases.push_back({"32-bit", d, {7, 8, 9}, {10, 11, 12}, {1, 2, 3}});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto b = c.dib.bytes();
        TImageBuffer img;
        std::string why;
        ASSERT_EQ(readClipboardDib(b.data(), b.size(), img, &why), DibReadResult::Ok) << why;
        ASSERT_EQ(img.format(), PixelFormat::Rgb24);
        ASSERT_EQ(img.width(), 2);
        ASSERT_EQ(img.height(), 2);
        EXPECT_EQ(px(img, 0, 0), c.topLeft);
        EXPECT_EQ(px(img, 1, 0), c.topRight);
        EXPECT_EQ(px(img, 0, 1), c.bottomLeft);
    }
    // 1-bit with white as entry 0: still black and white, 1 = white.
    Dib one{3, 2, 1, 0, 0, 40, {255, 255, 255, 0, 0, 0, 0, 0}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}};
    const auto b = one.bytes();
    TImageBuffer img;
    ASSERT_EQ(readClipboardDib(b.data(), b.size(), img), DibReadResult::Ok);
    ASSERT_EQ(img.format(), PixelFormat::Bw1);
    EXPECT_FALSE(img.bit(1, 0));
    EXPECT_TRUE(img.bit(0, 0));
    EXPECT_FALSE(img.bit(0, 1));
    EXPECT_TRUE(img.bit(1, 1));
    // 1-bit in two other colours: a colour picture in those colours.
    Dib two{2, 1, 1, 0, 0, 40, {0, 0, 200, 0, 50, 0, 0, 0}, {0x40, 0, 0, 0}};
    const auto tb = two.bytes();
    ASSERT_EQ(readClipboardDib(tb.data(), tb.size(), img), DibReadResult::Ok);
    ASSERT_EQ(img.format(), PixelFormat::Rgb24);
    EXPECT_EQ(px(img, 0, 0), (Px{0, 0, 200}));
    EXPECT_EQ(px(img, 1, 0), (Px{50, 0, 0}));
    // Rows stored top-down (negative height).
    Dib td{1, -2, 24, 0, 0, 40, {}, {1, 2, 3, 0, 4, 5, 6, 0}};
    const auto t = td.bytes();
    ASSERT_EQ(readClipboardDib(t.data(), t.size(), img), DibReadResult::Ok);
    EXPECT_EQ(px(img, 0, 0), (Px{1, 2, 3}));
}

TEST(ClipboardDib, RefusesWhatItDoesNotReadAndSurvivesHostileBlocks) {
    struct Case {
        const char* name;
        Dib dib;
        std::size_t cut;  // bytes dropped from the end
        DibReadResult expect;
    };
    // One 24-bit pixel padded to 4 bytes, twice, is enough rows for a 1 x 2 picture, so the header
    // fields alone decide each case.
    const std::vector<std::uint8_t> row24(8, 0);
    const Case cases[] = {
        {"24-bit run lengths", {1, 2, 24, 1, 0, 40, {}, row24}, 0, DibReadResult::Unsupported},
        {"16-bit compression 2", {1, 2, 16, 2, 0, 40, {}, row24}, 0, DibReadResult::Unsupported},
        {"2 bits per pixel", {1, 2, 2, 0, 0, 40, {}, row24}, 0, DibReadResult::Unsupported},
        {"8-bit bit fields", {1, 2, 8, 3, 0, 40, {}, row24}, 0, DibReadResult::Unsupported},
        {"1-bit run lengths", {1, 2, 1, 1, 0, 40, {}, row24}, 0, DibReadResult::Unsupported},
        {"core header", {1, 2, 24, 0, 0, 12, {}, row24}, 0, DibReadResult::Unsupported},
        {"rows cut short", {1, 2, 24, 0, 0, 40, {}, row24}, 1, DibReadResult::Damaged},
        {"zero width", {0, 2, 24, 0, 0, 40, {}, row24}, 0, DibReadResult::Damaged},
        {"negative width", {-4, 2, 24, 0, 0, 40, {}, row24}, 0, DibReadResult::Damaged},
        {"zero height", {1, 0, 24, 0, 0, 40, {}, row24}, 0, DibReadResult::Damaged},
        {"most negative height", {1, INT_MIN, 24, 0, 0, 40, {}, row24}, 0, DibReadResult::Damaged},
        {"huge width", {INT_MAX, 1, 24, 0, 0, 40, {}, row24}, 0, DibReadResult::Damaged},
        {"huge height", {1, 1 << 20, 24, 0, 0, 40, {}, row24}, 0, DibReadResult::Damaged},
        {"palette beyond the block", {1, 1, 8, 0, 0x40000000u, 40, {}, row24}, 0, DibReadResult::Damaged},
        {"masks beyond the block", {1, 1, 16, 3, 0, 40, {}, {}}, 0, DibReadResult::Damaged},
        {"header size beyond the block", {1, 1, 24, 0, 0, 0x7FFFFFFFu, {}, row24}, 0, DibReadResult::Damaged},
        {"header only", {1, 1, 24, 0, 0, 40, {}, {}}, 0, DibReadResult::Damaged},
        {"short header", {1, 1, 24, 0, 0, 40, {}, {}}, 10, DibReadResult::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = c.dib.bytes();
        b.resize(b.size() - c.cut);
        // The target starts non-empty, and a refused read must leave it unchanged pixel for pixel.
        TImageBuffer img = vtl::test::gradient(2, 2);
        const TImageBuffer before = img;
        std::string why;
        EXPECT_EQ(readClipboardDib(b.data(), b.size(), img, &why), c.expect);
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(img.samePixels(before));
    }
    TImageBuffer img;
    EXPECT_EQ(readClipboardDib(nullptr, 0, img), DibReadResult::Damaged);
    EXPECT_THROW(writeClipboardDib(TImageBuffer(2, 2, PixelFormat::Gray16)), ImageError);
}

}  // namespace
