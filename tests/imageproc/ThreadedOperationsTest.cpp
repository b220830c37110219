// Every operation that splits its rows across threads gives, byte for byte,
// what it gives on one thread; and the SIMD twins give their scalar twins' bytes.
#include "core/ThreadPool.h"
#include "imageproc/ColorConversions.h"
#include "imageproc/ComputeHistogram.h"
#include "imageproc/CountColors.h"
#include "imageproc/DetectEdges.h"
#include "imageproc/Effects.h"
#include "imageproc/Resample.h"
#include "imageproc/ResampleDetail.h"
#include "imageproc/Rotate.h"
#include "imageproc/RotateDetail.h"
#include "imageproc/Wave.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

using namespace vtl;

namespace {

// Every byte of each row, padding included, comes from an mt19937 with the given seed, so both
// runs of a comparison see identical input and each case repeats exactly.
TImageBuffer noise(int w, int h, PixelFormat f, unsigned seed) {
    TImageBuffer img(w, h, f);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (std::size_t i = 0; i < img.rowBytes(); ++i) img.scanline(y)[i] = static_cast<std::uint8_t>(rng());
    return img;
}

// Splits every loop, however small, and restores the defaults afterwards.
class Threaded : public ::testing::Test {
protected:
    // A minimum of 0 bytes makes even the 5-pixel-wide pictures split across threads.
    void SetUp() override { setParallelMinBytesOverride(0); }
    void TearDown() override {
        setParallelMinBytesOverride(-1);
        setThreadLimit(0);
    }

    // The operation on one thread and on three, from the same picture.
    void expectSameOnAnyThreads(const TImageBuffer& in, const std::function<TImageBuffer(const TImageBuffer&)>& op) {
        // The one-thread result is the reference; the same op is rerun with limits of 2 and 3 and
        // must match it through samePixels.
        setThreadLimit(1);
        const TImageBuffer one = op(in);
        for (int threads : {2, 3}) {
            setThreadLimit(threads);
            const TImageBuffer many = op(in);
            ASSERT_TRUE(one.samePixels(many)) << threads << " threads";
        }
    }
};

// Odd sizes: rows whose byte count is no multiple of 4 or 16, columns of a
// 1-bit row that end inside a byte.
const std::pair<int, int> kSizes[] = {{37, 23}, {101, 67}, {5, 131}};

// Each of 3 sizes, 2 formats, 5 filters and 2 target sizes is compared, 60 resamplings in all.
TEST_F(Threaded, ResamplingGivesTheBytesOfOneThread) {
    for (auto [w, h] : kSizes)
        for (PixelFormat f : {PixelFormat::Rgb24, PixelFormat::Bw1}) {
            // The seed comes from the size, so each size gets its own noise; writing one alpha
            // byte gives the picture an alpha channel with a nonzero value.
            TImageBuffer in = noise(w, h, f, static_cast<unsigned>(w * h));
            in.alpha().scanline(0)[0] = 7;
            for (TResampleFilter filter : {rfNone, rfTriangle, rfLanczos3, rfMitchell, rfFastLinear})
                for (auto [nw, nh] : std::initializer_list<std::pair<int, int>>{{w / 2 + 1, h / 3 + 1}, {2 * w + 1, 3 * h - 1}}) {
                    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " -> " + std::to_string(nw) + "x" +
                                 std::to_string(nh) + " " + resampleFilterName(filter));
                    expectSameOnAnyThreads(in, [&](const TImageBuffer& p) { return resamplePicture(p, nw, nh, filter); });
                }
        }
}

// 3 sizes, 2 formats, 5 angles and both interpolation settings give 60 cases.
TEST_F(Threaded, RotationGivesTheBytesOfOneThread) {
    for (auto [w, h] : kSizes)
        for (PixelFormat f : {PixelFormat::Rgb24, PixelFormat::Bw1})
            for (double angle : {20.0, -33.5, 100.0, 270.0, 7.0})
                for (bool interpolate : {false, true}) {
                    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " by " + std::to_string(angle) +
                                 (interpolate ? " interpolated" : ""));
                    // The angles mix a quarter turn (270), a turn past 90 (100), and small and
                    // negative ones.
                    TImageBuffer in = noise(w, h, f, 5);
                    in.alpha().scanline(1)[1] = 9;
                    expectSameOnAnyThreads(
                        in, [&](const TImageBuffer& p) { return rotatePicture(p, angle, interpolate, 0x00336699); });
                }
}

