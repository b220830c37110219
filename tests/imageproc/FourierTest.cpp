/*
 * Tests the Fourier code. The one-dimensional FFT is checked against a direct DFT. The tests also
 * check how forwardFourier pads a picture into a centred power-of-two square and scales it, the
 * stretched picture that inverseFourier gives back, clearing rectangles of frequencies, the
 * spectrum view and the size limits. FourierFilter with its params must match the forward, clear
 * and inverse steps done by hand, and the AVX2 butterflies must equal the baseline ones bit for
 * bit.
 */
#include "imageproc/Fourier.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <stdexcept>

#include "core/Color.h"

using namespace vtl;
using vtl::test::px;
using vtl::test::Px;
using vtl::test::setPx;

namespace {

using C = std::complex<double>;

// Reference transform straight from the definition, using n squared products. The exponent's sign
// flips for the inverse, and there is no 1/n factor in either direction, so fft1d must be unscaled
// both ways. For n = 1 the output equals the input.
std::vector<C> naiveDft(const std::vector<C>& x, bool inverse) {
    const auto n = static_cast<int>(x.size());
    std::vector<C> out(x.size());
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j) {
            const double a = (inverse ? 2.0 : -2.0) * std::numbers::pi * k * j / n;
            out[static_cast<std::size_t>(k)] += x[static_cast<std::size_t>(j)] * C(std::cos(a), std::sin(a));
        }
    return out;
}

// Gray level of a pixel by grayValue, the per-pixel value the gray-mode expectations are built
// from.
int grayOf(const TImageBuffer& img, int x, int y) {
    const Px p = px(img, x, y);
    return grayValue(p.r, p.g, p.b);
}

}  // namespace

TEST(Fourier, FftMatchesANaiveDft) {
    // Fixed seed, so a failing size and index repeat on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (const int n : {1, 2, 4, 8, 16, 64, 256})
        for (const bool inverse : {false, true}) {
            std::vector<C> x(static_cast<std::size_t>(n));
            for (auto& v : x) v = {u(rng), u(rng)};
            const std::vector<C> expected = naiveDft(x, inverse);
            // fft1d transforms in place, overwriting x, which is then compared with the copy taken
            // before.
            detail::fft1d(x.data(), n, inverse);
            for (int k = 0; k < n; ++k)
                EXPECT_LT(std::abs(x[static_cast<std::size_t>(k)] - expected[static_cast<std::size_t>(k)]), 1e-9)
                    << "n " << n << " k " << k << (inverse ? " inverse" : "");
        }
}

// One white pixel at (px, py) of a black picture: its transform is
// (1/N) (-1)^(X+Y) e^(-2 pi i (uX + vY) / N) at every (u, v), X, Y being the
// pixel's place in the square. Shows the square's size, the picture's
// placement, the centring sign and the scaling at once.
TEST(Fourier, PaddingPlacementCentringAndScaling) {
    // Each case gives the picture size, the white pixel, the expected square side n and the
    // picture's offset in the square. n is the smallest power of two covering the larger side, and
    // each offset is floor((n - side) / 2). For example, 9 x 5 gives n = 16 and offsets (16 - 9) /
    // 2 = 3 and (16 - 5) / 2 = 5.
    struct Case {
        int w, h, px, py, n, offX, offY;
    } cases[] = {
        {5, 3, 1, 2, 8, 1, 2}, {3, 6, 2, 0, 8, 2, 1}, {8, 8, 3, 5, 8, 0, 0},
        {9, 5, 8, 4, 16, 3, 5}, {1, 1, 0, 0, 1, 0, 0}, {16, 3, 0, 1, 16, 0, 6},
    };
    for (const Case& c : cases) {
        TImageBuffer img(c.w, c.h);
        setPx(img, c.px, c.py, 255, 255, 255);
        const Spectrum s = forwardFourier(img, true);
        ASSERT_EQ(s.n, c.n);
        EXPECT_EQ(s.offsetX, c.offX);
        EXPECT_EQ(s.offsetY, c.offY);
        EXPECT_EQ(s.width, c.w);
        EXPECT_EQ(s.height, c.h);
        ASSERT_EQ(s.channels.size(), 1u);
        // For example, the 9 x 5 case puts its pixel (8, 4) at X = 11, Y = 9; 11 + 9 = 20 is even,
        // so the sign is +1.
        const int X = c.offX + c.px, Y = c.offY + c.py;
        const double sign = (X + Y) % 2 ? -1.0 : 1.0;
        for (int v = 0; v < c.n; ++v)
            for (int u = 0; u < c.n; ++u) {
                const double a = -2.0 * std::numbers::pi * (u * X + v * Y) / c.n;
                // The white pixel counts as 1, so each of the N^2 values has magnitude 1 / N.
                const C expected = sign / c.n * C(std::cos(a), std::sin(a));
                EXPECT_LT(std::abs(s.channels[0][static_cast<std::size_t>(v * c.n + u)] - expected), 1e-12)
                    << c.w << "x" << c.h << " at " << u << "," << v;
            }
    }
}

