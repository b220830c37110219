/*
 * Tests the grip helpers for a selection box. gripAt hit-tests the eight grips: corners 0 to 3
 * clockwise from top-left, then left, right, top and bottom edges as 4 to 7. resizeBox drags a
 * grip and flips it when the box is crossed, while clampMove and shiftMask keep moves inside the
 * picture. Boxes are half-open: right and bottom are one past the last pixel.
 */
#include "core/SelectionGrips.h"

#include <gtest/gtest.h>

using namespace vtl;

TEST(SelectionGrips, HitTestCornersFirstThenEdges) {
    const TBox b{100, 50, 200, 150};
    const struct {
        TPoint p;
        int grip;
    } cases[] = {
        {{100, 50}, 0},  {{105, 55}, 0},  {{106, 50}, 6},  {{200, 50}, 1}, {{195, 145}, 2}, {{100, 150}, 3},
        {{102, 100}, 4}, {{103, 100}, kNoGrip}, {{198, 100}, 5}, {{150, 52}, 6}, {{150, 148}, 7},
        {{150, 100}, kNoGrip}, {{300, 100}, kNoGrip}, {{101, 200}, kNoGrip},
    };
    // Corners reach 5 pixels each way and win over edges: (105,55) hits corner 0, but (106,50)
    // falls to the top edge. Edges reach 2 pixels: (102,100) hits the left grip, (103,100)
    // nothing.
    for (const auto& c : cases) EXPECT_EQ(gripAt(b, c.p), c.grip) << c.p.x << "," << c.p.y;
}

TEST(SelectionGrips, ResizingFollowsStopsShortAndMirrors) {
    const TBox press{10, 10, 21, 16};  // columns 10..20, rows 10..15
    const struct {
        int grip;
        TPoint p;
        TBox want;
        int gripAfter;
    } cases[] = {
        {5, {30, 0}, {10, 10, 31, 16}, 5},       // right edge follows, exclusive
        {5, {10, 0}, {10, 10, 11, 16}, 5},       // stops one pixel short: one column left
        {5, {4, 0}, {4, 10, 11, 16}, 4},         // crossed: now the left grip
        {4, {25, 0}, {20, 10, 26, 16}, 5},       // left crossing the right side
        {0, {12, 12}, {12, 12, 21, 16}, 0},      // corner moves both sides
        {2, {5, 5}, {5, 5, 11, 11}, 0},          // bottom-right across both: top-left
        {7, {0, 99}, {10, 10, 21, 40}, 7},       // clamped to the picture
        {6, {0, 20}, {10, 15, 21, 21}, 7},
    };
    for (const auto& c : cases) {
        int g = c.grip;
        // The picture is 60 by 40 and false means no fixed ratio. A drag to x = 10 leaves right at
        // 11, one column. Grip 6 dragged to y = 20 crosses bottom 16, giving rows 15..20 and grip
        // 7.
        EXPECT_EQ(resizeBox(press, g, c.p, false, 60, 40), c.want) << "grip " << c.grip;
        // The grip is passed by reference and changes to the opposite grip when the drag crosses
        // that side.
        EXPECT_EQ(g, c.gripAfter) << "grip " << c.grip;
    }
    int g = 5;
    // With the ratio kept, dragging the right edge to 39 gives right 40, and the height follows
    // from 10 to 20.
    const TBox r = resizeBox(TBox{0, 0, 20, 10}, g, {39, 3}, true, 100, 100);
    EXPECT_EQ(r.right - r.left, 40);
    EXPECT_EQ(r.bottom - r.top, 20);  // ratio 2:1 kept
}

TEST(SelectionGrips, MovesStayInsideThePicture) {
    const TBox b{5, 5, 15, 10};
    const struct {
        TPoint d, want;
    } cases[] = {{{3, 2}, {3, 2}}, {{-20, 0}, {-5, 0}}, {{50, 50}, {35, 30}}, {{0, -6}, {0, -5}}};
    // Each result is the allowed offset. For box x 5..15, y 5..10 in 50 by 40, -20 stops at -5
    // (left reaches 0), 50 stops at 35 and 30 (right 50, bottom 40).
    for (const auto& c : cases) EXPECT_EQ(clampMove(b, c.d, 50, 40), c.want);

    TSelectionMask m(8, 6);
    m.set(1, 1);
    m.set(2, 1);
    m.recomputeBox();
    // Both the bits and the box move: (2,1) lands on (7,5), the last pixel, and x1 becomes 6.
    shiftMask(m, {5, 4});
    EXPECT_TRUE(m.isSet(6, 5));
    EXPECT_TRUE(m.isSet(7, 5));
    EXPECT_FALSE(m.isSet(1, 1));
    EXPECT_EQ(m.x1, 6);
    EXPECT_EQ(m.y2, 5);

    TSelectionOutline o;
    o.addVertex({1, 1});
    o.addSeparator();
    o.addVertex({3, 2});
    // Vertices move by the offset while the separator stays as it is; the box follows, so right
    // becomes 3 + 2 = 5.
    moveOutline(o, {2, 3});
    EXPECT_EQ(o.vertices[0], (TPoint{3, 4}));
    EXPECT_EQ(o.vertices[1], (TPoint{kPolygonSeparator, kPolygonSeparator}));
    EXPECT_EQ(o.right, 5);
}

TEST(SelectionGrips, ShiftingAMaskMatchesPixelByPixel) {
    // A pseudo-random mask 37 pixels wide (a partial last byte), shifted by
    // offsets that are and are not whole bytes.
    TSelectionMask m(37, 9);
    unsigned seed = 12345;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 37; ++x) {
            // A fixed-seed linear congruential step, so the mask is the same on every run.
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) & 1) m.set(x, y);
        }
    m.recomputeBox();
    // 8 is one whole byte, 3 and 13 are within-byte shifts, the negatives move up and left, and 40
    // is past the width and clears every pixel.
    for (const TPoint d : {TPoint{8, 0}, TPoint{3, 1}, TPoint{-5, -2}, TPoint{-16, 3}, TPoint{13, 0}, TPoint{40, 0}}) {
        TSelectionMask s = m;
        shiftMask(s, d);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 37; ++x) {
                const int sx = x - d.x, sy = y - d.y;
                const bool want = sx >= 0 && sy >= 0 && sx < 37 && sy < 9 && m.isSet(sx, sy);
                ASSERT_EQ(s.isSet(x, y), want) << d.x << "," << d.y << " at " << x << "," << y;
            }
        // Padding bits past the width stay clear.
        EXPECT_EQ(s.scanline(4)[4] & 0x07, 0);
    }
}
