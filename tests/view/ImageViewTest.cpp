/*
 * Drives a TImageView widget with synthetic Qt mouse, wheel and key events and checks its zoom,
 * scrolling, selection tools, cursors and painted output. The helper functions build events at
 * client positions and deliver them straight to the viewport. Fixture gives each test a shown view
 * of a known client size holding a uniform grey picture. Delays and crawling outlines are advanced
 * by calling timerTick directly, so results do not depend on real timers; the auto-scroll test
 * alone waits on the clock. Painting is checked through renderTo, which fills a QImage the size of
 * the client.
 */
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QScrollBar>
#include <QtTest>
#include <cstring>

#include "imageproc/ImageProc.h"
#include "view/ImageView.h"
#include "core/SelectionRaster.h"
#include "view/ViewCursors.h"
#include "view/ZoomPropDialog.h"

using namespace vtl;

using vtl::TPoint;

namespace {

// Both the local and the global position are filled in, the global one through mapToGlobal, so
// view code that reads either sees the same point; sendEvent delivers at once, so the view's state
// can be checked on the next line.
void sendMouse(TImageView& v, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = {}) {
    QMouseEvent e(type, QPointF(pos), v.viewport()->mapToGlobal(QPointF(pos)), button, buttons, mods);
    QApplication::sendEvent(v.viewport(), &e);
}

// A press reports its button both as the trigger and as the only held button, as Qt does for a
// real press.
void press(TImageView& v, QPoint p, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton) {
    sendMouse(v, QEvent::MouseButtonPress, p, b, b, m);
}
// A move has no triggering button; the held buttons default to the left one, so a bare moveTo is a
// drag step, and hover checks must pass Qt::NoButton.
void moveTo(TImageView& v, QPoint p, Qt::KeyboardModifiers m = {}, Qt::MouseButtons held = Qt::LeftButton) {
    sendMouse(v, QEvent::MouseMove, p, Qt::NoButton, held, m);
}
// After a release no button is held any more, so the held set is empty.
void release(TImageView& v, QPoint p, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton) {
    sendMouse(v, QEvent::MouseButtonRelease, p, b, Qt::NoButton, m);
}
// The midpoint gives the view at least two move events before the release, with the same modifiers
// held throughout; for (60,60) to (70,65) it is (65,62), by integer division.
void drag(TImageView& v, QPoint a, QPoint b, Qt::KeyboardModifiers m = {}) {
    press(v, a, m);
    moveTo(v, (a + b) / 2, m);
    moveTo(v, b, m);
    release(v, b, m);
}
// A press and a release at one point with no modifiers; the selection tools treat this as a
// deselect.
void click(TImageView& v, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    press(v, p, {}, b);
    release(v, p, {}, b);
}
// The angle delta is vertical only and the pixel delta is empty; 120 is one standard wheel notch,
// and the sign picks the zoom direction in wheelStepsAboutThePointer.
void wheel(TImageView& v, QPoint p, int delta) {
    QWheelEvent e(QPointF(p), v.viewport()->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v.viewport(), &e);
}

// Every byte of each row is set to v, rowBytes included, so with three bytes per pixel each pixel
// becomes grey (v, v, v); the default 90 is the qRgb(90, 90, 90) the paint tests expect.
vtl::TImageBuffer uniform(int w, int h, std::uint8_t v = 90) {
    vtl::TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y) std::memset(img.scanline(y), v, img.rowBytes());
    return img;
}

// A view whose client area is exactly `client`, showing a w x h picture.
struct Fixture {
    TImageView v;
    // The resize comes first so the layout after imageReplaced uses the intended client;
    // imageReplaced must follow the assignment to the image buffer, and show makes scroll-bar
    // visibility and the viewport size real. Wheel zooming is turned on by default here.
    Fixture(int w, int h, QSize client = {200, 200}, bool wheelZoom = true) {
        v.resize(client);
        v.setMouseWheelZoom(wheelZoom);
        v.image() = uniform(w, h);
        v.imageReplaced();
        v.show();
    }
};

// Scans the whole mask, so a stray bit anywhere fails; bounds are inclusive, so maskIs(m, 10, 10,
// 20, 15) expects exactly 11 x 6 = 66 set bits.
bool maskIs(const vtl::TSelectionMask& m, int x0, int y0, int x1, int y1) {
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            if (m.isSet(x, y) != (x >= x0 && x <= x1 && y >= y0 && y <= y1)) return false;
    return true;
}

}  // namespace