// Nothing cleared: back comes each channel divided by its largest value,
// stretched from the square's [min, max] (0 where the square has padding).
TEST(Fourier, RoundTripGivesTheStretchedPicture) {
    for (const auto& [w, h] : {std::pair{5, 3}, std::pair{7, 12}, std::pair{8, 8}, std::pair{1, 1}, std::pair{20, 9}, std::pair{100, 37}}) {
        const TImageBuffer img = test::gradient(w, h);
        // The square has padding when the picture isn't square or its side isn't a power of two.
        // The padding zeros then enter the stretch, which is why lo becomes 0 below.
        const bool padded = w != h || (w & (w - 1)) != 0;
        for (const bool gray : {true, false}) {
            // Expected from integers: floor((v - lo) 255 / (hi - lo)).
            auto value = [&](int x, int y, int c) {
                if (gray) return grayOf(img, x, y);
                const Px p = px(img, x, y);
                return c == 0 ? p.r : c == 1 ? p.g : p.b;
            };
            // FourierFilter with default params must equal the plain forward and inverse pair,
            // which the next check confirms.
            const TImageBuffer out = inverseFourier(forwardFourier(img, gray));
            TImageBuffer page = img;
            FourierFilter(page, gray, {});
            EXPECT_TRUE(page.samePixels(out)) << w << "x" << h;
            ASSERT_EQ(out.width(), w);
            ASSERT_EQ(out.height(), h);
            for (int c = 0; c < (gray ? 1 : 3); ++c) {
                int lo = 255, hi = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        lo = std::min(lo, value(x, y, c));
                        hi = std::max(hi, value(x, y, c));
                    }
                if (padded) lo = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        // For example, unpadded values from 10 to 200 give (v - 10) x 255 / 190,
                        // so 10 becomes 0 and 200 becomes 255. The 1 x 1 picture has hi == lo and
                        // comes back as 0.
                        const int expected = hi == lo ? 0 : (value(x, y, c) - lo) * 255 / (hi - lo);
                        const Px p = px(out, x, y);
                        const int got = gray || c == 0 ? p.r : c == 1 ? p.g : p.b;
                        ASSERT_EQ(got, expected) << w << "x" << h << (gray ? " gray" : " colour") << " channel " << c
                                                 << " at " << x << "," << y;
                        // In gray mode the single channel is written to all three components.
                        if (gray) { ASSERT_TRUE(p.r == p.g && p.g == p.b); }
                    }
            }
        }
    }
}

TEST(Fourier, ClearingTheWholeSquareGivesAFlatPicture) {
    const TImageBuffer img = test::gradient(11, 6);
    for (const bool gray : {true, false}) {
        Spectrum s = forwardFourier(img, gray);
        // An 11 x 6 picture sits in a 16 square, and after clipping this rectangle covers all of
        // it.
        clearFrequencies(s, -5, -5, 100, 100);  // clipped to the square
        const TImageBuffer out = inverseFourier(s);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 11; ++x) EXPECT_EQ(px(out, x, y), (Px{0, 0, 0}));
        TImageBuffer page = img;
        // The flag turns clearing on, and corners (15, 15) and (0, 0) span the same whole 16
        // square.
        FourierFilter(page, gray, {true, 15, 15, 0, 0});  // corners in either order
        EXPECT_TRUE(page.samePixels(out));
    }
}

