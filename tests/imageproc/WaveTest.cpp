#include "imageproc/Wave.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

using namespace vtl;
using vtl::test::px;
using vtl::test::Px;
using vtl::test::setPx;

TEST(Wave, NoAmplitudeOrWavelengthLeavesThePicture) {
    const TImageBuffer before = test::gradient(13, 8);
    for (const auto& [amp, len] : {std::pair{0, 10}, std::pair{10, 0}}) {
        TImageBuffer img = before;
        WaveSettings s;
        s.amplitude = amp;
        s.wavelength = len;
        Wave(img, s);
        EXPECT_TRUE(img.samePixels(before));
    }
}

// Worked by hand. 5 x 3: centre (2, 1), sx = 1, sy = 2.5 / 1.5. At phase 90
// the centre's wave height is the amplitude, 1, so its source is (3, 1 + 0.6)
// counted from the bottom: 0.4 of row 1 and 0.6 of row 2 from the bottom, the
// top row, of column 3.
TEST(Wave, HandWorkedBlendWithRowsFromTheBottom) {
    TImageBuffer img(5, 3);
    setPx(img, 3, 1, 100, 10, 0);
    setPx(img, 3, 0, 200, 60, 255);
    WaveSettings s;
    s.amplitude = 1;
    s.wavelength = 10;
    s.phase = 90;
    Wave(img, s);
    EXPECT_EQ(px(img, 2, 1), (Px{160, 40, 153}));
}

// 1 x 5: sx = 5, sy = 1; the centre's source (0.2, 3) blends column 0 with a
// column 1 that is not there and counts as black.
TEST(Wave, NeighboursOutsideThePictureCountAsBlack) {
    TImageBuffer img(1, 5);
    setPx(img, 0, 1, 100, 100, 100);
    WaveSettings s;
    s.amplitude = 1;
    s.wavelength = 10;
    s.phase = 90;
    Wave(img, s);
    EXPECT_EQ(px(img, 0, 2), (Px{80, 80, 80}));
}

TEST(Wave, ReflectiveKeepsTheCentre) {
    // Reflective waves scale the distance from the centre, which the centre lacks.
    TImageBuffer img = test::gradient(17, 11);
    const Px centre = px(img, 8, 5);
    const TImageBuffer before = img;
    WaveSettings s;
    s.amplitude = 3;
    s.wavelength = 4;
    s.phase = 40;
    s.reflective = true;
    Wave(img, s);
    EXPECT_EQ(px(img, 8, 5), centre);
    EXPECT_FALSE(img.samePixels(before));
}
