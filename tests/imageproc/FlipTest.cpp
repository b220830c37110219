/*
 * Checks FlipImage on true-colour and black-and-white pictures. Each pixel must land at its
 * mirrored place, and a second flip in the same direction must restore the picture, alpha
 * included. onChanged must fire once per flip, and the flip must add no undo step of its own.
 */
#include "imageproc/ImageProc.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

using namespace vtl;
using vtl::test::px;

namespace {

TEST(Flip, TrueColourMirrorsAndTwiceRestores) {
    // Widths around the 16-pixel blocks of the SIMD row mirror.
    for (int w : {1, 15, 16, 17, 33, 50}) {
        SCOPED_TRACE(w);
        const TImageBuffer src = vtl::test::gradient(w, 2);
        TImageBuffer img = src;
        TImageProc proc(img);
        proc.FlipImage(0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(px(img, x, y), px(src, w - 1 - x, y)) << x;
    }
    const TImageBuffer src = vtl::test::gradient(7, 5);
    for (int dir : {0, 1}) {
        TImageBuffer img = src;
        img.alpha().scanline(1)[2] = 9;
        const TImageBuffer withAlpha = img;
        TImageProc proc(img);
        int changed = 0;
        proc.onChanged = [&] { ++changed; };
        proc.FlipImage(dir);
        EXPECT_EQ(changed, 1);
        EXPECT_FALSE(proc.CanUndo());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                const int sx = dir == 0 ? 6 - x : x, sy = dir == 0 ? y : 4 - y;
                ASSERT_EQ(px(img, x, y), px(src, sx, sy));
            }
        // The lone alpha value set at (2, 1) must travel with its pixel: to (6 - 2, 1) = (4, 1)
        // for direction 0, or to (2, 4 - 1) = (2, 3) for direction 1.
        const int ax = dir == 0 ? 4 : 2, ay = dir == 0 ? 1 : 3;
        EXPECT_EQ(img.alphaChannel()->scanline(ay)[ax], 9);
        proc.FlipImage(dir);
        EXPECT_TRUE(img.samePixels(withAlpha));
    }
}

TEST(Flip, BlackAndWhiteRowsOfEveryWidth) {
    // Every width from 1 to 19 hits each remainder modulo 8 at least twice.
    for (int w = 1; w <= 19; ++w) {
        SCOPED_TRACE(w);
        const TImageBuffer src = vtl::test::checker(w, 3);
        TImageBuffer img = src;
        TImageProc proc(img);
        proc.FlipImage(0);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(img.bit(x, y), src.bit(w - 1 - x, y)) << x;
        proc.FlipImage(0);
        EXPECT_TRUE(img.samePixels(src));
        proc.FlipImage(1);
        // With three rows the middle one stays put, so only row 0 is compared, against source row
        // 2.
        for (int x = 0; x < w; ++x) ASSERT_EQ(img.bit(x, 0), src.bit(x, 2));
        proc.FlipImage(1);
        EXPECT_TRUE(img.samePixels(src));
    }
}

TEST(Flip, UndoAfterAFlipRestoresTheLastSavedState) {
    TImageBuffer img = vtl::test::gradient(8, 6);
    TImageProc proc(img);
    proc.ResizeCanvas(10, 6);
    const TImageBuffer afterResize = img;
    proc.ClearToBackground();
    // The flip adds no undo step, so Undo skips it and also undoes the clear, going back to the
    // resized canvas that afterResize holds.
    const TImageBuffer beforeClear = afterResize;
    proc.FlipImage(0);
    proc.Undo();
    EXPECT_TRUE(img.samePixels(beforeClear));
}

}  // namespace
