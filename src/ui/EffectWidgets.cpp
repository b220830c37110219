/*
 * Implements three input widgets for the effect pages. TNumberBox reads its edit's text as a whole
 * number and can add auto-repeating arrow buttons that step and clamp it; its changed signal
 * follows every text change, including those made by setValue and spin. TSliderBox ties a slider
 * to a number box, using writing_ so that a change in one is not bounced back through the other.
 * TEqualizeRuler keeps a low and a high grip for each of three channels, applies each grip move to
 * every channel in mask_, and paints and describes only the first chosen channel.
 */
#include "ui/EffectWidgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

namespace vtl {

TNumberBox::TNumberBox(int minimum, int maximum, int step, QWidget* parent)
    : QWidget(parent), min_(minimum), max_(maximum), step_(step) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    edit_ = new QLineEdit(QStringLiteral("0"), this);
    edit_->setFixedWidth(52);
    lay->addWidget(edit_);
    setFocusProxy(edit_);
    // With step 0 no arrows are made, and upButton and downButton stay null.
    if (step_ > 0) {
        auto* arrows = new QVBoxLayout;
        arrows->setSpacing(0);
        up_ = new QToolButton(this);
        up_->setArrowType(Qt::UpArrow);
        down_ = new QToolButton(this);
        down_->setArrowType(Qt::DownArrow);
        for (QToolButton* b : {up_, down_}) {
            b->setAutoRepeat(true);
            b->setFixedSize(16, 11);
            b->setFocusPolicy(Qt::NoFocus);  // the edit takes the keys: Up and Down step
            arrows->addWidget(b);
        }
        up_->setAccessibleName(QStringLiteral("+"));
        down_->setAccessibleName(QStringLiteral("-"));
        lay->addLayout(arrows);
        // clicked fires again on each auto-repeat, so holding an arrow keeps stepping.
        connect(up_, &QToolButton::clicked, this, [this] { spin(1); });
        connect(down_, &QToolButton::clicked, this, [this] { spin(-1); });
    }
    lay->addStretch();
    // Any change of the text emits changed, whether typed, spun or written by setValue.
    connect(edit_, &QLineEdit::textChanged, this, &TNumberBox::changed);
}

int TNumberBox::value() const {
    bool ok = false;
    const int v = edit_->text().trimmed().toInt(&ok);
    // The fallback is returned as set, without clamping.
    if (!ok) return fallback_;
    // With range 1..100, text "250" reads 100 while clamping is on and 250 while it is off.
    return clampRead_ ? std::clamp(v, min_, max_) : v;
}

void TNumberBox::setValue(int v) { edit_->setText(QString::number(v)); }

void TNumberBox::setAccessibleName(const QString& name) {
    QWidget::setAccessibleName(name);
    edit_->setAccessibleName(name);
}

void TNumberBox::spin(int direction) {
    bool ok = false;
    const int v = edit_->text().trimmed().toInt(&ok);
    // Text that is not a number starts from 0, not from the fallback: with step 5 and range
    // -10..10, empty text and Up give 5, while "8" and Up give 13, clamped to 10.
    setValue(std::clamp((ok ? v : 0) + direction * step_, min_, max_));
}

TSliderBox::TSliderBox(QSlider* slider, TNumberBox* box) : QObject(slider), slider_(slider), box_(box) {
    // The box must read beyond its range so that a typed number larger than the slider's can be
    // seen and written back clamped.
    box_->setClampRead(false);
    connect(slider_, &QSlider::valueChanged, this, [this](int v) {
        // writing_ is set while one side is being written, so the echo from the other side is
        // dropped.
        if (writing_) return;
        writing_ = true;
        box_->setValue(v);
        writing_ = false;
        emit changed();
    });
    connect(box_, &TNumberBox::changed, this, [this] {
        if (writing_) return;
        writing_ = true;
        const int typed = box_->value();
        const int v = std::clamp(typed, slider_->minimum(), slider_->maximum());
        slider_->setValue(v);
        // With a slider of 0..100 and 150 typed, the slider goes to 100 and the box is rewritten
        // to "100"; the changed that rewrite emits is dropped by writing_, and changed is emitted
        // once below.
        if (v != typed) box_->setValue(v);  // the slider's limit, shown where it was typed
        writing_ = false;
        emit changed();
    });
}

int TSliderBox::value() const { return slider_->value(); }

// Both writes happen with writing_ set, so setting the value from code emits no changed; the box
// shows the slider's value after the slider's own clamping.
void TSliderBox::setValue(int v) {
    writing_ = true;
    slider_->setValue(v);
    box_->setValue(slider_->value());
    writing_ = false;
}

TEqualizeRuler::TEqualizeRuler(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("拖动滑块; Home/End 选择低端或高端滑块, 方向键移动它"));
    setMinimumHeight(30);
    described();
}

void TEqualizeRuler::setChannels(unsigned mask) {
    // Only the three channel bits count, and a mask with none of them chooses all three: 8 becomes
    // 7, 10 becomes 2.
    mask_ = mask & 7u ? mask & 7u : 7u;
    described();
    update();
}

int TEqualizeRuler::shownChannel() const {
    for (int c = 0; c < 3; ++c)
        if (mask_ & (1u << c)) return c;
    return 0;
}

void TEqualizeRuler::setLow(int v) {
    v = std::clamp(v, 0, 255);
    for (std::size_t c = 0; c < 3; ++c) {
        if (!(mask_ & (1u << c))) continue;
        low_[c] = v;
        // Keeps low not above high in each channel: with high 100, setLow(150) makes both grips
        // 150.
        high_[c] = std::max(high_[c], v);
    }
    described();
    update();
    // changed is emitted even when the clamped value did not move the grip.
    emit changed();
}

