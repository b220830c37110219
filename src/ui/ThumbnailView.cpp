/*
 * Implements the scrolling thumbnail grid. Entries live in a vector whose index is the cell
 * number, and each cell's place follows from that index, the column count and the scroll values.
 * Appending only marks the loader's batch stale. The next paint sends all file names as a new
 * batch, then asks for the unloaded entries on screen and one screen below. Results are turned
 * into QImages on the loader thread and queued to arrived, which drops results of an old batch and
 * repaints that one cell. Loading is requested only from paintEvent, so LockUpdate/UnlockUpdate
 * around bulk appends hold back both painting and loading.
 */
#include "ui/ThumbnailView.h"

#include <QAccessible>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "core/gui/QtImage.h"

namespace vtl {

TThumbnailView::TThumbnailView(QWidget* parent, int threads) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("ThumbnailView1"));
    setAccessibleName(QStringLiteral("缩微图表"));
    setToolTip(QStringLiteral("双击或按回车打开图像; 方向键移动红框"));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    // Results come on a loader thread; the picture is made there, the entry
    // is filled here. A result queued for a destroyed view is dropped by Qt.
    loader_ = std::make_unique<ThumbnailLoader>(
        [this](std::uint64_t batch, std::size_t index, Thumbnail t) {
            // The picture is converted and then released on the loader thread. The queued call
            // carries the batch id and index, so arrived can tell whether the entry is still the
            // one loaded.
            auto shared = std::make_shared<Thumbnail>(std::move(t));
            QImage image = shared->loaded() ? qt::toQImage(shared->picture) : QImage();
            shared->picture = {};
            QMetaObject::invokeMethod(
                this, [this, batch, index, shared, image] { arrived(batch, index, shared, image); },
                Qt::QueuedConnection);
        },
        threads, kThumbSize);
}

// Destroys the loader in the body, before any other member or the widget base, because its
// callback captures this.
TThumbnailView::~TThumbnailView() { loader_.reset(); }

// Loading does not start here. batchStale_ makes the next requestVisible send every file name
// again as a new batch. The first entry after clear returns 0.
int TThumbnailView::appendImageFile(const QString& fileName) {
    Entry e;
    e.fileName = fileName;
    entries_.push_back(std::move(e));
    batchStale_ = true;
    if (lockCount_ == 0) {
        updateScrollBars();
        viewport()->update();
    }
    return count() - 1;
}

void TThumbnailView::clear() {
    entries_.clear();
    // Cancelling and then taking the loader's current batch id makes results still queued for the
    // old entries fail the batch check in arrived.
    loader_->cancel();
    batch_ = loader_->batch();
    batchStale_ = false;
    selected_ = -1;
    // -1 means no range has been asked for, so the next request is never skipped as a repeat.
    wantedFirst_ = wantedLast_ = -1;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    describeSelection();
    if (lockCount_ == 0) {
        updateScrollBars();
        viewport()->update();
    }
}

// Only the outermost lock disables viewport updates. For example, Lock, Lock, Unlock leaves them
// off until the second Unlock.
void TThumbnailView::LockUpdate() {
    if (lockCount_++ == 0) viewport()->setUpdatesEnabled(false);
}

void TThumbnailView::UnlockUpdate() {
    // An unlock with no lock is ignored, so the count never goes below 0.
    if (lockCount_ == 0 || --lockCount_ > 0) return;
    viewport()->setUpdatesEnabled(true);
    updateScrollBars();
    viewport()->update();
}

// Counts entries whose loading finished, failed ones included, since loaded is set either way.
int TThumbnailView::loadedCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.loaded; }));
}

// ---- geometry -------------------------------------------------------------------

int TThumbnailView::textHeight() const { return fontMetrics().height() + 2; }

// With a font 14 pixels high, textHeight is 16 and a cell is 100 x 148.
QSize TThumbnailView::cellSize() const {
    // Top text, picture, bottom text, info text.
    return {kThumbSize, kThumbSize + 3 * textHeight()};
}

// A viewport 420 wide gives (420-4)/104 = 4 columns. One narrower than 108 still gives 1 column.
int TThumbnailView::columns() const {
    const int w = viewport()->width() - kSpacing;
    return std::max(1, w / (kThumbSize + kSpacing));
}