class ImageViewTest : public QObject {
    Q_OBJECT

private slots:
    // At 100 % a 100 x 60 picture in a 200 x 200 client is centred at ((200 - 100) / 2, (200 - 60)
    // / 2) = (50, 70) and nothing scrolls; at 400 % it no longer fits, so both bars appear and the
    // offset drops to zero.
    void layoutCentresSmallPicturesAndScrollsLargeOnes() {
        Fixture f(100, 60);
        QCOMPARE(f.v.offset(), QPoint(50, 70));
        QCOMPARE(f.v.visibleSize(), QSize(100, 60));
        QCOMPARE(f.v.maxOrigin(), QPoint(0, 0));
        QVERIFY(!f.v.horizontalScrollBar()->isVisible());
        f.v.setZoom(400);
        QCOMPARE(f.v.displayedSize(), QSize(400, 240));
        QCOMPARE(f.v.offset(), QPoint(0, 0));
        QVERIFY(f.v.horizontalScrollBar()->isVisible());
        QVERIFY(f.v.verticalScrollBar()->isVisible());
        const QSize client = f.v.viewport()->size();
        // The scroll limit counts half a picture pixel extra: 100.5 x 4 = 402 screen columns,
        // minus the viewport width, which the visible bars have already narrowed.
        QCOMPARE(f.v.maxOrigin(), QPoint(int(100.5 * 4) - client.width(), int(60.5 * 4) - client.height()));
        // The bar range is scaled to a fixed 65536 steps rather than to screen pixels.
        QCOMPARE(f.v.horizontalScrollBar()->maximum() + f.v.horizontalScrollBar()->pageStep(), 65536);
        // The new origin is clamped by the old zoom's maximum, 0 here; from
        // then on the centre pixel stays in the centre.
        QCOMPARE(f.v.origin(), QPoint(0, 0));
        f.v.setOrigin(100, 20);
        // Screen column at the viewport's centre, taken back into picture columns at 400 %; it is
        // computed before the zoom changes.
        const int cx = (client.width() / 2 + 100) * 100 / 400;  // picture column in the centre
        f.v.setZoom(500);
        // ... snapped down to the first screen pixel of its picture pixel.
        QCOMPARE(f.v.origin().x(), int(cx * 5.0 - client.width() / 2) / 5 * 5);
        // Above 100 % the origin snaps to the start of a picture pixel.
        f.v.setZoom(300);
        // At 300 % column 7 lies in picture pixel 7 / 3 = 2, whose first screen column is 6;
        // vertically 60 rows give 181 screen rows, which fit, so y is clamped to 0.
        f.v.setOrigin(7, 7);
        QCOMPARE(f.v.origin(), QPoint(6, 0));  // 181 rows fit: nothing to scroll vertically
        // Origin x 6 is picture column 2; the 3 screen rows of centring above the picture give -3
        // / 3 = -1.
        QCOMPARE(f.v.clientToImage({0, 0}), QPoint(2, -1));  // 3 rows of centring above
        // Back at 100 % the picture fits again, so the maximum and the clamped origin both return
        // to zero.
        f.v.setZoom(100);
        QCOMPARE(f.v.maxOrigin(), QPoint(0, 0));
        QCOMPARE(f.v.origin(), QPoint(0, 0));
    }

    // Zero, negative and NaN zooms are all refused, leaving 100 %; no outline delay is counted at
    // start, and any accepted zoom change arms a two-tick outline delay.
    void zeroNegativeAndEqualZoomsAreIgnored() {
        Fixture f(50, 50);
        f.v.setZoom(0);
        f.v.setZoom(-5);
        f.v.setZoom(std::nan(""));
        QCOMPARE(f.v.zoom(), 100.0);
        QCOMPARE(f.v.outlineDelay(), 0);
        f.v.setZoom(150);
        QCOMPARE(f.v.outlineDelay(), 2);
        QCOMPARE(f.v.filterDelay(), 0);  // no delayed filter
        f.v.setZoomFilter(vtl::rfBilinear);
        // With a zoom filter set and delayed filtering on, a zoom change arms a four-tick filter
        // delay as well.
        f.v.setDelayZoomFilter(true);
        f.v.setZoom(120);
        QCOMPARE(f.v.filterDelay(), 4);
        // Four ticks clear both counters, since the outline delay was only two.
        for (int i = 0; i < 4; ++i) f.v.timerTick();
        QCOMPARE(f.v.filterDelay(), 0);
        QCOMPARE(f.v.outlineDelay(), 0);
        // A zoom whose displayed size would not fit 32 bits is refused.
        f.v.setZoom(1e10);
        QCOMPARE(f.v.zoom(), 120.0);
        f.v.setZoom(1e6);  // 500000 screen pixels: still fine
        QCOMPARE(f.v.displayedSize(), QSize(500000, 500000));
    }

