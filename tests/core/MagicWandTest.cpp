/*
 * Tests the magic wand. magicWandRegion grows a four-connected region of pixels within a tolerance
 * of the start pixel, traceRegionOutline walks that region's border, and applyMagicWand turns the
 * result into a TSelection with a mask and an outline. applyMagicWand replaces the selection, or
 * adds to it when its last argument is true. The pictures are built from rows of letters, so each
 * expected mask can be written as text beside its picture.
 */
#include "core/MagicWand.h"
#include "core/SelectionRaster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vtl;

namespace {

// A 24-bit picture from rows of letters; each letter is one grey level.
TImageBuffer picture(const std::vector<std::string>& rows, int step = 20) {
    // The width is taken from the first row, and every row is read as being that long.
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // 'a' is 0 and each later letter adds step. The byte wraps past 255: with step 20, 'z'
            // is 500, which is stored as 244.
            const auto v = static_cast<std::uint8_t>((rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] - 'a') * step);
            // Three bytes per pixel, all set to v, so the picture is grey whatever the channel
            // order.
            std::uint8_t* p = img.scanline(y) + 3 * x;
            p[0] = p[1] = p[2] = v;
        }
    return img;
}

// '#' marks a set pixel and '.' a clear one, top row first, so a whole mask compares with
// EXPECT_EQ.
std::vector<std::string> maskRows(const TSelectionMask& m) {
    std::vector<std::string> out;
    for (int y = 0; y < m.height(); ++y) {
        std::string r;
        for (int x = 0; x < m.width(); ++x) r += m.isSet(x, y) ? '#' : '.';
        out.push_back(r);
    }
    return out;
}

}  // namespace

TEST(MagicWand, UniformPictureSelectsEverything) {
    TImageBuffer img(7, 5);
    TSelection sel;
    ASSERT_TRUE(applyMagicWand(img, sel, 3, 2, false));
    EXPECT_TRUE(sel.selected);
    for (const auto& r : maskRows(sel.mask)) EXPECT_EQ(r, "#######");
    EXPECT_EQ(sel.mask.x1, 0);
    EXPECT_EQ(sel.mask.y1, 0);
    EXPECT_EQ(sel.mask.x2, 6);
    EXPECT_EQ(sel.mask.y2, 4);
    // The outline lies on the picture's edges.
    EXPECT_EQ(sel.outline.left, 0);
    EXPECT_EQ(sel.outline.top, 0);
    EXPECT_EQ(sel.outline.right, 7);
    EXPECT_EQ(sel.outline.bottom, 5);
}

TEST(MagicWand, OneBitPicturesAndPointsOutsideChangeNothing) {
    TImageBuffer bw(8, 8, PixelFormat::Bw1);
    TSelection sel;
    sel.mask.allocate(8, 8);
    // A one-bit picture is refused even with a mask already allocated, and the selection stays
    // unselected.
    EXPECT_FALSE(applyMagicWand(bw, sel, 2, 2, false));
    EXPECT_FALSE(sel.selected);
    TImageBuffer img(8, 8);
    // x = 8 is one past the last column of an 8-pixel-wide picture.
    EXPECT_FALSE(applyMagicWand(img, sel, 8, 2, false));
    EXPECT_FALSE(applyMagicWand(img, sel, -1, 0, false));
    EXPECT_FALSE(sel.selected);
}

TEST(MagicWand, ToleranceAndFourConnectivity) {
    // 'a' = 0; 'b' ... differ by 15 per step here, so 'b' joins and 'c' does not.
    const TImageBuffer img = picture({"aabcc",
                                      "abbca",
                                      "ccccc",
                                      "acaca"},
                                     15);
    // With step 15, 'b' differs from 'a' by exactly 15 and is taken, so the tolerance limit is
    // inclusive; 'c' differs by 30 and is left out.
    const WandRegion r = magicWandRegion(img, 0, 0, 15);
    const char* want[] = {"###..", "###..", ".....", "....."};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(r.at(x, y), want[y][x] == '#') << x << "," << y;
    // These bounds are inclusive pixels: the region spans columns 0..2 and rows 0..1.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 2);
    EXPECT_EQ(r.bottom, 1);
    // The 'a' at (4,1) is reached only diagonally: not part of the region.
    EXPECT_FALSE(r.at(4, 1));
}

