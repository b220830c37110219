#include "core/SelectionRaster.h"
#include "core/SelectionShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace vtl;

namespace {

// Reference fill written from the rule itself, pixel by pixel: a pixel is set
// when an odd number of edge crossings of its row lie at or left of it; the
// crossing of row y is x0 + trunc((y - y0) * dx / dy), rows half-open.
std::vector<std::vector<bool>> referenceFill(const std::vector<TPoint>& poly, int w, int h) {
    std::vector<std::vector<bool>> out(static_cast<std::size_t>(h), std::vector<bool>(static_cast<std::size_t>(w)));
    for (int y = 0; y < h; ++y) {
        std::vector<long long> xs;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            TPoint a = poly[i], b = poly[(i + 1) % poly.size()];
            if (a.y == b.y) continue;
            if (a.y > b.y) std::swap(a, b);
            if (y < a.y || y >= b.y) continue;
            xs.push_back(a.x + (static_cast<long long>(y - a.y) * (b.x - a.x)) / (b.y - a.y));
        }
        for (int x = 0; x < w; ++x) {
            int n = 0;
            for (long long c : xs) n += c <= x;
            out[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = n % 2 == 1;
        }
    }
    return out;
}

void expectMaskEquals(const TSelectionMask& m, const std::vector<std::vector<bool>>& ref) {
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            ASSERT_EQ(m.isSet(x, y), ref[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) << "at " << x << "," << y;
}

TSelectionOutline outlineOf(const std::vector<TPoint>& v) {
    TSelectionOutline o;
    for (const TPoint& p : v) {
        if (p.x == kPolygonSeparator) o.addSeparator();
        else o.addVertex(p);
    }
    return o;
}

}  // namespace

TEST(SelectionRaster, HandComputedTriangleWithHalfOpenRows) {
    // Edges (0,0)-(4,4) and (4,4)-(0,4); rows 0..3 only, each from x = 0 to the diagonal - 1.
    TSelectionMask m(6, 6);
    ASSERT_TRUE(rasterizeOutline(outlineOf({{0, 0}, {4, 4}, {0, 4}}), m));
    const char* rows[] = {"......", "#.....", "##....", "###...", "......", "......"};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(m.isSet(x, y), rows[y][x] == '#') << x << "," << y;
    EXPECT_EQ(m.x1, 0);
    EXPECT_EQ(m.y1, 0);
    EXPECT_EQ(m.x2, 3);
    EXPECT_EQ(m.y2, 3);
}

TEST(SelectionRaster, PolygonsMatchAnIndependentFill) {
    const std::vector<std::vector<TPoint>> cases = {
        {{2, 1}, {17, 3}, {11, 14}},                                   // steep and shallow slopes
        {{1, 1}, {18, 1}, {18, 12}, {10, 5}, {1, 12}},                 // concave
        {{3, 2}, {16, 13}, {16, 2}, {3, 13}},                          // self-crossing bow tie
        {{0, 0}, {20, 0}, {20, 15}, {0, 15}},                          // the whole picture
        {{5, -4}, {25, 7}, {9, 19}, {-3, 8}},                          // reaching outside
        {{1, 14}, {7, 1}, {13, 14}, {1, 5}, {13, 5}},                  // pentagram: even-odd hole
    };
    for (const auto& poly : cases) {
        for (int bits : {1, 8}) {
            TSelectionMask m(20, 15, bits);
            rasterizePolygon(poly.data(), poly.size(), m);
            expectMaskEquals(m, referenceFill(poly, 20, 15));
        }
    }
    // Random polygons, reaching past every edge, against the same reference.
    unsigned seed = 2024;
    const auto next = [&seed](int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<int>((seed >> 8) % static_cast<unsigned>(hi - lo + 1));
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<TPoint> poly(static_cast<std::size_t>(next(3, 12)));
        for (TPoint& p : poly) p = {next(-6, 26), next(-6, 21)};
        TSelectionMask m(20, 15);
        rasterizePolygon(poly.data(), poly.size(), m);
        expectMaskEquals(m, referenceFill(poly, 20, 15));
    }
    // Wider than one 64-pixel parity word, crossing word boundaries.
    const std::vector<TPoint> wide = {{3, 0}, {150, 2}, {140, 9}, {64, 5}, {63, 9}, {1, 8}};
    TSelectionMask m(151, 10);
    rasterizePolygon(wide.data(), wide.size(), m);
    expectMaskEquals(m, referenceFill(wide, 151, 10));
}

TEST(SelectionRaster, PolygonsUniteAndEmptyShapesDropTheBox) {
    TSelectionMask m(30, 20);
    // Two overlapping rectangles: a union, not an even-odd cancellation.
    ASSERT_TRUE(rasterizeOutline(outlineOf({{2, 2}, {10, 2}, {10, 8}, {2, 8}, {kPolygonSeparator, kPolygonSeparator},
                                            {6, 4}, {14, 4}, {14, 12}, {6, 12}}),
                                 m));
    EXPECT_TRUE(m.isSet(7, 5));
    EXPECT_TRUE(m.isSet(13, 11));
    EXPECT_FALSE(m.isSet(3, 10));
    EXPECT_EQ(m.x1, 2);
    EXPECT_EQ(m.y1, 2);
    EXPECT_EQ(m.x2, 13);
    EXPECT_EQ(m.y2, 11);

    TSelectionMask e(30, 20);
    EXPECT_FALSE(rasterizeOutline(outlineOf({{4, 4}, {9, 4}, {12, 4}}), e));  // no area
    EXPECT_TRUE(e.empty());
}

TEST(SelectionShapes, RectangleToolCornersAreInclusivePixels) {
    struct Case {
        TPoint a, b;
        bool square;
        std::array<TPoint, 4> want;
    };
    const Case cases[] = {
        {{10, 10}, {20, 15}, false, {{{10, 10}, {21, 10}, {21, 16}, {10, 16}}}},
        {{20, 15}, {10, 10}, false, {{{10, 10}, {21, 10}, {21, 16}, {10, 16}}}},     // dragged up-left
        {{-5, 3}, {500, 70}, false, {{{0, 3}, {100, 3}, {100, 50}, {0, 50}}}},        // clamped to pixels
        {{10, 10}, {20, 12}, true, {{{10, 10}, {21, 10}, {21, 21}, {10, 21}}}},       // Alt: a square
        {{10, 10}, {4, 30}, true, {{{4, 4}, {11, 4}, {11, 11}, {4, 11}}}},            // square follows x
    };
    for (const Case& c : cases) EXPECT_EQ(rectangleVertices(c.a, c.b, 100, 50, c.square), c.want);

    TSelectionMask m(100, 50);
    const auto r = rectangleVertices({10, 10}, {20, 15}, 100, 50, false);
    rasterizePolygon(r.data(), 4, m);
    m.recomputeBox();
    EXPECT_EQ(m.x1, 10);
    EXPECT_EQ(m.x2, 20);
    EXPECT_EQ(m.y1, 10);
    EXPECT_EQ(m.y2, 15);
}

TEST(SelectionShapes, EllipseVertexCountAndMask) {
    const struct {
        int rx, ry, n;
    } counts[] = {{0, 0, 3}, {1, 9, 3}, {2, 2, 3}, {3, 5, 4}, {10, 10, 15}, {40, 25, 39}, {2000000000, 2000000000, kMaxEllipseVertices}};
    for (const auto& c : counts) EXPECT_EQ(ellipseVertexCount(c.rx, c.ry), c.n) << c.rx << "," << c.ry;

    // Vertices from the formula, computed here, then the independent fill.
    const int cx = 12, cy = 9, rx = 9, ry = 6;
    const auto v = ellipseVertices(cx, cy, rx, ry, 24, 18);
    ASSERT_EQ(v.size(), 9u);
    std::vector<TPoint> mine;
    for (int t = 0; t < 9; ++t) {
        const double a = 2 * std::numbers::pi * t / 9;
        mine.push_back({static_cast<int>(std::trunc(cx + std::cos(a) * rx)), static_cast<int>(std::trunc(cy + std::sin(a) * ry))});
    }
    EXPECT_EQ(v, mine);
    TSelection sel;
    selectPolygon(sel, v, false, 24, 18);
    expectMaskEquals(sel.mask, referenceFill(mine, 24, 18));
    // Clamped at the picture's edges.
    for (const TPoint& p : ellipseVertices(2, 2, 10, 10, 8, 8)) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 8);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 8);
    }
}