    void fitUsesTheWholeClient() {
        Fixture f(1000, 750, {800, 600});
        // Width and height give the same factor: 800 / 1000 = 600 / 750 = 0.8, hence 80 %.
        f.v.Fit();
        QCOMPARE(f.v.zoom(), 80.0);
        QCOMPARE(f.v.visibleSize(), QSize(800, 600));
        QCOMPARE(f.v.maxOrigin(), QPoint(0, 0));
    }

    void wheelStepsAboutThePointer() {
        struct Case {
            double start;
            int delta;
            double want;
        };
        // A positive delta lowers the zoom and a negative one raises it: 100 goes to 92 or 108 and
        // 300 goes to 276; small zooms stay whole, so 6 drops to 5 and 1 cannot drop but rises to
        // 2.
        const Case cases[] = {{100, 120, 92}, {100, -120, 108}, {1, 120, 1}, {1, -120, 2}, {300, 120, 276}, {6, 120, 5}};
        for (const Case& c : cases) {
            Fixture f(100, 100);
            f.v.setZoom(c.start);
            wheel(f.v, {100, 100}, c.delta);
            QCOMPARE(f.v.zoom(), c.want);
        }
        // Without wheel zooming (the view's own default) the wheel leaves the zoom alone.
        Fixture g(100, 100, {200, 200}, false);
        wheel(g.v, {100, 100}, 120);
        QCOMPARE(g.v.zoom(), 100.0);
    }

    void zoomToolStepsBothWays() {
        Fixture f(100, 100);
        f.v.setMouseInteract(mi(miZoom) | mi(miScroll));
        f.v.setZoom(30);
        QList<double> up;
        for (int i = 0; i < 5; ++i) {
            // Each click hits the picture centre as the view currently maps it, so re-centring
            // after every step keeps the target on the picture.
            click(f.v, f.v.imageToClient({50, 50}));
            up << f.v.zoom();
        }
        // The left button climbs from 30 through a fixed list of steps; the right button below
        // descends it and stops at 2.
        QCOMPARE(up, (QList<double>{33, 50, 75, 100, 200}));
        f.v.setZoom(150);
        QList<double> down;
        for (int i = 0; i < 9; ++i) {
            click(f.v, f.v.imageToClient({50, 50}), Qt::RightButton);
            down << f.v.zoom();
        }
        QCOMPARE(down, (QList<double>{100, 75, 50, 33, 25, 10, 5, 2, 2}));
        // No upper limit on this path.
        f.v.setZoom(2500);
        // At 2500 %, above the last listed step, the left button adds 100.
        click(f.v, {100, 100});
        QCOMPARE(f.v.zoom(), 2600.0);
    }

    void zoomToolClickBesideASmallPictureDoesNotZoom() {
        Fixture f(40, 40);
        f.v.setMouseInteract(mi(miZoom) | mi(miScroll));
        // The 40 x 40 picture sits at offset (80, 80), so client (10, 10) is outside it; the press
        // and release then map to different picture points, and the zoom is left alone.
        click(f.v, {10, 10});  // the press is clamped into the picture, the release is not
        QCOMPARE(f.v.zoom(), 100.0);
    }

    void zoomToolBringsTheClickedPointToTheCentre() {
        Fixture f(400, 400);
        f.v.setMouseInteract(mi(miZoom) | mi(miScroll));
        f.v.setZoom(200);
        f.v.setOrigin(0, 0);
        // At 200 % with origin zero, client (20, 30) is picture (10, 15), which lies at screen
        // (30, 45) at 300 %; the new origin centres it, clamped at zero.
        click(f.v, {20, 30});  // image pixel (10, 15)
        QCOMPARE(f.v.zoom(), 300.0);
        const QSize c = f.v.viewport()->size();
        QCOMPARE(f.v.origin(), QPoint(std::max(0, 30 - c.width() / 2), std::max(0, 45 - c.height() / 2)));
    }

