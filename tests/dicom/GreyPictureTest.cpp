/*
 * Checks that an 8-bit grey data set, built directly with one byte per sample, becomes a palette
 * bitmap file through greyBmpFile and a 24-bit picture through greyPicture. The last test runs
 * both on the same unusable data sets, where greyBmpFile throws ImageError and greyPicture returns
 * an empty buffer.
 */
#include "dicom/GreyPicture.h"
#include "core/ImageError.h"

#include <gtest/gtest.h>

using namespace vtl;

namespace {

TDicomDataSet levels(std::int32_t columns, std::int32_t rows, std::vector<std::uint8_t> px) {
    TDicomDataSet ds;
    ds.columns = columns;
    ds.rows = rows;
    ds.sampleBytes = 1;
    ds.pixels = std::move(px);
    return ds;
}

// The top byte is widened to std::uint32_t before its shift because a byte promoted to int and
// shifted by 24 overflows int from 0x80 up.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

}  // namespace

TEST(GreyPicture, BitmapFileHoldsEveryLevelThroughTheGreyPalette) {
    const TDicomDataSet ds = levels(3, 2, {0, 1, 2, 253, 254, 255});
    const auto bmp = greyBmpFile(ds);
    // 1078 is the 14-byte file header, the 40-byte info header and the 1024-byte palette; each
    // 3-byte row pads to 4, giving 2 * 4 pixel bytes.
    ASSERT_EQ(bmp.size(), 1078u + 2 * 4);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(le32(bmp, 2), bmp.size());
    EXPECT_EQ(le32(bmp, 10), 1078u);  // pixels right after the 256-entry palette
    EXPECT_EQ(le32(bmp, 14), 40u);
    EXPECT_EQ(le32(bmp, 18), 3u);
    EXPECT_EQ(le32(bmp, 22), 2u);  // positive height: bottom row first
    EXPECT_EQ(bmp[26] | bmp[27] << 8, 1);
    EXPECT_EQ(bmp[28] | bmp[29] << 8, 8);
    EXPECT_EQ(le32(bmp, 30), 0u);
    for (int i = 0; i < 256; ++i) {
        const std::size_t at = 54 + 4 * std::size_t(i);
        EXPECT_EQ(bmp[at], i);
        EXPECT_EQ(bmp[at + 1], i);
        EXPECT_EQ(bmp[at + 2], i);
        EXPECT_EQ(bmp[at + 3], 0);
    }
    // Rows padded to 4 bytes, the picture's bottom row stored first.
    EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin() + 1078, bmp.end()),
              (std::vector<std::uint8_t>{253, 254, 255, 0, 0, 1, 2, 0}));
}

TEST(GreyPicture, TwentyFourBitPictureHasEqualChannelsInRowOrder) {
    std::vector<std::uint8_t> px(5 * 3);
    // Steps of 17 run from 0 to 238 over the 15 samples, so every pixel differs and none wraps.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i * 17);
    const TImageBuffer img = greyPicture(levels(5, 3, px));
    ASSERT_EQ(img.width(), 5);
    ASSERT_EQ(img.height(), 3);
    ASSERT_EQ(img.format(), PixelFormat::Rgb24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(img.scanline(y)[3 * x + ch], px[std::size_t(y * 5 + x)]);
}

TEST(GreyPicture, NoPictureWithoutLevels) {
    struct Case {
        const char* name;
        TDicomDataSet ds;
    };
    // These two-byte samples were never scaled to 8 bits: four bytes for a 2 x 1 picture.
    TDicomDataSet unscaled = levels(2, 1, {1, 2, 3, 4});
    unscaled.sampleBytes = 2;
    const Case cases[] = {
        {"no pixel data", levels(2, 2, {})},
        {"zero rows", levels(2, 0, {})},
        {"unscaled samples", unscaled},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(greyBmpFile(c.ds), ImageError) << c.name;
        EXPECT_TRUE(greyPicture(c.ds).empty()) << c.name;
    }
}
