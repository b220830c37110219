#include "imageproc/Wave.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace vtl;
using vtl::test::px;
using vtl::test::Px;
using vtl::test::setPx;

namespace {

// The wave worked pixel by pixel in the plainest form: every height computed
// anew, every neighbour looked up with its bounds checked.
TImageBuffer plainWave(const TImageBuffer& src, const WaveSettings& st) {
    const int W = src.width(), H = src.height();
    const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0, hw = W / 2.0, hh = H / 2.0;
    const double sx = hw > hh ? 1.0 : hh / hw, sy = hw > hh ? hw / hh : 1.0;
    const double phi = st.phase * std::numbers::pi / 180.0, lambda = 2.0 * st.wavelength;
    auto at = [&](int x, int v, int c) -> int {
        if (x < 0 || x >= W || v < 0 || v >= H) return 0;
        return src.scanline(H - 1 - v)[3 * x + c];
    };
    TImageBuffer out = src;
    for (int v = 0; v < H; ++v)
        for (int x = 0; x < W; ++x) {
            const double mx = (x - cx) * sx, my = (v - cy) * sy, d = std::sqrt(mx * mx + my * my);
            double s = std::sin(d / lambda * (2.0 * std::numbers::pi) + phi) * st.amplitude, px, py;
            if (st.reflective) {
                s = std::fabs(std::sin(d / lambda * (2.0 * std::numbers::pi) + phi)) * st.amplitude;
                px = cx + mx * s / sx;
                py = cy + my * s / sy;
            } else {
                px = (s + mx) / sx + cx;
                py = (s + my) / sy + cy;
            }
            double fx = px - std::trunc(px), fy = py - std::trunc(py);
            if (fx < 0) fx += 1;
            if (fy < 0) fy += 1;
            const int ix = std::max(0, std::min(static_cast<int>(std::trunc(px)), W - 2));
            const int iy = std::max(0, std::min(static_cast<int>(std::trunc(py)), H - 2));
            for (int c = 0; c < 3; ++c) {
                const double top = (1 - fx) * at(ix, iy, c) + fx * at(ix + 1, iy, c);
                const double bottom = (1 - fx) * at(ix, iy + 1, c) + fx * at(ix + 1, iy + 1, c);
                out.scanline(H - 1 - v)[3 * x + c] = static_cast<std::uint8_t>(std::clamp(static_cast<int>((1 - fy) * top + fy * bottom), 0, 255));
            }
        }
    return out;
}

}  // namespace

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

// Odd and even sizes, wide and tall, both kinds of wave, small and large
// amplitudes: the same pixels as the plain form.
TEST(Wave, SameAsThePlainForm) {
    struct Case {
        int w, h;
        WaveSettings s;
    } cases[] = {
        {17, 11, {3, 4, 40, false}},  {16, 10, {3, 4, 40, true}},   {9, 24, {7, 3, 200, false}},
        {24, 9, {2, 9, 359, true}},   {1, 7, {2, 2, 10, false}},    {6, 1, {1, 3, 0, true}},
        {40, 40, {32767, 1, 5, true}}, {33, 20, {500, 32767, 90, false}},
    };
    for (const Case& c : cases) {
        const TImageBuffer src = test::gradient(c.w, c.h);
        TImageBuffer img = src;
        Wave(img, c.s);
        EXPECT_TRUE(img.samePixels(plainWave(src, c.s))) << c.w << "x" << c.h << (c.s.reflective ? " reflective" : "");
    }
}