    void handToolPansAndClamps() {
        Fixture f(400, 400);
        f.v.setMouseInteract(mi(miScroll));
        f.v.setViewCursor(vtl::view::crHand);
        f.v.setOrigin(100, 100);
        press(f.v, {100, 100});
        // The hand cursor stays shown while the button is held.
        QCOMPARE(f.v.shownCursor(), int(vtl::view::crHand));
        // The pointer moved by (-20, +30), so the origin moves the other way, from (100, 100) to
        // (120, 70).
        moveTo(f.v, {80, 130});
        QCOMPARE(f.v.origin(), QPoint(120, 70));
        // A far drag clamps each axis on its own: x to the maximum, y to zero.
        moveTo(f.v, {-900, 900});
        QCOMPARE(f.v.origin(), QPoint(f.v.maxOrigin().x(), 0));
        release(f.v, {-900, 900});
        QCOMPARE(f.v.origin(), QPoint(f.v.maxOrigin().x(), 0));
        // The right button does nothing.
        press(f.v, {50, 50}, {}, Qt::RightButton);
        moveTo(f.v, {150, 150}, {}, Qt::RightButton);
        release(f.v, {150, 150}, {}, Qt::RightButton);
        QCOMPARE(f.v.origin(), QPoint(f.v.maxOrigin().x(), 0));
    }

    void rectangleToolSelectsInclusivePixels() {
        Fixture f(100, 100);  // offset (50, 50) at 100 %
        QSignalSpy changed(&f.v, &TImageView::selectionChanged);
        // Offset (50, 50): client (60, 60) to (70, 65) is picture (10, 10) to (20, 15), both ends
        // included; the outline's far corner is one past them, (21, 16), and the signal fires once
        // per drag.
        drag(f.v, {60, 60}, {70, 65});
        const auto& v = f.v.selection().outline.vertices;
        QCOMPARE(v.size(), std::size_t(4));
        QCOMPARE(v[0], (TPoint{10, 10}));
        QCOMPARE(v[2], (TPoint{21, 16}));
        QVERIFY(f.v.selected());
        QVERIFY(maskIs(f.v.selection().mask, 10, 10, 20, 15));
        QCOMPARE(changed.count(), 1);
        // At 200 % the same picture pixels come from twice the distance.
        f.v.setZoom(200);
        QVERIFY(maskIs(f.v.selection().mask, 10, 10, 20, 15));  // zooming keeps the selection
        // imageToClient gives the first screen pixel of a picture pixel, so at 200 % the drag
        // covers twice the client distance for the same picture pixels.
        const QPoint a = f.v.imageToClient({30, 30}), b = f.v.imageToClient({35, 40});
        drag(f.v, a, b);
        QVERIFY(maskIs(f.v.selection().mask, 30, 30, 35, 40));
        // Alt: a square in picture pixels.
        drag(f.v, f.v.imageToClient({10, 10}), f.v.imageToClient({20, 12}), Qt::AltModifier);
        QVERIFY(maskIs(f.v.selection().mask, 10, 10, 20, 20));
    }

    void polygonAltSnapsToStraightLines() {
        Fixture f(100, 100);
        f.v.setMouseInteract(mi(miSelectPolygon));
        click(f.v, {60, 60});
        // Client (100, 64) is picture (50, 14); with Alt the nearly level segment is snapped to
        // the previous vertex's row 10.
        press(f.v, {100, 64}, Qt::AltModifier);  // nearly level: snapped to the vertex's row
        release(f.v, {100, 64}, Qt::AltModifier);
        click(f.v, {100, 100});
        // The double-click on the last point closes the polygon without adding a fourth vertex, as
        // the count of 3 shows.
        sendMouse(f.v, QEvent::MouseButtonDblClick, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        release(f.v, {100, 100});
        const auto& v = f.v.selection().outline.vertices;
        QCOMPARE(v.size(), std::size_t(3));
        QCOMPARE(v[1], (TPoint{50, 10}));
    }

    void pressAndReleaseInPlaceDeselects() {
        // Both the rectangle and the ellipse tool are checked; client (120, 120) is on the picture
        // but away from the selection.
        for (TMouseInteract modes : {mi(miSelect), mi(miSelectCircle)}) {
            Fixture f(100, 100);
            f.v.setMouseInteract(modes);
            drag(f.v, {60, 60}, {90, 90});
            QVERIFY(f.v.selected());
            click(f.v, {120, 120});
            QVERIFY(!f.v.selected());
            QVERIFY(f.v.selection().mask.empty());
            QVERIFY(f.v.selection().outline.vertices.empty());
        }
    }

    void shiftAddsASecondRectangle() {
        Fixture f(100, 100);
        drag(f.v, {55, 55}, {60, 60});
        // Shift adds the second rectangle to the first: picture 30 to 40 by 30 to 35 joins 5 to 10
        // by 5 to 10, and the mask keeps bits of both.
        drag(f.v, {80, 80}, {90, 85}, Qt::ShiftModifier);
        const auto& m = f.v.selection().mask;
        QVERIFY(m.isSet(7, 7) && m.isSet(35, 33));
        QCOMPARE(f.v.selection().outline.vertices.size(), std::size_t(9));
        // Without Shift a new drag replaces everything with picture 70 to 80 by 70 to 75.
        drag(f.v, {120, 120}, {130, 125});
        QVERIFY(maskIs(f.v.selection().mask, 70, 70, 80, 75));
    }

    void ellipseToolMatchesItsPolygon() {
        Fixture f(100, 100);
        f.v.setMouseInteract(mi(miSelectCircle));
        // Client (100, 100) is picture (50, 50); that pixel must be inside and (50, 63) outside.
        drag(f.v, {100, 100}, {120, 112});
        const auto& v = f.v.selection().outline.vertices;
        QCOMPARE(int(v.size()), 18);  // trunc(2 pi 12) div 4
        vtl::TSelectionMask ref(100, 100);
        // The mask must equal a rasterisation of the ellipse's own outline, so the outline and the
        // fill cannot disagree.
        vtl::rasterizePolygon(v.data(), v.size(), ref);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) QCOMPARE(f.v.selection().mask.isSet(x, y), ref.isSet(x, y));
        QVERIFY(f.v.selection().mask.isSet(50, 50));
        QVERIFY(!f.v.selection().mask.isSet(50, 63));
    }