// Cell i sits at column i % cols and row i / cols, shifted by the scroll values. With 4 columns,
// 100 x 148 cells and no scrolling, cell 5 is at (108, 156).
QRect TThumbnailView::cellRect(int i) const {
    const int cols = columns();
    const QSize c = cellSize();
    const int x = kSpacing + (i % cols) * (c.width() + kSpacing) - horizontalScrollBar()->value();
    const int y = kSpacing + (i / cols) * (c.height() + kSpacing) - verticalScrollBar()->value();
    return {QPoint(x, y), c};
}

// This reverses cellRect. With 100 x 148 cells and no scrolling, point (110, 10) gives cx 106,
// column 1, row 0, so entry 1. Point (106, 10) gives cx 102, and 102 % 104 = 102, which falls in
// the gap, so the result is -1.
int TThumbnailView::imageAt(const QPoint& p) const {
    const int cols = columns();
    const QSize c = cellSize();
    const int cx = p.x() + horizontalScrollBar()->value() - kSpacing;
    const int cy = p.y() + verticalScrollBar()->value() - kSpacing;
    if (cx < 0 || cy < 0) return -1;
    const int col = cx / (c.width() + kSpacing), row = cy / (c.height() + kSpacing);
    // The gaps between cells belong to no entry.
    if (col >= cols || cx % (c.width() + kSpacing) >= c.width() || cy % (c.height() + kSpacing) >= c.height())
        return -1;
    // The product is taken in long long so a large row times the column count cannot overflow
    // before it is compared with count().
    const long long i = static_cast<long long>(row) * cols + col;
    return i < count() ? static_cast<int>(i) : -1;
}

