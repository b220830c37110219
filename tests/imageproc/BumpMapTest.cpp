#include "imageproc/BumpMap.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

using namespace vtl;
using vtl::test::px;
using vtl::test::Px;
using vtl::test::setPx;

namespace {

TImageBuffer flat(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) setPx(img, x, y, b, g, r);
    return img;
}

// The dialog's defaults for a picture of w x h.
BumpSettings defaults(int w, int h) {
    BumpSettings s;
    s.x = w / 2;
    s.y = h / 2;
    s.width = s.height = std::max(w, h) / 2;
    return s;
}

}  // namespace

TEST(BumpMap, FlatPictureIsBrightestAtTheLightsCentreWhateverItsColour) {
    const int w = 21, h = 15;
    TImageBuffer a = flat(w, h, 90, 40, 200), b = flat(w, h, 3, 250, 17);
    BumpMap(a, defaults(w, h));
    BumpMap(b, defaults(w, h));
    EXPECT_TRUE(a.samePixels(b));  // the relief alone, gray to white
    EXPECT_EQ(px(a, w / 2, h / 2), (Px{255, 255, 255}));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Px p = px(a, x, y);
            EXPECT_TRUE(p.r == p.g && p.g == p.b);
            if (x != w / 2 || y != h / 2) { EXPECT_LT(p.r, 255) << x << "," << y; }
        }
}

TEST(BumpMap, NoLightWidthOrHeightLeavesThePicture) {
    const TImageBuffer before = test::gradient(12, 9);
    for (const auto& [lw, lh] : {std::pair{0, 6}, std::pair{6, 0}, std::pair{0, 0}}) {
        TImageBuffer img = before;
        BumpSettings s = defaults(12, 9);
        s.width = lw;
        s.height = lh;
        BumpMap(img, s);
        EXPECT_TRUE(img.samePixels(before)) << lw << "x" << lh;
    }
}

// Worked by hand: half the light's width right of the centre the slope term is
// trunc(0.5 * 128) = 64, so i = 64, j = 128, d = 0.5 and the light is 128; a
// gray step of 64 across the centre gives the same i = 192.
TEST(BumpMap, HandWorkedLightColourAndSourceQuantity) {
    struct Case {
        int x;              // the pixel looked at, on the centre row
        bool step;          // gray 164 right of the centre instead of 100
        Rgb color;
        int quantity;
        Px expected;
    } cases[] = {
        {4, false, {255, 255, 255}, 0, {255, 255, 255}},
        {6, false, {255, 255, 255}, 0, {128, 128, 128}},  // x - cx = lw / 2
        {6, false, {255, 0, 102}, 0, {51, 0, 128}},       // 128 * 102 / 255 = 51.2
        {6, false, {255, 255, 255}, 50, {114, 114, 114}}, // 100 / 2 + 128 / 2
        {4, true, {255, 255, 255}, 0, {128, 128, 128}},   // gx = 164 - 100
        {6, false, {255, 255, 255}, 100, {100, 100, 100}},
    };
    for (const Case& c : cases) {
        TImageBuffer img = flat(9, 9, 100, 100, 100);
        if (c.step)
            for (int y = 0; y < 9; ++y) setPx(img, 5, y, 164, 164, 164);
        BumpSettings s;
        s.x = 4;
        s.y = 4;
        s.width = s.height = 4;
        s.color = c.color;
        s.quantity = c.quantity;
        BumpMap(img, s);
        EXPECT_EQ(px(img, c.x, 4), c.expected) << c.x << " q " << c.quantity;
    }
}

TEST(BumpMap, LightFarOutsideThePictureAndOneRowPictures) {
    // Nothing but clamped table indices: no crash, the table's dark corner.
    TImageBuffer img = test::gradient(7, 1);
    BumpSettings s;
    s.x = -30000;
    s.y = 30000;
    s.width = s.height = 1;
    BumpMap(img, s);
    for (int x = 0; x < 7; ++x) EXPECT_EQ(px(img, x, 0), (Px{0, 0, 0}));
}