    void polygonToolClicksAndDoubleClickCloses() {
        Fixture f(100, 100);
        f.v.setMouseInteract(mi(miSelectPolygon));
        click(f.v, {60, 60});
        QVERIFY(f.v.drawingPolygon());
        moveTo(f.v, {80, 60}, {}, Qt::NoButton);
        // grab paints the view while a polygon is still open, so the rubber band's drawing code
        // runs.
        f.v.grab();  // paints the rubber band
        click(f.v, {90, 60});
        click(f.v, {90, 90});
        press(f.v, {60, 90});
        release(f.v, {60, 90});
        sendMouse(f.v, QEvent::MouseButtonDblClick, {60, 90}, Qt::LeftButton, Qt::LeftButton);
        release(f.v, {60, 90});
        QVERIFY(!f.v.drawingPolygon());
        QCOMPARE(f.v.selection().outline.vertices.size(), std::size_t(4));
        // Vertices at picture 10 and 40 fill 10 to 39: the polygon's far edges are not filled.
        QVERIFY(maskIs(f.v.selection().mask, 10, 10, 39, 39));
        // Changing the tool closes a polygon still being drawn.
        click(f.v, {52, 52});  // clear of the corner grip
        click(f.v, {95, 52});
        click(f.v, {95, 95});
        f.v.setMouseInteract(mi(miSelect));
        QVERIFY(!f.v.drawingPolygon());
        QVERIFY(f.v.selection().mask.isSet(40, 6));
        QVERIFY(f.v.selection().mask.isSet(6, 6));
        QVERIFY(!f.v.selection().mask.isSet(5, 6));
        QVERIFY(!f.v.selection().mask.isSet(10, 40));
    }

    void magicWandOnUniformAndOneBitPictures() {
        Fixture f(60, 40);
        f.v.setMouseInteract(mi(miSelectMagicWand));
        click(f.v, f.v.imageToClient({30, 20}));
        // A uniform picture lets the wand take every pixel, 0 to 59 by 0 to 39.
        QVERIFY(maskIs(f.v.selection().mask, 0, 0, 59, 39));
        // After the wand finishes, the shown cursor is the view cursor again and no application
        // override cursor remains.
        QCOMPARE(f.v.shownCursor(), f.v.viewCursor());
        QVERIFY(!QApplication::overrideCursor());

        Fixture g(60, 40);
        // A one-bit picture gives the wand nothing to select.
        g.v.image() = vtl::TImageBuffer(60, 40, vtl::PixelFormat::Bw1);
        g.v.imageReplaced();
        g.v.setMouseInteract(mi(miSelectMagicWand));
        click(g.v, g.v.imageToClient({30, 20}));
        QVERIFY(!g.v.selected());
        // Outside the picture nothing happens either.
        click(f.v, {2, 2});
        QVERIFY(maskIs(f.v.selection().mask, 0, 0, 59, 39));
    }

