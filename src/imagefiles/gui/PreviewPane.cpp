#include "imagefiles/gui/PreviewPane.h"

#include <QPainter>

namespace vtl {

namespace {

constexpr int kMargin = 4;
constexpr int kShadow = 5;

}  // namespace

QImage pictureToQImage(const TImageBuffer& picture) {
    if (picture.empty()) return QImage();
    QImage out(picture.width(), picture.height(), QImage::Format_RGB32);
    if (out.isNull()) return out;
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* s = picture.scanline(y);
        QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            switch (picture.format()) {
            case PixelFormat::Rgb24: d[x] = qRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]); break;
            case PixelFormat::Bw1: d[x] = picture.bit(x, y) ? qRgb(255, 255, 255) : qRgb(0, 0, 0); break;
            case PixelFormat::Gray8: d[x] = qRgb(s[x], s[x], s[x]); break;
            case PixelFormat::Gray16: {
                const int v = s[2 * x + 1];  // little-endian samples: the high byte
                d[x] = qRgb(v, v, v);
                break;
            }
            case PixelFormat::Pal8: {
                const std::uint32_t c = s[x] < picture.palette.size() ? picture.palette[s[x]] : 0;
                d[x] = qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                            static_cast<int>((c >> 16) & 0xFF));
                break;
            }
            }
        }
    }
    return out;
}

TPreviewPane::TPreviewPane(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TPreviewPane::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

QRect TPreviewPane::pictureRect() const {
    if (picture_.isNull()) return {};
    const QRect area = rect().adjusted(kMargin, kMargin, -kMargin - kShadow, -kMargin - kShadow);
    if (area.width() <= 0 || area.height() <= 0) return {};
    QSize s = picture_.size();
    if (s.width() > area.width() || s.height() > area.height()) s.scale(area.size(), Qt::KeepAspectRatio);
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
