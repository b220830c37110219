/*
 * Checks placePicture, which turns print settings, a page in device pixels with its resolution,
 * and a picture's pixel size and resolution into a rectangle. The rectangle is given both in
 * inches (x, y, w, h) and in truncated device pixels. The tests also cover previewScale and
 * marginRect for the preview, readPrintNumber for the dialog's text boxes, and the name tables for
 * paper sizes, positions and size modes. Expected inches are worked out by hand from the margins
 * and picture shape. Device pixels are checked to be those inches times the page resolution,
 * within one pixel.
 */
#include "print/Placement.h"

#include <gtest/gtest.h>

using namespace vtl;

namespace {

// Letter paper, 8.5 x 11 inches, as device pixels at dpi. For example 2550 x 3300 at 300 dpi, with
// the same resolution across and down.
TPrintPage letterAt(double dpi) {
    return {static_cast<std::int64_t>(8.5 * dpi), static_cast<std::int64_t>(11 * dpi), dpi, dpi};
}

// The default settings with only the size mode and position changed. Margins stay at 1 inch each.
TPrintSettings with(TPrintSizeMode mode, TPrintPosition pos = TPrintPosition::Center) {
    TPrintSettings s;
    s.sizeMode = mode;
    s.position = pos;
    return s;
}

}  // namespace

TEST(Placement, DefaultsMatchTheSettingsOfAFreshDialog) {
    const TPrintSettings s;
    EXPECT_EQ(s.position, TPrintPosition::Center);
    EXPECT_EQ(s.sizeMode, TPrintSizeMode::FitToPage);
    EXPECT_EQ(s.marginTop, 1);
    EXPECT_EQ(s.marginLeft, 1);
    EXPECT_EQ(s.marginRight, 1);
    EXPECT_EQ(s.marginBottom, 1);
    EXPECT_EQ(s.width, 6);
    EXPECT_EQ(s.height, 4);
    EXPECT_EQ(s.gamma, 1);
}

