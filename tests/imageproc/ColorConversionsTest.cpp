// Negative, grayscale, black and white, true colour and the background, as
// functions and through the operation registry.
#include "imageproc/Apply.h"
#include "imageproc/ColorConversions.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vtl;
using vtl::test::Px;
using vtl::test::px;
using vtl::test::setPx;

namespace {

// The ordered-dither matrix as the Image menu's description gives it: the
// pixel at (x, y) is compared with row x % 8, column y % 8.
constexpr int kOrder[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

// The arguments run red, green, blue; setPx takes blue first, so they are passed to it reversed.
TImageBuffer uniform(int w, int h, int r, int g, int b) {
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPx(img, x, y, static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r));
    return img;
}

// Runs a registered operation on the document with its command-line argument.
ApplyResult run(Document& doc, const std::string& id, const std::string& argument = {}) {
    // Finds the operation by its command id and parses the argument as the command line would; an
    // empty string from parseArguments means the argument was accepted.
    const Operation* op = operations().find(id);
    EXPECT_NE(op, nullptr) << id;
    ParamValues v;
    EXPECT_EQ(parseArguments(*op, argument, v), "") << id;
    // applyOperation runs the operation against the document, and the tests read undo captions and
    // progress from there.
    return applyOperation(doc, *op, v);
}

void load(Document& doc, TImageBuffer img) {
    // The picture is replaced first and pictureChanged is called after, so the notice concerns the
    // new image.
    doc.image() = std::move(img);
    doc.pictureChanged();
}

// Gray is (21 r + 71 g + 8 b) div 100, written into all three channels: red gives 5355 div 100 =
// 53, green 18105 div 100 = 181, and blue 2040 div 100 = 20.
TEST(MakeGray, UsesTheWeightedGrayInAllThreeChannels) {
    struct Case { int r, g, b, gray; } cases[] = {
        {255, 0, 0, 53}, {0, 255, 0, 181}, {0, 0, 255, 20}, {255, 255, 255, 255}, {0, 0, 0, 0},
        {10, 20, 30, 18},  // (210 + 1420 + 240) div 100
    };
    for (const Case& c : cases) {
        TImageBuffer img = uniform(3, 2, c.r, c.g, c.b);
        MakeGray(img);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(px(img, x, y), (Px{c.gray, c.gray, c.gray})) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(MakeGray, LeavesBlackAndWhitePicturesAlone) {
    Document doc;
    load(doc, test::checker(13, 5));
    const TImageBuffer before = doc.image();
    // On a 1-bit picture Grayscale1 does not run at all: no pixel changes and nothing goes onto
    // the undo stack.
    EXPECT_FALSE(run(doc, "Grayscale1").ran);
    EXPECT_TRUE(doc.image().samePixels(before));
    EXPECT_FALSE(doc.undo().canUndo());
}

TEST(InvertColors, TwiceGivesThePictureBackInBothFormats) {
    for (TImageBuffer img : {test::gradient(13, 7), test::checker(13, 7)}) {
        img.alpha().scanline(2)[3] = 40;
        const TImageBuffer before = img;
        InvertColors(img);
        EXPECT_FALSE(img.samePixels(before));
        InvertColors(img);
        EXPECT_TRUE(img.samePixels(before));  // padding bits and alpha included
    }
}

TEST(InvertColors, FlipsEveryPixelButNotTheRowPadding) {
    TImageBuffer rgb = test::gradient(5, 3);
    const TImageBuffer rgbBefore = rgb;
    InvertColors(rgb);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const Px a = px(rgbBefore, x, y), b = px(rgb, x, y);
            // Px lists blue first, so each channel becomes 255 minus itself.
            EXPECT_EQ(b, (Px{255 - a.b, 255 - a.g, 255 - a.r}));
        }
    TImageBuffer bw = test::checker(11, 3);
    const TImageBuffer bwBefore = bw;
    InvertColors(bw);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 11; ++x) EXPECT_NE(bw.bit(x, y), bwBefore.bit(x, y));
        // Pixels fill from the high bit, so 11 bits take the first byte and the top 3 bits of the
        // second; the low 5 bits of that byte are padding and must not flip.
        EXPECT_EQ(bw.scanline(y)[1] & 0x1F, bwBefore.scanline(y)[1] & 0x1F);
        // Bytes after the second, up to the row's end, are padding too and stay as they were.
        EXPECT_EQ(std::memcmp(bw.scanline(y) + 2, bwBefore.scanline(y) + 2, bw.rowBytes() - 2), 0);
    }
}

