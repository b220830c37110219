/*
 * Implements a colour picker that keeps one colour both as RGB (each 0..255) and as HSV (hue
 * 0..359, saturation and value 0..99). Each setter clamps its input and recomputes the other form,
 * setRGB through rgbToHsv and the HSV setters through fromHsv; stored then refreshes the
 * accessible description and repaints. The left field maps x to hue and y to saturation at full
 * value and is cached in field_ until its size changes; the right bar shows every value for the
 * current hue and saturation. Mouse and keys change the HSV and emit changed, while the setters
 * emit nothing.
 */
#include "ui/HSVBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

constexpr int kMargin = 3;     // room for the markers at the edges
constexpr int kBarWidth = 14;  // the value bar
constexpr int kGap = 8;        // between the field and the bar
constexpr int kMaxHue = 359;
constexpr int kMaxSV = 99;

// Position p of 0..span-1 as a level of 0..levels, and back.
int levelAt(int p, int span, int levels) {
    // A span of 0 or 1 pixel would divide by zero below, so every position maps to level 0.
    if (span <= 1) return 0;
    // With span 181 and 359 levels, position 90 gives 90 × 359 / 180 = 179.5, rounded to 180;
    // positions outside the span clamp to its ends.
    return static_cast<int>(std::lround(std::clamp(p, 0, span - 1) * static_cast<double>(levels) / (span - 1)));
}

int positionOf(int level, int span, int levels) {
    // The inverse of levelAt: level 180 of 359 over span 181 gives 180 × 180 / 359 ≈ 90.3, so
    // position 90.
    return static_cast<int>(std::lround(level * static_cast<double>(span - 1) / levels));
}

QColor toQColor(const Rgb& c) { return QColor(c.r, c.g, c.b); }

}  // namespace

THSVBox::THSVBox(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("HSV颜色框"));
    setToolTip(QStringLiteral("左侧选色调和饱和度, 右侧选亮度"));
    stored();
}

QSize THSVBox::sizeHint() const { return {2 * kMargin + 181 + kGap + kBarWidth, 2 * kMargin + 121}; }

QSize THSVBox::minimumSizeHint() const { return {2 * kMargin + 60 + kGap + kBarWidth, 2 * kMargin + 40}; }

void THSVBox::setRGB(int r, int g, int b) {
    red_ = std::clamp(r, 0, 255);
    green_ = std::clamp(g, 0, 255);
    blue_ = std::clamp(b, 0, 255);
    const Hsv h = rgbToHsv(red_, green_, blue_);
    hue_ = h.h;
    saturation_ = h.s;
    value_ = h.v;
    // The stored colour is built from the clamped channels.
    color_ = makeColor(static_cast<std::uint8_t>(red_), static_cast<std::uint8_t>(green_),
                       static_cast<std::uint8_t>(blue_));
    stored();
}

void THSVBox::setHue(int h) {
    hue_ = std::clamp(h, 0, kMaxHue);
    fromHsv();
}

void THSVBox::setSaturation(int s) {
    saturation_ = std::clamp(s, 0, kMaxSV);
    fromHsv();
}

void THSVBox::setValue(int v) {
    value_ = std::clamp(v, 0, kMaxSV);
    fromHsv();
}

void THSVBox::setColor(TColor c) {
    const Rgb rgb = resolveColor(c);
    setRGB(rgb.r, rgb.g, rgb.b);
    // color_ keeps c as given, replacing the value setRGB built, while the channels and HSV hold
    // c's resolved RGB.
    color_ = c;
}

void THSVBox::fromHsv() {
    const Rgb c = hsvToRgb(hue_, saturation_, value_);
    red_ = c.r;
    green_ = c.g;
    blue_ = c.b;
    color_ = makeColor(c.r, c.g, c.b);
    stored();
}

void THSVBox::stored() {
    setAccessibleDescription(QStringLiteral("色调 %1, 饱和度 %2, 亮度 %3; 红 %4, 绿 %5, 蓝 %6. "
                                            "方向键改色调和饱和度, PageUp/PageDown 改亮度")
                                 .arg(hue_)
                                 .arg(saturation_)
                                 .arg(value_)
                                 .arg(red_)
                                 .arg(green_)
                                 .arg(blue_));
    update();
}

QRect THSVBox::fieldRect() const {
    // The field takes what remains after the margins, the gap and the bar, at least 1 pixel each
    // way.
    const int w = std::max(1, width() - 2 * kMargin - kGap - kBarWidth);
    return {kMargin, kMargin, w, std::max(1, height() - 2 * kMargin)};
}

QRect THSVBox::barRect() const {
    const QRect f = fieldRect();
    // The bar starts kGap pixels after the field's last column and has the field's height.
    return {f.right() + 1 + kGap, f.top(), kBarWidth, f.height()};
}

