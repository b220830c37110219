/*
 * Checks the colour helpers: packing and unpacking of colour values, system colours resolved
 * through a replaceable resolver, grey levels and conversion between RGB and an HSV with hue in
 * degrees and saturation and value on a 0..99 scale, including the rounding loss of a round trip.
 */
#include "core/Color.h"

#include <gtest/gtest.h>

using namespace vtl;

TEST(Color, ValuesAre00BBGGRR) {
    // Red is the lowest byte and blue the third.
    EXPECT_EQ(makeColor(1, 2, 3), 0x00030201u);
    EXPECT_EQ(resolveColor(0x00030201u), (Rgb{1, 2, 3}));
}

TEST(Color, SystemColoursGoThroughTheInstalledResolver) {
    EXPECT_EQ(resolveColor(clBtnFace), (Rgb{192, 192, 192}));
    // The installed resolver answers only index 15, and clBtnFace picks up its colour; passing
    // nullptr afterwards puts back the default for later tests.
    setSystemColorResolver([](int index) { return index == 15 ? makeColor(10, 20, 30) : 0u; });
    EXPECT_EQ(resolveColor(clBtnFace), (Rgb{10, 20, 30}));
    setSystemColorResolver(nullptr);
}

TEST(Color, GrayValue) {
    EXPECT_EQ(grayValue(255, 255, 255), 255);
    // Green weighs most and blue least: pure channels give 53, 181 and 20.
    EXPECT_EQ(grayValue(255, 0, 0), 53);
    EXPECT_EQ(grayValue(0, 255, 0), 181);
    EXPECT_EQ(grayValue(0, 0, 255), 20);
}

TEST(Color, HsvFromRgb) {
    struct Case { int r, g, b; Hsv hsv; };
    // Saturation and value top out at 99, not 100 or 255.
    for (const Case c : {Case{255, 0, 0, {0, 99, 99}}, Case{0, 255, 0, {120, 99, 99}}, Case{0, 0, 255, {240, 99, 99}},
                         Case{255, 255, 255, {0, 0, 99}}, Case{0, 0, 0, {0, 0, 0}},
                         // 128 -> round(49.69) = 50; 64 -> round(24.85) = 25; 0
                         Case{128, 64, 0, {30, 99, 50}},
                         // red max, green < blue: negative hue wraps
                         Case{255, 0, 128, {330, 99, 99}}}) {
        EXPECT_EQ(rgbToHsv(c.r, c.g, c.b), c.hsv) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(Color, RgbFromHsv) {
    struct Case { Hsv hsv; Rgb rgb; };
    // Value 50 of 99 is 50 / 99 x 255 = 128.8, which comes back as 129.
    for (const Case c : {Case{{0, 99, 99}, {255, 0, 0}}, Case{{120, 99, 99}, {0, 255, 0}},
                         Case{{240, 99, 99}, {0, 0, 255}}, Case{{0, 0, 50}, {129, 129, 129}},
                         // out-of-range input is clamped first
                         Case{{400, 150, 150}, {255, 0, 5}}, Case{{-5, -1, -1}, {0, 0, 0}}}) {
        EXPECT_EQ(hsvToRgb(c.hsv.h, c.hsv.s, c.hsv.v), c.rgb) << c.hsv.h << "," << c.hsv.s << "," << c.hsv.v;
    }
}

TEST(Color, RoundTripQuantisesToAHundredLevels) {
    // Channel 1 collapses to 0, channel 2 comes back as 3.
    const Hsv a = rgbToHsv(1, 1, 1);
    EXPECT_EQ(hsvToRgb(a.h, a.s, a.v), (Rgb{0, 0, 0}));
    // Grey 2 gives value round(0.78) = 1, which maps back to 255 / 99 = 2.58, so 3.
    const Hsv b = rgbToHsv(2, 2, 2);
    EXPECT_EQ(hsvToRgb(b.h, b.s, b.v), (Rgb{3, 3, 3}));
}
