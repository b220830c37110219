// Reduce colours: the quantizer's rules in their order, both palette builders
// on hand-checked pictures, and the mapping of every pixel.
#include "core/BoxQuantizer.h"
#include "core/ColorQuantizer.h"
#include "core/NeuQuant.h"
#include "imageproc/ColorConversions.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

using namespace vtl;
using vtl::test::Px;
using vtl::test::px;
using vtl::test::setPx;

namespace {

// A picture of the given colours (r, g, b), one pixel each, in one row.
TImageBuffer row(const std::vector<Rgb>& colours) {
    TImageBuffer img(static_cast<std::int32_t>(colours.size()), 1);
    for (std::size_t i = 0; i < colours.size(); ++i)
        setPx(img, static_cast<int>(i), 0, colours[i].b, colours[i].g, colours[i].r);
    return img;
}

// Many colours, with a few clusters so that the palettes have work to do.
TImageBuffer photo(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-20, 20);
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int cluster = (x / 7 + y / 5) % 4;
            const int base[4][3] = {{200, 40, 30}, {30, 160, 60}, {90, 90, 220}, {240, 230, 200}};
            auto ch = [&](int c) { return static_cast<std::uint8_t>(std::clamp(base[cluster][c] + noise(rng) + x, 0, 255)); };
            const std::uint8_t r = ch(0), g = ch(1), b = ch(2);
            setPx(img, x, y, b, g, r);
        }
    return img;
}

int l1(const Rgb& a, int r, int g, int b) { return std::abs(a.r - r) + std::abs(a.g - g) + std::abs(a.b - b); }

std::size_t distinctColours(const TImageBuffer& img) {
    std::set<std::uint32_t> s;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const Px p = px(img, x, y);
            s.insert(static_cast<std::uint32_t>(p.r << 16 | p.g << 8 | p.b));
        }
    return s.size();
}

TEST(ColorQuantizer, RulesApplyInTheirOrder) {
    const TImageBuffer grays = row({{7, 7, 7}, {200, 200, 200}, {7, 7, 7}, {0, 0, 0}});
    const TImageBuffer colours = row({{9, 8, 7}, {1, 2, 3}, {9, 8, 7}, {50, 60, 70}, {1, 2, 3}});
    const TImageBuffer many = photo(60, 45, 1);  // more than 1024 colours
    struct Case { const TImageBuffer* picture; int n; TColorQuantizer::Method method; std::size_t size; } cases[] = {
        {&grays, 256, TColorQuantizer::Method::Grays, 256},
        {&grays, 255, TColorQuantizer::Method::Exact, 3},
        {&colours, 256, TColorQuantizer::Method::Exact, 3},
        {&colours, 3, TColorQuantizer::Method::Exact, 3},
        {&colours, 2, TColorQuantizer::Method::Boxes, 2},
        {&many, 127, TColorQuantizer::Method::Boxes, 0},
        {&many, 128, TColorQuantizer::Method::Neural, 128},
        {&many, 1024, TColorQuantizer::Method::Neural, 1024},
    };
    for (const Case& c : cases) {
        const TColorQuantizer q(*c.picture, c.n);
        EXPECT_EQ(q.method(), c.method) << c.n;
        if (c.size) {
            EXPECT_EQ(q.palette().size(), c.size) << c.n;
        }
        EXPECT_LE(q.palette().size(), static_cast<std::size_t>(c.n));
    }
    // The 256 grays: each gray is its own entry.
    const TColorQuantizer g(grays, 256);
    EXPECT_EQ(g.palette()[200], (Rgb{200, 200, 200}));
    EXPECT_EQ(g.indexOf(7, 7, 7), 7);
    // The exact palette in order of first appearance, each colour its own entry.
    const TColorQuantizer e(colours, 16);
    EXPECT_EQ(e.palette(), (std::vector<Rgb>{{9, 8, 7}, {1, 2, 3}, {50, 60, 70}}));
    EXPECT_EQ(e.indexOf(50, 60, 70), 2);
    EXPECT_EQ(e.indexOf(1, 2, 3), 1);
    EXPECT_EQ(e.indexOf(48, 61, 70), 2);  // not in the picture: the nearest
}