    void gripsResizeAndMirror() {
        Fixture f(100, 100);
        // The outline's right edge is one past column 20: 50 + 21 = client 71, which is where the
        // edge grip sits.
        drag(f.v, {60, 60}, {70, 80});  // columns 10..20, rows 10..30; right edge at client 71
        moveTo(f.v, {71, 70}, {}, Qt::NoButton);
        QCOMPARE(f.v.shownCursor(), int(vtl::view::crSizeWE));
        moveTo(f.v, {71, 79}, {}, Qt::NoButton);
        QCOMPARE(f.v.shownCursor(), int(vtl::view::crSizeNWSE));
        moveTo(f.v, {65, 70}, {}, Qt::NoButton);
        QCOMPARE(f.v.shownCursor(), int(vtl::view::crMove));
        // With Shift held no move cursor is shown, because a drag there would add a new rectangle
        // instead.
        moveTo(f.v, {65, 70}, Qt::ShiftModifier, Qt::NoButton);
        QCOMPARE(f.v.shownCursor(), f.v.viewCursor());
        moveTo(f.v, {20, 20}, {}, Qt::NoButton);
        QCOMPARE(f.v.shownCursor(), f.v.viewCursor());

        // Right edge dragged to column 30.
        press(f.v, {71, 70});
        moveTo(f.v, {80, 70});
        release(f.v, {80, 70});
        QVERIFY(maskIs(f.v.selection().mask, 10, 10, 30, 30));
        // Dragged across the left side: the grip turns into the left one.
        press(f.v, {81, 70});
        moveTo(f.v, {55, 70});
        release(f.v, {55, 70});
        QVERIFY(maskIs(f.v.selection().mask, 5, 10, 10, 30));
        // A corner pulled beyond the picture stops at its edge.
        const QPoint br = f.v.imageToClient({11, 31});
        press(f.v, br);
        moveTo(f.v, {199, 199});
        release(f.v, {199, 199});
        QVERIFY(maskIs(f.v.selection().mask, 5, 10, 99, 99));
    }

    void movingStaysInsideThePicture() {
        Fixture f(100, 100);
        drag(f.v, {60, 60}, {70, 80});
        // Moving keeps the 11 x 21 size and clamps the top-left corner at (0, 0).
        press(f.v, {65, 70});
        moveTo(f.v, {5, 62});
        moveTo(f.v, {0, 0});
        release(f.v, {0, 0});
        QVERIFY(maskIs(f.v.selection().mask, 0, 0, 10, 20));
        // A wand selection moves its mask bits with it.
        Fixture g(20, 20);
        g.v.image() = uniform(20, 20, 200);
        for (int y = 5; y < 8; ++y)
            for (int x = 5; x < 9; ++x) g.v.image().scanline(y)[3 * x] = 0;
        g.v.imageReplaced();
        g.v.setMouseInteract(mi(miSelectMagicWand));
        click(g.v, g.v.imageToClient({6, 6}));
        QVERIFY(maskIs(g.v.selection().mask, 5, 5, 8, 7));
        press(g.v, g.v.imageToClient({6, 6}));
        // A shift of (24, 24) is clamped so the 4 x 3 block ends at the picture's edge: 20 - 4 =
        // 16 and 20 - 3 = 17.
        moveTo(g.v, g.v.imageToClient({30, 30}));
        release(g.v, g.v.imageToClient({30, 30}));
        QVERIFY(maskIs(g.v.selection().mask, 16, 17, 19, 19));
    }

    void selectionVanishesWhenThePictureChangesSize() {
        Fixture f(100, 100);
        drag(f.v, {60, 60}, {70, 65});
        // Resizing the view's document clears the selection and rebuilds an empty mask at the new
        // width.
        vtl::TImageProc(f.v.document()).ResizeCanvas(120, 100);
        QVERIFY(!f.v.selected());
        QCOMPARE(f.v.selection().mask.width(), 120);
        QVERIFY(f.v.selection().mask.empty());
    }