TEST(Placement, ExamplesInInchesAndDevicePixels) {
    struct Case {
        const char* what;
        TPrintSettings settings;
        TPrintPage page;
        TPrintPicture picture;
        double x, y, w, h;  // inches
    };
    // The specified size keeps its default of 6 x 4 inches. In the bottom right of the 6.5 x 9
    // printable area of letter paper it lands at x = 1 + 0.5 and y = 1 + 5.
    TPrintSettings specified = with(TPrintSizeMode::SpecifiedSize, TPrintPosition::BottomRight);
    // Left margin 2 and top 0.5; the right and bottom margins keep their default of 1.
    TPrintSettings wideMargins;
    wideMargins.marginLeft = 2;
    wideMargins.marginTop = 0.5;
    wideMargins.sizeMode = TPrintSizeMode::Normal;
    wideMargins.position = TPrintPosition::TopLeft;
    // The picture is {pixels across, pixels down, dpi across, dpi down}, with 0 for an unknown
    // resolution. Fit ignores both resolutions, so the "another printer" case repeats the first.
    // 192 x 96 pixels printing as 2 x 1 inches means 96 dpi is assumed. 150 x 300 pixels at 150 x
    // 100 dpi is 1 x 3 inches. 10 x 12 inches on the 6.5 x 9 area is centred at negative offsets,
    // x = -0.75 and y = -0.5, and is not clipped.
    const Case cases[] = {
        // 1-inch margins, fit to page, centre: 6.5 x 4.333 from (1, 3.33).
        {"defaults on letter", TPrintSettings{}, letterAt(600), {600, 400, 0, 0}, 1, 1 + (9 - 6.5 * 400 / 600) / 2, 6.5,
         6.5 * 400 / 600},
        {"defaults, another printer", TPrintSettings{}, letterAt(300), {600, 400, 72, 72}, 1, 1 + (9 - 6.5 * 400 / 600) / 2,
         6.5, 6.5 * 400 / 600},
        // A tall picture fills the height and is centred across.
        {"fit, tall picture", TPrintSettings{}, letterAt(600), {100, 900, 0, 0}, 1 + (6.5 - 1) / 2, 1, 1, 9},
        // Normal size: 600 pixels at 300 dpi are 2 inches whatever the printer.
        {"normal at 300 dpi, 300 dpi printer", with(TPrintSizeMode::Normal), letterAt(300), {600, 300, 300, 300},
         1 + (6.5 - 2) / 2, 1 + (9 - 1) / 2.0, 2, 1},
        {"normal at 300 dpi, 1200 dpi printer", with(TPrintSizeMode::Normal), letterAt(1200), {600, 300, 300, 300},
         1 + (6.5 - 2) / 2, 1 + (9 - 1) / 2.0, 2, 1},
        {"normal without resolution uses the screen's", with(TPrintSizeMode::Normal, TPrintPosition::TopLeft),
         letterAt(600), {192, 96, 0, 0}, 1, 1, 2, 1},
        {"normal, other margins, top left", wideMargins, letterAt(600), {150, 300, 150, 100}, 2, 0.5, 1, 3},
        // Stretch ignores the picture's shape.
        {"stretch", with(TPrintSizeMode::StretchToPage), letterAt(600), {10, 1000, 0, 0}, 1, 1, 6.5, 9},
        {"specified size, bottom right", specified, letterAt(600), {10, 10, 0, 0}, 1 + 6.5 - 6, 1 + 9 - 4, 6, 4},
        {"normal, larger than the page, centred", with(TPrintSizeMode::Normal), letterAt(100), {1000, 1200, 100, 100},
         1 + (6.5 - 10) / 2, 1 + (9 - 12) / 2.0, 10, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TPrintPlacement p = placePicture(c.settings, c.page, c.picture);
        EXPECT_NEAR(p.x, c.x, 1e-9);
        EXPECT_NEAR(p.y, c.y, 1e-9);
        EXPECT_NEAR(p.w, c.w, 1e-9);
        EXPECT_NEAR(p.h, c.h, 1e-9);
        // Device pixels are the inches times the resolution, truncated.
        EXPECT_NEAR(static_cast<double>(p.left), c.x * c.page.dpiX, 1.0);
        EXPECT_NEAR(static_cast<double>(p.top), c.y * c.page.dpiY, 1.0);
        EXPECT_NEAR(static_cast<double>(p.width), c.w * c.page.dpiX, 1.0);
        EXPECT_NEAR(static_cast<double>(p.height), c.h * c.page.dpiY, 1.0);
        // Truncation means the device width never exceeds the inches times the dpi.
        EXPECT_LE(static_cast<double>(p.width), c.w * c.page.dpiX + 1e-6);
    }
}

TEST(Placement, ExactDevicePixelsOfTheLetterExample) {
    // At 300 dpi the 1-inch margin is 300 pixels and 6.5 inches is 1950 pixels exactly. 4.333 and
    // 3.333 inches are not whole pixels, so the height and top only come within one pixel of 1300
    // and 1000.
    const TPrintPlacement p = placePicture(TPrintSettings{}, letterAt(300), {600, 400, 0, 0});
    EXPECT_EQ(p.left, 300);
    EXPECT_EQ(p.width, 1950);
    EXPECT_NEAR(static_cast<double>(p.height), 1300, 1);
    EXPECT_NEAR(static_cast<double>(p.top), 1000, 1);
}

TEST(Placement, NothingToPrintGivesAnEmptyRectangle) {
    TPrintSettings tooWide;
    tooWide.marginLeft = tooWide.marginRight = 5;  // 10 inches of margin on 8.5
    TPrintSettings huge = with(TPrintSizeMode::SpecifiedSize);
    // 1e300 inches times 600 dpi is far beyond what 64-bit device pixels can hold. The placement
    // must come out empty, not wrapped.
    huge.width = huge.height = 1e300;
    const struct {
        const char* what;
        TPrintSettings s;
        TPrintPage page;
        TPrintPicture picture;
    } cases[] = {
        {"margins wider than the page", tooWide, letterAt(600), {600, 400, 0, 0}},
        {"stretch with margins wider than the page", [&] { auto s = tooWide; s.sizeMode = TPrintSizeMode::StretchToPage; return s; }(),
         letterAt(600), {600, 400, 0, 0}},
        {"empty picture", TPrintSettings{}, letterAt(600), {0, 0, 0, 0}},
        {"printer without resolution", TPrintSettings{}, {5100, 6600, 0, 0}, {600, 400, 0, 0}},
        {"size beyond any picture", huge, letterAt(600), {600, 400, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must give an empty rectangle: margins wider than the paper, a 0 x 0 picture, a
        // page whose dpi is 0, and an oversized specified size.
        EXPECT_TRUE(placePicture(c.s, c.page, c.picture).empty());
    }
}

TEST(Placement, PreviewScalesThePageIntoTheAreaLessItsBorder) {
    TPrintPage scaled;
    // 2550 x 3300 device pixels into 405 x 505: min(400 / 25.5, 500 / 33) percent.
    const double scale = previewScale(405, 505, letterAt(300), scaled);
    EXPECT_NEAR(scale, 500.0 / 33, 1e-9);
    EXPECT_NEAR(static_cast<double>(scaled.height), 500, 1);
    // The scale is a percentage, and the scaled width is truncated: 2550 * 15.1515 / 100 ≈ 386.4
    // gives 386.
    EXPECT_EQ(scaled.width, static_cast<std::int64_t>(2550 * scale / 100));
    EXPECT_NEAR(scaled.dpiX, 300 * scale / 100, 1e-9);
    // The placement on the scaled page is the page's own, scaled.
    const TPrintPlacement small = placePicture(TPrintSettings{}, scaled, {600, 400, 0, 0});
    EXPECT_NEAR(small.w, 6.5, 1 / scaled.dpiX);  // the scaled page is whole pixels
    // The 1-inch left margin on the scaled page is the scaled dpi truncated, about 45.45, giving
    // 45 pixels.
    EXPECT_EQ(small.left, static_cast<std::int64_t>(scaled.dpiX));
    const TMarginRect m = marginRect(TPrintSettings{}, scaled);
    EXPECT_EQ(m.left, static_cast<std::int64_t>(scaled.dpiX));
    // The bottom of the margin rectangle is measured from the top: the page height less one inch
    // of pixels.
    EXPECT_EQ(m.bottom, scaled.height - static_cast<std::int64_t>(scaled.dpiY));
}

TEST(PrintSettings, BoxTextsReadAsNumbersWithTheirFallbacks) {
    const struct {
        const char* text;
        double fallback, expected;
    } cases[] = {
        {"1.25", 0, 1.25}, {" 2 ", 0, 2}, {"1,5", 0, 1.5}, {"abc", 0, 0}, {"abc", 1, 1}, {"", 1, 1}, {"1,2,3", 0, 0},
        {"-0.5", 0, -0.5}, {"1e2", 0, 100}, {"inf", 1, 1},
    };
    // As the cases show, spaces are trimmed and a comma reads as a decimal point. Text that is not
    // one finite number falls back, including "1,2,3", "abc", "inf" and the empty string.
    for (const auto& c : cases) EXPECT_EQ(readPrintNumber(c.text, c.fallback), c.expected) << c.text;
}

TEST(PrintSettings, PaperSizesAndNames) {
    double w = 0, h = 0;
    ASSERT_TRUE(paperSize("Letter", w, h));
    EXPECT_EQ(w, 8.5);
    EXPECT_EQ(h, 11);
    ASSERT_TRUE(paperSize("a4", w, h));
    EXPECT_NEAR(w * 25.4, 210, 1e-9);
    EXPECT_NEAR(h * 25.4, 297, 1e-9);
    EXPECT_FALSE(paperSize("napkin", w, h));
    // Every position's name must read back as the same position, so the two tables stay in step.
    for (int i = 0; i < kPrintPositionCount; ++i) {
        TPrintPosition p{};
        ASSERT_TRUE(printPositionFromName(printPositionName(static_cast<TPrintPosition>(i)), p));
        EXPECT_EQ(static_cast<int>(p), i);
    }
    TPrintSizeMode m{};
    // "Stretch" is the name that maps to StretchToPage, while "zoom" is refused.
    EXPECT_TRUE(printSizeModeFromName("Stretch", m));
    EXPECT_EQ(m, TPrintSizeMode::StretchToPage);
    EXPECT_FALSE(printSizeModeFromName("zoom", m));
}