TEST(InvertColors, ThroughAnEllipseChangesOnlyTheInside) {
    for (TImageBuffer start : {test::gradient(24, 18), test::checker(24, 18)}) {
        Document doc;
        load(doc, start);
        doc.selection() = test::ellipseSelection(24, 18, 11, 8, 7, 5);
        const ApplyResult r = run(doc, "Negative1");
        EXPECT_TRUE(r.changed);
        ASSERT_EQ(doc.undo().captions().back(), "Negative");
        const TSelectionMask& m = doc.selection().mask;
        int inside = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 24; ++x) {
                // A nonzero mask value marks a pixel inside the ellipse.
                const bool in = m.value(x, y) != 0;
                inside += in;
                if (start.format() == PixelFormat::Bw1) {
                    // Inside the ellipse each bit flips and outside it stays, which is the inside
                    // flag XOR the old bit.
                    EXPECT_EQ(doc.image().bit(x, y), in != start.bit(x, y)) << x << "," << y;
                } else {
                    const Px a = px(start, x, y), b = px(doc.image(), x, y);
                    EXPECT_EQ(b, (in ? Px{255 - a.b, 255 - a.g, 255 - a.r} : a)) << x << "," << y;
                }
            }
        // These bounds on the count ensure the ellipse is neither nearly empty nor covering the
        // picture, so both branches are exercised.
        EXPECT_GT(inside, 50);
        EXPECT_LT(inside, 24 * 18 - 100);
    }
}

TEST(Grayscale, ThroughARectangleChangesOnlyTheInside) {
    Document doc;
    const TImageBuffer start = test::gradient(10, 8);
    load(doc, start);
    doc.selection() = test::rectSelection(10, 8, 2, 3, 4, 2);
    run(doc, "Grayscale1");
    EXPECT_EQ(doc.undo().captions().back(), "ConvertToGray");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const Px a = px(start, x, y);
            const int g = grayValue(a.r, a.g, a.b);
            // The rectangle at left 2, top 3, 4 wide and 2 high covers columns 2 to 5 and rows 3
            // and 4.
            const bool in = x >= 2 && x < 6 && y >= 3 && y < 5;
            EXPECT_EQ(px(doc.image(), x, y), (in ? Px{g, g, g} : a)) << x << "," << y;
        }
}

TEST(ThresholdBW, WhiteFromTheThresholdUp) {
    TImageBuffer img(4, 1);
    setPx(img, 0, 0, 127, 127, 127);
    setPx(img, 1, 0, 128, 128, 128);
    setPx(img, 2, 0, 0, 0, 255);   // red: gray 53
    setPx(img, 3, 0, 0, 255, 0);   // green: gray 181
    // The resolution must survive the change to 1-bit.
    img.dpiX = 300;
    // Gray at or above the threshold turns white: 127 is black, 128 white, red (53) black and
    // green (181) white.
    ThresholdBW(img, 128);
    ASSERT_EQ(img.format(), PixelFormat::Bw1);
    EXPECT_FALSE(img.bit(0, 0));
    EXPECT_TRUE(img.bit(1, 0));
    EXPECT_FALSE(img.bit(2, 0));
    EXPECT_TRUE(img.bit(3, 0));
    // The four pixels fill the high nibble, and the low nibble is row padding that stays zero.
    EXPECT_EQ(img.scanline(0)[0] & 0x0F, 0);  // padding stays clear
    EXPECT_EQ(img.dpiX, 300);
}

