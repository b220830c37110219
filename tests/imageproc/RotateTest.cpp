/*
 * Rotation is driven two ways: through TImageProc::RotateImage, which turns a picture in place and
 * records an undo caption, and through the free functions shearSizes, rotatePicture and
 * rotateRows. Quarter turns are checked by where the corners land and by four turns giving the
 * picture back. Other angles are checked by output size, fill in the corners and, without
 * interpolation, by every source pixel appearing exactly once. Further tests cover a zero turn
 * leaving no undo step, 1-bit pictures, the alpha channel, the progress callback, and fixed hashes
 * that the whole-picture and row-fed rotations must both match.
 */
#include "imageproc/ImageProc.h"
#include "imageproc/Rotate.h"
#include "core/RowSourceTestSupport.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

using namespace vtl;
using vtl::test::Px;
using vtl::test::px;
using vtl::test::setPx;
using vtl::test::OneRowAtATime;
using vtl::test::noisePicture;
using vtl::test::pixelHash;

namespace {

// Every pixel a colour of its own (never white), to follow pixels through a rotation.
TImageBuffer uniquePixels(int w, int h) {
    TImageBuffer b(w, h, PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The pixel index is spread over the bytes, low byte in blue, next in green, the rest
            // in red, and the counting loop in TwentyDegreesByThreeShears packs it back the same
            // way. For 300x200 the largest index is 59999, far below 0xFFFFFF, so white can only
            // come from the fill.
            const int i = y * w + x;
            setPx(b, x, y, static_cast<std::uint8_t>(i & 0xFF), static_cast<std::uint8_t>((i >> 8) & 0xFF),
                  static_cast<std::uint8_t>(i >> 16));
        }
    return b;
}

TEST(Rotate, QuarterTurnsPlaceTheCorners) {
    const TImageBuffer src = uniquePixels(300, 200);
    struct Case {
        double angle;
        int w, h;
        // A turn of +90 brings the top-right source corner (299, 0) to the new top-left; -90 and
        // 270 agree and bring the bottom-left (0, 199); 180 brings the bottom-right (299, 199).
        int sx, sy;  // source of the new top-left pixel
    } cases[] = {{90, 200, 300, 299, 0}, {-90, 200, 300, 0, 199}, {270, 200, 300, 0, 199}, {180, 300, 200, 299, 199}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        TImageBuffer img = src;
        TImageProc proc(img);
        proc.RotateImage(c.angle, false);
        ASSERT_EQ(img.width(), c.w);
        ASSERT_EQ(img.height(), c.h);
        EXPECT_EQ(px(img, 0, 0), px(src, c.sx, c.sy));
        // The int cast matches the caption only because every angle here is whole; a fractional
        // angle keeps its decimals, as the "Rotate -12.5" check further down shows.
        EXPECT_EQ(proc.undoCaptions().back(), "Rotate " + std::to_string(static_cast<int>(c.angle)));
    }
    // Four quarter turns give the picture back.
    TImageBuffer img = src;
    TImageProc proc(img);
    // Interpolation is asked for here, yet four turns must reproduce every byte, so a quarter turn
    // must move pixels without blending them.
    for (int i = 0; i < 4; ++i) proc.RotateImage(90, true);
    EXPECT_TRUE(img.samePixels(src));
}

TEST(Rotate, TwentyDegreesByThreeShears) {
    // The six expected values pin shearSizes for 300x200 at 20 degrees; A and t are also the width
    // and height the rotation must produce below, 352 x 292.
    const ShearSizes z = shearSizes(300, 200, 20);
    EXPECT_EQ(z.m, 336);
    EXPECT_EQ(z.P, 316);
    EXPECT_EQ(z.u, 12);
    EXPECT_EQ(z.t, 292);
    EXPECT_EQ(z.Q, 18);
    EXPECT_EQ(z.A, 352);

    const TImageBuffer src = uniquePixels(300, 200);
    for (bool interpolate : {false, true}) {
        SCOPED_TRACE(interpolate);
        TImageBuffer img = src;
        TImageProc proc(img);
        proc.Background = makeColor(255, 255, 255);
        proc.RotateImage(20, interpolate);
        ASSERT_EQ(img.width(), 352);
        ASSERT_EQ(img.height(), 292);
        const Px white{255, 255, 255};
        // The turned 300x200 picture covers only part of the 352x292 frame, so each corner gets
        // the white background.
        EXPECT_EQ(px(img, 0, 0), white);
        EXPECT_EQ(px(img, 351, 0), white);
        EXPECT_EQ(px(img, 0, 291), white);
        EXPECT_EQ(px(img, 351, 291), white);
        EXPECT_EQ(proc.undoCaptions().back(), "Rotate 20");
        // Interpolation blends neighbours into new colours, so the exactly-once count only holds
        // for the nearest-pixel run.
        if (interpolate) continue;
        // Shears only move pixels: each source pixel lands exactly once.
        std::map<int, int> seen;
        int fill = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const Px p = px(img, x, y);
                if (p == white) ++fill;
                else ++seen[p.b | (p.g << 8) | (p.r << 16)];
            }
        // 60000 distinct colours, each seen once, means no source pixel was dropped or doubled by
        // the shears.
        EXPECT_EQ(seen.size(), 300u * 200u);
        for (const auto& [k, n] : seen) ASSERT_EQ(n, 1) << k;
    }
}

