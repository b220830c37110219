/*
 * Draws the view's cursors at run time on 32×32 transparent pixmaps instead of loading them from
 * resources. cursorFor() checks that the number lies in 1778..1795. It then paints that number
 * once through draw() and keeps the resulting QCursor in a function-local hash, so later calls
 * return the cached copy. draw() chooses the shape by number from small painting helpers and sets
 * the hot spot, which defaults to the centre pixel (15,15). windowLevelCursor() paints its own
 * pixmap once, in a static initializer.
 */
#include "view/ViewCursors.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vtl::view {
namespace {

// Side of every cursor pixmap. The centre used below, (15.5,15.5), puts one-pixel strokes on the
// middle of pixel 15 of this grid.
constexpr int kSize = 32;

// Black strokes with a white halo read on any picture.
void haloLine(QPainter& p, QPointF a, QPointF b) {
    // The 3-pixel white stroke goes first so that the 1-pixel black stroke lies on top of it,
    // leaving a white pixel on each side.
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(a, b);
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(a, b);
}

void crossHair(QPainter& p, QPointF c, int reach, bool gap) {
    const double g = gap ? 3 : 0;
    haloLine(p, {c.x() - reach, c.y()}, {c.x() - g, c.y()});
    haloLine(p, {c.x() + g, c.y()}, {c.x() + reach, c.y()});
    haloLine(p, {c.x(), c.y() - reach}, {c.x(), c.y() - g});
    haloLine(p, {c.x(), c.y() + g}, {c.x(), c.y() + reach});
}

// A 6-pixel horizontal bar, crossed by a vertical bar when plus is set. The selection cursors draw
// it at (25,25) to mark adding or subtracting.
void sign(QPainter& p, QPointF at, bool plus) {
    haloLine(p, {at.x() - 3, at.y()}, {at.x() + 3, at.y()});
    if (plus) haloLine(p, {at.x(), at.y() - 3}, {at.x(), at.y() + 3});
}

// A lens of radius 8 centred on (12,12), which draw() makes the hot spot. It has a thick
// round-capped handle to the lower right and a minus bar that becomes a plus when plus is set.
void magnifier(QPainter& p, bool plus) {
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 18), QPointF(27, 27));
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
    if (plus) p.drawLine(QPointF(12, 8), QPointF(12, 16));
}

void hand(QPainter& p) {
    QPainterPath path;
    path.moveTo(9, 28);
    path.lineTo(6, 18);
    path.lineTo(8, 16);
    path.lineTo(11, 19);
    path.lineTo(11, 7);
    path.quadTo(13, 5, 15, 7);
    path.lineTo(15, 15);
    path.lineTo(15, 5);
    path.quadTo(17, 3, 19, 5);
    path.lineTo(19, 15);
    path.lineTo(19, 7);
    path.quadTo(21, 5, 23, 7);
    path.lineTo(23, 16);
    path.lineTo(23, 10);
    path.quadTo(25, 8, 27, 10);
    path.lineTo(27, 21);
    path.lineTo(24, 28);
    path.closeSubpath();
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

// n is dir turned by 90 degrees. The triangle has its point at tip and its base 5 pixels back
// along dir, 8 pixels wide, which assumes dir has unit length.
void arrowHead(QPainter& p, QPointF tip, QPointF dir) {
    const QPointF n(-dir.y(), dir.x());
    QPolygonF head{tip, tip - dir * 5 + n * 4, tip - dir * 5 - n * 4};
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::black);
    p.drawPolygon(head);
}

void doubleArrow(QPainter& p, QPointF a, QPointF b) {
    haloLine(p, a, b);
    // d is scaled to unit length so the heads keep one size whatever the shaft length. The two
    // heads point outward, one from each end.
    QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    d /= len;
    arrowHead(p, b, d);
    arrowHead(p, a, -d);
}

struct Drawn {
    QPixmap pixmap;
    QPoint hot;
};

