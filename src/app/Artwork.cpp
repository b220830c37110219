#include "app/Artwork.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace vtl {

namespace artwork {
namespace {

// A stained cell: membrane ring, cytoplasm and nucleus, as under a microscope.
void drawCell(QPainter& p, QPointF c, double r, QColor tint) {
    QRadialGradient g(c, r);
    g.setColorAt(0.0, tint.lighter(160));
    g.setColorAt(0.8, tint);
    g.setColorAt(1.0, tint.darker(150));
    p.setPen(QPen(tint.darker(200), 1.2));
    p.setBrush(g);
    p.drawEllipse(c, r, r * 0.86);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 30, 110, 190));
    p.drawEllipse(c + QPointF(r * 0.15, -r * 0.1), r * 0.38, r * 0.32);
}

QFont uiFont(int px, bool bold = false) {
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("DejaVu Sans")});
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

void drawCellField(QPainter& p, QRectF area, int count, unsigned seed, int alpha) {
    // A small linear congruential generator keeps the picture the same every run.
    unsigned s = seed;
    auto rnd = [&s]() {
        s = s * 1103515245u + 12345u;
        return ((s >> 16) & 0x7FFF) / 32767.0;
    };
    for (int i = 0; i < count; ++i) {
        const QPointF c(area.left() + rnd() * area.width(), area.top() + rnd() * area.height());
        const double r = 10 + rnd() * 22;
        QColor tint = QColor::fromHsv(300 + static_cast<int>(rnd() * 50) % 360, 90 + static_cast<int>(rnd() * 60), 230);
        tint.setAlpha(alpha);
        drawCell(p, c, r, tint);
    }
}

// The font of `px` pixels, or the largest smaller one in which `text` fits `width`:
// the fonts at hand may be wider than the ones the pictures were laid out for.
QFont fittedFont(const QString& text, int width, int px, bool bold = false) {
    QFont f = uiFont(px, bold);
    while (px > 6 && QFontMetrics(f).horizontalAdvance(text) > width) f = uiFont(--px, bold);
    return f;
}

}  // namespace

QImage splashLogo() {
    QImage img(465, 415, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 415);
    bg.setColorAt(0, QColor(12, 36, 92));
    bg.setColorAt(0.6, QColor(30, 90, 160));
    bg.setColorAt(1, QColor(235, 242, 250));
    p.fillRect(img.rect(), bg);
    // The microscope field: a bright disc with cells.
    const QPointF centre(300, 170);
    QRadialGradient field(centre, 130);
    field.setColorAt(0, QColor(255, 252, 240));
    field.setColorAt(0.85, QColor(240, 232, 214));
    field.setColorAt(1, QColor(40, 40, 60));
    p.setBrush(field);
    p.setPen(QPen(QColor(20, 20, 30), 6));
    p.drawEllipse(centre, 130, 130);
    p.save();
    QPainterPath clip;
    clip.addEllipse(centre, 126, 126);
    p.setClipPath(clip);
    drawCellField(p, QRectF(170, 40, 260, 260), 26, 7u, 200);
    p.restore();
    // Title.
    // Left of the microscope field, whose edge is near x = 200 at these heights.
    const QString title = QStringLiteral("Vistranel");
    const QString subtitle = QStringLiteral("医学图像分析");
    p.setPen(QColor(255, 255, 255));
    p.setFont(fittedFont(title, 170, 40, true));
    p.drawText(QRect(24, 60, 170, 50), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(fittedFont(subtitle, 150, 18));
    p.drawText(QRect(26, 110, 150, 30), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    p.setFont(uiFont(12, false));
    // Below the field's widest part: the whole width left of it is free there.
    p.drawText(QRect(26, 310, 413, 40), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Viewer, editor and analyser of pictures for the life sciences"));
    return img;
}

QImage fileMenuBars() {
    QImage img(30, 200, QImage::Format_RGB32);
    img.fill(Qt::black);  // black is the transparent colour
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, false);  // keep edges free of near-black pixels
    p.translate(22, 196);
    p.rotate(-90);
    p.setPen(QColor(255, 255, 255));
    p.setFont(uiFont(17, true));
    p.drawText(QRect(0, -18, 190, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vistranel"));
    return img;
}

QImage clientTile() {
    QImage img(600, 500, QImage::Format_RGB32);
    img.fill(QColor(90, 106, 130));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Faint cells, drawn again one tile over in every direction so that the
    // repeated tile shows no seams.
    for (int dx : {-600, 0, 600})
        for (int dy : {-500, 0, 500}) {
            p.save();
            p.translate(dx, dy);
            drawCellField(p, QRectF(0, 0, 600, 500), 40, 11u, 40);
            p.restore();
        }
    return img;
}

QImage aboutPicture() {
    QImage img(97, 96, QImage::Format_RGB32);
    img.fill(QColor(255, 255, 225));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient field(QPointF(48, 48), 44);
    field.setColorAt(0, QColor(255, 252, 240));
    field.setColorAt(1, QColor(220, 210, 190));
    p.setBrush(field);
    p.setPen(QPen(QColor(30, 30, 40), 3));
    p.drawEllipse(QPointF(48, 48), 44, 44);
    drawCell(p, QPointF(38, 40), 16, QColor(220, 120, 190));
    drawCell(p, QPointF(62, 60), 12, QColor(200, 110, 200));
    return img;
}

QImage aboutLogo() {
    QImage img(449, 59, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient bg(0, 0, 449, 0);
    bg.setColorAt(0, QColor(12, 36, 92));
    bg.setColorAt(1, QColor(60, 130, 200));
    p.fillRect(img.rect(), bg);
    p.setPen(Qt::white);
    p.setFont(uiFont(22, true));
    p.drawText(img.rect().adjusted(14, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vistranel"));
    p.setFont(uiFont(12));
    p.drawText(img.rect().adjusted(0, 0, -14, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Ombrel"));
    return img;
}

QImage programIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    if (size <= 0) return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 96-unit square, the About box picture's scale.
    p.scale(size / 96.0, size / 96.0);
    const QPointF c(48, 48);
    QRadialGradient field(c, 44);
    field.setColorAt(0, QColor(255, 252, 240));
    field.setColorAt(0.85, QColor(240, 232, 214));
    field.setColorAt(1, QColor(200, 190, 170));
    p.setBrush(field);
    // The ring must stay at least a pixel wide at 16 pixels.
    p.setPen(QPen(QColor(20, 30, 60), size < 32 ? 9 : 6));
    p.drawEllipse(c, 42, 42);
    if (size < 32) {
        drawCell(p, QPointF(46, 48), 24, QColor(220, 110, 190));
    } else {
        drawCell(p, QPointF(38, 40), 17, QColor(220, 120, 190));
        drawCell(p, QPointF(63, 60), 13, QColor(200, 110, 200));
        drawCell(p, QPointF(36, 70), 9, QColor(230, 140, 180));
    }
    return img;
}

}  // namespace artwork

}  // namespace vtl
