// The view's geometry on its own: no widget, no application object.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "view/ViewGeometry.h"

QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }
inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << " x " << s.height(); }
QT_END_NAMESPACE

namespace {

using vtl::ViewGeometry;

// A laid-out geometry of a w x h picture in a client without scroll bars.
ViewGeometry laidOut(int w, int h, QSize client, double zoom = 100) {
    ViewGeometry g;
    g.setPictureSize(w, h);
    g.setClientSize(client);
    g.layout();
    if (zoom != 100) {
        g.setZoom(zoom);
        g.layout();
        g.clampOrigin();
        g.snapOrigin();
    }
    return g;
}

TEST(ViewGeometry, FitFillsTheClientAlongTheTighterSide) {
    struct Case {
        int w, h;
        QSize client;
        double want;
    };
    const Case cases[] = {
        {1000, 750, {800, 600}, 80},  // both sides fit exactly
        {100, 60, {200, 200}, 200},   // the width limits
        {60, 100, {200, 300}, 300},   // the height limits
        {400, 100, {100, 100}, 25},
    };
    for (const Case& c : cases) {
        ViewGeometry g = laidOut(c.w, c.h, c.client);
        EXPECT_DOUBLE_EQ(g.fitZoom(), c.want) << c.w << " x " << c.h;
        g.setZoom(g.fitZoom());
        g.layout();
        EXPECT_TRUE(g.visibleSize().width() == c.client.width() || g.visibleSize().height() == c.client.height());
    }
    ViewGeometry g = laidOut(1000, 750, {800, 600}, 80);
    EXPECT_EQ(g.visibleSize(), QSize(800, 600));
    EXPECT_EQ(g.offset(), QPoint(0, 0));
    EXPECT_EQ(g.maxOrigin(), QPoint(0, 0));
    EXPECT_EQ(laidOut(0, 0, {800, 600}).fitZoom(), 0.0);
}

TEST(ViewGeometry, LayoutCentresSmallPicturesAndScrollsLargeOnes) {
    ViewGeometry g = laidOut(100, 60, {200, 200});
    EXPECT_EQ(g.displayedSize(), QSize(100, 60));
    EXPECT_EQ(g.visibleSize(), QSize(100, 60));
    EXPECT_EQ(g.offset(), QPoint(50, 70));
    EXPECT_EQ(g.maxOrigin(), QPoint(0, 0));
    EXPECT_FALSE(g.canScroll());

    g.setZoom(400);
    g.layout();
    EXPECT_EQ(g.displayedSize(), QSize(400, 240));
    EXPECT_EQ(g.visibleSize(), QSize(200, 200));
    EXPECT_EQ(g.offset(), QPoint(0, 0));
    EXPECT_EQ(g.maxOrigin(), QPoint(402 - 200, 242 - 200));  // (W + 0.5) x factor, truncated

    // A control that holds the whole zoomed picture scrolls nothing.
    g.setClientSize({200, 200}, {410, 250});
    g.layout();
    EXPECT_EQ(g.maxOrigin(), QPoint(0, 0));

    // Without centring the picture starts at the client's corner.
    ViewGeometry left = laidOut(100, 60, {200, 200});
    left.setCenter(false);
    left.layout();
    EXPECT_EQ(left.offset(), QPoint(0, 0));
}

TEST(ViewGeometry, RefusedZoomsChangeNothing) {
    ViewGeometry g = laidOut(50, 50, {200, 200});
    for (double z : {0.0, -5.0, 100.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e10}) {
        EXPECT_FALSE(g.acceptsZoom(z)) << z;
        g.setZoom(z);
        EXPECT_EQ(g.zoom(), 100.0) << z;
    }
    // 500000 screen pixels still fit the displayed size.
    EXPECT_TRUE(g.acceptsZoom(1e6));
    g.setZoom(1e6);
    g.layout();
    EXPECT_EQ(g.displayedSize(), QSize(500000, 500000));
    EXPECT_DOUBLE_EQ(g.factor(), 1e4);
    EXPECT_DOUBLE_EQ(g.inverse(), 1e-4);
}

TEST(ViewGeometry, ZoomKeepsTheCentrePixelInPlace) {
    ViewGeometry g = laidOut(400, 400, {200, 200}, 200);
    ASSERT_TRUE(g.setOrigin({100, 60}));
    const QPoint centre(100, 100);
    const QPoint before = g.clientToImage(centre);
    EXPECT_EQ(before, QPoint(100, 80));
    g.setZoom(400);
    EXPECT_EQ(g.origin(), QPoint(300, 220));  // picture pixel x 4 minus half the client
    g.layout();
    g.snapOrigin();
    EXPECT_EQ(g.clientToImage(centre), before);

    // The new origin is clamped by the old zoom's maximum: 0 for a picture that fitted.
    ViewGeometry small = laidOut(100, 60, {200, 200});
    small.setZoom(400);
    EXPECT_EQ(small.origin(), QPoint(0, 0));
}

TEST(ViewGeometry, ZoomAboutAPointBringsItToTheCentre) {
    // What the zoom tool and the wheel do: the picture point under the pointer,
    // the new zoom, then the origin that centres that point.
    ViewGeometry g = laidOut(400, 400, {200, 200}, 200);
    g.setOrigin({0, 0});
    const QPoint picked = g.clientToImage({180, 150});
    EXPECT_EQ(picked, QPoint(90, 75));
    g.setZoom(300);
    g.layout();
    g.snapOrigin();
    EXPECT_EQ(g.centredOrigin(picked), QPoint(170, 125));
    ASSERT_TRUE(g.setOrigin(g.centredOrigin(picked)));
    EXPECT_EQ(g.origin(), QPoint(168, 123));  // snapped to whole picture pixels
    const QPoint atCentre = g.clientToImage({100, 100});
    EXPECT_LE(std::abs(atCentre.x() - picked.x()), 1);
    EXPECT_LE(std::abs(atCentre.y() - picked.y()), 1);

    // Near the picture's edge the centring origin is clamped.
    ViewGeometry h = laidOut(400, 400, {200, 200}, 200);
    h.setOrigin({0, 0});
    const QPoint corner = h.clientToImage({2, 2});
    h.setZoom(300);
    h.layout();
    h.setOrigin(h.centredOrigin(corner));
    EXPECT_EQ(h.origin(), QPoint(0, 0));
}

TEST(ViewGeometry, OriginsAreClampedAndSnapped) {
    struct Case {
        double zoom;
        QPoint asked, want;
    };
    const Case cases[] = {
        {100, {-5, 500}, {0, 200}},  // maximum: 400 - 200
        {100, {37, 37}, {37, 37}},   // no snapping up to 100 %
        {50, {999, 3}, {0, 0}},      // the whole picture fits: nothing scrolls
        {300, {7, 7}, {6, 6}},       // down to the first screen pixel of picture pixel 2
        {300, {5000, 5000}, {999, 999}},
        {250, {7, 7}, {5, 5}},  // picture pixels of 2 or 3 screen pixels
    };
    for (const Case& c : cases) {
        ViewGeometry g = laidOut(400, 400, {200, 200}, c.zoom);
        g.setOrigin(c.asked);
        EXPECT_EQ(g.origin(), c.want) << c.zoom;
        EXPECT_FALSE(g.setOrigin(c.asked)) << "unchanged origin reported as a change";
    }
}

TEST(ViewGeometry, SnappingFindsTheFirstScreenPixelOfThePicturePixel) {
    for (double zoom : {150.0, 250.0, 333.0, 800.0, 1234.5}) {
        ViewGeometry g = laidOut(400, 400, {200, 200}, zoom);
        for (int o = 0; o < 300; ++o) {
            const int s = g.snapAxis(o);
            const auto pixel = [zoom](int screen) { return static_cast<long long>(std::trunc(screen * 100.0 / zoom)); };
            ASSERT_LE(s, o);
            ASSERT_EQ(pixel(s), pixel(o)) << zoom << " " << o;
            ASSERT_TRUE(s == 0 || pixel(s - 1) < pixel(o)) << zoom << " " << o;
            ASSERT_EQ(g.snapAxis(s), s);
        }
    }
}

TEST(ViewGeometry, MappingsRoundTrip) {
    // Zoomed in by whole factors, every picture pixel maps to its first screen
    // pixel and back; zoomed out by whole divisors, every screen pixel does.
    for (double zoom : {100.0, 200.0, 300.0, 400.0, 800.0}) {
        for (QPoint origin : {QPoint(0, 0), QPoint(50, 30)}) {
            ViewGeometry g = laidOut(60, 40, {150, 150}, zoom);
            g.setOrigin(origin);
            const QPoint first(g.firstVisibleColumn(), g.firstVisibleRow());
            for (int y = first.y(); y < first.y() + 10; ++y)
                for (int x = first.x(); x < first.x() + 10; ++x) {
                    const QPoint c = g.imageToClient({x, y});
                    ASSERT_EQ(g.clientToImage(c), QPoint(x, y)) << zoom;
                    // ... and that is its first screen pixel.
                    if (x > first.x() && y > first.y()) {
                        ASSERT_EQ(g.clientToImage(c - QPoint(1, 1)), QPoint(x - 1, y - 1)) << zoom;
                    }
                }
        }
    }
    for (double zoom : {50.0, 25.0, 20.0}) {
        ViewGeometry g = laidOut(2000, 2000, {150, 150}, zoom);
        g.setOrigin({40, 20});
        for (int y = 0; y < 150; y += 7)
            for (int x = 0; x < 150; x += 3) ASSERT_EQ(g.imageToClient(g.clientToImage({x, y})), QPoint(x, y)) << zoom;
    }
    // Centring moves both mappings by the offset.
    ViewGeometry g = laidOut(100, 60, {200, 200});
    EXPECT_EQ(g.clientToImage({50, 70}), QPoint(0, 0));
    EXPECT_EQ(g.imageToClient({99, 59}), QPoint(149, 129));
    EXPECT_EQ(g.clientToImage({49, 69}), QPoint(-1, -1));
    // Ten rows of centring above a picture at 300 %: truncated toward zero, not floored.
    EXPECT_EQ(laidOut(100, 60, {200, 200}, 300).clientToImage({0, 0}).y(), -3);
    EXPECT_EQ(g.clampToVisible({-10, 500}), QPoint(50, 130));
    EXPECT_EQ(g.toClient({10, 10, 21, 16}), (vtl::TBox{60, 80, 71, 86}));
}

TEST(ViewGeometry, TablesAboveOneHundredPercentRepeatColumns) {
    ViewGeometry g = laidOut(8, 6, {100, 100}, 250);
    g.updateTables();
    ASSERT_EQ(g.visibleSize(), QSize(20, 15));
    const std::vector<int> want = {0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7};
    EXPECT_EQ(g.columns(), want);
    EXPECT_EQ(g.rows(), std::vector<int>(want.begin(), want.begin() + 15));
    // The tables agree with the mapping of every visible screen pixel.
    for (int s = 0; s < 20; ++s) EXPECT_EQ(g.columns()[s], g.clientToImage(g.offset() + QPoint(s, 0)).x());
}

TEST(ViewGeometry, TablesBelowOneHundredPercentSkipColumnsAndFollowTheOrigin) {
    ViewGeometry g = laidOut(1000, 800, {100, 100}, 25);
    g.updateTables();
    ASSERT_EQ(g.columns().size(), 100u);
    for (int s = 0; s < 100; ++s) ASSERT_EQ(g.columns()[s], 4 * s);
    // Scrolled: the tables start at the first visible column.
    ASSERT_TRUE(g.setOrigin({40, 10}));
    g.updateTables();
    EXPECT_EQ(g.columns().front(), 160);
    EXPECT_EQ(g.rows().front(), 40);
    g.setOrigin(g.maxOrigin());
    g.updateTables();
    EXPECT_EQ(g.columns().back(), 996);
    for (int t = 0; t < 100; ++t) ASSERT_EQ(g.rows()[t], g.clientToImage({0, t}).y());
    // A new zoom rebuilds them.
    g.setZoom(50);
    g.layout();
    g.clampOrigin();
    g.updateTables();
    EXPECT_EQ(g.columns()[1] - g.columns()[0], 2);
}

TEST(ViewGeometry, ScrollBarsSpanTheScrollRange) {
    ViewGeometry g = laidOut(400, 400, {200, 200});
    ASSERT_TRUE(g.setOrigin({100, 0}));
    const ViewGeometry::ScrollBar h = g.scrollBar(Qt::Horizontal);
    // Scale: (200 + 200) / 65536 screen pixels per step.
    EXPECT_EQ(h.page, 32768);
    EXPECT_EQ(h.maximum, 32768);
    EXPECT_EQ(h.value, 16384);
    EXPECT_EQ(g.thumbAtOrigin(Qt::Horizontal), 16384);
    EXPECT_EQ(g.originAtThumb(Qt::Horizontal, 16384), 100);
    EXPECT_EQ(g.scrollBar(Qt::Vertical).value, 0);
    // Nothing to scroll: no bar.
    EXPECT_EQ(laidOut(100, 100, {200, 200}).scrollBar(Qt::Horizontal).maximum, 0);
    // A line is a picture pixel, at least one screen pixel.
    EXPECT_EQ(g.lineStep(), 1);
    EXPECT_EQ(laidOut(400, 400, {200, 200}, 350).lineStep(), 3);
    EXPECT_EQ(laidOut(400, 400, {200, 200}, 30).lineStep(), 1);
}

}  // namespace
