#include "ImageView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

#include "QtImage.h"

TImageView::TImageView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAccessibleName(QStringLiteral("ImageView1"));
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

TImageView::~TImageView() = default;

vtl::TImageProc& TImageView::proc() {
    if (!proc_) {
        proc_ = std::make_unique<vtl::TImageProc>(image_, &selection_);
        proc_->Background = background_;
        proc_->progress = [this](int p) { emit progress(p); };
        proc_->onChanged = [this] { afterPixelsChanged(); };
    }
    return *proc_;
}

vtl::TImageIO& TImageView::io() {
    if (!io_) {
        io_ = std::make_unique<vtl::TImageIO>();
        io_->progress = [this](int p) { emit progress(p); };
    }
    return *io_;
}

void TImageView::setZoom(double percent) {
    if (!(percent > 0) || !std::isfinite(percent)) return;
    zoom_ = percent;
    updateScrollBars();
    viewport()->update();
}

void TImageView::Fit() {
    if (image_.empty()) return;
    const QSize vs = viewport()->size();
    const double z = std::min(vs.width() * 100.0 / image_.width(), vs.height() * 100.0 / image_.height());
    if (z > 0) setZoom(z);
}

void TImageView::setBackground(vtl::TColor c) {
    background_ = c;
    if (proc_) proc_->Background = c;
    viewport()->update();
}

int TImageView::idealWidth() const {
    return static_cast<int>(std::lround(image_.width() * zoom_ / 100.0)) + 1;
}

int TImageView::idealHeight() const {
    return static_cast<int>(std::lround(image_.height() * zoom_ / 100.0)) + 1;
}

void TImageView::imageReplaced() { afterPixelsChanged(); }

void TImageView::refresh() {
    updateScrollBars();
    viewport()->update();
}

void TImageView::afterPixelsChanged() {
    if (image_.width() != lastWidth_ || image_.height() != lastHeight_) {
        // A new size invalidates the selection.
        selection_ = vtl::TSelection{};
        selection_.mask.allocate(image_.width(), image_.height());
        lastWidth_ = image_.width();
        lastHeight_ = image_.height();
    }
    refresh();
    emit imageChanged();
}

void TImageView::updateScrollBars() {
    const int dw = static_cast<int>(std::lround(image_.width() * zoom_ / 100.0));
    const int dh = static_cast<int>(std::lround(image_.height() * zoom_ / 100.0));
    const QSize vs = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, dw - vs.width()));
    horizontalScrollBar()->setPageStep(vs.width());
    verticalScrollBar()->setRange(0, std::max(0, dh - vs.height()));
    verticalScrollBar()->setPageStep(vs.height());
}

void TImageView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void TImageView::scrollContentsBy(int, int) { viewport()->update(); }

void TImageView::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    const QRect r = e->rect();
    // Chessboard of 16-pixel squares around the picture.
    for (int y = (r.top() / 16) * 16; y <= r.bottom(); y += 16)
        for (int x = (r.left() / 16) * 16; x <= r.right(); x += 16)
            p.fillRect(x, y, 16, 16, ((x / 16 + y / 16) & 1) ? QColor(192, 192, 192) : QColor(255, 255, 255));
    if (image_.empty()) return;
    const double f = zoom_ / 100.0;
    const int dw = static_cast<int>(std::lround(image_.width() * f));
    const int dh = static_cast<int>(std::lround(image_.height() * f));
    const QSize vs = viewport()->size();
    const int ox = dw < vs.width() ? (vs.width() - dw) / 2 : -horizontalScrollBar()->value();
    const int oy = dh < vs.height() ? (vs.height() - dh) / 2 : -verticalScrollBar()->value();
    // Only the visible part of the picture is converted.
    const QRect target = QRect(ox, oy, dw, dh).intersected(r);
    if (target.isEmpty()) return;
    const int sx0 = static_cast<int>(std::floor((target.left() - ox) / f));
    const int sy0 = static_cast<int>(std::floor((target.top() - oy) / f));
    const int sx1 = std::min(image_.width(), static_cast<int>(std::ceil((target.right() + 1 - ox) / f)));
    const int sy1 = std::min(image_.height(), static_cast<int>(std::ceil((target.bottom() + 1 - oy) / f)));
    if (sx1 <= sx0 || sy1 <= sy0) return;
    const QImage part = vtl::qt::toQImage(image_, QRect(sx0, sy0, sx1 - sx0, sy1 - sy0));
    const QRectF dst(ox + sx0 * f, oy + sy0 * f, (sx1 - sx0) * f, (sy1 - sy0) * f);
    p.drawImage(dst, part);
}
