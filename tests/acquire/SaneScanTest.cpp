/*
 * Tests of scanPicture and SaneFrame on the SANE test device. Each fixture scan applies options to
 * one shared device and checks the picture: its pixel format, size, dpi, channel order, line-art
 * bits, unknown heights, cancellation, failure and progress. Two plain tests check which frame
 * shapes are accepted and how line-art rows are converted.
 */
#include "acquire/SaneDevice.h"
#include "acquire/SaneFrame.h"
#include "acquire/SaneScan.h"
#include "support/SaneTestConfig.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

using namespace vtl;

namespace {

class SaneScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        sanetest::useSaneConfig(true);
        dev = std::make_unique<SaneDevice>("test:0");
        // 100 x 50 mm at 10 dpi: 39 x 19 pixels.
        dev->setText("resolution", "10");
        dev->setText("br-x", "100");
        dev->setText("br-y", "50");
    }
    // Options stay set on the fixture's device, so a later scan in the same test inherits every
    // earlier option.
    TImageBuffer scan(std::initializer_list<std::pair<const char*, const char*>> opts) {
        for (const auto& [k, v] : opts) dev->setText(k, v);
        TImageBuffer img;
        // Every scan here must end as Done. Otherwise the device's message is shown.
        const ScanResult r = scanPicture(*dev, img, nullptr);
        EXPECT_EQ(r.status, ScanStatus::Done) << r.message;
        return img;
    }
    // Pixels are stored blue, green, red, so the bytes are reversed into red, green, blue.
    static std::array<int, 3> rgb(const TImageBuffer& img, int x, int y) {
        const std::uint8_t* p = img.scanline(y) + 3 * x;
        return {p[2], p[1], p[0]};
    }
    std::unique_ptr<SaneDevice> dev;
};

using Rgb = std::array<int, 3>;

TEST_F(SaneScanTest, ColourArrivesAs24BitInBlueGreenRedOrderWithTheDevicesResolution) {
    const TImageBuffer img = scan({{"mode", "Color"}, {"test-picture", "Color pattern"}});
    ASSERT_EQ(img.format(), PixelFormat::Rgb24);
    EXPECT_EQ(img.width(), 39);
    EXPECT_EQ(img.height(), 19);
    EXPECT_EQ(img.dpiX, 10);
    EXPECT_EQ(img.dpiY, 10);
    EXPECT_EQ(rgb(img, 0, 0), (Rgb{85, 85, 85}));  // the frame
    EXPECT_EQ(rgb(img, 1, 6), (Rgb{255, 0, 0}));   // a red bar
    EXPECT_EQ(rgb(img, 6, 1), (Rgb{1, 0, 0}));
}

TEST_F(SaneScanTest, ThreePassesMakeTheSamePictureAsOne) {
    const TImageBuffer one = scan({{"mode", "Color"}, {"test-picture", "Color pattern"}});
    // This scan inherits the mode and test picture from the scan above and only adds three-pass
    // simulation.
    const TImageBuffer three = scan({{"three-pass", "1"}});
    EXPECT_TRUE(three.samePixels(one));
}

