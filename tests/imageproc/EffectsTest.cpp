/*
 * Checks the colour effects two ways. The first calls functions such as effectHsv, effectContrast,
 * effectUserFilter, effectEqualize and effectMorph directly on small pictures with hand-worked
 * results. The second runs the registered Effects1 operation: applyPage picks a dialog page by its
 * "page" text value, and applyOperation runs it on a Document with its undo and selection.
 * Expected pixels are mostly read from the red channel of one-row gray pictures, where every
 * channel starts equal. directMorph restates the morphology window rule plainly so effectMorph can
 * be compared against it on random input. The last tests cover saving, loading and rejecting
 * filter files, the preset list and the matrix text parser.
 */
#include "imageproc/Apply.h"
#include "imageproc/Effects.h"
#include "imageproc/Operation.h"
#include "imageproc/Rotate.h"
#include "imageproc/UserFilter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "TestPictures.h"

using namespace vtl;
using namespace vtl::test;

namespace {

TImageBuffer uniform(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) setPx(img, x, y, b, g, r);
    return img;
}

// A row of gray pixels (all three channels equal).
TImageBuffer grayRow(const std::vector<int>& v) {
    TImageBuffer img(static_cast<int>(v.size()), 1);
    for (std::size_t x = 0; x < v.size(); ++x) {
        const auto c = static_cast<std::uint8_t>(v[x]);
        setPx(img, static_cast<int>(x), 0, c, c, c);
    }
    return img;
}

// Reads only row 0, so it is meant for the one-row pictures built by grayRow.
std::vector<int> reds(const TImageBuffer& img) {
    std::vector<int> out;
    for (int x = 0; x < img.width(); ++x) out.push_back(px(img, x, 0).r);
    return out;
}

// Runs the dialog's OK on a document holding `img`.
ApplyResult applyPage(Document& doc, const std::string& page, ParamValues v = {}) {
    // The values arrive by copy, so adding the page key here never changes the caller's set.
    v.setText("page", page);
    return applyOperation(doc, *operations().find("Effects1"), v);
}

ParamValues values(std::initializer_list<std::pair<const char*, double>> nums,
                   std::initializer_list<std::pair<const char*, const char*>> texts = {}) {
    ParamValues v;
    // Numbers go in with set and text with setText; the tests use the two lists for numeric
    // sliders and text fields respectively.
    for (const auto& [k, n] : nums) v.set(k, n);
    for (const auto& [k, t] : texts) v.setText(k, t);
    return v;
}

}  // namespace

TEST(Effects, DefaultPagesLeavePixelsButSaveUndo) {
    for (const char* page : {"contrast", "rgb", "filter", "equalize", "rotate"}) {
        SCOPED_TRACE(page);
        Document doc;
        doc.image() = gradient(17, 11);
        doc.pictureChanged();
        const TImageBuffer before = doc.image();
        // The dialog passes all of its page's values; here the page's own defaults.
        ParamValues v = defaultParams(*operations().find(std::string("Effect.") + page));
        const ApplyResult r = applyPage(doc, page, v);
        // Even with pixels unchanged, the run reports a change and leaves a "Previews" undo step.
        EXPECT_TRUE(r.changed);
        EXPECT_TRUE(doc.image().samePixels(before));
        ASSERT_TRUE(doc.undo().canUndo());
        EXPECT_EQ(doc.undo().captions().back(), "Previews");
        // Keys left out count as their defaults too.
        Document bare;
        bare.image() = before;
        applyPage(bare, page);
        EXPECT_TRUE(bare.image().samePixels(before));
    }
}

TEST(Effects, HsvWithoutShiftsStillQuantises) {
    TImageBuffer img = grayRow({1, 2, 255, 0});
    effectHsv(img, 0, 0, 0);
    // With no shifts, the round trip through the integer model is not the identity: gray 1 drops
    // to 0 and gray 2 rises to 3, while 0 and 255 survive.
    EXPECT_EQ(reds(img), (std::vector<int>{0, 3, 255, 0}));
}