Drawn draw(int n) {
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // The selection and cross cursors are drawn without antialiasing, so their horizontal and
    // vertical arms stay one sharp pixel wide. The other shapes have diagonals or curves that are
    // smoothed.
    p.setRenderHint(QPainter::Antialiasing, n != crSelect && n != crSelectAdd && n != crSelectSub &&
                                               n != crSelect2 && n != crSelect2Add && n != crSelect2Sub &&
                                               n != crCross && n != crCross1);
    const QPointF c(15.5, 15.5);
    // This is the pixel under c. The cases whose working point lies elsewhere (magnifier, eraser,
    // pen tip) override it.
    QPoint hot(15, 15);
    switch (n) {
    case crZoomOut: magnifier(p, false); hot = {12, 12}; break;
    case crZoomIn: magnifier(p, true); hot = {12, 12}; break;
    case crCross: crossHair(p, c, 10, false); break;
    case crCross1: crossHair(p, c, 14, false); break;
    case crEraser:
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF{QPointF(4, 22), QPointF(16, 10), QPointF(26, 20), QPointF(14, 30)});
        hot = {6, 24};
        break;
    case crHand: hand(p); break;
    case crPen:
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF{QPointF(2, 29), QPointF(5, 22), QPointF(24, 3), QPointF(28, 7), QPointF(9, 26)});
        hot = {2, 29};
        break;
    case crSelect: crossHair(p, c, 9, true); break;
    case crSelectAdd: crossHair(p, c, 9, true); sign(p, {25, 25}, true); break;
    case crSelectSub: crossHair(p, c, 9, true); sign(p, {25, 25}, false); break;
    case crSelect2: crossHair(p, c, 12, false); break;
    case crSelect2Add: crossHair(p, c, 12, false); sign(p, {25, 25}, true); break;
    case crSelect2Sub: crossHair(p, c, 12, false); sign(p, {25, 25}, false); break;
    case crSizeNWSE: doubleArrow(p, {6, 6}, {25, 25}); break;
    case crSizeNESW: doubleArrow(p, {25, 6}, {6, 25}); break;
    case crSizeNS: doubleArrow(p, {15.5, 3}, {15.5, 28}); break;
    case crSizeWE: doubleArrow(p, {3, 15.5}, {28, 15.5}); break;
    case crMove:
        doubleArrow(p, {15.5, 3}, {15.5, 28});
        doubleArrow(p, {3, 15.5}, {28, 15.5});
        break;
    default: break;
    }
    return {pm, hot};
}

}  // namespace

QCursor cursorFor(int number) {
    // Numbers outside the range get the standard arrow and never enter the cache.
    if (number < kFirstCursor || number > kLastCursor) return QCursor(Qt::ArrowCursor);
    // Filled lazily: a number is drawn on its first request, and the stored QCursor is returned
    // from then on.
    static QHash<int, QCursor> cache;
    auto it = cache.find(number);
    if (it == cache.end()) {
        const Drawn d = draw(number);
        it = cache.insert(number, QCursor(d.pixmap, d.hot.x(), d.hot.y()));
    }
    return *it;
}

QCursor windowLevelCursor() {
    // The lambda runs once, on the first call; later calls return the same cursor.
    static const QCursor cursor = [] {
        QPixmap pm(kSize, kSize);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(15.5, 15.5);
        // Width to the sides, centre up and down.
        haloLine(p, {c.x() - 14, c.y()}, {c.x() - 9, c.y()});
        haloLine(p, {c.x() + 9, c.y()}, {c.x() + 14, c.y()});
        haloLine(p, {c.x(), c.y() - 14}, {c.x(), c.y() - 9});
        haloLine(p, {c.x(), c.y() + 9}, {c.x(), c.y() + 14});
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(c, 6.5, 6.5);
        p.setBrush(Qt::black);
        // Qt measures angles in sixteenths of a degree. Starting at 90° (the top) and sweeping
        // 180° counter-clockwise blackens the left half of the white disc.
        p.drawPie(QRectF(c.x() - 6.5, c.y() - 6.5, 13, 13), 90 * 16, 180 * 16);
        // Painting ends before the pixmap is handed to QCursor.
        p.end();
        return QCursor(pm, 15, 15);
    }();
    return cursor;
}

}  // namespace vtl::view
