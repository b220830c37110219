/*
 * Draws the File menu's left side strip. TSideStripMenu reserves the strip with a left contents
 * margin, lets the menu paint itself, then paints File1PaintBar's gradient and picture over that
 * margin.
 */
#include "app/FileMenuStrip.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>

namespace vtl {

void File1PaintBar(QPainter& p, const QRect& r, const QImage& bars) {
    const qint64 h = r.height();
    int top = r.top();
    for (int i = 0; i < 256; ++i) {
        // Rounding multiply-divide, as MulDiv does.
        const qint64 num = static_cast<qint64>(i + 1) * h;
        // Band i ends at round((i+1)·h/256). With h = 100, band 0 gives (100+128)/256 = 0, so it
        // gets no rows and is skipped below.
        const int bottom = r.top() + static_cast<int>((num + 128) / 256);
        if (bottom > top) p.fillRect(QRect(r.left(), top, r.width(), bottom - top), QColor(0, 0, i));
        top = bottom;
    }
    const int left = (r.left() + r.right() + 1 - 30) / 2;  // Windows rectangles: right is exclusive
    const int picTop = r.bottom() + 1 - 200;
    // For a strip starting at 0, a height of 200 gives picTop 0, so the picture is left out.
    if (picTop < 1) return;
    QPixmap pm = QPixmap::fromImage(bars);
    pm.setMask(pm.createMaskFromColor(Qt::black, Qt::MaskInColor));
    p.drawPixmap(left, picTop, pm);
}

TSideStripMenu::TSideStripMenu(const QString& title, const QImage& bars, QWidget* parent)
    : QMenu(title, parent), bars_(bars) {
    setContentsMargins(kStripWidth, 0, 0, 0);
}

void TSideStripMenu::paintEvent(QPaintEvent* e) {
    QMenu::paintEvent(e);
    QPainter p(this);
    File1PaintBar(p, QRect(0, 0, kStripWidth, height()), bars_);
}

}  // namespace vtl