TEST(SelectionShapes, AltSnapping) {
    const TPoint a{100, 100};
    const struct {
        TPoint p, want;
    } cases[] = {
        {{110, 180}, {100, 180}},  // steep: vertical
        {{20, 95}, {20, 100}},     // flat: horizontal
        {{140, 120}, {140, 140}},  // down-right: shorter side lengthened
        {{80, 130}, {70, 130}},    // down-left: lengthened
        {{70, 80}, {80, 80}},      // up-left: longer side shortened
        {{90, 60}, {90, 90}},      // up-left, dy longer
        {{100, 120}, {100, 120}},  // level and within 30: unchanged
        {{125, 100}, {125, 100}},
    };
    for (const auto& c : cases) EXPECT_EQ(snapPolygonPoint(a, c.p), c.want) << c.p.x << "," << c.p.y;
}

TEST(SelectionShapes, ShiftAddsAPolygonAndKeepsBits) {
    TSelection sel;
    const auto r1 = rectangleOfPixels(0, 0, 4, 4, 20, 10);
    const auto r2 = rectangleOfPixels(10, 2, 5, 5, 20, 10);
    selectPolygon(sel, {r1.begin(), r1.end()}, false, 20, 10);
    selectPolygon(sel, {r2.begin(), r2.end()}, true, 20, 10);
    EXPECT_EQ(sel.outline.vertices.size(), 9u);
    EXPECT_EQ(sel.outline.vertices[4], (TPoint{kPolygonSeparator, kPolygonSeparator}));
    EXPECT_TRUE(sel.mask.isSet(1, 1));
    EXPECT_TRUE(sel.mask.isSet(12, 4));
    // Without Shift only the new one.
    selectPolygon(sel, {r2.begin(), r2.end()}, false, 20, 10);
    EXPECT_FALSE(sel.mask.isSet(1, 1));
    EXPECT_TRUE(sel.mask.isSet(12, 4));
    // A shape without pixels drops the selection.
    selectPolygon(sel, {{3, 3}, {3, 3}, {3, 3}}, false, 20, 10);
    EXPECT_FALSE(sel.selected);
    EXPECT_TRUE(sel.mask.empty());
    EXPECT_TRUE(sel.outline.vertices.empty());
}
