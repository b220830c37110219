/*
 * Covers the steps that prepare a picture for printing. gammaTable builds a 256-entry lookup and
 * applyGamma runs it over a colour buffer. printedPicture brings the picture to its device size,
 * enlarging by repeating pixels or shrinking through the given function, and applies gamma.
 * printBands splits the rows into bands that fit a byte budget.
 */
#include "print/PrintPicture.h"

#include <gtest/gtest.h>

using namespace vtl;

TEST(PrintGamma, TableValues) {
    const TGammaTable two = gammaTable(2);
    // 255 * sqrt(128 / 255) ≈ 180.7 becomes 181, so table entries are rounded to the nearest
    // integer.
    EXPECT_EQ(two[128], 181);  // mid-tones brighten
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[255], 255);
    EXPECT_EQ(two[64], 128);  // 255 * sqrt(64 / 255) = 127.75
    const TGammaTable half = gammaTable(0.5);
    EXPECT_EQ(half[128], 64);  // 255 * (128 / 255)^2 = 64.25
    // Gamma 1, 0 and a negative gamma all give the identity table.
    for (double g : {1.0, 0.0, -2.0}) {
        const TGammaTable t = gammaTable(g);
        for (int v = 0; v < 256; ++v) ASSERT_EQ(t[static_cast<std::size_t>(v)], v) << "gamma " << g;
    }
}

TEST(PrintGamma, AppliesToEveryChannelOfColourPicturesOnly) {
    TImageBuffer rgb(2, 1);
    // Byte 0 is pixel 0's blue and byte 4 is pixel 1's green. Both are mapped, so every channel
    // goes through the table; a 0 byte stays 0.
    rgb.scanline(0)[0] = 128;
    rgb.scanline(0)[4] = 64;
    applyGamma(rgb, gammaTable(2));
    EXPECT_EQ(rgb.scanline(0)[0], 181);
    EXPECT_EQ(rgb.scanline(0)[4], 128);
    EXPECT_EQ(rgb.scanline(0)[1], 0);
    TImageBuffer bw(8, 1, PixelFormat::Bw1);
    bw.scanline(0)[0] = 0x5a;
    applyGamma(bw, gammaTable(2));
    // 0x5a would change under the table, so an unchanged byte shows that 1-bit pictures are
    // skipped.
    EXPECT_EQ(bw.scanline(0)[0], 0x5a);
}

TEST(PrintPicture, EnlargesByRepetitionAndShrinksThroughTheFilter) {
    TImageBuffer src(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) src.scanline(y)[x * 3] = static_cast<std::uint8_t>(10 * (1 + x + 2 * y));
    int shrinkCalls = 0;
    const TShrinkFn shrink = [&](const TImageBuffer& s, std::int32_t w, std::int32_t h) {
        ++shrinkCalls;
        return repeatPixels(s, w, h);
    };
    // 2 x 2 to 4 x 6 only enlarges. Each pixel is repeated 2 across and 3 down, and the shrink
    // function is never called.
    const TImageBuffer big = printedPicture(src, 4, 6, 1, shrink);
    EXPECT_EQ(shrinkCalls, 0);
    ASSERT_EQ(big.width(), 4);
    ASSERT_EQ(big.height(), 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(big.scanline(y)[x * 3], 10 * (1 + x / 2 + 2 * (y / 3))) << x << "," << y;
    // Shrinking to 1 x 1 goes through the shrink function exactly once. Gamma 2 is applied after
    // that, so the kept value 10 comes out as gammaTable(2)[10].
    const TImageBuffer small = printedPicture(src, 1, 1, 2, shrink);
    EXPECT_EQ(shrinkCalls, 1);
    EXPECT_EQ(small.scanline(0)[0], gammaTable(2)[10]);

    TImageBuffer bw(3, 1, PixelFormat::Bw1);
    bw.setBit(1, 0, true);
    const TImageBuffer bwBig = printedPicture(bw, 6, 2, 1, shrink);
    ASSERT_EQ(bwBig.format(), PixelFormat::Bw1);
    // A 1-bit picture stays 1-bit when enlarged. Set bit 1, doubled across, covers x = 2 and 3 on
    // every row.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(bwBig.bit(x, 1), x / 2 == 1) << x;
}

TEST(PrintBands, CoverThePictureInBandsThatFitTheBuffer) {
    // With 10 rows of 1000 bytes and a 3000-byte budget, bands hold 3 rows: 3, 3, 3 and 1, so 4
    // bands.
    const auto bands = printBands(10, 1000, 3000);
    ASSERT_EQ(bands.size(), 4u);
    std::int32_t next = 0;
    for (const TPrintBand& b : bands) {
        EXPECT_EQ(b.firstRow, next);
        EXPECT_LE(b.rows, 3);
        next += b.rows;
    }
    EXPECT_EQ(next, 10);
    EXPECT_EQ(printBands(5, 1u << 30, 100).size(), 5u);  // a row beyond the buffer still goes, one at a time
    EXPECT_TRUE(printBands(0, 10).empty());
}
