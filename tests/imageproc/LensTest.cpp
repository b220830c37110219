#include "imageproc/Lens.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

using namespace vtl;
using vtl::test::px;
using vtl::test::Px;

namespace {

LensSettings defaults(int w, int h, int box) {
    LensSettings s;
    s.x = w / 2;
    s.y = h / 2;
    s.width = s.height = std::max(w, h) / 2;
    s.refraction = lensRefraction(box);
    return s;
}

// Snell's law in its trigonometric form: angle of incidence t1 with
// tan t1 = s / z, sin t2 = sin t1 / n, the ray meets the picture at s - z tan(t1 - t2).
double bent(double s, double z, double n) {
    const double t1 = std::asin(s / std::sqrt(s * s + z * z));
    const double t2 = std::asin(std::sin(t1) / n);
    return s - z * std::tan(t1 - t2);
}

}  // namespace

TEST(Lens, IndexOneBendsNothing) {
    for (const auto& [w, h] : {std::pair{40, 30}, std::pair{17, 23}, std::pair{9, 9}}) {
        const TImageBuffer before = test::gradient(w, h);
        TImageBuffer img = before;
        Lens(img, defaults(w, h, 0));
        EXPECT_TRUE(img.samePixels(before)) << w << "x" << h;
    }
}

// Every pixel against the trigonometric form worked independently: inside the
// ellipse the refracted source, outside it and outside the box the picture.
TEST(Lens, MatchesSnellsLawInsideTheEllipseAndLeavesTheRest) {
    const int w = 40, h = 30;
    const TImageBuffer before = test::gradient(w, h);
    for (const int box : {7, 25}) {
        LensSettings s;
        s.x = 18;
        s.y = 14;
        s.width = 21;
        s.height = 15;
        s.refraction = lensRefraction(box);
        TImageBuffer img = before;
        Lens(img, s);
        const int x0 = 8, y0 = 7, rw = 20, rh = 14;  // 18 - 10 .. 18 + 10, 14 - 7 .. 14 + 7
        const double a = rw / 2.0, b = rh / 2.0, r = std::min(a, b);
        int moved = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Px expected = px(before, x, y);
                const int i = x - x0, k = y - y0;
                if (i >= 0 && i < rw && k >= 0 && k < rh) {
                    const double ex = i - a + 0.5, ey = -(k - b) - 0.5;
                    if (b * b - b * b * ex * ex / (a * a) > ey * ey) {
                        const double z = std::sqrt((1 - ex * ex / (a * a) - ey * ey / (b * b)) * r * r);
                        const int sx = x0 + static_cast<int>(a + bent(ex, z, s.refraction));
                        const int sy = y0 + static_cast<int>(b - bent(ey, z, s.refraction));
                        expected = px(before, sx, sy);
                        moved += sx != x || sy != y;
                    }
                }
                EXPECT_EQ(px(img, x, y), expected) << x << "," << y << " box " << box;
            }
        EXPECT_GT(moved, 20);
    }
}

TEST(Lens, MagnifiesAroundItsCentre) {
    // Each pixel's colour tells where it came from; every pixel of the lens
    // shows a point no farther from the centre (14.5, 14.5) than itself, and
    // the four around the centre, bent by less than half a pixel, themselves.
    TImageBuffer img(31, 31);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x) test::setPx(img, x, y, static_cast<std::uint8_t>(8 * x), static_cast<std::uint8_t>(8 * y), 0);
    const TImageBuffer before = img;
    LensSettings s;
    s.x = 15;
    s.y = 15;
    s.width = s.height = 30;  // columns and rows 0..29
    s.refraction = 3.0;
    Lens(img, s);
    int moved = 0;
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x) {
            const Px p = px(img, x, y);
            const int sx = p.b / 8, sy = p.g / 8;
            EXPECT_LE(std::abs(2 * sx - 29), std::abs(2 * x - 29)) << x << "," << y;
            EXPECT_LE(std::abs(2 * sy - 29), std::abs(2 * y - 29)) << x << "," << y;
            moved += sx != x || sy != y;
            if ((x == 14 || x == 15) && (y == 14 || y == 15)) { EXPECT_EQ(p, px(before, x, y)); }
        }
    EXPECT_GT(moved, 100);
}

TEST(Lens, BoxesAtAndBeyondTheEdgesStayInside) {
    const TImageBuffer before = test::gradient(16, 12);
    for (const auto& [cx, cy, lw, lh] : {std::array{0, 0, 40, 40}, std::array{15, 11, 9, 30}, std::array{-500, 3, 8, 8},
                                        std::array{8, 6, 0, 10}, std::array{30000, 30000, 32767, 32767}}) {
        TImageBuffer img = before;
        LensSettings s;
        s.x = cx;
        s.y = cy;
        s.width = lw;
        s.height = lh;
        s.refraction = 2.0;
        Lens(img, s);  // ASan watches the reads
        EXPECT_EQ(img.width(), 16);
    }
}