TEST(Fourier, RectanglesOutsideTheSquareClearNothing) {
    const TImageBuffer img = test::gradient(6, 5);
    const Spectrum before = forwardFourier(img, false);
    for (const auto& r : {std::array{20, 0, 30, 7}, std::array{0, 9, 7, 12}, std::array{-9, -9, -1, -1}}) {
        Spectrum s = before;
        clearFrequencies(s, r[0], r[1], r[2], r[3]);
        // Each check clears a copy of the same spectrum, so exact equality holds with no
        // tolerance.
        EXPECT_EQ(s.channels, before.channels);
    }
    Spectrum s = before;
    // A 6 x 5 picture sits in an 8 square. x from 6 to 40 clips to 6..7, and y from -3 to 1 clips
    // to 0..1, with both corners inclusive.
    clearFrequencies(s, 6, -3, 40, 1);  // columns 6, 7 of rows 0, 1
    for (std::size_t c = 0; c < 3; ++c)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const auto i = static_cast<std::size_t>(y * 8 + x);
                const bool cleared = x >= 6 && y <= 1;
                EXPECT_EQ(s.channels[c][i], cleared ? C() : before.channels[c][i]) << x << "," << y;
            }
}

TEST(Fourier, ClearingTheZeroFrequencyRemovesTheMean) {
    // A constant picture filling its square is its zero frequency alone.
    TImageBuffer img(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) setPx(img, x, y, 90, 90, 90);
    // The centring sign moves the zero frequency to the middle, cell (4, 4) of the 8 square.
    Spectrum s = forwardFourier(img, true);
    EXPECT_NEAR(std::abs(s.channels[0][4 * 8 + 4]), 8.0, 1e-12);  // N x (1 / N) x N^2 / N
    // Equal corners clear just the one cell at (4, 4), showing that both corners are inclusive.
    clearFrequencies(s, 4, 4, 4, 4);
    for (const auto& z : s.channels[0]) EXPECT_LT(std::abs(z), 1e-12);
}

TEST(Fourier, SpectrumOfAConstantPictureIsBrightestInTheMiddle) {
    for (const auto& [w, h] : {std::pair{8, 8}, std::pair{6, 5}}) {
        TImageBuffer img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) setPx(img, x, y, 10, 200, 40);
        for (const bool gray : {true, false}) {
            const Spectrum s = forwardFourier(img, gray);
            // The view covers the whole n x n square, which is 8 x 8 for both sizes, and only the
            // zero frequency in the middle reaches 255.
            const TImageBuffer view = spectrumPicture(s);
            ASSERT_EQ(view.width(), 8);
            ASSERT_EQ(view.height(), 8);
            EXPECT_EQ(px(view, 4, 4), (Px{255, 255, 255})) << w << "x" << h;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const Px p = px(view, x, y);
                    if (gray) { EXPECT_TRUE(p.r == p.g && p.g == p.b); }
                    if (x != 4 || y != 4) { EXPECT_LT(p.r, 255) << x << "," << y; }
                }
        }
    }
}

TEST(Fourier, RefusesPicturesBeyondTheMemoryLimit) {
    // 20000 pixels wide: a 32768 square of 16-byte values, 16 GiB per channel.
    const TImageBuffer wide(20000, 1);
    // An oversized square gives length_error, while an empty picture gives invalid_argument
    // instead.
    EXPECT_THROW(forwardFourier(wide, true), std::length_error);
    TImageBuffer page = wide;
    EXPECT_THROW(FourierFilter(page, true, {}), std::length_error);
    EXPECT_THROW(forwardFourier(TImageBuffer(), true), std::invalid_argument);
}

// The AVX2 build of the butterflies must give the baseline build's values
// exactly, in both directions and for the row blocks cut short at the
// picture's last row (a height that is not a multiple of the block).
TEST(Fourier, Avx2BuildGivesTheBaselineValues) {
    // __builtin_cpu_supports is a GCC/Clang builtin that tests the running processor.
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(3);
    // 203 x 77 pads to a 256 square; the random colours make the three channels differ.
    TImageBuffer img(203, 77);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            setPx(img, x, y, static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()));
    struct Result {
        Spectrum spectrum;
        TImageBuffer filtered;
    };
    auto run = [&](bool avx2) {
        // The switch is process-wide, so each run selects its path before transforming. run(true)
        // comes last and leaves the AVX2 path selected.
        detail::useAvx2ForFft(avx2);
        Result r{forwardFourier(img, false), img};
        // The cleared rectangle lies inside the 256 square, so the filtered pictures also compare
        // the inverse butterflies.
        FourierFilter(r.filtered, false, {true, 100, 90, 140, 160});
        return r;
    };
    const Result base = run(false), wide = run(true);
    // Exact equality of doubles: the two builds must round identically, not just closely.
    EXPECT_EQ(base.spectrum.channels, wide.spectrum.channels);
    EXPECT_TRUE(base.filtered.samePixels(wide.filtered));
}