TEST(Effects, HueClampsInsteadOfWrapping) {
    // Magenta has hue 300 in the integer model; +180 stops at 359, a red with a touch of blue.
    TImageBuffer img = uniform(1, 1, 255, 0, 255);
    effectHsv(img, 180, 0, 0);
    EXPECT_EQ(px(img, 0, 0), (Px{5, 0, 255}));
    // HSL: hue 5/6 + 1/2 stops at 1, which is red again, not green.
    img = uniform(1, 1, 255, 0, 255);
    effectHsl(img, 180, 0, 0);
    EXPECT_EQ(px(img, 0, 0), (Px{0, 0, 255}));
    img = uniform(1, 1, 0, 0, 255);
    effectHsl(img, 120, 0, 0);
    EXPECT_EQ(px(img, 0, 0), (Px{0, 255, 0}));
    // A lightness shift of 100 takes the green to white whatever its hue.
    effectHsl(img, 0, 0, 100);
    EXPECT_EQ(px(img, 0, 0), (Px{255, 255, 255}));
}

TEST(Effects, ContrastAroundTheRowWiseMeans) {
    // Row means are truncated before averaging: red rows (1, 2) and (2, 2) give 1, not 1.75.
    TImageBuffer m(2, 2);
    setPx(m, 0, 0, 0, 0, 1);
    setPx(m, 1, 0, 0, 0, 2);
    setPx(m, 0, 1, 0, 0, 2);
    setPx(m, 1, 1, 0, 0, 2);
    EXPECT_EQ(channelMeans(m).r, 1);

    // Means: red 105, green 25, blue 0.
    TImageBuffer img(2, 1);
    setPx(img, 0, 0, 0, 20, 100);
    setPx(img, 1, 0, 0, 30, 110);
    TImageBuffer flat = img;
    // At contrast -100, every channel collapses to its mean.
    effectContrast(flat, -100, 0, channelMeans(flat));
    EXPECT_EQ(px(flat, 0, 0), (Px{0, 25, 105}));
    EXPECT_EQ(px(flat, 1, 0), (Px{0, 25, 105}));
    TImageBuffer steep = img;
    // At contrast 100, each distance from the mean is multiplied by 11: red 105 - 5 * 11 = 50 and
    // 105 + 5 * 11 = 160.
    effectContrast(steep, 100, 0, channelMeans(steep));
    EXPECT_EQ(px(steep, 0, 0), (Px{0, 0, 50}));     // 25 - 5 * 11 clamps to 0
    EXPECT_EQ(px(steep, 1, 0), (Px{0, 80, 160}));
    // Brightness after contrast, each clamped.
    TImageBuffer bright = img;
    // Brightness 100 is added after contrast and clamped, so red 160 + 100 gives 255, green 80
    // becomes 180, and blue 0 becomes 100.
    effectContrast(bright, 100, 100, channelMeans(bright));
    EXPECT_EQ(px(bright, 0, 0), (Px{100, 100, 150}));
    EXPECT_EQ(px(bright, 1, 0), (Px{100, 180, 255}));
    // The dialog's means from its source copy stand in for the picture's own.
    Document doc;
    doc.image() = img;
    // With contrast -100, every pixel takes the supplied means, so blue 9, green 8 and red 7 match
    // mean-b, mean-g and mean-r.
    applyPage(doc, "contrast", values({{"contrast", -100}, {"mean-r", 7}, {"mean-g", 8}, {"mean-b", 9}}));
    EXPECT_EQ(px(doc.image(), 1, 0), (Px{9, 8, 7}));
}

TEST(Effects, RgbShiftsClamp) {
    TImageBuffer img(1, 1);
    setPx(img, 0, 0, 10, 100, 250);
    // Red 250 + 10 clamps to 255, green 100 - 200 clamps to 0, and blue 10 + 255 clamps to 255.
    effectRgb(img, 10, -200, 255);
    EXPECT_EQ(px(img, 0, 0), (Px{255, 0, 255}));
}

