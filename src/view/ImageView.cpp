/*
 * Implements the picture view. ViewGeometry works out its zoom, scrolling and layout, and
 * ViewTools handles its mouse work through the ToolHost adapter. The view watches its shared
 * Document: pixel changes lay out and repaint, a size change ends a drag that shapes a selection,
 * and busy changes are emitted again. Painting copies the renderer's cached base and draws the
 * selection overlay on that copy. One timer animates the outline and counts down the delays that
 * hold back the zoom filter and the mask outline after zooming or scrolling. A second timer
 * scrolls while a drag follows the pointer outside the visible area.
 */
#include "view/ImageView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

#include "view/SelectionOverlay.h"
#include "view/ViewCursors.h"
#include "view/tools/ViewTools.h"

namespace vtl {

namespace {

// Intervals are in milliseconds; the delays count ticks of the 210 ms timer. If the timer is
// already running, the filter returns 630 to 840 ms after the last zoom or scroll.
constexpr int kTimerMs = 210;
constexpr int kAutoScrollMs = 50;
constexpr int kFilterDelayTicks = 4;
constexpr int kOutlineDelayTicks = 2;

}  // namespace

// The view as its mouse tools see it.
class TImageView::ToolHost final : public vtl::ViewToolHost {
public:
    // Holds only a reference to the view, which owns it through host_.
    explicit ToolHost(TImageView& view) : v_(view) {}

    vtl::Document& document() override { return *v_.doc_; }
    const vtl::ViewGeometry& geometry() const override { return v_.geometry_; }
    TMouseInteract mouseInteract() const override { return v_.mouseInteract_; }
    int viewCursor() const override { return v_.cursorNumber_; }
    int wandTolerance() const override { return v_.wandTolerance_; }