TEST(MagicWand, TracedOutlineRebuildsTheRegionWithoutHoles) {
    const struct {
        std::vector<std::string> rows;
        int sx, sy;
        std::vector<std::string> want;
    } cases[] = {
        {{"zzzzzz", "zaaazz", "zazzzz", "zaaaaz", "zzzzzz"}, 1, 1,
         {"......", ".###..", ".#....", ".####.", "......"}},  // an S-like shape with concave steps
        {{"aaaaa", "azzza", "azaza", "azzza", "aaaaa"}, 0, 0,
         {"#####", "#####", "#####", "#####", "#####"}},  // a ring: its inside comes with it
        {{"zzz", "zaz", "zzz"}, 1, 1, {"...", ".#.", "..."}},  // one pixel
        {{"azzz", "aazz", "zaaz", "zzaa"}, 0, 0, {"#...", "##..", ".##.", "..##"}},  // a staircase
    };
    // The mask equals the region as filled from its traced outline, so enclosed pixels such as the
    // ring's middle are selected. Every outline x lies between 0 and the width.
    for (const auto& c : cases) {
        const TImageBuffer img = picture(c.rows, 10);
        TSelection sel;
        ASSERT_TRUE(applyMagicWand(img, sel, c.sx, c.sy, false));
        EXPECT_EQ(maskRows(sel.mask), c.want);
        for (const TPoint& p : sel.outline.vertices) {
            EXPECT_GE(p.x, 0);
            EXPECT_LE(p.x, img.width());
        }
    }
}

TEST(MagicWand, OnePixelOutlineIsTheSquareOfItsEdges) {
    const TImageBuffer img = picture({"zzz", "zaz", "zzz"}, 10);
    // The region is the single pixel at (1,1), so its outline runs along pixel edges 1 and 2.
    WandRegion r = magicWandRegion(img, 1, 1, 15);
    const std::vector<TPoint> v = traceRegionOutline(r);
    // Emitted where the direction changes: the four corners, each twice
    // (a diagonal step rounds each corner).
    const std::vector<TPoint> want = {{1, 1}, {2, 1}, {2, 1}, {2, 2}, {2, 2}, {1, 2}, {1, 2}, {1, 1}};
    EXPECT_EQ(v, want);
}

TEST(MagicWand, ShiftAddsToTheSelection) {
    // With step 100, 'b' is 100 and 'z' wraps to 196, so the three levels are far apart and each
    // group stays separate.
    const TImageBuffer img = picture({"aaz", "zzz", "zbb"}, 100);
    TSelection sel;
    ASSERT_TRUE(applyMagicWand(img, sel, 0, 0, false));
    // With Shift, the 'b' region is added to the 'a' region already selected.
    ASSERT_TRUE(applyMagicWand(img, sel, 2, 2, true));
    EXPECT_EQ(maskRows(sel.mask), (std::vector<std::string>{"##.", "...", ".##"}));
    // Without Shift, the same click replaces the selection with only the 'b' region.
    ASSERT_TRUE(applyMagicWand(img, sel, 2, 2, false));
    EXPECT_EQ(maskRows(sel.mask), (std::vector<std::string>{"...", "...", ".##"}));
}

TEST(MagicWand, DilationGrowsInsideTheBox) {
    // The two 'a' corners touch nothing alike, so the region from (0,0) is one pixel.
    const TImageBuffer img = picture({"azz", "zzz", "zza"}, 100);
    WandRegion r = magicWandRegion(img, 0, 0, 15);
    // dilateRegion grows only inside the region's own box.
    dilateRegion(r);
    // The box is the single pixel: nothing to grow into.
    EXPECT_TRUE(r.at(0, 0));
    EXPECT_FALSE(r.at(1, 1));
}
