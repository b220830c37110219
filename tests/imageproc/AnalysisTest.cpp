/*
 * Checks colour counting, histograms, channel splitting and histogram statistics on small pictures
 * built in memory: filled paints one colour everywhere, and ramp gives each pixel a colour from
 * its coordinates. The selection cases show that CountColors and ComputeHistogram read a
 * selection's bounding box rather than its mask. setPx takes blue, green, red in that order, and
 * Px values compare in that order too.
 */
#include "imageproc/ComputeHistogram.h"
#include "imageproc/CountColors.h"
#include "imageproc/SplitChannels.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

using namespace vtl;
using vtl::test::ellipseSelection;
using vtl::test::px;
using vtl::test::Px;
using vtl::test::rectSelection;
using vtl::test::setPx;

namespace {

// The arguments run red, green, blue; setPx takes blue first, so they are passed to it reversed.
TImageBuffer filled(int w, int h, int r, int g, int b) {
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPx(img, x, y, static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r));
    return img;
}

// Every pixel its own colour: red = x, green = y, blue = 7.
TImageBuffer ramp(int w, int h) {
    // While w and h stay at or below 256, no two pixels share a colour, so the 20 x 10 ramp used
    // below holds exactly 200 colours.
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) setPx(img, x, y, 7, static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x));
    return img;
}

}  // namespace

TEST(CountColors, ByFormat) {
    TImageBuffer allWhite(9, 5, PixelFormat::Bw1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) allWhite.setBit(x, y, true);
    EXPECT_EQ(CountColors(filled(13, 7, 10, 200, 30), nullptr), 1);
    EXPECT_EQ(CountColors(allWhite, nullptr), 2);
    EXPECT_EQ(CountColors(TImageBuffer(4, 4, PixelFormat::Gray8), nullptr), 0);
    EXPECT_EQ(CountColors(ramp(20, 10), nullptr), 200);
    // Colours differing in one channel only are told apart, whatever the channel.
    TImageBuffer four = filled(4, 1, 0, 0, 0);
    // Pixel 1 differs from black in blue alone, since setPx takes blue first; pixel 2 differs in
    // green and pixel 3 in red.
    setPx(four, 1, 0, 1, 0, 0);
    setPx(four, 2, 0, 0, 1, 0);
    setPx(four, 3, 0, 0, 0, 1);
    EXPECT_EQ(CountColors(four, nullptr), 4);
}

// A rectangle counts its own pixels; an ellipse counts its whole bounding box,
// corners outside the ellipse included.
TEST(CountColors, SelectionBoundingBox) {
    const TImageBuffer img = ramp(20, 10);
    // After the picture size come left 2, top 3, width 5 and height 4, so this 5 x 4 block of the
    // ramp has 20 colours.
    const TSelection rect = rectSelection(20, 10, 2, 3, 5, 4);
    EXPECT_EQ(CountColors(img, &rect), 20);
    const TSelection ellipse = ellipseSelection(20, 10, 10, 5, 4, 3);
    // The box bounds are inclusive: 6 to 14 is 9 columns and 2 to 8 is 7 rows, hence the 9 * 7
    // below.
    ASSERT_EQ(ellipse.mask.x1, 6);
    ASSERT_EQ(ellipse.mask.x2, 14);
    ASSERT_EQ(ellipse.mask.y1, 2);
    ASSERT_EQ(ellipse.mask.y2, 8);
    EXPECT_EQ(CountColors(img, &ellipse), 9 * 7);
    TSelection none = rect;
    // A selection with selected cleared counts as no selection, so all 200 colours are counted.
    none.selected = false;
    EXPECT_EQ(CountColors(img, &none), 200);
}

TEST(ComputeHistogram, CountsEachChannelAndGray) {
    TImageBuffer img = filled(3, 2, 200, 100, 50);
    setPx(img, 0, 0, 0, 0, 255);  // pure red: gray 53
    THistogram h;
    ComputeHistogram(img, nullptr, h);
    EXPECT_EQ(h.red[200], 5u);
    EXPECT_EQ(h.red[255], 1u);
    EXPECT_EQ(h.green[100], 5u);
    EXPECT_EQ(h.green[0], 1u);
    EXPECT_EQ(h.blue[50], 5u);
    EXPECT_EQ(h.blue[0], 1u);
    EXPECT_EQ(h.gray[(21 * 200 + 71 * 100 + 8 * 50) / 100], 5u);  // 117
    EXPECT_EQ(h.gray[53], 1u);
    std::uint64_t total = 0;
    for (auto c : h.gray) total += c;
    EXPECT_EQ(total, 6u);
}