    void showCursor(int number) override { v_.showCursor(number); }
    void takeFocus() override { v_.setFocus(Qt::MouseFocusReason); }
    void setOrigin(QPoint origin) override { v_.setOrigin(origin.x(), origin.y()); }
    void zoomAbout(QPoint client, double zoom) override { v_.zoomAbout(client, zoom); }
    void holdZoomFilter() override { v_.holdZoomFilter(); }
    void endDrag() override { v_.endDrag(); }
    void deselect() override { v_.deselect(); }
    void repaint() override { v_.viewport()->update(); }
    void updateTimer() override { v_.updateTimer(); }
    void notifySelectionChanged() override { emit v_.selectionChanged(); }

private:
    TImageView& v_;
};

TImageView::TImageView(QWidget* parent)
    : QAbstractScrollArea(parent),
      host_(std::make_unique<ToolHost>(*this)),
      tools_(std::make_unique<vtl::ViewTools>(*host_)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Dialogs name their previews; a document's view is its picture.
    setAccessibleName(QStringLiteral("图像"));
    setFocusPolicy(Qt::ClickFocus);
    // Mouse tracking on the viewport lets hover reach the tools with no button held.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    timer_.setInterval(kTimerMs);
    connect(&timer_, &QTimer::timeout, this, [this] { timerTick(); });
    autoScroll_.setInterval(kAutoScrollMs);
    connect(&autoScroll_, &QTimer::timeout, this, [this] { autoScrollTick(); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int a) { scrollAction(Qt::Horizontal, a); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { scrollAction(Qt::Vertical, a); });
    // setDocument ignores null, so the view always has a document; this empty one stands until an
    // owner passes another.
    setDocument(std::make_shared<vtl::Document>());
    showCursor(cursorNumber_);
}

// The document is shared and may outlive the view, and its watcher and progress callbacks capture
// this, so both are removed here.
TImageView::~TImageView() {
    doc_->unwatch(watcher_);
    doc_->progress = nullptr;
}

// The same document again is ignored. The old document's callbacks are removed before switching,
// and any drag on the old picture is ended.
void TImageView::setDocument(std::shared_ptr<vtl::Document> doc) {
    if (!doc || doc == doc_) return;
    if (doc_) {
        doc_->unwatch(watcher_);
        doc_->progress = nullptr;
    }
    if (drag_) endDrag();
    doc_ = std::move(doc);
    watcher_ = doc_->watch([this](vtl::DocumentChange c) { documentChanged(c); });
    doc_->progress = [this](int p) { emit progress(p); };
    refresh();
    updateTimer();
}

void TImageView::documentChanged(vtl::DocumentChange c) {
    switch (c) {
    case vtl::DocumentChange::SizeChanging:
        // The document is about to clear the selection that a drag may be shaping.
        if (drag_ && !drag_->panning()) endDrag();
        break;
    case vtl::DocumentChange::Pixels:
        refresh();
        updateTimer();
        emit imageChanged();
        break;
    case vtl::DocumentChange::Busy: emit busyChanged(doc_->busy()); break;
    }
}

// ---- zoom, scrolling and layout ------------------------------------------------

void TImageView::syncGeometry() {
    // Most entry points call this first, because the picture or the viewport may have changed size
    // since the geometry last saw them.
    geometry_.setPictureSize(doc_->image().width(), doc_->image().height());
    geometry_.setClientSize(viewport()->size(), size());
}

void TImageView::startDelays() {
    // The filter delay starts only when delaying is on, a filter is set and the zoom is not 100.
    // The outline delay restarts every time. renderTo holds back the filter and the mask outline
    // until the counters reach 0.
    if (delayZoomFilter_ && zoomFilter_ != vtl::rfNone && geometry_.zoom() != 100.0) filterDelay_ = kFilterDelayTicks;
    outlineDelay_ = kOutlineDelayTicks;
    updateTimer();
}

void TImageView::setZoom(double z) {
    syncGeometry();
    // A zoom the geometry refuses changes nothing, and zoomAbout then sees the same zoom and
    // stops.
    if (!geometry_.acceptsZoom(z)) return;
    startDelays();
    geometry_.setZoom(z);
    layout();
    snapOrigins();
    invalidate();
    emit viewChanged();
}

// An empty picture has no size to fit, so the view is left as it is.
void TImageView::Fit() {
    if (doc_->image().width() <= 0 || doc_->image().height() <= 0) return;
    // Margins are 0 for a borderless view once its bars are hidden. The
    // layout must not bring them back before the zoom is known.
    layingOut_ = true;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layingOut_ = false;
    syncGeometry();
    setZoom(geometry_.fitZoom());
    layout();
    invalidate();
}

// The picture point under client is taken at the old zoom, before setZoom changes the mapping, and
// the origin is then set from it.
void TImageView::zoomAbout(QPoint client, double newZoom) {
    const QPoint i = geometry_.clientToImage(client);
    const double before = geometry_.zoom();
    setZoom(newZoom);
    if (geometry_.zoom() == before) return;
    syncGeometry();
    const QPoint o = geometry_.centredOrigin(i);
    setOrigin(o.x(), o.y());
}

void TImageView::snapOrigins() {
    geometry_.snapOrigin();
    updateScrollBars();
}

// Takes up to three passes because showing or hiding one bar changes the client size, which can
// make the other bar needed or not. layingOut_ keeps the viewport resizes these policy changes
// cause from re-entering through viewportEvent.
void TImageView::layout() {
    if (layingOut_) return;
    layingOut_ = true;
    for (int pass = 0; pass < 3; ++pass) {
        syncGeometry();
        geometry_.layout();
        const bool wantH = geometry_.maxOrigin().x() >= 1, wantV = geometry_.maxOrigin().y() >= 1;
        const bool haveH = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
        const bool haveV = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
        if (wantH == haveH && wantV == haveV) break;
        // Showing or hiding a bar changes the client size: lay out again.
        setHorizontalScrollBarPolicy(wantH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(wantV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
    // Clamped after the last pass, so the origin fits the final client size.
    geometry_.clampOrigin();
    layingOut_ = false;
    updateScrollBars();
}

// The bars mirror the geometry. When there is nothing to scroll the range becomes 0..0, and the
// page step and value are left as they were.
void TImageView::updateScrollBars() {
    syncGeometry();
    const auto setBar = [this](QScrollBar* bar, Qt::Orientation o) {
        const vtl::ViewGeometry::ScrollBar b = geometry_.scrollBar(o);
        if (b.maximum == 0) {
            bar->setRange(0, 0);
            return;
        }
        bar->setRange(0, b.maximum);
        bar->setPageStep(b.page);
        bar->setSingleStep(1);
        bar->setValue(b.value);
    };
    setBar(horizontalScrollBar(), Qt::Horizontal);
    setBar(verticalScrollBar(), Qt::Vertical);
}

// The view moves the origin itself, by the geometry's line step or a whole client page. With a
// client 400 pixels high, a page down asks for the origin 400 further on.
void TImageView::scrollAction(Qt::Orientation o, int action) {
    syncGeometry();
    const bool horizontal = o == Qt::Horizontal;
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    const QSize client = geometry_.clientSize();
    const QPoint maxOrigin = geometry_.maxOrigin(), now = geometry_.origin();
    const int maxO = horizontal ? maxOrigin.x() : maxOrigin.y();
    int origin = horizontal ? now.x() : now.y();
    // Nothing scrolls in a direction where the picture already fits.
    if (maxO < 1) return;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: origin += geometry_.lineStep(); break;
    case QAbstractSlider::SliderSingleStepSub: origin -= geometry_.lineStep(); break;
    case QAbstractSlider::SliderPageStepAdd: origin += horizontal ? client.width() : client.height(); break;
    case QAbstractSlider::SliderPageStepSub: origin -= horizontal ? client.width() : client.height(); break;
    case QAbstractSlider::SliderToMinimum: origin = 0; break;
    case QAbstractSlider::SliderToMaximum: origin = maxO; break;
    case QAbstractSlider::SliderMove: {
        const int pos = bar->sliderPosition();
        // A slider dragged to its end maps to the largest origin, so the end of the bar always
        // reaches it.
        origin = pos >= bar->maximum() ? maxO : geometry_.originAtThumb(o, pos);
        break;
    }
    default: return;
    }
    if (horizontal) setOrigin(origin, now.y());
    else setOrigin(now.x(), origin);
    // The thumb follows the origin, not the slider's own arithmetic.
    bar->setSliderPosition(std::min(bar->maximum(), geometry_.thumbAtOrigin(o)));
}

// When the geometry's setOrigin returns false, nothing repaints and no signal goes out.
void TImageView::setOrigin(int x, int y) {
    if (!geometry_.setOrigin({x, y})) return;
    startDelays();
    updateScrollBars();
    invalidate();
    emit viewChanged();
}

void TImageView::scrollContentsBy(int, int) {
    // Scrolling goes through scrollAction and setOrigin; the bars only show it.
}

void TImageView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    layout();
    invalidate();
}

// Viewport resizes from outside lay out again; those caused by layout's own bar changes are
// skipped.
bool TImageView::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::Resize && !layingOut_) {
        layout();
        invalidate();
    }
    return QAbstractScrollArea::viewportEvent(e);
}

// The size the picture needs at the current zoom, plus one pixel: 640 wide at zoom 150 gives 961.
int TImageView::idealWidth() const { return vtl::roundEven(doc_->image().width() * geometry_.zoom() / 100.0) + 1; }

int TImageView::idealHeight() const { return vtl::roundEven(doc_->image().height() * geometry_.zoom() / 100.0) + 1; }

// ---- display options and painting -------------------------------------------------

void TImageView::setBackground(vtl::TColor c) {
    // The colour is stored in the shared document, not in the view.
    doc_->background = c;
    invalidate();
}

void TImageView::setBackgroundStyle(TBackgroundStyle s) {
    backgroundStyle_ = s;
    invalidate();
}

void TImageView::setCenter(bool on) {
    geometry_.setCenter(on);
    layout();
    invalidate();
}

void TImageView::setZoomFilter(vtl::TResampleFilter f) {
    if (f == zoomFilter_) return;
    zoomFilter_ = f;
    invalidate();
}

void TImageView::setEnableAlphaChannel(bool on) {
    enableAlpha_ = on;
    invalidate();
}

void TImageView::refresh() {
    layout();
    invalidate();
}

// Drops the renderer's cached base so the next paint rebuilds it, then schedules that paint.
void TImageView::invalidate() {
    renderer_.invalidate();
    viewport()->update();
}

// target is kept between paints and reallocated only when its size or format differs. The base is
// copied byte for byte, so the overlay drawn on target leaves the cached base unchanged.
void TImageView::renderTo(QImage& target) {
    syncGeometry();
    geometry_.updateTables();
    // The slow filter waits for zooming and scrolling to pause, and for selection drags to end.
    const vtl::TResampleFilter filter = filterDelay_ == 0 && !filterHeld_ ? zoomFilter_ : vtl::rfNone;
    const QImage& base =
        renderer_.base(geometry_, {doc_->image(), doc_->background, backgroundStyle_, enableAlpha_, filter});
    if (target.size() != base.size() || target.format() != base.format()) target = QImage(base.size(), base.format());
    if (!base.isNull()) std::memcpy(target.bits(), base.constBits(), static_cast<std::size_t>(base.sizeInBytes()));
    if (target.isNull()) return;
    vtl::OverlayState overlay;
    // The overlay is told whether a drag is shaping a selection, whether the outline delay is
    // running, and where any rubber band ends.
    overlay.shaping = drag_ && drag_->shapesSelection();
    overlay.maskOutlineHeld = outlineDelay_ > 0;
    if (drag_) overlay.rubberBandTo = drag_->rubberBand();
    vtl::drawSelectionOverlay(target, doc_->selection(), geometry_, overlay);
}

void TImageView::paintEvent(QPaintEvent*) {
    renderTo(frame_);
    QPainter p(viewport());
    p.drawImage(0, 0, frame_);
}

// ---- timer -----------------------------------------------------------------

void TImageView::updateTimer() {
    const auto& o = doc_->selection().outline;
    const bool animate = doc_->selection().selected && o.visible && o.animated;
    if (animate || filterDelay_ > 0 || outlineDelay_ > 0) {
        if (!timer_.isActive()) timer_.start();
    } else {
        timer_.stop();
    }
}

void TImageView::timerTick() {
    auto& o = doc_->selection().outline;
    const bool dragging = drag_ && drag_->followsPointer();
    bool repaint = false;
    // The phase counts 0..9 and wraps from 9 to 0. It stands still while a drag follows the
    // pointer.
    if (doc_->selection().selected && o.visible && o.animated && !dragging) {
        o.phase = (o.phase + 1) % 10;
        repaint = true;
    }
    // When the filter delay reaches 0, the base is dropped so the next paint uses the filter.
    if (filterDelay_ > 0 && --filterDelay_ == 0) {
        renderer_.invalidate();
        repaint = true;
    }
    if (outlineDelay_ > 0) {
        --outlineDelay_;
        repaint = true;
    }
    if (repaint) viewport()->update();
    // Stops the timer once both delays are 0 and nothing animates.
    updateTimer();
}

// ---- cursor and selection commands -----------------------------------------------

void TImageView::showCursor(int number) {
    // shownCursor_ is the cursor on screen, such as a Shift variant; cursorNumber_ is the one
    // setViewCursor chose. While a tool cursor is set, the number is only remembered.
    if (shownCursor_ == number) return;
    shownCursor_ = number;
    if (!toolCursor_) viewport()->setCursor(vtl::view::cursorFor(number));
}

void TImageView::setToolCursor(const QCursor* cursor) {
    // Passing nullptr restores the view cursor, and does nothing when no tool cursor is set.
    if (!cursor && !toolCursor_) return;
    toolCursor_ = cursor != nullptr;
    viewport()->setCursor(cursor ? *cursor : vtl::view::cursorFor(shownCursor_));
}

void TImageView::setViewCursor(int number) {
    cursorNumber_ = number;
    showCursor(number);
}

void TImageView::deselect() {
    auto& s = doc_->selection();
    // The outline's visibility flag survives the clear, so a hidden outline stays hidden for the
    // next selection. The mask is reallocated when its size differs from the picture and cleared
    // otherwise.
    const bool visible = s.outline.visible;
    s.outline.clear();
    s.outline.visible = visible;
    if (s.mask.width() != doc_->image().width() || s.mask.height() != doc_->image().height())
        s.mask.allocate(doc_->image().width(), doc_->image().height());
    else
        s.mask.clear();
    s.selected = false;
    s.inProgress = false;
    // A panning drag continues; any other drag ends.
    if (!drag_ || !drag_->panning()) endDrag();
    showCursor(cursorNumber_);
    updateTimer();
    viewport()->update();
}

void TImageView::hideSelection() {
    doc_->selection().outline.visible = false;
    updateTimer();
    viewport()->update();
}

void TImageView::showSelection() {
    doc_->selection().outline.visible = true;
    updateTimer();
    viewport()->update();
}

bool TImageView::drawingPolygon() const { return tools_->polygon().drawing(); }

void TImageView::setMouseInteract(TMouseInteract modes) {
    if (modes == mouseInteract_) return;
    // A polygon still being drawn while polygon selection is on is closed before the modes change.
    if (drawingPolygon() && (mouseInteract_ & mi(miSelectPolygon))) tools_->polygon().close(false, true);
    mouseInteract_ = vtl::combineModes(mouseInteract_, modes);
}

// ---- mouse and keyboard --------------------------------------------------------

void TImageView::holdZoomFilter() {
    // Tools call this during drags to draw without the filter until endDrag, unless the mode
    // scrolls or no filter is set.
    if (delayZoomFilter_ && !(mouseInteract_ & mi(miScroll)) && zoomFilter_ != vtl::rfNone) {
        filterHeld_ = true;
        renderer_.invalidate();
    }
}

void TImageView::endDrag() {
    // drag_ is cleared before ended(), so a tool that calls back into the view, for example
    // through deselect, finds no drag and ends nothing twice.
    vtl::ViewTool* tool = drag_;
    drag_ = nullptr;
    dragButton_ = Qt::NoButton;
    autoScroll_.stop();
    if (tool) tool->ended();
    if (filterHeld_) {
        filterHeld_ = false;
        renderer_.invalidate();
    }
}

vtl::ToolInput TImageView::toolInput(const QMouseEvent* e) const {
    return {e->position().toPoint(), e->button(), e->buttons(), e->modifiers()};
}

void TImageView::mousePressEvent(QMouseEvent* e) {
    const vtl::ToolInput in = toolInput(e);
    // lastInput_ is kept even for an empty picture, where the press goes no further.
    lastInput_ = in;
    if (doc_->image().empty()) return;
    syncGeometry();
    vtl::ViewTool* tool = tools_->forModes(mouseInteract_);
    if (!tool) return;
    // press returns the tool that carries the drag, or null for a press that starts none; that
    // tool and the button are kept until the release.
    if (vtl::ViewTool* carrier = tool->press(in)) {
        drag_ = carrier;
        dragButton_ = in.button;
    }
}

void TImageView::mouseMoveEvent(QMouseEvent* e) {
    const vtl::ToolInput in = toolInput(e);
    lastInput_ = in;
    syncGeometry();
    if (!drag_) {
        if (vtl::ViewTool* tool = tools_->forModes(mouseInteract_)) tool->hover(in);
        return;
    }
    drag_->drag(in);
    // drag_ is checked again because drag() may have ended the drag. Auto-scroll starts only for a
    // left-button drag that follows the pointer outside the visible area.
    if (drag_ && drag_->followsPointer() && !geometry_.visibleRect().contains(in.pos) &&
        (in.buttons & Qt::LeftButton) && !autoScroll_.isActive())
        autoScroll_.start();
}

void TImageView::autoScrollTick() {
    syncGeometry();
    const QRect vis = geometry_.visibleRect();
    const QPoint p = lastInput_.pos;
    if (!drag_ || !drag_->followsPointer() || vis.contains(p)) {
        autoScroll_.stop();
        return;
    }
    // Scrolls by how far the pointer is outside: 30 pixels left of vis.left gives dx -30 on each
    // 50 ms tick.
    const int dx = p.x() < vis.left() ? p.x() - vis.left() : p.x() > vis.right() ? p.x() - vis.right() : 0;
    const int dy = p.y() < vis.top() ? p.y() - vis.top() : p.y() > vis.bottom() ? p.y() - vis.bottom() : 0;
    const QPoint before = origin();
    setOrigin(before.x() + dx, before.y() + dy);
    const QPoint moved = origin() - before;
    // An origin that no longer moves, at the picture's edge, stops the timer.
    if (moved.isNull() || !drag_) {
        autoScroll_.stop();
        return;
    }
    // The press point stays on the same picture pixel.
    drag_->scrolled(moved);
    // Dragging again with the last pointer position lets the shape grow as the picture moves under
    // a still pointer.
    drag_->drag(lastInput_);
}

void TImageView::mouseReleaseEvent(QMouseEvent* e) {
    const vtl::ToolInput in = toolInput(e);
    lastInput_.pos = in.pos;
    // Releases of other buttons during a drag are ignored.
    if (!drag_ || in.button != dragButton_) return;
    syncGeometry();
    drag_->release(in);
}

void TImageView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (drag_) {
        syncGeometry();
        // A drag tool may take the double click; otherwise it is handled as a press.
        if (drag_->doubleClick(toolInput(e))) return;
    }
    mousePressEvent(e);
}

void TImageView::wheelEvent(QWheelEvent* e) {
    if (!wheelZoom_) {
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    const int delta = e->angleDelta().y();
    if (delta == 0) {
        e->ignore();
        return;
    }
    // Wheel forward zooms out. Each notch changes the zoom by 8% of its value, but at least 1: at
    // 100 it gives 92 or 108, and at 10 it gives 9 or 11. A result of 0 or below is ignored.
    const int d = delta > 0 ? -1 : 1;
    const double z = zoom() + d * std::max(1, vtl::roundEven(8.0 * zoom() / 100.0));
    e->accept();
    if (z <= 0) return;
    zoomAbout(e->position().toPoint(), z);
}

void TImageView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Shift) {
        // Holding Shift shows the add variant of the two select cursors; releasing Shift restores
        // the view cursor.
        if (cursorNumber_ == vtl::view::crSelect) showCursor(vtl::view::crSelectAdd);
        else if (cursorNumber_ == vtl::view::crSelect2) showCursor(vtl::view::crSelect2Add);
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void TImageView::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Shift) showCursor(cursorNumber_);
    QAbstractScrollArea::keyReleaseEvent(e);
}

}  // namespace vtl