// Rows are rounded up: 9 entries in 4 columns make 3 rows, 4 + 3 * 152 = 460 pixels high. The
// content width is a single column, so the horizontal bar appears only when the viewport is
// narrower than 108.
void TThumbnailView::updateScrollBars() {
    const int cols = columns();
    const QSize c = cellSize();
    const int rows = (count() + cols - 1) / cols;
    const int contentH = kSpacing + rows * (c.height() + kSpacing);
    const int contentW = kSpacing + c.width() + kSpacing;
    verticalScrollBar()->setRange(0, std::max(0, contentH - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(c.height() / 4);
    horizontalScrollBar()->setRange(0, std::max(0, contentW - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(c.width() / 4);
}

// A new width can change the column count, and so the number of rows and the vertical range.
void TThumbnailView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

// Cell positions are read from the scroll values at paint time, so a full repaint is all that
// scrolling needs.
void TThumbnailView::scrollContentsBy(int, int) { viewport()->update(); }

// ---- loading ---------------------------------------------------------------------

void TThumbnailView::requestVisible() {
    if (entries_.empty()) return;
    const int cols = columns();
    const int rowH = cellSize().height() + kSpacing;
    const int top = verticalScrollBar()->value();
    const int h = viewport()->height();
    // The rows on screen, then one screen below: what scrolling shows next.
    const int firstRow = std::max(0, (top - kSpacing) / rowH);
    const int lastRow = (top + 2 * h) / rowH;
    const int first = std::min(count() - 1, firstRow * cols);
    const int last = std::min(count() - 1, (lastRow + 1) * cols - 1);
    // A paint that leaves the batch current and the range unchanged makes no loader call.
    if (!batchStale_ && first == wantedFirst_ && last == wantedLast_) return;
    if (batchStale_) {
        std::vector<std::string> paths;
        paths.reserve(entries_.size());
        // There is one path per entry, in entry order, so the loader's index is the entry index
        // that arrived receives. Paths use QFile's file-system encoding.
        for (const Entry& e : entries_) paths.push_back(QFile::encodeName(e.fileName).toStdString());
        batch_ = loader_->startBatch(std::move(paths));
        batchStale_ = false;
    }
    wantedFirst_ = first;
    wantedLast_ = last;
    std::vector<std::size_t> wanted;
    for (int i = first; i <= last; ++i)
        if (!entries_[static_cast<std::size_t>(i)].loaded) wanted.push_back(static_cast<std::size_t>(i));
    // Only unloaded entries in the range are listed; the call is made even when that list is
    // empty.
    loader_->want(wanted);
}

void TThumbnailView::arrived(std::uint64_t batch, std::size_t index, const std::shared_ptr<Thumbnail>& t,
                             const QImage& image) {
    if (batch != batch_ || index >= entries_.size()) return;  // a folder left meanwhile
    Entry& e = entries_[index];
    e.loaded = true;
    e.thumbnail = image;
    e.width = t->width;
    e.height = t->height;
    e.bitsPerPixel = t->bitsPerPixel;
    e.error = QString::fromStdString(t->error);
    const int i = static_cast<int>(index);
    // The repaint area grows by the frame width, so a red frame drawn outside the cell is
    // refreshed too.
    if (lockCount_ == 0) viewport()->update(cellRect(i).adjusted(-kFrameWidth, -kFrameWidth, kFrameWidth, kFrameWidth));
    // A selected entry's accessible description gains the picture's size once it has loaded.
    if (i == selected_) describeSelection();
    emit entryLoaded(i);
}

// ---- painting --------------------------------------------------------------------

void TThumbnailView::paintEvent(QPaintEvent* ev) {
    // While locked nothing is painted, and since requestVisible runs only from here, nothing is
    // requested either.
    if (lockCount_ > 0) return;
    requestVisible();
    QPainter p(viewport());
    p.fillRect(ev->rect(), palette().base());
    if (entries_.empty()) return;
    const int cols = columns();
    const int rowH = cellSize().height() + kSpacing;
    const int top = verticalScrollBar()->value();
    // Only rows that touch the dirty rectangle are drawn, using the same row arithmetic as
    // requestVisible.
    const int firstRow = std::max(0, (top + ev->rect().top() - kSpacing) / rowH);
    const int lastRow = (top + ev->rect().bottom()) / rowH;
    for (int i = firstRow * cols; i < count() && i < (lastRow + 1) * cols; ++i) drawCell(p, i);
}

void TThumbnailView::drawCell(QPainter& p, int i) {
    const QRect cell = cellRect(i);
    const int th = textHeight();
    // The entry reference is taken after this signal, so changes a handler makes to the entry
    // appear in this same draw.
    if (entries_[static_cast<std::size_t>(i)].loaded && !entries_[static_cast<std::size_t>(i)].thumbnail.isNull())
        emit beforeImageDraw(i);
    const Entry& e = entries_[static_cast<std::size_t>(i)];
    const QRect topRect(cell.left(), cell.top(), cell.width(), th);
    // The cell is stacked top to bottom: top text, the 100 x 100 picture square, bottom text, info
    // text.
    const QRect picRect(cell.left(), topRect.bottom() + 1, kThumbSize, kThumbSize);
    const QRect bottomRect(cell.left(), picRect.bottom() + 1, cell.width(), th);
    const QRect infoRect(cell.left(), bottomRect.bottom() + 1, cell.width(), th);
    const QFontMetrics fm = fontMetrics();
    p.setPen(palette().color(QPalette::Text));
    p.drawText(topRect, Qt::AlignCenter, fm.elidedText(e.topText, Qt::ElideRight, topRect.width()));
    p.fillRect(picRect, palette().alternateBase());
    if (!e.thumbnail.isNull()) {
        const QRect r(QPoint(0, 0), e.thumbnail.size());
        // The thumbnail is drawn at its own size, centred in the picture square.
        p.drawImage(r.translated(picRect.center() - r.center()), e.thumbnail);
    } else if (e.loaded) {
        // Loading failed: a cross where the picture would be.
        p.setPen(QPen(palette().color(QPalette::Mid), 2));
        // Insetting by 30 on each side leaves a 40 x 40 cross centred in the 100 x 100 square.
        const QRect x = picRect.adjusted(30, 30, -30, -30);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
        p.setPen(palette().color(QPalette::Text));
    }
    // The default transparent background paints nothing.
    if (e.bottomTextBackground.alpha() > 0) p.fillRect(bottomRect, e.bottomTextBackground);
    p.drawText(bottomRect, Qt::AlignCenter, fm.elidedText(e.bottomText, Qt::ElideMiddle, bottomRect.width()));
    p.drawText(infoRect, Qt::AlignCenter, fm.elidedText(e.infoText, Qt::ElideRight, infoRect.width()));
    if (i == selected_) {
        p.setPen(QPen(Qt::red, kFrameWidth));
        p.setBrush(Qt::NoBrush);
        // The 3 pixel pen reaches beyond the cell, which is why updates of the selected cell add
        // kFrameWidth margins.
        p.drawRect(cell.adjusted(-1, -1, 0, 0));
    }
}

// ---- selection and input ----------------------------------------------------------

void TThumbnailView::setSelectedIndex(int i) {
    // Any out-of-range index, which includes every index when the view is empty, means no
    // selection.
    if (i < -1 || i >= count()) i = -1;
    if (i == selected_) return;
    const int old = selected_;
    selected_ = i;
    const QMargins frame(kFrameWidth, kFrameWidth, kFrameWidth, kFrameWidth);
    if (old >= 0) viewport()->update(cellRect(old).marginsAdded(frame));
    if (i >= 0) {
        // Keep the selected cell on screen.
        const QRect r = cellRect(i);
        // Scrolls just enough to bring the cell's top or bottom into view, with kSpacing to spare.
        if (r.top() < 0) verticalScrollBar()->setValue(verticalScrollBar()->value() + r.top() - kSpacing);
        else if (r.bottom() > viewport()->height())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + r.bottom() - viewport()->height() + kSpacing);
        // cellRect is computed again because the scroll above may have moved the cell.
        viewport()->update(cellRect(i).marginsAdded(frame));
    }
    describeSelection();
}

void TThumbnailView::describeSelection() {
    // Screen readers hear the selected cell's texts.
    QString d;
    if (selected_ >= 0) {
        const Entry& e = entries_[static_cast<std::size_t>(selected_)];
        // Empty texts are removed so no double spaces appear. For example, top "a.jpg", an empty
        // bottom and a loaded 640x480 picture at 24 bits give "a.jpg 640x480x24bit".
        QStringList parts{e.topText, e.bottomText};
        if (e.loaded && e.thumbnail.isNull()) parts << QStringLiteral("无法读取");
        else if (e.loaded) parts << QStringLiteral("%1x%2x%3bit").arg(e.width).arg(e.height).arg(e.bitsPerPixel);
        parts.removeAll(QString());
        d = parts.join(QLatin1Char(' '));
    }
    // The accessibility event is sent only when the description actually changes.
    if (d == accessibleDescription()) return;
    setAccessibleDescription(d);
    QAccessibleEvent ev(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&ev);
}

void TThumbnailView::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const int i = imageAt(pos);
    if (i >= 0) setSelectedIndex(i);
    // mouseDown goes out for every press, including presses on gaps, after any selection change.
    emit mouseDown(pos.x(), pos.y());
}

void TThumbnailView::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second press of a double click is a press too.
    mousePressEvent(e);
    emit doubleClicked();
}

// Up stays in its column and stops at the first row: with 4 columns, selection 2 gives max(2, -2)
// = 2. Down moves only if a cell exists below. With no selection, Left and Right both give 0 and
// Up and Down pick 0.
void TThumbnailView::keyPressEvent(QKeyEvent* e) {
    const int cols = columns();
    int i = selected_;
    switch (e->key()) {
    case Qt::Key_Left: i = std::max(0, i - 1); break;
    case Qt::Key_Right: i = std::min(count() - 1, i + 1); break;
    case Qt::Key_Up: i = i < 0 ? 0 : std::max(i % cols, i - cols); break;
    case Qt::Key_Down: i = i < 0 ? 0 : (i + cols < count() ? i + cols : i); break;
    case Qt::Key_Home: i = 0; break;
    case Qt::Key_End: i = count() - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selected_ >= 0) {
            // Opens as a double click on the selected cell would.
            const QPoint c = cellRect(selected_).center();
            emit mouseDown(c.x(), c.y());
            emit doubleClicked();
        }
        return;
    default: QAbstractScrollArea::keyPressEvent(e); return;
    }
    // In an empty view, Right or End would give -1; this check leaves the selection alone.
    if (count() > 0) setSelectedIndex(i);
}

}  // namespace vtl