    void paintingShowsPixelsChessboardAndOutline() {
        Fixture f(4, 2, {64, 64});
        f.v.setBackgroundStyle(bsChessboard);
        auto& img = f.v.image();
        img.scanline(0)[0] = 255;        // (0,0) blue
        img.scanline(1)[3 * 3 + 2] = 255;  // (3,1) red
        // 4 x 2 pixels at 400 % are 16 x 8 screen pixels, centred in 64 x 64 at ((64 - 16) / 2,
        // (64 - 8) / 2) = (24, 28); picture (0, 0) covers screen 24 to 27, and (3, 1) covers x 36
        // to 39, y 32 to 35.
        f.v.setZoom(400);  // 16 x 8 screen pixels, offset (24, 28)
        QImage out;
        f.v.renderTo(out);
        QCOMPARE(out.size(), QSize(64, 64));
        // Byte 0 at 255 shows as blue (90, 90, 255), so pixels are stored blue first; byte 2 shows
        // as red.
        QCOMPARE(out.pixel(24, 28), qRgb(90, 90, 255));
        QCOMPARE(out.pixel(27, 31), qRgb(90, 90, 255));
        QCOMPARE(out.pixel(28, 28), qRgb(90, 90, 90));
        QCOMPARE(out.pixel(39, 35), qRgb(255, 90, 90));
        QCOMPARE(out.pixel(0, 0), qRgb(255, 255, 255));
        QVERIFY(out.pixel(16, 0) != qRgb(255, 255, 255));  // the other square colour
        // A rectangle's dashes lie on its outermost pixels: 4 black, 4 white.
        Fixture g(100, 100);
        // Picture 10 to 70 by 10 to 40: the top edge lies on client row 60 and the bottom on
        // client row 90.
        drag(g.v, {60, 60}, {120, 90});
        QImage o;
        g.v.renderTo(o);
        // Between the grips; the count starts at the corner on every edge.
        for (int i = 6; i < 24; ++i) QCOMPARE(o.pixel(60 + i, 60), (i / 4) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        for (int i = 6; i < 24; ++i) QCOMPARE(o.pixel(120 - i, 90), (i / 4) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        QCOMPARE(o.pixel(75, 75), qRgb(90, 90, 90));
        // Raising the tool (hiding) removes the outline; the selection stays.
        g.v.hideSelection();
        g.v.renderTo(o);
        QCOMPARE(o.pixel(62, 62), qRgb(90, 90, 90));
        QVERIFY(g.v.selected());
    }

    void maskOutlineWaitsAfterZoomAndCrawls() {
        Fixture f(40, 40);
        f.v.image() = uniform(40, 40, 200);
        for (int y = 10; y < 20; ++y)
            for (int x = 10; x < 20; ++x) f.v.image().scanline(y)[3 * x] = 0;
        f.v.imageReplaced();
        f.v.setMouseInteract(mi(miSelectMagicWand));
        click(f.v, f.v.imageToClient({12, 12}));
        // A wand selection starts the view's timer, which makes the outline crawl.
        QVERIFY(f.v.timerActive());
        // Picture (10, 14) is on the block's left edge, so its screen pixel carries the black or
        // white outline.
        const QPoint edge = f.v.imageToClient({10, 14});
        QImage a;
        f.v.renderTo(a);
        const QRgb before = a.pixel(edge);
        QVERIFY(before == qRgb(0, 0, 0) || before == qRgb(255, 255, 255));
        QCOMPARE(a.pixel(f.v.imageToClient({15, 15})), qRgb(200, 200, 0));  // inside: picture
        // Four ticks move the bands by four pixels: the colour flips.
        for (int i = 0; i < 4; ++i) f.v.timerTick();
        f.v.renderTo(a);
        QVERIFY(a.pixel(edge) != before);
        // A zoom change re-arms the two-tick outline delay, during which the outline is not drawn.
        f.v.setZoom(50);
        QCOMPARE(f.v.outlineDelay(), 2);
        f.v.renderTo(a);
        const QPoint e2 = f.v.imageToClient({10, 14});
        QCOMPARE(a.pixel(e2), qRgb(200, 200, 0));  // hidden during the delay
        f.v.timerTick();
        f.v.timerTick();
        f.v.renderTo(a);
        QVERIFY(a.pixel(e2) == qRgb(0, 0, 0) || a.pixel(e2) == qRgb(255, 255, 255));
    }

    void filteredPaintingUsesTheResampler() {
        Fixture f(8, 8, {64, 64});
        auto& img = f.v.image();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) std::memset(img.scanline(y) + 3 * x, x < 4 ? 0 : 255, 3);
        f.v.setZoom(800);
        QImage plain;
        f.v.renderTo(plain);
        f.v.setZoomFilter(vtl::rfBilinear);
        QImage smooth;
        f.v.renderTo(smooth);
        // Nearest neighbour gives a hard edge; the filter gives greys near it.
        QCOMPARE(qRed(plain.pixel(30, 30)), 0);
        QCOMPARE(qRed(plain.pixel(33, 30)), 255);
        int greys = 0;
        // Only the filtered rendering may show values strictly between 0 and 255 in the band
        // around the edge.
        for (int x = 20; x < 44; ++x) greys += qRed(smooth.pixel(x, 30)) > 0 && qRed(smooth.pixel(x, 30)) < 255;
        QVERIFY(greys > 0);
    }

    void mouseModeCombinations() {
        TImageView v;
        const struct {
            // Each case sets a starting mode, then a combination, and expects the mode the view
            // keeps; the table records which tools may be combined with zoom or scroll and which
            // one wins when they clash.
            TMouseInteract from, set, want;
        } cases[] = {
            {mi(miSelect), mi(miZoom) | mi(miScroll), mi(miZoom) | mi(miScroll)},
            {mi(miScroll), mi(miScroll) | mi(miSelect), mi(miScroll)},
            {mi(miSelect), mi(miSelect) | mi(miSelectPolygon), mi(miSelect)},
            {mi(miSelect), mi(miSelectPolygon) | mi(miZoom), mi(miSelectPolygon)},
            {mi(miSelect), mi(miZoom) | mi(miSelectMagicWand) | mi(miSelectCircle), mi(miZoom) | mi(miSelectCircle)},
            {mi(miSelect), mi(miZoom) | mi(miSelectMagicWand), mi(miZoom)},
            {mi(miZoom) | mi(miScroll), mi(miZoom), mi(miZoom)},  // only removes: kept as given
        };
        for (const auto& c : cases) {
            v.setMouseInteract(c.from);
            v.setMouseInteract(c.set);
            QCOMPARE(v.MouseInteract(), c.want);
        }
    }

    void shiftShowsTheAddCursor() {
        Fixture f(50, 50);
        f.v.setViewCursor(vtl::view::crSelect);
        // With the select cursor, Shift shows its add variant; with the hand cursor Shift changes
        // nothing.
        QTest::keyPress(&f.v, Qt::Key_Shift);
        QCOMPARE(f.v.shownCursor(), int(vtl::view::crSelectAdd));
        QTest::keyRelease(&f.v, Qt::Key_Shift);
        QCOMPARE(f.v.shownCursor(), int(vtl::view::crSelect));
        f.v.setViewCursor(vtl::view::crHand);
        QTest::keyPress(&f.v, Qt::Key_Shift);
        QCOMPARE(f.v.shownCursor(), int(vtl::view::crHand));
        QTest::keyRelease(&f.v, Qt::Key_Shift);
        // Every cursor number in the declared range must give a cursor with a non-null pixmap.
        for (int n = vtl::view::kFirstCursor; n <= vtl::view::kLastCursor; ++n)
            QVERIFY(!vtl::view::cursorFor(n).pixmap().isNull());
    }

    void autoScrollWhileDraggingOutside() {
        Fixture f(400, 400);
        f.v.setZoom(100);
        f.v.setOrigin(0, 0);
        const int right = f.v.viewport()->width() - 1;
        press(f.v, {50, 50});
        // The held pointer stays 30 pixels right of the viewport, and the view keeps scrolling on
        // its timer; the check waits up to two seconds for the origin to reach 60.
        moveTo(f.v, {right + 30, 100});
        QTRY_VERIFY_WITH_TIMEOUT(f.v.origin().x() >= 60, 2000);
        release(f.v, {right + 30, 100});
        // The press pixel stayed where it was in the picture; the far side followed the scroll.
        const auto& v = f.v.selection().outline.vertices;
        // The start vertex stays at picture column 50 (origin 0, no offset, since 400 pixels do
        // not fit), while the far vertex moved past the old right edge with the scroll.
        QCOMPARE(v[0].x, 50);
        QVERIFY(v[1].x > right + 1);
    }

    void zoomPropertiesDialog() {
        TfZProp d;
        QCOMPARE(d.windowTitle(), QStringLiteral("缩变属性"));
        // The filter combo holds 12 fixed entries, not editable, and setFilter and filter
        // round-trip the chosen value.
        QCOMPARE(d.ComboBox1->count(), 12);
        QCOMPARE(d.ComboBox1->itemText(11), QStringLiteral("Bicubic"));
        QVERIFY(!d.ComboBox1->isEditable());
        QVERIFY(!d.CheckBox1->isChecked());
        d.setFilter(vtl::rfLanczos3);
        QCOMPARE(d.filter(), vtl::rfLanczos3);
    }
};

// QTEST_MAIN builds the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(ImageViewTest)
#include "ImageViewTest.moc"