TEST(ColorQuantizer, ExactPaletteCountsRowsFromTheTop) {
    TImageBuffer img(2, 2);
    setPx(img, 0, 0, 1, 1, 1);
    setPx(img, 1, 0, 2, 2, 2);
    setPx(img, 0, 1, 3, 3, 3);
    setPx(img, 1, 1, 1, 1, 1);
    const TColorQuantizer q(img, 200);
    EXPECT_EQ(q.palette(), (std::vector<Rgb>{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}));
}

TEST(BoxPalette, SplitsTheBoxOfLargestErrorAlongItsBestChannel) {
    // Bins (top five bits): (0,0,0), (1,0,0), (0,0,25), (0,0,26). Red would
    // leave error 108.5, blue 0.25 and green has one bin: the first cut is
    // blue at bin 6. Both halves then hold error 0.125; the first (black and
    // dark red) is cut along red and its upper part goes last. The blue box's
    // mean 25.5 rounds to 26, times 8.
    const TImageBuffer img = row({{0, 0, 0}, {8, 0, 0}, {0, 0, 200}, {0, 0, 208}});
    const TColorQuantizer q(img, 3);
    ASSERT_EQ(q.method(), TColorQuantizer::Method::Boxes);
    EXPECT_EQ(q.palette(), (std::vector<Rgb>{{0, 0, 0}, {0, 0, 208}, {8, 0, 0}}));
    EXPECT_EQ(q.indexOf(0, 0, 200), 1);
    EXPECT_EQ(q.indexOf(15, 7, 7), 2);  // the bin (1, 0, 0)
    TImageBuffer mapped = img;
    q.recolorRow(mapped.scanline(0), 4);
    EXPECT_EQ(px(mapped, 2, 0), (Px{208, 0, 0}));
}

TEST(BoxPalette, CutsWhereTheScoreIsHighest) {
    // Red only; green and blue sit in bin 0 and cannot be cut.
    auto reds = [](std::vector<std::pair<int, int>> valueCounts) {
        std::vector<Rgb> c;
        for (auto [v, n] : valueCounts)
            for (int i = 0; i < n; ++i) c.push_back(Rgb{static_cast<std::uint8_t>(v), 0, 0});
        return row(c);
    };
    struct Case { const char* why; TImageBuffer picture; std::vector<Rgb> palette; } cases[] = {
        // Bins 0, 4, 8, 30 (mean 10.5): candidates 5..21; bins 5..7 score
        // 2/2 * 10.5^2, bins 8..21 score 3/1 * (10.5 - 2)^2: 0..8 stay below.
        {"the later cut scores higher", reds({{0, 1}, {32, 1}, {64, 1}, {240, 1}}), {{32, 0, 0}, {240, 0, 0}}},
        // Bins 0 x 5, 20 x 5, 31 (mean 11.91): bins 6..19 score 5/6 * 11.91^2
        // = 118.2, bins 20..22 only 10/1 * (11.91 - 9.09)^2 = 79.4, so bin 0
        // is cut off alone; the rest has mean 131 / 6 = 21.8 -> 22.
        {"the running mean lowers the later cut", reds({{0, 5}, {160, 5}, {248, 1}}), {{0, 0, 0}, {176, 0, 0}}},
    };
    for (const Case& c : cases) {
        const BoxPalette boxes(c.picture, 2);
        EXPECT_EQ(boxes.palette(), c.palette) << c.why;
    }
    const BoxPalette first(cases[0].picture, 2);
    EXPECT_EQ(first.indexOf(64, 0, 0), 0);
    EXPECT_EQ(first.indexOf(247, 7, 7), 1);
}

TEST(BoxPalette, StopsWhenNoBoxHasErrorLeft) {
    // Four colours inside two bins: two boxes, however many are asked.
    const TImageBuffer img = row({{0, 0, 0}, {7, 7, 7}, {200, 0, 0}, {205, 1, 2}});
    const BoxPalette boxes(img, 100);
    EXPECT_EQ(boxes.palette().size(), 2u);
}