TEST(Rotate, FillColourAndInterpolationOfAUniformPicture) {
    TImageBuffer img(60, 40, PixelFormat::Rgb24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) setPx(img, x, y, 100, 100, 100);
    TImageProc proc(img);
    proc.RotateImage(-12.5, true, makeColor(0, 0, 255));  // fill blue: bytes 255, 0, 0
    EXPECT_EQ(proc.undoCaptions().back(), "Rotate -12.5");
    EXPECT_EQ(px(img, 0, 0), (Px{255, 0, 0}));
    // Blends of equal neighbours are exact, so the inside stays 100.
    EXPECT_EQ(px(img, img.width() / 2, img.height() / 2), (Px{100, 100, 100}));
    // An edge pixel mixes picture and fill.
    bool mixed = false;
    for (int x = 0; x < img.width(); ++x) {
        const Px p = px(img, x, img.height() / 2);
        // A blend of grey 100 with the fill bytes (255, 0, 0) has blue strictly between 100 and
        // 255 and green below 100; one such pixel on the middle row shows blending at the edge.
        if (p.b > 100 && p.b < 255 && p.g < 100) mixed = true;
    }
    EXPECT_TRUE(mixed);
}

TEST(Rotate, ZeroAndFullTurns) {
    TImageBuffer img = uniquePixels(30, 20);
    const TImageBuffer before = img;
    TImageProc proc(img);
    int changed = 0;
    proc.onChanged = [&] { ++changed; };
    // A zero angle must change nothing: no undo entry and no onChanged call.
    proc.RotateImage(0, true);
    EXPECT_FALSE(proc.CanUndo());
    EXPECT_EQ(changed, 0);
    // A full turn gives identical pixels but still counts as an edit and leaves an undo step.
    proc.RotateImage(360, true);
    EXPECT_TRUE(img.samePixels(before));
    EXPECT_TRUE(proc.CanUndo());
}

TEST(Rotate, BlackAndWhiteNearestNeighbour) {
    const TImageBuffer src = vtl::test::checker(30, 20);
    struct Case {
        double angle;
        int w, h;
        int sx, sy;
    } cases[] = {{90, 20, 30, 29, 0}, {-90, 20, 30, 0, 19}, {180, 30, 20, 29, 19}};
    for (const auto& c : cases) {
        TImageBuffer img = src;
        TImageProc proc(img);
        proc.RotateImage(c.angle, true);
        // The 1-bit checker must stay Bw1 through the turn, so bits can be compared directly.
        ASSERT_EQ(img.format(), PixelFormat::Bw1);
        ASSERT_EQ(img.width(), c.w);
        ASSERT_EQ(img.height(), c.h);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // Each output bit's source: for 90 it is (29 - y, x), for -90 (y, 19 - x), and for
                // the remaining 180 case (29 - x, 19 - y).
                const int sx = c.angle == 90 ? 29 - y : c.angle == -90 ? y : 29 - x;
                const int sy = c.angle == 90 ? x : c.angle == -90 ? 19 - x : 19 - y;
                ASSERT_EQ(img.bit(x, y), src.bit(sx, sy)) << c.angle << " " << x << "," << y;
            }
        EXPECT_EQ(img.bit(0, 0), src.bit(c.sx, c.sy));
    }
    // 30 degrees: cs = 0.866, sn = -0.5; size trunc(30 cs + 20 |sn|) x trunc(30 |sn| + 20 cs).
    struct Fill {
        TColor bg;
        bool bit;
    } fills[] = {{clWhite, true}, {makeColor(0, 255, 255), false}, {clBlack, false}};
    for (const auto& f : fills) {
        TImageBuffer img = src;
        TImageProc proc(img);
        proc.Background = f.bg;
        proc.RotateImage(30, false);
        // With the formula above: 25.98 + 10 = 35.98 truncates to 35, and 15 + 17.32 = 32.32 to
        // 32.
        ASSERT_EQ(img.width(), 35);
        ASSERT_EQ(img.height(), 32);
        EXPECT_EQ(img.bit(0, 0), f.bit);
        EXPECT_EQ(img.bit(34, 31), f.bit);
        // Pixel (17, 16) lies at dx = 0, dy = 0.5 from the centre (17, 15.5); with sn = -0.4999 its
        // source is (trunc(14.5 - 0.25), trunc(9.5 + 0.433)) = (14, 9).
        EXPECT_EQ(img.bit(17, 16), src.bit(14, 9));
    }
}