TEST(ThresholdBW, AutomaticThresholdIsTheGrayOfTheAverageColour) {
    // Half black, half white by rows: averages 127, threshold 127.
    TImageBuffer halves = uniform(6, 4, 0, 0, 0);
    for (int y = 2; y < 4; ++y)
        for (int x = 0; x < 6; ++x) setPx(halves, x, y, 255, 255, 255);
    // The rows have gray 0, 0, 255, 255, which average 510 div 4 = 127.
    EXPECT_EQ(averageGrayThreshold(halves), 127);
    // -1 asks for the automatic threshold, so the gray 255 rows become white and the gray 0 rows
    // black.
    ThresholdBW(halves, -1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(halves.bit(x, y), y >= 2);

    // Each row's mean is truncated before the rows are averaged: rows (1, 2)
    // and (0, 1) average (1 + 0) div 2 = 0, so even the black pixel is white.
    TImageBuffer small(2, 2);
    setPx(small, 0, 0, 1, 1, 1);
    setPx(small, 1, 0, 2, 2, 2);
    setPx(small, 0, 1, 0, 0, 0);
    setPx(small, 1, 1, 1, 1, 1);
    // With threshold 0 every gray level, 0 included, is at or above it.
    EXPECT_EQ(averageGrayThreshold(small), 0);
    ThresholdBW(small, -1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_TRUE(small.bit(x, y));
}

TEST(ThresholdBW, ProgressFollowsRowsOverHeightAndAHalf) {
    TImageBuffer img = test::gradient(5, 4);
    std::vector<int> seen;
    // Four rows give four reports; the height-and-a-half divisor means the last one is 88, not
    // 100.
    ThresholdBW(img, 10, [&](int p) { seen.push_back(p); });
    EXPECT_EQ(seen, (std::vector<int>{22, 44, 66, 88}));  // trunc((row + 1) * 100 / 4.5)
}

TEST(DitherBW, LightsTheMatrixEntriesBelowTheLevel) {
    // 13 x 11: neither side a multiple of 8 and the matrix is not symmetric,
    // so a swapped index shows.
    TImageBuffer img = uniform(13, 11, 128, 128, 128);
    // The dither level is (21 r + 71 g + 8 b) div 400, which is gray over 4 in the range 0 to 63.
    // Gray 128 gives level 32, and a pixel is white where its matrix entry is below the level.
    DitherBW(img);
    ASSERT_EQ(img.format(), PixelFormat::Bw1);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x) EXPECT_EQ(img.bit(x, y), kOrder[x % 8][y % 8] < 32) << x << "," << y;
    // Level 10: a pattern that is not its own transpose.
    TImageBuffer dark = uniform(13, 11, 40, 40, 40);
    DitherBW(dark);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x) EXPECT_EQ(dark.bit(x, y), kOrder[x % 8][y % 8] < 10) << x << "," << y;
    TImageBuffer block = uniform(8, 8, 128, 128, 128);
    DitherBW(block);
    int blockWhite = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) blockWhite += block.bit(x, y);
    // The 8 x 8 matrix holds each value from 0 to 63 once, so level 32 lights exactly 32 pixels.
    EXPECT_EQ(blockWhite, 32);
}

TEST(DitherBW, NearWhiteHasNoBlackDotsButJustBelowHasOne) {
    TImageBuffer nearWhite = uniform(8, 8, 251, 251, 251);
    DitherBW(nearWhite);
    TImageBuffer below = uniform(8, 8, 250, 255, 255);  // level (5250 + 18105 + 2040) div 400 = 63
    DitherBW(below);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_TRUE(nearWhite.bit(x, y));
            // Entry 63 is kOrder[7][0]; since x picks the row, that is the pixel x = 7, y = 0, the
            // single black dot.
            EXPECT_EQ(below.bit(x, y), !(x == 7 && y == 0)) << x << "," << y;  // the entry 63
        }
}