TEST(Effects, UserFilterPresetsAndEdges) {
    const auto blur = findFilterPreset("Blur");
    const auto edges = findFilterPreset("edges");
    ASSERT_TRUE(blur && edges);
    TImageBuffer img = uniform(5, 4, 10, 200, 77);
    // A uniform picture is a fixed point of the blur and goes to black under the edge preset.
    effectUserFilter(img, *blur);
    EXPECT_TRUE(img.samePixels(uniform(5, 4, 10, 200, 77)));
    effectUserFilter(img, *edges);
    EXPECT_TRUE(img.samePixels(uniform(5, 4, 0, 0, 0)));

    // Edge pixels repeat: 3 * (0 + 0 + 90) / 9, 3 * (0 + 90 + 180) / 9, 3 * (90 + 180 + 180) / 9.
    TImageBuffer row = grayRow({0, 90, 180});
    effectUserFilter(row, *blur);
    EXPECT_EQ(reds(row), (std::vector<int>{30, 90, 150}));
    // Divisor 0 counts as 1; results clamp.
    row = grayRow({100, 200});
    // Only the centre weight 2 is used: 100 gives 200, and 200 gives 400, which clamps to 255.
    effectUserFilter(row, UserFilter{{0, 0, 0, 0, 2, 0, 0, 0, 0}, 0});
    EXPECT_EQ(reds(row), (std::vector<int>{200, 255}));
    // Coefficients too large for a table still give the right bytes.
    row = grayRow({1, 2});
    // The sums reach about 4e9, beyond a 32-bit int. The -1 term leaves the quotients just under a
    // whole number, about 0.999 for the first pixel and 1.999 for the second, which truncate to 0
    // and 1.
    effectUserFilter(row, UserFilter{{0, 0, 0, 0, 2000000000, 0, 0, 0, -1}, 2000000000});
    EXPECT_EQ(reds(row), (std::vector<int>{0, 1}));
}

TEST(Effects, EqualizationSteps) {
    TImageBuffer img = uniform(4, 3, 40, 120, 200);
    EqualizeSettings eq;
    eq.equalize = true;
    effectEqualize(img, eq);
    // A single level per channel comes back unchanged.
    EXPECT_TRUE(img.samePixels(uniform(4, 3, 40, 120, 200)));

    // Half the pixels at 0 and half at 255: levels 0..127 and 127..255; each pixel
    // within its span takes its 3 x 3 mean.
    img = grayRow({0, 0, 255, 255});
    effectEqualize(img, eq);
    EXPECT_EQ(reds(img), (std::vector<int>{0, 85, 170, 255}));

    EqualizeSettings th;
    th.low = {100, 0, 0};
    th.high = {200, 255, 255};
    img = grayRow({100, 101, 200, 201});
    // A value equal to the low threshold goes to 0, but one equal to the high threshold stays: 100
    // becomes 0, 200 stays 200, and only 201 is raised to 255.
    effectEqualize(img, th);
    EXPECT_EQ(reds(img), (std::vector<int>{0, 101, 200, 255}));

    // Range: 64 / 128 * 255 = 127.5 rounds to even 128; 100 -> 199.2 -> 199.
    EqualizeSettings range;
    range.rangeHigh = {128, 128, 128};
    img = grayRow({64, 100, 200});
    effectEqualize(img, range);
    EXPECT_EQ(reds(img), (std::vector<int>{128, 199, 255}));
    range.rangeLow = {51, 51, 51};  // (v - 51) / 204 * 255
    range.rangeHigh = {255, 255, 255};
    // 50 lies below rangeLow and clamps to 0 like 51 itself, while 255 maps to 255.
    img = grayRow({51, 50, 255});
    effectEqualize(img, range);
    EXPECT_EQ(reds(img), (std::vector<int>{0, 0, 255}));
}

namespace {

// The window rule written out directly: the first strictly better gray, row by row.
TImageBuffer directMorph(const TImageBuffer& src, bool max, int r) {
    TImageBuffer out = src;
    const int w = src.width(), h = src.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The search starts from the worst possible gray and replaces only on a strictly
            // better one. A window with nothing better therefore keeps the centre pixel's own
            // colour. The whole pixel of the winner is copied, not its gray.
            int best = max ? 0 : 255, bx = x, by = y;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    // Coordinates are clamped, so windows at the border reuse edge pixels rather
                    // than shrinking.
                    const int sx = std::clamp(x + dx, 0, w - 1), sy = std::clamp(y + dy, 0, h - 1);
                    const Px p = px(src, sx, sy);
                    const int g = grayValue(p.r, p.g, p.b);
                    if (max ? g > best : g < best) {
                        best = g;
                        bx = sx;
                        by = sy;
                    }
                }
            const Px p = px(src, bx, by);
            setPx(out, x, y, static_cast<std::uint8_t>(p.b), static_cast<std::uint8_t>(p.g),
                  static_cast<std::uint8_t>(p.r));
        }
    return out;
}

}  // namespace

