/*
 * Draws the toolbar icons in code as 16x16 pictures keyed by button object name, so no image files
 * are needed. toolIcon looks the name up in a static table of plain function pointers, prepares a
 * transparent antialiased pixmap with a 1-pixel black pen, and hands the painter to the drawing
 * function. Each drawing function sets only the pen or brush it needs; the rest stay as toolIcon
 * or an earlier step in the same function left them. A name not in the table gives a null QIcon.
 */
#include "app/ToolIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vtl {

namespace {

using Draw = void (*)(QPainter&);

// The outline cuts the top-right corner from (10,1) to (13,4); the two lines then draw the fold.
void page(QPainter& p) {
    QPainterPath path;
    path.moveTo(3, 1);
    path.lineTo(10, 1);
    path.lineTo(13, 4);
    path.lineTo(13, 15);
    path.lineTo(3, 15);
    path.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
}
// The tab on top reuses the body's brush and the default black outline.
void folder(QPainter& p) {
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(1, 4, 13, 10);
    p.drawRect(1, 2, 5, 2);
}
void disk(QPainter& p) {
    p.setBrush(QColor(40, 70, 160));
    p.drawRect(1, 1, 14, 14);
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 8, 5);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(4, 9, 8, 6);
}
// The blades cross at (8,7). The brush is cleared so the two rings stay hollow.
void scissors(QPainter& p) {
    p.drawLine(4, 1, 10, 10);
    p.drawLine(12, 1, 6, 10);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(2, 10, 5, 5);
    p.drawEllipse(9, 10, 5, 5);
}
// Both sheets are white, so the second one, drawn later, hides the part of the first it overlaps.
void copy(QPainter& p) {
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 8, 10);
    p.drawRect(6, 5, 8, 10);
}
void paste(QPainter& p) {
    p.setBrush(QColor(180, 130, 70));
    p.drawRect(2, 2, 10, 13);
    p.setBrush(Qt::white);
    p.drawRect(6, 6, 8, 9);
    p.setBrush(QColor(120, 120, 120));
    p.drawRect(5, 1, 4, 3);
}
// A ten-vertex closed path forms a five-pointed star.
void effects(QPainter& p) {
    p.setBrush(QColor(250, 210, 40));
    QPainterPath star;
    star.moveTo(8, 1);
    star.lineTo(10, 6);
    star.lineTo(15, 6);
    star.lineTo(11, 9);
    star.lineTo(13, 15);
    star.lineTo(8, 11);
    star.lineTo(3, 15);
    star.lineTo(5, 9);
    star.lineTo(1, 6);
    star.lineTo(6, 6);
    star.closeSubpath();
    p.drawPath(star);
}
// Each disc is painted over the ones before it where they overlap.
void colors(QPainter& p) {
    p.setBrush(QColor(230, 40, 40));
    p.drawEllipse(1, 1, 8, 8);
    p.setBrush(QColor(40, 180, 40));
    p.drawEllipse(7, 1, 8, 8);
    p.setBrush(QColor(40, 60, 230));
    p.drawEllipse(4, 6, 8, 8);
}
// The selection tools use a dashed pen and no brush, so only the outline shows.
void rectSel(QPainter& p) {
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(2, 3, 12, 10);
}
void polySel(QPainter& p) {
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygon({QPoint(2, 12), QPoint(5, 2), QPoint(14, 5), QPoint(11, 14)}));
}
void ellipseSel(QPainter& p) {
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(1, 3, 14, 10);
}
// The 2-pixel pen draws the handle; the 1-pixel pen then draws a cross centred at (12,4).
void wand(QPainter& p) {
    p.setPen(QPen(QColor(90, 50, 20), 2));
    p.drawLine(2, 14, 10, 6);
    p.setPen(QPen(QColor(250, 200, 0), 1));
    p.drawLine(12, 1, 12, 7);
    p.drawLine(9, 4, 15, 4);
}
// The fingers at x = 4, 6, 8 and 10 are drawn after the palm, so they overlap it.
void hand(QPainter& p) {
    p.setBrush(QColor(250, 220, 180));
    p.drawRoundedRect(3, 6, 10, 9, 3, 3);
    for (int x : {4, 6, 8, 10}) p.drawRoundedRect(x, 1, 2, 7, 1, 1);
}
void zoom(QPainter& p) {
    p.setBrush(QColor(220, 240, 255));
    p.drawEllipse(1, 1, 10, 10);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(10, 10, 15, 15);
}
void undo(QPainter& p) {
    p.setPen(QPen(QColor(30, 90, 200), 2));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree. The arc starts at the top (90°) and runs 200°
    // clockwise, ending below and left of centre. The arrowhead then goes at the upper left.
    p.drawArc(3, 4, 11, 10, 90 * 16, -200 * 16);
    p.setBrush(QColor(30, 90, 200));
    p.drawPolygon(QPolygon({QPoint(1, 5), QPoint(6, 1), QPoint(6, 9)}));
}
// The half-pixel offset puts the 1-pixel antialiased outline on pixel centres. The pie from 90°
// spanning 180° counter-clockwise blackens the left half.
void windowLevel(QPainter& p) {
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    p.setBrush(Qt::black);
    p.drawPie(QRectF(2.5, 2.5, 11, 11), 90 * 16, 180 * 16);
}
// Four 6x6 squares at 1 and 9 on each axis form a 2x2 grid.
void thumbs(QPainter& p) {
    p.setBrush(QColor(120, 160, 220));
    for (int y : {1, 9})
        for (int x : {1, 9}) p.drawRect(x, y, 6, 6);
}

}  // namespace

QIcon toolIcon(const QString& buttonName) {
    // The function-local static table is built once, on the first call.
    static const QHash<QString, Draw> draws = {
        {QStringLiteral("SpeedButton1"), page},    {QStringLiteral("OpenBtn"), folder},
        {QStringLiteral("SaveBtn"), disk},         {QStringLiteral("CutBtn"), scissors},
        {QStringLiteral("CopyBtn"), copy},         {QStringLiteral("PasteBtn"), paste},
        {QStringLiteral("SpeedButton2"), effects}, {QStringLiteral("SpeedButton4"), colors},
        {QStringLiteral("SpeedButton5"), rectSel}, {QStringLiteral("SpeedButton8"), polySel},
        {QStringLiteral("SpeedButton9"), ellipseSel}, {QStringLiteral("SpeedButton10"), wand},
        {QStringLiteral("SpeedButton6"), hand},    {QStringLiteral("SpeedButton7"), zoom},
        {QStringLiteral("SpeedButton3"), undo},    {QStringLiteral("SpeedButton11"), thumbs},
        {QStringLiteral("WindowLevelBtn"), windowLevel},
    };
    // An unknown name yields nullptr here, so the caller gets an empty icon it can test with
    // isNull().
    const Draw d = draws.value(buttonName, nullptr);
    if (!d) return {};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    d(p);
    return QIcon(pm);
}

}  // namespace vtl
