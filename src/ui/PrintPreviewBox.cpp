/*
 * A framed box that paints the page picture given by setPage, centred in its contents with a dark
 * shadow offset down and right. It emits resized on every resize, so its owner can rebuild the
 * page for the new size.
 */
#include "ui/PrintPreviewBox.h"

#include <QPainter>

namespace vtl {

namespace {
constexpr int kShadow = 4;
}

TPrintPreviewBox::TPrintPreviewBox(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(QStringLiteral("预览"));
    setToolTip(QStringLiteral("打印页的预览; 虚线是页边距"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Mid);
}

void TPrintPreviewBox::setPage(const QImage& page) {
    page_ = page;
    update();
}

QRect TPrintPreviewBox::pageRect() const {
    if (page_.isNull()) return {};
    const QRect r = contentsRect();
    // The shadow is subtracted before halving, so page and shadow are centred together: a 100-wide
    // area with an 80-wide page starts at (100 - 80 - 4) / 2 = 8.
    return {r.left() + (r.width() - page_.width() - kShadow) / 2, r.top() + (r.height() - page_.height() - kShadow) / 2,
            page_.width(), page_.height()};
}

void TPrintPreviewBox::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    emit resized();
}

void TPrintPreviewBox::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    if (page_.isNull()) return;
    QPainter p(this);
    const QRect r = pageRect();
    // The shadow is painted first and the page over it, then a 1-pixel outline is drawn just
    // inside the page's edge.
    p.fillRect(r.translated(kShadow, kShadow), Qt::darkGray);
    p.drawImage(r.topLeft(), page_);
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace vtl