// Every op here writes into the picture it is given, in both 24-bit and 1-bit formats.
TEST_F(Threaded, FlipsAndColourMapsGiveTheBytesOfOneThread) {
    using Op = std::function<void(TImageBuffer&)>;
    const std::pair<const char*, Op> ops[] = {
        {"flip h", [](TImageBuffer& p) { flipPicture(p, true); }},
        {"flip v", [](TImageBuffer& p) { flipPicture(p, false); }},
        {"negative", [](TImageBuffer& p) { InvertColors(p); }},
        {"grayscale", [](TImageBuffer& p) { MakeGray(p); }},
        {"threshold", [](TImageBuffer& p) { ThresholdBW(p, 100); }},
        {"rgb", [](TImageBuffer& p) { effectRgb(p, 30, -40, 7); }},
        {"contrast", [](TImageBuffer& p) { effectContrast(p, 25, -10, channelMeans(p)); }},
    };
    for (auto [w, h] : kSizes)
        for (PixelFormat f : {PixelFormat::Rgb24, PixelFormat::Bw1})
            for (const auto& [name, op] : ops) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(w) + "x" + std::to_string(h));
                const TImageBuffer in = noise(w, h, f, 11);
                // The op works in place, so the lambda copies the input first and every thread
                // count starts from the same bytes.
                expectSameOnAnyThreads(in, [&op](const TImageBuffer& p) {
                    TImageBuffer c = p;
                    op(c);
                    return c;
                });
            }
}

// Ops with settings (equalize, wave) capture those settings by reference; all run on 24-bit noise
// only.
TEST_F(Threaded, EffectPagesGiveTheBytesOfOneThread) {
    using Op = std::function<void(TImageBuffer&)>;
    EqualizeSettings equalize;
    equalize.equalize = true;
    WaveSettings wave;
    wave.amplitude = 7;
    wave.wavelength = 9;
    WaveSettings reflective = wave;
    reflective.reflective = true;
    // The wide-sums filter uses coefficients of 40000000: one product with a byte of 255 is
    // 10200000000, beyond the 32-bit int range.
    const std::pair<const char*, Op> ops[] = {
        {"user filter", [](TImageBuffer& p) { effectUserFilter(p, UserFilter{{1, -2, 3, -4, 9, 4, -3, 2, -1}, 3}); }},
        {"user filter, wide sums", [](TImageBuffer& p) { effectUserFilter(p, UserFilter{{40000000, 0, 0, 0, -40000000, 0, 0, 0, 1}, 7}); }},
        {"equalize", [&](TImageBuffer& p) { effectEqualize(p, equalize); }},
        {"hsv", [](TImageBuffer& p) { effectHsv(p, 40, -20, 10); }},
        {"hsl", [](TImageBuffer& p) { effectHsl(p, -70, 15, -5); }},
        {"wave", [&](TImageBuffer& p) { Wave(p, wave); }},
        {"wave, reflective", [&](TImageBuffer& p) { Wave(p, reflective); }},
        {"maximum, radius 1", [](TImageBuffer& p) { effectMorph(p, MorphFilter::Maximum, 1); }},
        {"opening, radius 3", [](TImageBuffer& p) { effectMorph(p, MorphFilter::Opening, 3); }},
        {"edges", [](TImageBuffer& p) { DetectEdges(p); }},
        {"edges, no hysteresis", [](TImageBuffer& p) {
             EdgeSettings s;
             s.hysteresis = false;
             DetectEdges(p, s);
         }},
    };
    for (auto [w, h] : kSizes)
        for (bool fewColours : {false, true})  // noise, and a picture that repeats its colours (the HSL cache)
            for (const auto& [name, op] : ops) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(w) + "x" + std::to_string(h) +
                             (fewColours ? " few colours" : " noise"));
                TImageBuffer in = noise(w, h, PixelFormat::Rgb24, 13);
                if (fewColours)
                    for (int y = 0; y < h; ++y)
                        for (std::size_t i = 0; i < in.rowBytes(); ++i) in.scanline(y)[i] &= 0xC0;
                expectSameOnAnyThreads(in, [&op](const TImageBuffer& p) {
                    TImageBuffer c = p;
                    op(c);
                    return c;
                });
            }
}

// Histograms are compared table by table rather than as pictures.
TEST_F(Threaded, HistogramCountsWhatOneThreadCounts) {
    for (auto [w, h] : kSizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const TImageBuffer in = noise(w, h, PixelFormat::Rgb24, 21);
        setThreadLimit(1);
        THistogram one;
        ComputeHistogram(in, nullptr, one);
        setThreadLimit(3);
        THistogram many;
        ComputeHistogram(in, nullptr, many);
        EXPECT_EQ(one.red, many.red);
        EXPECT_EQ(one.green, many.green);
        EXPECT_EQ(one.blue, many.blue);
        EXPECT_EQ(one.gray, many.gray);
        std::uint64_t total = 0;
        for (auto c : many.gray) total += c;
        // Each pixel must land in the gray table once, for example 37 x 23 = 851 counts in all.
        EXPECT_EQ(total, static_cast<std::uint64_t>(w) * h);
    }
}