TEST(PromoteTo24Bit, EachBitBecomesBlackOrWhite) {
    TImageBuffer img = test::checker(13, 5);
    const TImageBuffer bw = img;
    img.alpha().scanline(1)[4] = 9;
    PromoteTo24Bit(img);
    ASSERT_EQ(img.format(), PixelFormat::Rgb24);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 13; ++x) {
            // Set bits become 255 in all three channels, and clear bits become 0.
            const int v = bw.bit(x, y) ? 255 : 0;
            EXPECT_EQ(px(img, x, y), (Px{v, v, v})) << x << "," << y;
        }
        // 13 pixels of 3 bytes fill 39 bytes; the rest of each row is padding left at zero.
        for (std::size_t i = 39; i < img.rowBytes(); ++i) EXPECT_EQ(img.scanline(y)[i], 0);
    }
    ASSERT_TRUE(img.hasAlpha());
    // The alpha value at row 1, column 4 carries over unchanged to the 24-bit picture.
    EXPECT_EQ(img.alphaChannel()->scanline(1)[4], 9);
    const TImageBuffer rgb = img;
    PromoteTo24Bit(img);  // already 24-bit: nothing
    EXPECT_TRUE(img.samePixels(rgb));
}

TEST(BlackAndWhite, ConversionsKeepTheAlphaChannelAndIgnoreTheSelection) {
    for (const char* id : {"ConverttoBW1", "DitherBW"}) {
        Document doc;
        TImageBuffer img = test::gradient(12, 6);
        img.alpha().scanline(5)[11] = 3;
        load(doc, img);
        // The rectangle is set, but the whole picture must still convert, because the expected
        // picture is made without it.
        doc.selection() = test::rectSelection(12, 6, 1, 1, 2, 2);
        TImageBuffer expected = img;
        if (std::string(id) == "DitherBW") DitherBW(expected);
        else ThresholdBW(expected, 100);
        // ConverttoBW1 takes the threshold 100 on its command line, and DitherBW takes no
        // argument.
        run(doc, id, std::string(id) == "DitherBW" ? "" : "100");
        EXPECT_TRUE(doc.image().samePixels(expected)) << id;
        // Alpha byte 3 at row 5, column 11 must remain after the format change.
        EXPECT_EQ(doc.image().alphaChannel()->scanline(5)[11], 3) << id;
    }
}

TEST(ColorOperations, UndoCaptionsAndProgressReset) {
    // Reducing to 2 colours yields a 1-bit picture while other counts stay 24-bit, and the
    // automatic threshold shows as -1 in its caption.
    struct Case {
        const char* id;
        const char* argument;
        PixelFormat format;
        const char* caption;
        PixelFormat after;
    } cases[] = {
        {"Negative1", "", PixelFormat::Rgb24, "Negative", PixelFormat::Rgb24},
        {"Negative1", "", PixelFormat::Bw1, "Negative", PixelFormat::Bw1},
        {"Grayscale1", "", PixelFormat::Rgb24, "ConvertToGray", PixelFormat::Rgb24},
        {"Reducecolors1", "16", PixelFormat::Rgb24, "ConvertTo 16", PixelFormat::Rgb24},
        {"Reducecolors1", "2", PixelFormat::Rgb24, "ConvertTo 2", PixelFormat::Bw1},
        {"Reducecolors1", "5000", PixelFormat::Rgb24, "ConvertTo 5000", PixelFormat::Rgb24},
        {"ConverttoBW1", "128", PixelFormat::Rgb24, "ConvertToBWThreshold 128", PixelFormat::Bw1},
        {"ConverttoBW1", "auto", PixelFormat::Rgb24, "ConvertToBWThreshold -1", PixelFormat::Bw1},
        {"DitherBW", "", PixelFormat::Rgb24, "ConvertToBWOrdered", PixelFormat::Bw1},
        {"ConverttoTruecolor1", "", PixelFormat::Bw1, "ConvertTo24Bit", PixelFormat::Rgb24},
    };
    for (const Case& c : cases) {
        Document doc;
        std::vector<int> progress;
        // Every progress value is recorded so that the final one can be checked.
        doc.progress = [&](int p) { progress.push_back(p); };
        load(doc, c.format == PixelFormat::Bw1 ? test::checker(9, 6) : test::gradient(9, 6));
        const ApplyResult r = run(doc, c.id, c.argument);
        const std::string what = std::string(c.id) + " " + c.argument;
        // Each case changes the picture and leaves exactly one undo step with the listed caption.
        EXPECT_TRUE(r.changed) << what;
        ASSERT_EQ(doc.undo().captions().size(), 1u) << what;
        EXPECT_EQ(doc.undo().captions().back(), c.caption) << what;
        EXPECT_EQ(doc.image().format(), c.after) << what;
        ASSERT_FALSE(progress.empty()) << what;
        // The last progress report is 0, which resets the indicator after the operation.
        EXPECT_EQ(progress.back(), 0) << what;
    }
}