TEST(BoxPalette, EachEntryIsTheMeanBinOfThePixelsMappedToIt) {
    const TImageBuffer img = photo(40, 30, 2);
    for (int n : {3, 16, 127}) {
        const BoxPalette boxes(img, n);
        if (n < 127) {
            EXPECT_EQ(boxes.palette().size(), static_cast<std::size_t>(n));
        }
        EXPECT_LE(boxes.palette().size(), static_cast<std::size_t>(n));
        // Sums of the pixels' bins per entry: each entry is its pixels' mean
        // bin, rounded, times 8.
        std::map<int, std::array<double, 4>> sums;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const Px p = px(img, x, y);
                auto& s = sums[boxes.indexOf(p.r, p.g, p.b)];
                s[0] += p.r >> 3;
                s[1] += p.g >> 3;
                s[2] += p.b >> 3;
                s[3] += 1;
            }
        EXPECT_EQ(sums.size(), boxes.palette().size()) << n;
        for (const auto& [i, s] : sums) {
            const Rgb& e = boxes.palette()[static_cast<std::size_t>(i)];
            EXPECT_EQ(e.r, std::nearbyint(s[0] / s[3]) * 8) << n;
            EXPECT_EQ(e.g, std::nearbyint(s[1] / s[3]) * 8) << n;
            EXPECT_EQ(e.b, std::nearbyint(s[2] / s[3]) * 8) << n;
        }
    }
    const BoxPalette again(img, 16);
    EXPECT_EQ(again.palette(), BoxPalette(img, 16).palette());
    EXPECT_EQ(again.lookup(), BoxPalette(img, 16).lookup());
}

TEST(NeuQuant, SamplingFactorAndStep) {
    struct Case { std::int64_t pixels; int factor; int step; } cases[] = {
        {1, 1, 499},
        {1999, 1, 499},
        {2000, 2, 499},          // (26000 - 26000) / 148000 + 2
        {100000, 11, 499},       // round(8.608 + 2)
        {24000000, 30, 499},     // clamped
        {499, 1, 491},           // 1497 bytes divide by 499
        {499 * 491, 23, 487},    // round(21.35 + 2)
        {499 * 491 * 487, 30, 503},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NeuQuantNetwork::samplingFactor(c.pixels), c.factor) << c.pixels;
        EXPECT_EQ(NeuQuantNetwork::sampleStep(c.pixels), c.step) << c.pixels;
    }
}

TEST(NeuQuant, OneSampleMovesTheWinnerAndItsNeighbours) {
    // 16 neurons at i * 256; the sample (b, g, r) = (150, 100, 50) * 16 is
    // nearest neuron 6 (sum 1664). Alpha 1.0 moves it onto the sample; the
    // radius 128 reaches one neuron each side with weight 3/4 of the way,
    // truncated, and the components are divided by 16 at the end.
    const TImageBuffer img = row({{50, 100, 150}});
    NeuQuantNetwork net(16);
    net.learn(img);
    net.finish();
    std::vector<Rgb> want;
    for (int i = 0; i < 16; ++i) want.push_back(Rgb{static_cast<std::uint8_t>(16 * i), static_cast<std::uint8_t>(16 * i),
                                                      static_cast<std::uint8_t>(16 * i)});
    want[5] = Rgb{57, 95, 132};   // from 1280: r 920, g 1520, b 2120
    want[6] = Rgb{50, 100, 150};
    want[7] = Rgb{65, 103, 140};  // from 1792: r 1048, g 1648, b 2248
    EXPECT_EQ(net.palette(), want);
}

TEST(NeuQuant, TheBiasHoldsBackTheLastWinner) {
    // 8 neurons at i * 512, radius 64 (no neighbours). The first pixel, gray
    // 100, pulls neuron 3 onto itself. The second, gray 114, is as near
    // neuron 3 (1600) as neuron 4 (2048): neuron 3 wins by distance, but its
    // bias (-14 against 2 for the others) hands the move to neuron 4, which
    // goes 224 * 990 / 1024 = 216 of the way (alpha lost 1/30 after one sample).
    const TImageBuffer img = row({{100, 100, 100}, {114, 114, 114}});
    NeuQuantNetwork net(8);
    net.learn(img);
    net.finish();
    const std::vector<Rgb> want = {{0, 0, 0},       {32, 32, 32},   {64, 64, 64},   {100, 100, 100},
                                   {114, 114, 114}, {160, 160, 160}, {192, 192, 192}, {224, 224, 224}};
    EXPECT_EQ(net.palette(), want);
}