// The picture is large enough that the default split threshold applies without the zero override
// making the difference.
TEST_F(Threaded, ColourCountOfALargePictureIsThatOfOneThread) {
    // Large enough to be split: few colours, each of many pixels, and a few singles.
    TImageBuffer in(2049, 2051);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            std::uint8_t* p = in.scanline(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x % 7);
            p[1] = static_cast<std::uint8_t>(y % 5);
            // The diagonal runs for x from 0 to 2048, past 350, so every residue appears; its red
            // of at least 200 keeps these colours apart from the red-0 pairs.
            p[2] = static_cast<std::uint8_t>((x == y) ? 200 + x % 50 : 0);
        }
    setThreadLimit(1);
    const std::int64_t one = CountColors(in, nullptr);
    setThreadLimit(2);
    EXPECT_EQ(CountColors(in, nullptr), one);
    // Off the diagonal the 7 x 5 blue-green pairs with red 0; on it one colour
    // per residue of x modulo lcm(7, 5, 50) = 350.
    EXPECT_EQ(one, 35 + 350);
}

TEST(ResampleSimd, HorizontalPassGivesTheScalarBytes) {
    std::mt19937 rng(77);
    for (TResampleFilter f : {rfTriangle, rfHermite, rfBell, rfBSpline, rfLanczos3, rfMitchell, rfNearest, rfLinear})
        for (auto [w, w2] : std::initializer_list<std::pair<int, int>>{{97, 13}, {13, 97}, {50, 49}, {2, 7}, {6000, 11}}) {
            SCOPED_TRACE(std::string(resampleFilterName(f)) + " " + std::to_string(w) + " -> " + std::to_string(w2));
            // The taps are built once per filter and width pair and shared by both row functions,
            // so only their arithmetic is compared.
            const detail::HorizontalTaps t = detail::pairTaps(detail::buildContributors(w, w2, f));
            // Each buffer holds one byte past the row; it is dropped before comparing, so only the
            // row's bytes must match.
            std::vector<std::uint8_t> src(static_cast<std::size_t>(w) * 3 + 1);
            for (int round = 0; round < 4; ++round) {
                // Extremes, where the clamp and the truncation of negative sums bite.
                for (auto& v : src) v = static_cast<std::uint8_t>(round % 2 ? (rng() & 1) * 255 : rng());
                std::vector<std::uint8_t> a(static_cast<std::size_t>(w2) * 3 + 1), b(a.size());
                detail::horizontalRowScalar(src.data(), a.data(), t);
                detail::horizontalRowSimd(src.data(), b.data(), t);
                a.pop_back();
                b.pop_back();
                ASSERT_EQ(a, b);
            }
        }
}

// Each weight pair is a and 4096 - a, always summing to 4096; a runs from -2048 to 4096, so either
// weight can be negative or zero.
TEST(RotateSimd, ShearBlendGivesTheScalarBytes) {
    std::mt19937 rng(3);
    for (int a : {-2048, -1, 0, 1, 717, 2048, 3000, 4096})
        for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 47u, 300u}) {
            // The second input starts 3 bytes later, one Rgb24 pixel on, and the 3 extra bytes let
            // it read n bytes.
            std::vector<std::uint8_t> src(n + 3);
            for (auto& v : src) v = static_cast<std::uint8_t>(n % 2 ? (rng() & 1) * 255 : rng());
            std::vector<std::uint8_t> x(n), y(n);
            detail::shearBlendScalar(src.data(), src.data() + 3, x.data(), n, a, 4096 - a);
            detail::shearBlendSimd(src.data(), src.data() + 3, y.data(), n, a, 4096 - a);
            ASSERT_EQ(x, y) << "a " << a << " n " << n;
        }
}

}  // namespace

namespace {

// Each byte here carries its own packed weight pair, unlike the single pair of the previous test.
TEST(RotateSimd, ShearBlendWithWeightsPerByteGivesTheScalarBytes) {
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> weight(-2048, 2048);
    for (std::size_t n : {0u, 3u, 16u, 31u, 48u, 301u})
        for (int round = 0; round < 20; ++round) {
            std::vector<std::uint8_t> p(n), c(n);
            // Odd rounds give p only 0 or 255, and rounds not divisible by 3 do the same for c, so
            // extreme bytes meet both random and extreme partners.
            for (auto& v : p) v = static_cast<std::uint8_t>(round % 2 ? (rng() & 1) * 255 : rng());
            for (auto& v : c) v = static_cast<std::uint8_t>(round % 3 ? (rng() & 1) * 255 : rng());
            std::vector<std::int32_t> w(n);
            for (auto& v : w) {
                // Round 0 packs an even 2048/2048 split into every byte; later rounds draw a
                // weight per byte from -2048 to 2048, paired with 4096 minus it.
                const int a = round == 0 ? 2048 : weight(rng);
                v = detail::packShearWeights(a, 4096 - a);
            }
            std::vector<std::uint8_t> x(n), y(n);
            detail::shearBlendWeightsScalar(p.data(), c.data(), x.data(), n, w.data());
            detail::shearBlendWeightsSimd(p.data(), c.data(), y.data(), n, w.data());
            ASSERT_EQ(x, y) << "n " << n << " round " << round;
        }
}

}  // namespace