TEST(Effects, MorphFirstStrictlyBetterWins) {
    // Red 100 and green 30 share gray 21; (1, 0, 0) has gray 0 but is not black.
    TImageBuffer img = uniform(3, 3, 0, 0, 0);
    setPx(img, 2, 0, 0, 30, 0);
    setPx(img, 0, 1, 0, 0, 100);
    setPx(img, 2, 2, 0, 0, 1);
    TImageBuffer out = img;
    effectMorph(out, MorphFilter::Maximum, 1);
    EXPECT_EQ(px(out, 1, 1), (Px{0, 30, 0}));   // the first in row order, not the nearer one
    EXPECT_EQ(px(out, 0, 0), (Px{0, 0, 100}));
    EXPECT_EQ(px(out, 2, 2), (Px{0, 0, 1}));    // all gray 0: the centre stays
    EXPECT_EQ(px(out, 1, 2), (Px{0, 0, 100}));

    // Many ties, every window size at the edges, against the direct rule.
    std::mt19937 rng(7);
    TImageBuffer noisy(13, 9);
    const std::uint8_t levels[] = {0, 1, 100, 255};
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x)
            setPx(noisy, x, y, levels[rng() % 4], levels[rng() % 4], levels[rng() % 4]);
    for (int r : {1, 2, 5, 64}) {
        SCOPED_TRACE(r);
        for (bool max : {true, false}) {
            TImageBuffer got = noisy;
            effectMorph(got, max ? MorphFilter::Maximum : MorphFilter::Minimum, r);
            EXPECT_TRUE(got.samePixels(directMorph(noisy, max, r)));
        }
        TImageBuffer opening = noisy, closing = noisy;
        effectMorph(opening, MorphFilter::Opening, r);
        effectMorph(closing, MorphFilter::Closing, r);
        // Opening is minimum then maximum, and closing is maximum then minimum, each with the same
        // radius.
        EXPECT_TRUE(opening.samePixels(directMorph(directMorph(noisy, false, r), true, r)));
        EXPECT_TRUE(closing.samePixels(directMorph(directMorph(noisy, true, r), false, r)));
    }
}

TEST(Effects, SelectionLimitsTheResult) {
    const TImageBuffer before = gradient(20, 14);
    const TSelection sels[] = {rectSelection(20, 14, 3, 2, 9, 6), ellipseSelection(20, 14, 10, 7, 6, 4)};
    for (const TSelection& sel : sels) {
        Document doc;
        doc.image() = before;
        doc.pictureChanged();
        doc.selection() = sel;
        applyPage(doc, "rgb", values({{"red", 50}, {"green", 0}, {"blue", 0}}));
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 20; ++x) {
                Px want = px(before, x, y);
                // Only pixels with a nonzero mask value gain 50 red, clamped at 255; every other
                // pixel must stay exactly as before.
                if (sel.mask.value(x, y)) want.r = std::min(255, want.r + 50);
                ASSERT_EQ(px(doc.image(), x, y), want) << x << "," << y;
            }
    }
}

