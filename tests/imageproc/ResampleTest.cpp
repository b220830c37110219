/*
 * Checks the picture resampler filter by filter. Kernel filters are compared with hand-worked
 * bytes along rows and down columns, and black-and-white sources must turn into gray. The repeat,
 * fast-linear and area paths, brightness under a strong shrink, a single pixel and the alpha
 * channel are covered. The SIMD vertical pass is compared with the scalar one on random rows and
 * on real contributor lists, and TImageProc's size rules, undo captions and errors are checked.
 * The filter names are walked both ways, and whole-picture and row-by-row resampling must both
 * match fixed hashes.
 */
#include "core/ImageError.h"
#include "imageproc/ImageProc.h"
#include "imageproc/Resample.h"
#include "imageproc/ResampleDetail.h"
#include "TestPictures.h"
#include "core/RowSourceTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace vtl;
using vtl::test::px;
using vtl::test::setPx;
using vtl::test::noisePicture;
using vtl::test::pixelHash;
using vtl::test::OneRowAtATime;

namespace {

// Builds a one-row Rgb24 picture whose pixel x takes b[x], g[x], r[x]; only b's size sets the
// width, so the three lists must be the same length.
TImageBuffer rowPicture(const std::vector<int>& b, const std::vector<int>& g, const std::vector<int>& r) {
    TImageBuffer img(static_cast<int>(b.size()), 1, PixelFormat::Rgb24);
    for (std::size_t x = 0; x < b.size(); ++x)
        setPx(img, static_cast<int>(x), 0, static_cast<std::uint8_t>(b[x]), static_cast<std::uint8_t>(g[x]),
              static_cast<std::uint8_t>(r[x]));
    return img;
}

// Reads byte 3 * x + c of each pixel in row y, so c follows setPx's argument order: 0 gives back
// the b list given to rowPicture and 2 the r list.
std::vector<int> channel(const TImageBuffer& img, int c, int y = 0) {
    std::vector<int> v;
    for (int x = 0; x < img.width(); ++x) v.push_back(img.scanline(y)[3 * x + c]);
    return v;
}

// Reads the same byte from every row of column x, for checking the vertical pass.
std::vector<int> column(const TImageBuffer& img, int c, int x = 0) {
    std::vector<int> v;
    for (int y = 0; y < img.height(); ++y) v.push_back(img.scanline(y)[3 * x + c]);
    return v;
}

// Each channel puts extremes such as 0, 255 and 1 next to other values, so rounding and clamping
// show in the results.
const std::vector<int> kB = {10, 200, 30, 90}, kG = {250, 5, 120, 60}, kR = {0, 255, 128, 1};

// Worked out from the kernel formulas: centre i / scale, weights
// round(k(x) * 256) (times the scale when shrinking), mirrored edges,
// sum of weight x value divided by the weight sum.
struct KernelCase {
    TResampleFilter f;
    // The expected channels after enlarging the four pixels to seven (b7, g7, r7) and after
    // shrinking them to two (b2, g2, r2).
    std::vector<int> b7, g7, r7, b2, g2, r2;
};
// Triangle and Linear share every value here, and Nearest at seven repeats source pixels 0, 0, 1,
// 1, 2, 2, 3.
const KernelCase kKernelCases[] = {
    {rfTriangle, {10, 105, 200, 115, 30, 60, 90}, {250, 127, 5, 62, 120, 90, 60}, {0, 127, 255, 191, 128, 64, 1}, {99, 82}, {111, 73}, {142, 71}},
    {rfHermite, {10, 105, 200, 115, 30, 60, 90}, {250, 127, 5, 62, 120, 90, 60}, {0, 127, 255, 191, 128, 64, 1}, {107, 79}, {106, 75}, {148, 65}},
    {rfBell, {57, 105, 155, 115, 58, 60, 82}, {188, 127, 50, 62, 98, 90, 67}, {63, 127, 207, 191, 128, 64, 16}, {103, 84}, {97, 79}, {138, 84}},
    {rfBSpline, {73, 105, 139, 112, 68, 63, 79}, {168, 124, 65, 66, 90, 87, 70}, {85, 130, 191, 184, 128, 66, 22}, {99, 86}, {96, 82}, {129, 90}},
    {rfLanczos3, {10, 100, 200, 134, 30, 34, 90}, {250, 143, 5, 35, 120, 110, 60}, {0, 106, 255, 241, 128, 46, 1}, {108, 81}, {109, 65}, {166, 67}},
    {rfMitchell, {30, 104, 180, 119, 42, 54, 86}, {223, 132, 24, 55, 110, 94, 63}, {27, 123, 234, 204, 128, 60, 7}, {105, 82}, {103, 73}, {149, 75}},
    {rfNearest, {10, 10, 200, 200, 30, 30, 90}, {250, 250, 5, 5, 120, 120, 60}, {0, 0, 255, 255, 128, 128, 1}, {136, 70}, {86, 80}, {170, 43}},
    {rfLinear, {10, 105, 200, 115, 30, 60, 90}, {250, 127, 5, 62, 120, 90, 60}, {0, 127, 255, 191, 128, 64, 1}, {99, 82}, {111, 73}, {142, 71}},
};

TEST(Resample, KernelFiltersAlongRowsMatchHandValues) {
    const TImageBuffer src = rowPicture(kB, kG, kR);
    for (const auto& c : kKernelCases) {
        SCOPED_TRACE(resampleFilterName(c.f));
        // Enlarging from four to seven columns uses the kernel's weights unscaled.
        const TImageBuffer up = resamplePicture(src, 7, 1, c.f);
        EXPECT_EQ(channel(up, 0), c.b7);
        EXPECT_EQ(channel(up, 1), c.g7);
        EXPECT_EQ(channel(up, 2), c.r7);
        // Shrinking to two halves the scale, so the kernel widens and its weights are multiplied
        // by 1 / 2 before rounding.
        const TImageBuffer down = resamplePicture(src, 2, 1, c.f);
        EXPECT_EQ(channel(down, 0), c.b2);
        EXPECT_EQ(channel(down, 1), c.g2);
        EXPECT_EQ(channel(down, 2), c.r2);
    }
}

TEST(Resample, KernelFiltersDownColumnsMatchHandValues) {
    // Rows of one colour: the horizontal pass keeps them, the vertical pass
    // does the work (wide enough for the 16-byte SIMD blocks and a tail).
    TImageBuffer src(9, 4, PixelFormat::Rgb24);
    // Row y is source pixel y of kB, kG and kR, repeated across all nine columns.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            setPx(src, x, y, static_cast<std::uint8_t>(kB[y]), static_cast<std::uint8_t>(kG[y]), static_cast<std::uint8_t>(kR[y]));
    for (const auto& c : kKernelCases) {
        SCOPED_TRACE(resampleFilterName(c.f));
        // The width stays 9 while the height goes from 4 to 7, so every column must equal the row
        // results in the table.
        const TImageBuffer up = resamplePicture(src, 9, 7, c.f);
        // Nine pixels make 27 bytes a row: column 0 lies in the first 16-byte block, column 5
        // spans bytes 15 to 17 across its end, and column 8 sits in the tail.
        for (int x : {0, 5, 8}) {
            EXPECT_EQ(column(up, 0, x), c.b7);
            EXPECT_EQ(column(up, 1, x), c.g7);
            EXPECT_EQ(column(up, 2, x), c.r7);
        }
        const TImageBuffer down = resamplePicture(src, 9, 2, c.f);
        // The shrink checks blue in the last column and red in column 3.
        EXPECT_EQ(column(down, 0, 8), c.b2);
        EXPECT_EQ(column(down, 2, 3), c.r2);
    }
}

// A Bw1 row of bits 1, 0, 1, 1, 0 resampled with a kernel filter comes back as Rgb24, with set
// bits counting as 255 and clear ones as 0.
TEST(Resample, BlackAndWhiteBecomesGrayWithKernelFilters) {
    TImageBuffer src(5, 1, PixelFormat::Bw1);
    const bool bits[] = {true, false, true, true, false};
    for (int x = 0; x < 5; ++x) src.setBit(x, 0, bits[x]);
    struct Case {
        TResampleFilter f;
        std::vector<int> to3, to8;
    } cases[] = {
        {rfTriangle, {127, 191, 63}, {255, 109, 36, 182, 255, 255, 145, 0}},
        {rfBell, {127, 175, 95}, {191, 110, 68, 176, 249, 239, 145, 31}},
        {rfLanczos3, {93, 211, 63}, {255, 106, 2, 164, 255, 255, 147, 0}},
        {rfMitchell, {119, 188, 77}, {227, 106, 37, 180, 255, 255, 147, 13}},
        {rfNearest, {127, 127, 127}, {255, 0, 0, 255, 255, 255, 255, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(resampleFilterName(c.f));
        const TImageBuffer a = resamplePicture(src, 3, 1, c.f);
        ASSERT_EQ(a.format(), PixelFormat::Rgb24);
        // All three channels must hold the same gray.
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(channel(a, ch), c.to3);
        const TImageBuffer b = resamplePicture(src, 8, 1, c.f);
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(channel(b, ch), c.to8);
    }
}

TEST(Resample, NoneRepeatsColumnsAndKeepsTheFormat) {
    const TImageBuffer src = rowPicture(kB, kG, kR);
    // rfNone copies source columns without filtering, so four to eight gives each source pixel
    // twice, and the format stays Rgb24.
    const TImageBuffer out = resamplePicture(src, 8, 1, rfNone);
    EXPECT_EQ(out.format(), PixelFormat::Rgb24);
    EXPECT_EQ(channel(out, 0), (std::vector<int>{10, 10, 200, 200, 30, 30, 90, 90}));
    EXPECT_EQ(channel(out, 2), (std::vector<int>{0, 0, 255, 255, 128, 128, 1, 1}));

    TImageBuffer bw(4, 2, PixelFormat::Bw1);
    bw.setBit(1, 0, true);
    bw.setBit(3, 1, true);
    // The picture stays Bw1: bit 1 of row 0 becomes bits 2 and 3, and bit 3 of row 1 becomes bits
    // 6 and 7.
    const TImageBuffer b8 = resamplePicture(bw, 8, 2, rfNone);
    ASSERT_EQ(b8.format(), PixelFormat::Bw1);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(b8.bit(x, 0), x / 2 == 1) << x;
        EXPECT_EQ(b8.bit(x, 1), x / 2 == 3) << x;
    }
}

TEST(Resample, FastLinearAndAreaMethodsMatchHandValues) {
    struct Case {
        TResampleFilter f;
        std::vector<int> src;
        int w2;
        std::vector<int> expect;
    } cases[] = {
        // p = i / 2; a + (b - a) * f / 131072, the last pixel repeating.
        {rfFastLinear, {10, 200}, 4, {10, 105, 200, 200}},
        // Averages of columns trunc(i / sx) .. trunc((i + 1) / sx).
        {rfFastLinear, {10, 200, 30, 90}, 2, {80, 30}},
        // Cells of half a source pixel sampled at their far edge.
        {rfBilinear, {10, 200, 30}, 6, {105, 200, 115, 30, 30, 30}},
        {rfBicubic, {10, 200, 30}, 6, {126, 200, 138, 30, 8, 30}},
        {rfBilinear, {10, 200, 30, 90}, 2, {105, 60}},
        {rfBicubic, {10, 200, 30, 90}, 2, {105, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(resampleFilterName(c.f)) + " to " + std::to_string(c.w2));
        // The same list goes into all three channels, so checking green alone covers the path.
        const TImageBuffer src = rowPicture(c.src, c.src, c.src);
        const TImageBuffer out = resamplePicture(src, c.w2, 1, c.f);
        EXPECT_EQ(channel(out, 1), c.expect);
    }
    // The same along a column, through the vertical passes.
    TImageBuffer col(1, 2, PixelFormat::Rgb24);
    setPx(col, 0, 0, 10, 10, 10);
    setPx(col, 0, 1, 200, 200, 200);
    // One column of two rows through the vertical pass must give the row case's 10, 105, 200, 200.
    EXPECT_EQ(column(resamplePicture(col, 1, 4, rfFastLinear), 0), (std::vector<int>{10, 105, 200, 200}));
    TImageBuffer col3(1, 3, PixelFormat::Rgb24);
    setPx(col3, 0, 0, 10, 10, 10);
    setPx(col3, 0, 1, 200, 200, 200);
    setPx(col3, 0, 2, 30, 30, 30);
    // Three rows to six must match the three-column bilinear and bicubic rows above.
    EXPECT_EQ(column(resamplePicture(col3, 1, 6, rfBilinear), 0), (std::vector<int>{105, 200, 115, 30, 30, 30}));
    EXPECT_EQ(column(resamplePicture(col3, 1, 6, rfBicubic), 0), (std::vector<int>{126, 200, 138, 30, 8, 30}));
}

TEST(Resample, BlackAndWhiteLinearAndBoxPaths) {
    // Enlarging: a + ((f * (b - a)) >> 17) rounds down: 255 - 127.5 gives 127.
    TImageBuffer two(2, 1, PixelFormat::Bw1);
    two.setBit(0, 0, true);
    for (TResampleFilter f : {rfFastLinear, rfBilinear, rfBicubic}) {
        // These filters turn Bw1 into Rgb24 as well; bits 1, 0 give 255, then the rounded-down
        // 127, then 0 twice.
        const TImageBuffer out = resamplePicture(two, 4, 1, f);
        ASSERT_EQ(out.format(), PixelFormat::Rgb24);
        EXPECT_EQ(channel(out, 0), (std::vector<int>{255, 127, 0, 0}));
        EXPECT_EQ(channel(out, 2), (std::vector<int>{255, 127, 0, 0}));
    }
    // Shrinking both ways: (255 x set bits) div pixels over the box.
    TImageBuffer four(4, 2, PixelFormat::Bw1);
    const int bits[2][4] = {{1, 1, 0, 0}, {1, 0, 0, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) four.setBit(x, y, bits[y][x] != 0);
    // Four by two shrunk to two by one with Bilinear takes the box path; the left box holds bits
    // 1, 1, 1, 0, so 255 * 3 div 4 gives 191.
    const TImageBuffer box = resamplePicture(four, 2, 1, rfBilinear);
    EXPECT_EQ(channel(box, 1), (std::vector<int>{191, 85}));
}

TEST(Resample, StrongShrinkKeepsTheBrightness) {
    // 2000 to 3 columns: 256 x scale is below one half, every weight would round to 0.
    TImageBuffer src(2000, 2, PixelFormat::Rgb24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2000; ++x) setPx(src, x, y, 100, 150, static_cast<std::uint8_t>(x % 2 ? 0 : 200));
    for (TResampleFilter f : {rfTriangle, rfLanczos3, rfMitchell, rfNearest}) {
        SCOPED_TRACE(resampleFilterName(f));
        const TImageBuffer out = resamplePicture(src, 3, 1, f);
        EXPECT_EQ(channel(out, 0), (std::vector<int>{100, 100, 100}));
        EXPECT_EQ(channel(out, 1), (std::vector<int>{150, 150, 150}));
        // Red only has to come within 3 of the mean 100.
        for (int v : channel(out, 2)) EXPECT_NEAR(v, 100, 3);
    }
}

TEST(Resample, SinglePixelCoversTheResult) {
    TImageBuffer one(1, 1, PixelFormat::Rgb24);
    setPx(one, 0, 0, 1, 2, 3);
    // A 1x1 source enlarged to 3x2 with each filter index must fill every output pixel with its
    // one colour.
    for (int f = 0; f < kResampleFilterCount; ++f) {
        SCOPED_TRACE(resampleFilterName(static_cast<TResampleFilter>(f)));
        const TImageBuffer out = resamplePicture(one, 3, 2, static_cast<TResampleFilter>(f));
        ASSERT_EQ(out.width(), 3);
        ASSERT_EQ(out.height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(px(out, x, y), (vtl::test::Px{1, 2, 3}));
    }
    TImageBuffer bw(1, 1, PixelFormat::Bw1);
    bw.setBit(0, 0, true);
    // A single set Bw1 bit through Mitchell becomes white in every channel.
    const TImageBuffer g = resamplePicture(bw, 2, 2, rfMitchell);
    EXPECT_EQ(px(g, 1, 1), (vtl::test::Px{255, 255, 255}));
}

TEST(Resample, AlphaChannelFollowsThePicture) {
    TImageBuffer src = rowPicture({1, 2}, {1, 2}, {1, 2});
    // Alpha runs 0 then 200 across the two pixels.
    src.alpha().scanline(0)[0] = 0;
    src.alpha().scanline(0)[1] = 200;
    // None and filters 9 to 11 take the alpha channel through FastLinear.
    const TImageBuffer a = resamplePicture(src, 4, 1, rfNone);
    ASSERT_TRUE(a.hasAlpha());
    const std::uint8_t* al = a.alphaChannel()->scanline(0);
    // Two alpha values become four, following the fast-linear row case: 0, the midpoint 100, then
    // 200 repeated.
    EXPECT_EQ((std::vector<int>{al[0], al[1], al[2], al[3]}), (std::vector<int>{0, 100, 200, 200}));
    // Kernel filters use their kernel: Triangle from 2 to 3 gives the midpoint.
    const TImageBuffer t = resamplePicture(src, 3, 1, rfTriangle);
    ASSERT_TRUE(t.hasAlpha());
    EXPECT_EQ(t.alphaChannel()->scanline(0)[1], 100);
    // A source without an alpha channel gives a result without one.
    EXPECT_FALSE(resamplePicture(rowPicture({1}, {1}, {1}), 2, 2, rfBell).hasAlpha());
}

TEST(Resample, SimdVerticalPassGivesTheScalarIntegers) {
    std::mt19937 rng(12345);
    // Tap counts 1 to 13, weights -256 to 256 and row lengths 1 to 80 bytes give lengths shorter
    // than a 16-byte block as well as lengths that leave a tail.
    std::uniform_int_distribution<int> byte(0, 255), weight(-256, 256), tapsD(1, 13), lenD(1, 80);
    for (int round = 0; round < 400; ++round) {
        const int taps = tapsD(rng);
        const std::size_t n = static_cast<std::size_t>(lenD(rng));
        std::vector<std::vector<std::uint8_t>> data(static_cast<std::size_t>(taps), std::vector<std::uint8_t>(n));
        std::vector<const std::uint8_t*> rows;
        std::vector<std::int32_t> w;
        std::int32_t sum = 0;
        for (auto& r : data) {
            // Extremes often, where clamping and rounding bite.
            for (auto& v : r) v = static_cast<std::uint8_t>(round % 3 == 0 ? (byte(rng) & 1) * 255 : byte(rng));
            rows.push_back(r.data());
            w.push_back(weight(rng));
            sum += w.back();
        }
        // Every fifth round divides by 256 whatever the weights add up to; otherwise the weight
        // sum is the divisor, with 256 in place of a zero sum so that no round divides by zero.
        const std::int32_t div = round % 5 == 0 ? 256 : (sum ? sum : 256);
        std::vector<std::uint8_t> a(n), b(n);
        detail::verticalRowScalar(rows.data(), w.data(), taps, div, a.data(), n);
        detail::verticalRowSimd(rows.data(), w.data(), taps, div, b.data(), n);
        // The two passes must agree byte for byte, not just within rounding.
        ASSERT_EQ(a, b) << "round " << round;
    }
    // And through the real contributor lists of a large shrink.
    for (TResampleFilter f : {rfLanczos3, rfMitchell, rfBSpline}) {
        // These are the contributors for shrinking 97 to 13: output i's taps are weight[start[i]]
        // up to weight[start[i + 1]], and weightSum[i] is their divisor.
        const detail::Contributors c = detail::buildContributors(97, 13, f);
        for (int i = 0; i < c.count(); ++i) {
            const int taps = c.start[i + 1] - c.start[i];
            std::vector<std::vector<std::uint8_t>> data(static_cast<std::size_t>(taps), std::vector<std::uint8_t>(48));
            std::vector<const std::uint8_t*> rows;
            for (auto& r : data) {
                for (auto& v : r) v = static_cast<std::uint8_t>(byte(rng));
                rows.push_back(r.data());
            }
            std::vector<std::uint8_t> a(48), b(48);
            // A zero weight sum falls back to 256, as in the random rounds.
            const int div = c.weightSum[i] ? c.weightSum[i] : 256;
            detail::verticalRowScalar(rows.data(), c.weight.data() + c.start[i], taps, div, a.data(), 48);
            detail::verticalRowSimd(rows.data(), c.weight.data() + c.start[i], taps, div, b.data(), 48);
            ASSERT_EQ(a, b);
        }
    }
}

// Requested sizes on a 300x200 gradient: -1 takes that side from the aspect of the other (150 wide
// gives 100 high), 0 keeps the current size, and other negatives count as their magnitude, so -5
// gives 5 and -3 gives 3.
TEST(Resample, ProcessorSizeRulesAndCaption) {
    struct Case {
        int w, h, ew, eh;
    } cases[] = {
        {150, -1, 150, 100}, {-1, 100, 150, 100}, {0, 50, 300, 50}, {120, 0, 120, 200},
        {-5, 10, 5, 10},     {-1, 0, 300, 200},   {7, -3, 7, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "," + std::to_string(c.h));
        TImageBuffer img = vtl::test::gradient(300, 200);
        TImageProc proc(img);
        proc.ResampleImage(c.w, c.h, rfNone);
        EXPECT_EQ(img.width(), c.ew);
        EXPECT_EQ(img.height(), c.eh);
        ASSERT_TRUE(proc.CanUndo());
        // The undo caption records the request as given, negatives included.
        EXPECT_EQ(proc.undoCaptions().back(), "Resample " + std::to_string(c.w) + "," + std::to_string(c.h));
    }
    // Both negative: the undo state is saved, the picture stays.
    TImageBuffer img = vtl::test::gradient(30, 20);
    const TImageBuffer before = img;
    TImageProc proc(img);
    int changed = 0;
    proc.onChanged = [&] { ++changed; };
    // With both sides -1 there is nothing to size from, so the picture keeps its pixels and
    // onChanged is not called, though an undo state is still saved.
    proc.ResampleImage(-1, -1, rfBicubic);
    EXPECT_TRUE(img.samePixels(before));
    EXPECT_TRUE(proc.CanUndo());
    EXPECT_EQ(changed, 0);
    // A width of 1 << 22, that is 4194304, throws ImageError and leaves the picture as it was.
    EXPECT_THROW(proc.ResampleImage(1 << 22, 10, rfNone), ImageError);
    EXPECT_TRUE(img.samePixels(before));
}

TEST(Resample, FilterNames) {
    // Names follow the filter order, so index i must give names[i] and the name must give back i.
    const char* names[] = {"None", "Triangle", "Hermite", "Bell", "BSpline", "Lanczos3", "Mitchell",
                           "Nearest", "Linear", "FastLinear", "Bilinear", "Bicubic"};
    for (int i = 0; i < kResampleFilterCount; ++i) {
        EXPECT_STREQ(resampleFilterName(static_cast<TResampleFilter>(i)), names[i]);
        TResampleFilter f{};
        // resampleFilterFromName reports success and writes the filter through its out parameter.
        ASSERT_TRUE(resampleFilterFromName(names[i], f));
        EXPECT_EQ(f, i);
    }
    TResampleFilter f{};
    // The lookup ignores letter case but refuses a shortened name, and index 12, past the last
    // filter, has no name.
    EXPECT_TRUE(resampleFilterFromName("lanczos3", f));
    EXPECT_FALSE(resampleFilterFromName("Lanczos", f));
    EXPECT_STREQ(resampleFilterName(static_cast<TResampleFilter>(12)), "");
}


// The kernel resampler's bytes, fixed by hashes taken from the resampler that
// filtered each band on its own thread: resampling by bands with a ring of
// filtered rows, and resampling rows given one at a time, must give the same.
// Tall pictures and strong shrinks make the ring wrap; mirrored edges make a
// band reach back.
TEST(Resample, BandedAndRowByRowResamplingKeepTheBytes) {
    struct Case {
        int w, h, w2, h2;
        TResampleFilter f;
        PixelFormat format;
        // Each case gives a source size, a target size, a filter, a format and the hash that both
        // paths must reproduce.
        std::uint64_t hash;
    } cases[] = {
        {97, 61, 48, 30, rfLanczos3, PixelFormat::Rgb24, 0x56964bb4080ef54aull},
        {97, 61, 200, 151, rfMitchell, PixelFormat::Rgb24, 0x8cf999ae45d01bc5ull},
        {31, 2000, 17, 700, rfLanczos3, PixelFormat::Rgb24, 0x60ab1fe121e581d7ull},
        {40, 1500, 40, 3001, rfBell, PixelFormat::Rgb24, 0x2e3da1d8b8dc84e9ull},
        {300, 900, 3, 5, rfTriangle, PixelFormat::Rgb24, 0x99fc4897665b67deull},
        {5, 3, 300, 700, rfBSpline, PixelFormat::Rgb24, 0x7747f107298a609ull},
        {64, 1200, 37, 1199, rfHermite, PixelFormat::Rgb24, 0xf62c5d732e6ce6d1ull},
        {1, 1, 7, 9, rfLinear, PixelFormat::Rgb24, 0x4f62cd8bef6546c0ull},
        {2, 900, 1, 1, rfNearest, PixelFormat::Rgb24, 0x5b1dc95fb136b6dbull},
        {53, 800, 29, 300, rfLanczos3, PixelFormat::Bw1, 0xd7137e53949610beull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.w2 << "x" << c.h2 << " "
                                        << resampleFilterName(c.f));
        // noisePicture must give the same pixels for the same size and format, since the fixed
        // hashes depend on it.
        const TImageBuffer src = noisePicture(c.w, c.h, c.format);
        const TImageBuffer whole = resamplePicture(src, c.w2, c.h2, c.f);
        EXPECT_EQ(pixelHash(whole), c.hash);
        // OneRowAtATime hands the source over one row at a time, and collectRows gathers the
        // output rows into a picture for hashing.
        auto rows = resampleRows(std::make_unique<OneRowAtATime>(src), c.w2, c.h2, c.f);
        EXPECT_EQ(pixelHash(collectRows(*rows)), c.hash);
    }
}

}  // namespace