TEST(ColorOperations, WrongFormatsDoNothing) {
    struct Case { const char* id; const char* argument; PixelFormat format; } cases[] = {
        {"Grayscale1", "", PixelFormat::Bw1},         {"Reducecolors1", "16", PixelFormat::Bw1},
        {"ConverttoBW1", "128", PixelFormat::Bw1},    {"DitherBW", "", PixelFormat::Bw1},
        {"ConverttoTruecolor1", "", PixelFormat::Rgb24}, {"Negative1", "", PixelFormat::Gray8},
    };
    for (const Case& c : cases) {
        Document doc;
        // Each case gets a format its operation does not accept: 1-bit for those needing 24-bit,
        // 24-bit for ConverttoTruecolor1, and 8-bit gray for Negative1.
        load(doc, c.format == PixelFormat::Rgb24 ? test::gradient(9, 6)
                  : c.format == PixelFormat::Bw1 ? test::checker(9, 6)
                                                 : TImageBuffer(9, 6, PixelFormat::Gray8));
        const TImageBuffer before = doc.image();
        run(doc, c.id, c.argument);
        EXPECT_TRUE(doc.image().samePixels(before)) << c.id;
        // A refused operation must add no undo step.
        EXPECT_FALSE(doc.undo().canUndo()) << c.id;
    }
}

TEST(ColorOperations, TheDialogsDitherChoiceRunsDitherBW) {
    const Operation* op = operations().find("ConverttoBW1");
    ASSERT_NE(op, nullptr);
    // Only the threshold is a command-line argument; the choice between threshold and dither is
    // made in the dialog.
    EXPECT_EQ(op->argumentHelp(), "T|auto");  // the method is the dialog's own
    ParamValues v;
    ASSERT_EQ(parseArguments(*op, "auto", v), "");
    // auto leaves method at 0 and stores threshold -1, the automatic value.
    EXPECT_EQ(v.choice("method"), 0);
    EXPECT_EQ(v.integer("threshold"), -1);
    // The named form threshold,128 is not accepted.
    EXPECT_NE(parseArguments(*op, "threshold,128", v), "");
    v = defaultParams(*op);
    // Method 1 is the dither choice, so the same operation then gives DitherBW's picture and its
    // undo caption.
    v.set("method", 1);
    Document doc;
    load(doc, test::gradient(10, 9));
    TImageBuffer expected = doc.image();
    DitherBW(expected);
    applyOperation(doc, *op, v);
    EXPECT_TRUE(doc.image().samePixels(expected));
    EXPECT_EQ(doc.undo().captions().back(), "ConvertToBWOrdered");
}

TEST(ColorOperations, BackgroundSetsTheFillOfLaterCommands) {
    Document doc;
    load(doc, test::gradient(6, 4));
    const TImageBuffer before = doc.image();
    const ApplyResult r = run(doc, "Background1", "10,20,30");
    // Setting the background counts as a change, yet the picture and the undo stack stay
    // untouched.
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(doc.background, makeColor(10, 20, 30));
    EXPECT_TRUE(doc.image().samePixels(before));
    EXPECT_FALSE(doc.undo().canUndo());
    EXPECT_FALSE(run(doc, "Background1", "10,20,30").changed);  // the same colour again
    run(doc, "Clear1");
    // Clear fills with the background; Px lists blue first, so red 10, green 20, blue 30 reads
    // {30, 20, 10}.
    EXPECT_EQ(px(doc.image(), 5, 3), (Px{30, 20, 10}));
}

}  // namespace