TEST_F(SaneScanTest, GreyOfEveryDepthArrivesWithThreeEqualChannels) {
    const TImageBuffer g8 = scan({{"mode", "Gray"}, {"test-picture", "Grid"}});
    ASSERT_EQ(g8.format(), PixelFormat::Rgb24);
    EXPECT_EQ(rgb(g8, 0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(rgb(g8, 5, 0), (Rgb{0, 0, 0}));
    for (int y = 0; y < g8.height(); ++y)
        for (int x = 0; x < g8.width(); ++x) {
            const Rgb c = rgb(g8, x, y);
            ASSERT_TRUE(c[0] == c[1] && c[1] == c[2]) << x << "," << y;
        }
    // 16-bit samples keep their high byte.
    EXPECT_TRUE(scan({{"depth", "16"}}).samePixels(g8));
}

TEST_F(SaneScanTest, LineArtArrivesAs1BitWithOneForWhite) {
    const TImageBuffer grey = scan({{"mode", "Gray"}, {"test-picture", "Grid"}});
    // This inherits Gray and Grid from the scan above, so both pictures show the same grid.
    const TImageBuffer bw = scan({{"depth", "1"}});
    ASSERT_EQ(bw.format(), PixelFormat::Bw1);
    ASSERT_EQ(bw.width(), grey.width());
    ASSERT_EQ(bw.height(), grey.height());
    // White is a set bit: the white pixel at (0, 0) is true, and the black one at (5, 0) is false.
    EXPECT_TRUE(bw.bit(0, 0));
    EXPECT_FALSE(bw.bit(5, 0));
    for (int y = 0; y < bw.height(); ++y)
        for (int x = 0; x < bw.width(); ++x) ASSERT_EQ(bw.bit(x, y), rgb(grey, x, y)[0] == 255) << x << "," << y;
}

TEST_F(SaneScanTest, AnUnknownHeightGrowsUntilTheDeviceStops) {
    // Hand-scanner mode gives an unknown height, so the picture has to grow row by row.
    const TImageBuffer img = scan({{"mode", "Gray"}, {"test-picture", "Solid white"}, {"hand-scanner", "1"}});
    ASSERT_FALSE(img.empty());
    EXPECT_GT(img.height(), 1);
    for (int y = 0; y < img.height(); ++y) ASSERT_EQ(rgb(img, img.width() - 1, y), (Rgb{255, 255, 255}));
}

TEST_F(SaneScanTest, CancelOrFailureLeavesThePictureAsItWas) {
    TImageBuffer img(3, 2);
    img.scanline(0)[0] = 7;
    const TImageBuffer before = img;
    int calls = 0;
    // The callback returns false on its first call, because 1 < 1 is false. The scan therefore
    // cancels after exactly one progress report.
    ScanResult r = scanPicture(*dev, img, [&](int) { return ++calls < 1; });
    EXPECT_EQ(r.status, ScanStatus::Cancelled);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(img.samePixels(before));

    // The device now fails its reads, and the picture must still be the 3 x 2 one with its marked
    // byte.
    dev->setText("read-return-value", "SANE_STATUS_IO_ERROR");
    r = scanPicture(*dev, img, nullptr);
    EXPECT_EQ(r.status, ScanStatus::Failed);
    EXPECT_FALSE(r.message.empty());
    EXPECT_TRUE(img.samePixels(before));

    // The device is ready for the next scan afterwards.
    dev->setText("read-return-value", "Default");
    EXPECT_EQ(scanPicture(*dev, img, nullptr).status, ScanStatus::Done);
}

TEST_F(SaneScanTest, ProgressRisesToOneHundred) {
    std::vector<int> seen;
    TImageBuffer img;
    // Small reads make the picture arrive in several pieces, so progress is reported more than
    // twice.
    dev->setText("read-limit", "1");
    dev->setText("read-limit-size", "200");
    ASSERT_EQ(scanPicture(*dev, img, [&](int p) { seen.push_back(p); return true; }).status, ScanStatus::Done);
    ASSERT_GT(seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
}

TEST(SaneFrameTest, RefusesFramesWeCannotHold) {
    struct Case {
        std::int64_t bpl, ppl, lines;
        int depth;
        bool ok;
    };
    // Ten 8-bit RGB pixels need 30 bytes, so 29 is short, and at 16 bits they need 60. Ten
    // line-art pixels fit in 2 bytes, but the RGB kind needs 4. A height of -1 means unknown,
    // while -2 and anything above kMaxImageDimension are refused.
    const Case cases[] = {
        {29, 10, 5, 8, false},                 // rows shorter than 3 x 10 samples
        {2, 10, 5, 1, false},                  // 10 line-art pixels need 2 bytes, RGB needs 4
        {4, 10, -1, 1, true},                  // unknown height
        {40, 10, -2, 8, false},                // nonsense height
        {40, 10, kMaxImageDimension + 1, 8, false},
        {60, 10, 5, 16, true},
        {40, 10, 5, 4, false},                 // 4-bit samples
        {(std::int64_t{1} << 40), 10, 5, 8, false},  // absurd row length
    };
    for (const Case& c : cases) {
        SaneFrame f;
        f.kind = SaneFrame::Kind::Rgb;
        f.bytesPerLine = c.bpl;
        f.pixelsPerLine = c.ppl;
        f.lines = c.lines;
        f.depth = c.depth;
        // An empty result from check() means the frame is accepted.
        EXPECT_EQ(f.check().empty(), c.ok) << c.bpl << " " << c.ppl << " " << c.lines << " " << c.depth;
    }
}

TEST(SaneFrameTest, LineArtBitsAreInvertedAndThePaddingCleared) {
    SaneFrame f;
    f.kind = SaneFrame::Kind::Gray;
    f.depth = 1;
    // The first 10 source bits become 0101111111 once inverted, so set SANE bits come out clear
    // and clear bits come out set. That gives 0b01011111 in the first byte and 0b11 at the top of
    // the second. The 6 padding bits of the second byte are cleared, not inverted.
    const std::uint8_t src[2] = {0b10100000, 0b00000000};
    std::uint8_t dst[2] = {0, 0};
    convertSaneRow(f, src, dst, 10);
    EXPECT_EQ(dst[0], 0b01011111);
    EXPECT_EQ(dst[1], 0b11000000);
}

}  // namespace
