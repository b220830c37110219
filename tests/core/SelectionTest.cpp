/*
 * Tests the selection mask, the outline, and writes limited by a selection. TSelectionMask keeps
 * bits with an inclusive box x1..y2 that recomputeBox derives from the set pixels.
 * processThroughSelection hands its callback a piece the size of that box and keeps the callback's
 * changes only where the mask is set. writeThroughMask blends a patch in through an 8-bit mask.
 */
#include "core/Selection.h"

#include <gtest/gtest.h>

using namespace vtl;

namespace {

TImageBuffer filled(int w, int h, std::uint8_t v) {
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) img.scanline(y)[x] = v;
    return img;
}

}  // namespace

TEST(SelectionMask, BoxFollowsTheSetPixelsAndEmptyIsMarked) {
    TSelectionMask m(40, 10);
    EXPECT_TRUE(m.empty());
    // An empty mask's box holds the kEmptyMaskLeft marker instead of coordinates.
    EXPECT_EQ(m.x1, kEmptyMaskLeft);
    m.set(3, 2);
    m.set(35, 7);
    m.recomputeBox();
    EXPECT_EQ(m.x1, 3);
    EXPECT_EQ(m.y1, 2);
    EXPECT_EQ(m.x2, 35);
    EXPECT_EQ(m.y2, 7);
    // Stored bottom-up, high bit first.
    EXPECT_EQ(m.rowBytes(), 8u);
    EXPECT_EQ(m.scanline(2)[0], 0x10);
}

TEST(SelectionLimited, WholePictureWithoutSelection) {
    TImageBuffer img = filled(5, 4, 10);
    // With a null selection the callback gets the whole picture and its changes are all kept.
    processThroughSelection(img, nullptr, [](TImageBuffer& b) { b.scanline(0)[0] = 99; });
    EXPECT_EQ(img.scanline(0)[0], 99);
}

TEST(SelectionLimited, OnlyMaskedPixelsChangeAndNothingOutsideTheBox) {
    TImageBuffer img = filled(6, 6, 10);
    TSelection sel;
    sel.selected = true;
    sel.mask.allocate(6, 6);
    sel.mask.set(2, 2);
    sel.mask.set(3, 3);
    sel.mask.recomputeBox();
    int seenW = 0, seenH = 0;
    processThroughSelection(img, &sel, [&](TImageBuffer& b) {
        seenW = b.width();
        seenH = b.height();
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width() * 3; ++x) b.scanline(y)[x] = 200;
    });
    // The piece is the box from (2,2) to (3,3), not the full 6 by 6 picture.
    EXPECT_EQ(seenW, 2);
    EXPECT_EQ(seenH, 2);
    // At three bytes per pixel, byte 6 is pixel 2's first channel and byte 9 is pixel 3's.
    EXPECT_EQ(img.scanline(2)[6], 200);
    EXPECT_EQ(img.scanline(3)[9], 200);
    EXPECT_EQ(img.scanline(2)[9], 10);  // inside the box, outside the mask
    EXPECT_EQ(img.scanline(0)[0], 10);
}

TEST(SelectionLimited, EightBitMaskBlendsWithFloorDivision) {
    TImageBuffer img = filled(2, 1, 100);
    TSelectionMask m(2, 1, 8);
    m.set(0, 0, 128);
    m.set(1, 0, 255);
    m.recomputeBox();
    TImageBuffer patch = filled(2, 1, 0);
    writeThroughMask(img, patch, m, 0, 0);
    // 100 + floor(-100 * 128 / 256) = 50; 100 + floor(-100 * 255 / 256) = 100 - 100 = 0 (floor of -99.6 is -100)
    EXPECT_EQ(img.scanline(0)[0], 50);
    EXPECT_EQ(img.scanline(0)[3], 0);
}

TEST(SelectionOutline, RectangleTestAndBox) {
    TSelectionOutline o;
    for (TPoint p : {TPoint{10, 10}, TPoint{21, 10}, TPoint{21, 16}, TPoint{10, 16}}) o.addVertex(p);
    // Four axis-aligned vertices count as a rectangle; adding a separator and another polygon ends
    // that.
    EXPECT_TRUE(o.isRectangle());
    EXPECT_EQ(o.left, 10);
    EXPECT_EQ(o.right, 21);
    EXPECT_EQ(o.bottom, 16);
    o.addSeparator();
    o.addVertex({0, 0});
    EXPECT_FALSE(o.isRectangle());
    // The box widens to take in vertices of later polygons.
    EXPECT_EQ(o.left, 0);
}