TEST(ComputeHistogram, SelectionBoundingBoxAndOtherFormats) {
    const TImageBuffer img = ramp(20, 10);
    THistogram h;
    const TSelection rect = rectSelection(20, 10, 2, 3, 5, 4);
    ComputeHistogram(img, &rect, h);
    // Red equals x, so columns 2 to 6 of the rectangle each give 4 rows, and columns 1 and 7 give
    // nothing.
    EXPECT_EQ(h.red[1], 0u);
    EXPECT_EQ(h.red[2], 4u);
    EXPECT_EQ(h.red[6], 4u);
    EXPECT_EQ(h.red[7], 0u);
    EXPECT_EQ(h.green[3], 5u);
    EXPECT_EQ(h.blue[7], 20u);
    const TSelection ellipse = ellipseSelection(20, 10, 10, 5, 4, 3);
    // h still holds the rectangle's counts; blue 7 coming out 63 rather than 83 shows that
    // ComputeHistogram clears the record before counting.
    ComputeHistogram(img, &ellipse, h);
    EXPECT_EQ(h.blue[7], 63u);  // the whole 9 x 7 box
    EXPECT_EQ(h.red[6], 7u);    // the box's left column, outside the ellipse but for its middle
    EXPECT_EQ(h.green[2], 9u);

    // Other formats leave the record alone.
    THistogram kept;
    kept.gray[9] = 42;
    // A 1-bit picture leaves even a hand-set gray bucket alone, so such formats return before the
    // record is cleared.
    ComputeHistogram(TImageBuffer(5, 5, PixelFormat::Bw1), nullptr, kept);
    EXPECT_EQ(kept.gray[9], 42u);
}

TEST(SplitChannels, RgbOfOneColour) {
    const TImageBuffer img = filled(4, 3, 200, 100, 50);
    TImageBuffer r, g, b;
    // Each output is a 24-bit picture of the input's size that holds one channel as a gray level
    // in all three channels.
    SplitRGB(img, r, g, b);
    for (const auto& [pic, v] : {std::pair{&r, 200}, std::pair{&g, 100}, std::pair{&b, 50}}) {
        ASSERT_EQ(pic->width(), 4);
        ASSERT_EQ(pic->height(), 3);
        ASSERT_EQ(pic->format(), PixelFormat::Rgb24);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(px(*pic, x, y), (Px{v, v, v}));
    }
}

// Hue in degrees is scaled to a gray level as hue * 255 / 359 in integers, so 120 gives 85 and 240
// gives 170.
TEST(SplitChannels, HsvCases) {
    struct Case {
        int r, g, b;
        int h, s, v;  // the three gray levels
    } cases[] = {
        {255, 0, 0, 0, 255, 255},      // red
        {255, 255, 255, 0, 0, 255},    // white
        {0, 0, 0, 0, 0, 0},            // black
        {0, 255, 0, 120 * 255 / 359, 255, 255},  // green: hue 120 -> 85
        {0, 0, 255, 240 * 255 / 359, 255, 255},  // blue: hue 240 -> 170
        // (85, 85, 85) scales to value 33: exactly 85, not 84.
        {85, 85, 85, 0, 0, 85},
    };
    for (const Case& c : cases) {
        const TImageBuffer img = filled(2, 2, c.r, c.g, c.b);
        TImageBuffer h, s, v;
        SplitHSV(img, h, s, v);
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        EXPECT_EQ(px(h, 1, 1), (Px{c.h, c.h, c.h}));
        EXPECT_EQ(px(s, 1, 1), (Px{c.s, c.s, c.s}));
        EXPECT_EQ(px(v, 1, 1), (Px{c.v, c.v, c.v}));
    }
}

TEST(SplitChannels, BlackAndWhiteLeavesTargetsEmptyAndProgressRuns) {
    TImageBuffer r, g, b;
    SplitRGB(TImageBuffer(4, 4, PixelFormat::Bw1), r, g, b);
    EXPECT_TRUE(r.empty() && g.empty() && b.empty());
    std::vector<int> seen;
    // Progress comes once per row of the 4-row picture as row * 100 / height, starting at 0 and
    // never reaching 100.
    SplitHSV(filled(3, 4, 1, 2, 3), r, g, b, [&](int p) { seen.push_back(p); });
    EXPECT_EQ(seen, (std::vector<int>{0, 25, 50, 75}));
}

TEST(HistogramStats, OfHandCountedChannels) {
    std::array<std::uint32_t, 256> c{};
    EXPECT_EQ(histogramStats(c).count, 0u);
    EXPECT_EQ(histogramStats(c).mean, 0.0);
    // Values 2, 4, 4, 4, 5, 5, 7, 9: mean 5, standard deviation 2, mode 4.
    c[2] = 1;
    c[4] = 3;
    c[5] = 2;
    c[7] = 1;
    c[9] = 1;
    const HistogramStats s = histogramStats(c);
    EXPECT_EQ(s.count, 8u);
    EXPECT_DOUBLE_EQ(s.mean, 5.0);
    // This is the population deviation: the squared distances 9 + 1 + 1 + 1 + 0 + 0 + 4 + 16 = 32,
    // divided by the count 8 give 4, whose root is 2.
    EXPECT_DOUBLE_EQ(s.standardDeviation, 2.0);
    EXPECT_EQ(s.minimum, 2);
    EXPECT_EQ(s.maximum, 9);
    EXPECT_EQ(s.mode, 4);
    // Equal counts: the lowest value is the mode.
    std::array<std::uint32_t, 256> tie{};
    tie[200] = 5;
    tie[10] = 5;
    EXPECT_EQ(histogramStats(tie).mode, 10);
}