TEST(NeuQuant, CellListsFindTheSameEntryAsTheSearchByGreen) {
    // Entries of equal green make ties: the lists must break them as the
    // search by green does.
    for (int n : {128, 256, 1024}) {
        const TImageBuffer img = photo(50, 40, 3);
        NeuQuantNetwork net(n);
        net.learn(img);
        net.finish();
        net.prepareSearch(img);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const Px p = px(img, x, y);
                ASSERT_EQ(net.indexOf(p.r, p.g, p.b), net.searchByGreen(p.r, p.g, p.b)) << n << " at " << x << "," << y;
            }
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> v(0, 255);
        for (int i = 0; i < 20000; ++i) {
            const int r = v(rng), g = v(rng), b = v(rng);
            ASSERT_EQ(net.indexOf(r, g, b), net.searchByGreen(r, g, b)) << n << ": " << r << "," << g << "," << b;
        }
    }
}

TEST(ColorQuantizer, NetworkPaletteIsDeterministicAndMapsToTheNearest) {
    const TImageBuffer img = photo(60, 45, 4);
    for (int n : {128, 256}) {
        const TColorQuantizer a(img, n), b(img, n);
        ASSERT_EQ(a.method(), TColorQuantizer::Method::Neural);
        EXPECT_EQ(a.palette(), b.palette());
        EXPECT_EQ(a.palette().size(), static_cast<std::size_t>(n));
        std::vector<std::uint16_t> indices(60);
        for (int y = 0; y < 45; ++y) {
            a.mapRow(img.scanline(y), 60, indices.data());
            for (int x = 0; x < 60; ++x) {
                const Px p = px(img, x, y);
                int best = 1000;
                for (const Rgb& e : a.palette()) best = std::min(best, l1(e, p.r, p.g, p.b));
                const Rgb& got = a.palette()[indices[static_cast<std::size_t>(x)]];
                EXPECT_EQ(l1(got, p.r, p.g, p.b), best) << n << " at " << x << "," << y;
            }
        }
    }
}

TEST(QuantizeColors, SixteenOfTenColoursLeavesThePicture) {
    TImageBuffer img(12, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            const int k = (x + 3 * y) % 10;
            setPx(img, x, y, static_cast<std::uint8_t>(k * 25), static_cast<std::uint8_t>(255 - k * 20),
                  static_cast<std::uint8_t>(k * k));
        }
    const TImageBuffer before = img;
    QuantizeColors(img, 16);
    EXPECT_TRUE(img.samePixels(before));
}

TEST(QuantizeColors, CountsBelowThreeDitherAndAbove1024ChangeNothing) {
    const TImageBuffer start = photo(20, 12, 6);
    TImageBuffer dithered = start;
    DitherBW(dithered);
    for (int n : {2, 1, 0, -7}) {
        TImageBuffer img = start;
        QuantizeColors(img, n);
        EXPECT_TRUE(img.samePixels(dithered)) << n;
    }
    TImageBuffer img = start;
    QuantizeColors(img, 1025);
    EXPECT_TRUE(img.samePixels(start));
}

TEST(QuantizeColors, LeavesAtMostNColoursAllFromThePalette) {
    const TImageBuffer start = photo(40, 30, 7);
    for (int n : {3, 16, 100, 128, 300}) {
        TImageBuffer img = start;
        img.alpha().scanline(0)[0] = 5;
        std::vector<int> progress;
        QuantizeColors(img, n, [&](int p) { progress.push_back(p); });
        EXPECT_LE(distinctColours(img), static_cast<std::size_t>(n)) << n;
        const TColorQuantizer q(start, n);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const Px p = px(start, x, y);
                const Rgb& e = q.palette()[static_cast<std::size_t>(q.indexOf(p.r, p.g, p.b))];
                ASSERT_EQ(px(img, x, y), (Px{e.b, e.g, e.r})) << n;
            }
        EXPECT_EQ(img.alphaChannel()->scanline(0)[0], 5);
        ASSERT_EQ(progress.size(), 30u);
        EXPECT_EQ(progress.front(), 3);   // trunc(100 / 30.5 * 1)
        EXPECT_EQ(progress.back(), 98);   // trunc(100 / 30.5 * 30)
    }
}

}  // namespace
