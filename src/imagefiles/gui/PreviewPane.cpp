/*
 * Draws one picture in a pane. pictureRect fits it inside the widget, less a margin on every side
 * and room for the shadow at right and bottom. paintEvent draws a grey shadow offset by kShadow,
 * then the smoothly scaled picture over it. setPicture stores the image and schedules a repaint.
 */
#include "imagefiles/gui/PreviewPane.h"

#include <QPainter>

namespace vtl {

namespace {

constexpr int kMargin = 4;
constexpr int kShadow = 5;

}  // namespace

TPreviewPane::TPreviewPane(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TPreviewPane::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

QRect TPreviewPane::pictureRect() const {
    if (picture_.isNull()) return {};
    // For a 200 by 200 pane the area starts at (4, 4) and is 187 by 187. A 400 by 300 picture
    // scales to 187 by 140 and is centred at y 27; a 100 by 50 picture keeps its size.
    const QRect area = rect().adjusted(kMargin, kMargin, -kMargin - kShadow, -kMargin - kShadow);
    if (area.width() <= 0 || area.height() <= 0) return {};
    QSize s = picture_.size();
    if (s.width() > area.width() || s.height() > area.height()) s.scale(area.size(), Qt::KeepAspectRatio);
    // Keeps a very thin picture that scales to 0 pixels high at least one pixel high.
    s = s.expandedTo(QSize(1, 1));
    return QRect(area.x() + (area.width() - s.width()) / 2, area.y() + (area.height() - s.height()) / 2,
                 s.width(), s.height());
}

void TPreviewPane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = pictureRect();
    if (r.isEmpty()) return;
    p.setClipRect(rect());  // the shadow is cut at the pane's edge
    p.fillRect(r.translated(kShadow, kShadow), QColor(96, 96, 96));
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(r, picture_);
}

}  // namespace vtl
