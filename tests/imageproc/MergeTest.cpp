/*
 * Tests the merge of a picture with a partner picture at a percent. BlendWith's bytes are checked
 * on uniform pictures. The menu's Merge1 command is checked through applyOperation on a Document:
 * its changed and ran flags, its undo step and caption, and how the partner is stretched to the
 * whole picture or to a selection's box. Black-and-white pictures and partners are refused without
 * leaving an undo step.
 */
#include "core/Document.h"
#include "core/ImageError.h"
#include "imageproc/Apply.h"
#include "imageproc/Merge.h"
#include "imageproc/Operation.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vtl;
using namespace vtl::test;

namespace {

// Every pixel is gray v in Rgb24, so the blend of two such pictures is a single byte to check.
TImageBuffer solid(int w, int h, std::uint8_t v) {
    TImageBuffer b(w, h, PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) setPx(b, x, y, v, v, v);
    return b;
}

// The merge command as the menu runs it, with `partner` chosen in the dialog.
ApplyResult merge(Document& doc, const TImageBuffer& partner, int p) {
    // The command is looked up by name and dereferenced at once, so the test depends on Merge1
    // being registered.
    const Operation& op = *operations().find("Merge1");
    ParamValues v = defaultParams(op);
    v.set("percent", p);
    v.setPicture("partner", std::make_shared<const TImageBuffer>(partner));
    return applyOperation(doc, op, v);
}

}  // namespace

// p weights the picture and 100 - p the partner: 10 and 20 at 30 give 3 + 14 = 17, p = 100 keeps
// a, and p = 0 gives b.
TEST(Merge, BytesAreRoundedHalfToEvenAndClamped) {
    struct Case {
        int a, b, p, expected;
    } cases[] = {
        {0, 255, 50, 128},    // 127.5 -> the even 128
        {2, 3, 50, 2},        // 2.5 -> 2
        {3, 4, 50, 4},        // 3.5 -> 4
        {10, 20, 30, 17},     // 3 + 14
        {100, 200, 25, 175},  // 25 + 150
        {255, 255, 33, 255},  // 84.15 + 170.85, clamped however it rounds
        {77, 0, 100, 77},
        {77, 200, 0, 200},
    };
    for (const auto& c : cases) {
        TImageBuffer img = solid(2, 2, static_cast<std::uint8_t>(c.a));
        EXPECT_TRUE(BlendWith(img, solid(2, 2, static_cast<std::uint8_t>(c.b)), c.p));
        EXPECT_EQ(px(img, 1, 1), (Px{c.expected, c.expected, c.expected})) << c.a << " " << c.b << " " << c.p;
    }
}

TEST(Merge, WithItselfAtFiftyOrAtOneHundredLeavesThePicture) {
    for (int p : {50, 100}) {
        Document doc;
        doc.image() = gradient(17, 9);
        const TImageBuffer before = doc.image();
        // At 50, (v + v) / 2 is v again, and at 100 only the picture counts, yet the command still
        // reports a change and records an undo step captioned with the percent.
        EXPECT_TRUE(merge(doc, before, p).changed);
        EXPECT_TRUE(doc.image().samePixels(before)) << p;
        ASSERT_TRUE(doc.undo().canUndo());
        EXPECT_EQ(doc.undo().captions().back(), "Merge " + std::to_string(p));
    }
}

// At 0 only the partner shows, stretched from 100x100 to 200x200, so output (x, y) reads partner
// (x / 2, y / 2).
TEST(Merge, AtZeroEveryPartnerPixelCoversATwoByTwoBlock) {
    const TImageBuffer partner = gradient(100, 100);
    Document doc;
    doc.image() = solid(200, 200, 9);
    merge(doc, partner, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_EQ(px(doc.image(), x, y), px(partner, x / 2, y / 2)) << x << "," << y;
}

TEST(Merge, AnEllipseBlendsOnlyInsideWithThePartnerStretchedToItsBox) {
    Document doc;
    doc.image() = gradient(40, 30);
    doc.pictureChanged();
    const TImageBuffer before = doc.image();
    doc.selection() = ellipseSelection(40, 30, 20, 15, 10, 6);
    const TSelectionMask m = doc.selection().mask;
    // The mask's box, inclusive at both ends, sets the size the partner is stretched to.
    const int bw = m.x2 - m.x1 + 1, bh = m.y2 - m.y1 + 1;
    const TImageBuffer partner = gradient(7, 5);
    merge(doc, partner, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            if (!m.value(x, y)) {
                ASSERT_EQ(px(doc.image(), x, y), px(before, x, y)) << x << "," << y;
                continue;
            }
            // The partner is scaled to the box, not the picture: with a box 21 wide, x - x1 = 10
            // reads partner column trunc(10 * 7 / 21) = 3.
            const int sx = static_cast<int>((x - m.x1) * (7.0 / bw)), sy = static_cast<int>((y - m.y1) * (5.0 / bh));
            ASSERT_EQ(px(doc.image(), x, y), px(partner, sx, sy)) << x << "," << y;
        }
}

TEST(Merge, BlackAndWhitePicturesAreLeftAloneAndRefusedAsPartners) {
    Document bw;
    bw.image() = checker(12, 8);
    const TImageBuffer bwBefore = bw.image();
    // A black-and-white picture makes the command not run at all, so no undo step appears.
    EXPECT_FALSE(merge(bw, gradient(4, 4), 50).ran);
    EXPECT_TRUE(bw.image().samePixels(bwBefore));
    EXPECT_FALSE(bw.undo().canUndo());

    Document colour;
    colour.image() = gradient(12, 8);
    const TImageBuffer before = colour.image();
    // A black-and-white partner makes the command throw ImageError, and the colour picture stays
    // as it was with no undo step.
    EXPECT_THROW(merge(colour, checker(12, 8), 50), ImageError);
    EXPECT_TRUE(colour.image().samePixels(before));
    EXPECT_FALSE(colour.undo().canUndo());
}

TEST(Merge, WithoutAPartnerNothingChanges) {
    Document doc;
    doc.image() = gradient(5, 5);
    const Operation& op = *operations().find("Merge1");
    // The default parameters carry no partner, so the command reports no change and records
    // nothing.
    EXPECT_FALSE(applyOperation(doc, op, defaultParams(op)).changed);
    EXPECT_FALSE(doc.undo().canUndo());
}