TEST(Rotate, AlphaChannelTurnsWithTransparentCorners) {
    TImageBuffer img = uniquePixels(40, 30);
    // alpha() gives the picture an alpha channel before the turn; it must come out turned to the
    // picture's new size.
    img.alpha();
    TImageProc proc(img);
    proc.RotateImage(20, true);
    ASSERT_TRUE(img.hasAlpha());
    const TImageBuffer& a = *img.alphaChannel();
    ASSERT_EQ(a.width(), img.width());
    ASSERT_EQ(a.height(), img.height());
    // The corner outside the turned picture must be fully transparent and the centre fully opaque.
    EXPECT_EQ(a.scanline(0)[0], 0);
    EXPECT_EQ(a.scanline(a.height() / 2)[a.width() / 2], 255);

    TImageBuffer bw = vtl::test::checker(40, 30);
    bw.alpha();
    TImageProc p2(bw);
    // The 1-bit picture takes the nearest-pixel path, and its alpha channel must follow the same
    // rules.
    p2.RotateImage(33, false);
    ASSERT_TRUE(bw.hasAlpha());
    EXPECT_EQ(bw.alphaChannel()->width(), bw.width());
    EXPECT_EQ(bw.alphaChannel()->scanline(0)[0], 0);
    EXPECT_EQ(bw.alphaChannel()->scanline(bw.height() / 2)[bw.width() / 2], 255);
}

TEST(Rotate, ProgressRisesToTheEnd) {
    TImageBuffer img = uniquePixels(50, 40);
    TImageProc proc(img);
    std::vector<int> seen;
    // Every reported value is recorded, the final reset included.
    proc.progress = [&](int p) { seen.push_back(p); };
    proc.RotateImage(15, true);
    // The bar goes back to 0 when the rotation returns.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.back(), 0);
    seen.pop_back();
    // Apart from the final 0 the values must never fall, ending at 99 or 100.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);
    EXPECT_GE(seen.back(), 99);
    EXPECT_LE(seen.back(), 100);
}

// The rotation's bytes, fixed by hashes taken from the rotation that held the
// whole first shear: the banded rotation (its first shear kept in a ring of
// rows) and the rotation of rows given one at a time must give the same.
// Tall pictures make the ring wrap many times.
TEST(Rotate, BandedAndRowByRowRotationKeepTheBytes) {
    struct Case {
        int w, h;
        double angle;
        bool interpolate;
        std::uint64_t hash;
    } cases[] = {
        {37, 23, 20, false, 0x24c021bd031fac3dull},
        {37, 23, 20, true, 0x6cf1baca809657a6ull},
        {200, 131, -33.3, true, 0x80a85be7c7c5660cull},
        {20, 2000, 5, false, 0xf949f2b91215e105ull},
        {21, 2001, -7.5, true, 0xddee1d8c4be3640cull},
        {300, 1200, 44.9, true, 0x89ea70b96ce45e6bull},
        {301, 999, -45, false, 0x588fc1cf45616d3cull},
        {64, 900, 135, true, 0x1be6638af4df5aecull},
        {97, 1300, 200.5, true, 0xfaa720ebe805adb7ull},
        {1, 1, 30, true, 0x93b138fc6b547d80ull},
        {3, 700, -100, false, 0x1382433b92bc052ull},
        {700, 3, 12, true, 0xe6d1ba0e41090f90ull},
    };
    // One fill colour for all cases, so each hash covers the uncovered area as well as the turned
    // pixels.
    const TColor fill = static_cast<TColor>(0x00336699);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.angle << (c.interpolate ? " interpolated" : ""));
        // The cases reach past quarter turns (135, 200.5, -100) and down to 1x1, 3x700 and 700x3
        // pictures.
        const TImageBuffer src = noisePicture(c.w, c.h, PixelFormat::Rgb24);
        const TImageBuffer whole = rotatePicture(src, c.angle, c.interpolate, fill);
        EXPECT_EQ(pixelHash(whole), c.hash);
        // rotateRows pulls the source one row at a time through OneRowAtATime; collectRows gathers
        // its output, which must hash the same as rotatePicture's whole-picture result.
        auto rows = rotateRows(std::make_unique<OneRowAtATime>(src), c.angle, c.interpolate, fill);
        EXPECT_EQ(pixelHash(collectRows(*rows)), c.hash);
    }
}

}  // namespace