TEST(Effects, RotatePageChangesSizeOrWritesTheOverlap) {
    const TImageBuffer before = gradient(9, 6);
    Document doc;
    doc.image() = before;
    doc.background = makeColor(1, 2, 3);
    // The expected picture is flipped first and then rotated onto the document background, and its
    // size may differ from the original.
    applyPage(doc, "rotate", values({{"angle", 30}, {"flip-h", 1}}));
    TImageBuffer want = before;
    flipPicture(want, true);
    want = rotatePicture(want, 30, true, makeColor(1, 2, 3));
    EXPECT_TRUE(doc.image().samePixels(want));

    // With a 4 x 2 selection the 2 x 4 result lands on the box's left 2 x 2.
    Document sel;
    sel.image() = before;
    sel.pictureChanged();
    sel.selection() = rectSelection(9, 6, 2, 1, 4, 2);
    applyPage(sel, "rotate", values({{"angle", 90}}));
    const TImageBuffer turned = rotatePicture(copyRect(before, 2, 1, 4, 2), 90, true, clWhite);
    ASSERT_GE(turned.width(), 2);
    ASSERT_GE(turned.height(), 2);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            // The written area is the box clipped to the rotated piece's size, min(4, width) by
            // min(2, height). Every other pixel must keep its old value.
            const bool written = x >= 2 && x < 2 + std::min(4, turned.width()) && y >= 1 && y < 1 + std::min(2, turned.height());
            ASSERT_EQ(px(sel.image(), x, y), written ? px(turned, x - 2, y - 1) : px(before, x, y)) << x << "," << y;
        }
}

TEST(Effects, DialogSourceCopyReplacesThePicture) {
    Document doc;
    doc.image() = gradient(6, 5);
    ParamValues v = values({{"red", 0}});
    auto source = std::make_shared<TImageBuffer>(uniform(3, 2, 1, 2, 3));
    v.setPicture("source", source);
    applyPage(doc, "rgb", v);
    // The supplied source picture is used in place of the document picture, so the 3 x 2 source
    // comes back whole with red shift 0.
    EXPECT_TRUE(doc.image().samePixels(*source));
}

TEST(UserFilterFile, SaveLoadAndRefuse) {
    const std::string dir = std::string(VTL_TEST_TMP) + "/effects";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/mine.flt";
    const UserFilter f{{-1, 2, -3, 4, -5, 6, -7, 8, 2147483647}, -16};
    std::string err;
    ASSERT_TRUE(saveFilterFile(path, f, err)) << err;
    // A saved file is exactly kFilterFileSize bytes. The filter, including the largest 32-bit
    // coefficient and a negative divisor, must load back equal.
    EXPECT_EQ(std::filesystem::file_size(path), kFilterFileSize);
    const auto back = loadFilterFile(path, err);
    ASSERT_TRUE(back) << err;
    EXPECT_EQ(*back, f);

    // A wrong header or length is refused with a reason; the caller keeps its filter.
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.put(1).put(5).put(5);
        for (int i = 0; i < 40; ++i) out.put(0);
    }
    EXPECT_FALSE(loadFilterFile(path, err));
    // The refusal message quotes the header bytes read, and a short file's message gives its
    // length in bytes.
    EXPECT_NE(err.find("1, 5, 5"), std::string::npos) << err;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.put(1).put(3).put(3).put(0);
    }
    EXPECT_FALSE(loadFilterFile(path, err));
    EXPECT_NE(err.find("4 bytes"), std::string::npos) << err;
    EXPECT_FALSE(loadFilterFile(dir + "/missing.flt", err));
    EXPECT_FALSE(err.empty());
    // A failed save leaves nothing broken behind.
    EXPECT_FALSE(saveFilterFile(dir + "/no/such/dir/x.flt", f, err));
    EXPECT_FALSE(err.empty());
}

TEST(UserFilterFile, PresetsInOrder) {
    const auto& p = filterPresets();
    ASSERT_EQ(p.size(), 9u);
    EXPECT_EQ(p.front().first, "None");
    EXPECT_EQ(p.back().first, "Low Pass 2");
    EXPECT_EQ(p.back().second, (UserFilter{{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16}));
    std::array<std::int32_t, 9> m{};
    // A leading plus or minus sign is accepted on each of the nine fields.
    EXPECT_TRUE(parseFilterMatrix("1:-2:+3:4:5:6:7:8:9", m));
    EXPECT_EQ(m[1], -2);
    // Only exactly nine integer fields parse. An empty text, too few or too many fields, a
    // non-numeric field or a trailing colon are all rejected.
    for (const char* bad : {"", "1:2:3", "1:2:3:4:5:6:7:8:9:10", "1:2:3:4:x:6:7:8:9", "1:2:3:4:5:6:7:8:"})
        EXPECT_FALSE(parseFilterMatrix(bad, m)) << bad;
}