void THSVBox::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // paintEvent rebuilds the field whenever its size differs from the cached image's.
    field_ = QImage();  // remade at the new size on the next paint
}

void THSVBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect f = fieldRect();
    const QRect b = barRect();
    if (field_.size() != f.size()) {
        field_ = QImage(f.size(), QImage::Format_RGB32);
        for (int y = 0; y < f.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(field_.scanLine(y));
            // The top row is saturation 99, the bottom row 0.
            const int s = kMaxSV - levelAt(y, f.height(), kMaxSV);
            for (int x = 0; x < f.width(); ++x) {
                const Rgb c = hsvToRgb(levelAt(x, f.width(), kMaxHue), s, kMaxSV);
                line[x] = qRgb(c.r, c.g, c.b);
            }
        }
    }
    p.drawImage(f.topLeft(), field_);
    for (int y = 0; y < b.height(); ++y) {
        // The bar is drawn row by row, value 99 at the top down to 0 at the bottom.
        p.setPen(toQColor(hsvToRgb(hue_, saturation_, kMaxSV - levelAt(y, b.height(), kMaxSV))));
        p.drawLine(b.left(), b.top() + y, b.right(), b.top() + y);
    }

    // The picked point: a ring black outside, white inside, seen on any colour.
    p.setRenderHint(QPainter::Antialiasing);
    // The ring sits where pickAt would read the current hue and saturation, so the marker and a
    // press agree.
    const QPoint at(f.left() + positionOf(hue_, f.width(), kMaxHue),
                    f.top() + positionOf(kMaxSV - saturation_, f.height(), kMaxSV));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(at, 4, 4);
    p.setPen(QPen(Qt::white, 1));
    p.drawEllipse(at, 3, 3);
    // The value marker is two nested rectangles, black outside and white inside, like the ring.
    const int vy = b.top() + positionOf(kMaxSV - value_, b.height(), kMaxSV);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    p.drawRect(b.left() - 2, vy - 2, b.width() + 3, 4);
    p.setPen(Qt::white);
    p.drawRect(b.left() - 1, vy - 1, b.width() + 1, 2);

    if (hasFocus()) {
        QStyleOptionFocusRect o;
        o.initFrom(this);
        o.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
    }
}

void THSVBox::pickAt(QPoint pos) {
    // drag_ is set at the press and reset at release, so a move with nothing being dragged picks
    // nothing.
    if (drag_ == Drag::Field) {
        const QRect f = fieldRect();
        hue_ = levelAt(pos.x() - f.left(), f.width(), kMaxHue);
        saturation_ = kMaxSV - levelAt(pos.y() - f.top(), f.height(), kMaxSV);
    } else if (drag_ == Drag::Bar) {
        const QRect b = barRect();
        value_ = kMaxSV - levelAt(pos.y() - b.top(), b.height(), kMaxSV);
    } else {
        return;
    }
    fromHsv();
    emit changed();
}

void THSVBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const QPoint pos = e->position().toPoint();
    // The bar's hit area reaches into the gap so that its edge is easy to hit.
    if (pos.x() > fieldRect().right() + kGap / 2) drag_ = Drag::Bar;
    else drag_ = Drag::Field;
    // A press past the field's right edge plus half the gap works the bar, anything to the left
    // works the field, margins included.
    pickAt(pos);
}

void THSVBox::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) pickAt(e->position().toPoint());
}

void THSVBox::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) drag_ = Drag::Nothing;
}

void THSVBox::keyPressEvent(QKeyEvent* e) {
    // Shift makes each key step 10 instead of 1.
    const int step = (e->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    int h = hue_, s = saturation_, v = value_;
    switch (e->key()) {
    case Qt::Key_Left: h -= step; break;
    case Qt::Key_Right: h += step; break;
    // Up raises saturation, moving the ring up, since the field's top row is the most saturated.
    case Qt::Key_Up: s += step; break;
    case Qt::Key_Down: s -= step; break;
    case Qt::Key_PageUp: v += step; break;
    case Qt::Key_PageDown: v -= step; break;
    default: return QWidget::keyPressEvent(e);
    }
    h = std::clamp(h, 0, kMaxHue);
    s = std::clamp(s, 0, kMaxSV);
    v = std::clamp(v, 0, kMaxSV);
    // At a limit, such as hue 359 and Right, nothing changes, so there is no repaint and no
    // changed.
    if (h == hue_ && s == saturation_ && v == value_) return;
    hue_ = h;
    saturation_ = s;
    value_ = v;
    fromHsv();
    emit changed();
}

}  // namespace vtl