void TEqualizeRuler::setHigh(int v) {
    v = std::clamp(v, 0, 255);
    for (std::size_t c = 0; c < 3; ++c) {
        if (!(mask_ & (1u << c))) continue;
        high_[c] = v;
        low_[c] = std::min(low_[c], v);
    }
    described();
    update();
    emit changed();
}

void TEqualizeRuler::reset() {
    low_ = {0, 0, 0};
    high_ = {255, 255, 255};
    // Reset starts again with the low grip active and emits no changed.
    highActive_ = false;
    described();
    update();
}

int TEqualizeRuler::xOf(int v) const {
    // The track's width in pixels after both margins, at least 1 so that narrow widgets never
    // divide by zero.
    const int span = std::max(1, width() - 2 * kMargin - 1);
    // At width 304 the span is 255 and xOf(v) is 24 + v.
    return kMargin + v * span / 255;
}

int TEqualizeRuler::valueAt(int x) const {
    const int span = std::max(1, width() - 2 * kMargin - 1);
    // Rounds to the nearest level, undoing xOf: with span 255, x = 124 gives (25500 + 127) / 255 =
    // 100; presses in the margins clamp to 0 or 255.
    return std::clamp(((x - kMargin) * 255 + span / 2) / span, 0, 255);
}

void TEqualizeRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const std::size_t c = static_cast<std::size_t>(shownChannel());
    const int mid = height() / 2;
    QLinearGradient g(xOf(0), 0, xOf(255), 0);
    const QColor tops[3] = {Qt::red, Qt::green, Qt::blue};
    g.setColorAt(0, Qt::black);
    // With all three channels chosen the track fades to white, otherwise to the shown channel's
    // colour.
    g.setColorAt(1, mask_ == 7u ? QColor(Qt::white) : tops[c]);
    // The fill is one pixel wider than the outline's width because a drawn rectangle's pen covers
    // one pixel past its width.
    p.fillRect(QRect(xOf(0), mid - 3, xOf(255) - xOf(0) + 1, 6), g);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(QRect(xOf(0), mid - 3, xOf(255) - xOf(0), 6));
    const auto grip = [&](int v, bool active) {
        const int x = xOf(v);
        const QPolygon tri({QPoint(x, mid + 1), QPoint(x - 5, height() - 2), QPoint(x + 5, height() - 2)});
        // Only the active grip is highlighted, and only while the ruler has focus.
        p.setBrush(active && hasFocus() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Button));
        p.drawPolygon(tri);
    };
    grip(low_[c], !highActive_);
    grip(high_[c], highActive_);
    // The ends carry the grips' positions.
    p.drawText(QRect(0, 0, kMargin - 2, height()), Qt::AlignRight | Qt::AlignVCenter, QString::number(low_[c]));
    p.drawText(QRect(width() - kMargin + 2, 0, kMargin - 2, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(high_[c]));
}

void TEqualizeRuler::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const std::size_t c = static_cast<std::size_t>(shownChannel());
    const int v = valueAt(e->position().toPoint().x());
    // Chooses the nearer grip, a tie going to low: with grips at 50 and 200, presses at 120 and at
    // 125 both take low, 126 takes high.
    highActive_ = std::abs(v - high_[c]) < std::abs(v - low_[c]) || (v > high_[c]);
    // When the grips coincide, the side of the press decides, so they can be pulled apart: both at
    // 128, a press at 100 moves low to 100.
    if (low_[c] == high_[c]) highActive_ = v >= high_[c];
    highActive_ ? setHigh(v) : setLow(v);
}

void TEqualizeRuler::mouseMoveEvent(QMouseEvent* e) {
    // Dragging moves the grip chosen at the press.
    if (!(e->buttons() & Qt::LeftButton)) return;
    const int v = valueAt(e->position().toPoint().x());
    highActive_ ? setHigh(v) : setLow(v);
}

void TEqualizeRuler::keyPressEvent(QKeyEvent* e) {
    const std::size_t c = static_cast<std::size_t>(shownChannel());
    const int now = highActive_ ? high_[c] : low_[c];
    int step = 0;
    switch (e->key()) {
    // Home and End only switch the active grip and redraw; no changed is emitted.
    case Qt::Key_Home: highActive_ = false; described(); update(); return;
    case Qt::Key_End: highActive_ = true; described(); update(); return;
    case Qt::Key_Left: case Qt::Key_Down: step = -1; break;
    case Qt::Key_Right: case Qt::Key_Up: step = 1; break;
    case Qt::Key_PageDown: step = -16; break;
    case Qt::Key_PageUp: step = 16; break;
    default: QWidget::keyPressEvent(e); return;
    }
    // The step starts from the shown channel's grip and is applied to all chosen channels: with
    // red and green chosen, red low 10 and green low 40, Right sets both lows to 11. The setters
    // clamp, so steps stop at 0 and 255.
    highActive_ ? setHigh(now + step) : setLow(now + step);
}

void TEqualizeRuler::described() {
    const std::size_t c = static_cast<std::size_t>(shownChannel());
    // The description follows the shown channel only.
    setAccessibleDescription(QStringLiteral("低 %1, 高 %2; %3").arg(low_[c]).arg(high_[c])
                                 .arg(highActive_ ? QStringLiteral("高滑块") : QStringLiteral("低滑块")));
}

}  // namespace vtl
