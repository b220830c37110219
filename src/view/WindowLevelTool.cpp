/*
 * Implements the window/level tool as an event filter on each watched viewport. watch() tags the
 * viewport with its view so eventFilter() can find the view again. A left press asks start_ for
 * the starting window and remembers where it went down. Each later move on that view turns the
 * offset since the press into a centre and width through dragged() and hands them to apply_, and
 * the release ends the drag. Hover reports go to hover_ on every move and leave, whether the tool
 * is on or off.
 */
#include "view/WindowLevelTool.h"

#include "view/ImageView.h"
#include "view/ViewCursors.h"

#include <QEvent>
#include <QMouseEvent>
#include <algorithm>

namespace vtl {

WindowLevelTool::WindowLevelTool(StartFn start, ApplyFn apply, HoverFn hover, QObject* parent)
    : QObject(parent), start_(std::move(start)), apply_(std::move(apply)), hover_(std::move(hover)) {}

void WindowLevelTool::watch(TImageView* view) {
    // Mouse tracking makes moves without a held button reach the filter, which the hover readout
    // needs.
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    // eventFilter() reads this property to map the viewport back to its view; viewports without it
    // are ignored.
    view->viewport()->setProperty("vtlWindowLevelView", QVariant::fromValue<QObject*>(view));
    // Views destroyed since the last call are dropped before the new one is added.
    std::erase_if(views_, [](const QPointer<TImageView>& v) { return v.isNull(); });
    views_.emplace_back(view);
    refreshCursor(view);
}

void WindowLevelTool::setActive(bool on) {
    active_ = on;
    // Switching the tool on or off abandons any drag under way, so later moves apply nothing until
    // a new press.
    dragging_ = nullptr;
    refreshCursors();
}

void WindowLevelTool::refreshCursors() {
    for (const QPointer<TImageView>& v : views_)
        if (v) refreshCursor(v);
}

void WindowLevelTool::refreshCursor(TImageView* view) {
    if (active_ && (!applies_ || applies_(view))) {
        // The cursor is built once, on first use, and shared by every view.
        static const QCursor cursor = view::windowLevelCursor();
        view->setToolCursor(&cursor);
    } else {
        view->setToolCursor(nullptr);
    }
}

void WindowLevelTool::dragged(const Window& start, QPoint delta, double& center, double& width) {
    // The width never drops below 1; the centre is unbounded. Example: width 400, perPixel 2,
    // delta (-250, 30) gives width max(1, -100) = 1 and centre start + 60.
    width = std::max(1.0, start.width + delta.x() * start.perPixel);
    center = start.center + delta.y() * start.perPixel;
}

bool WindowLevelTool::eventFilter(QObject* watched, QEvent* e) {
    auto* view = qobject_cast<TImageView*>(watched->property("vtlWindowLevelView").value<QObject*>());
    if (!view) return false;
    switch (e->type()) {
    case QEvent::Enter: refreshCursor(view); return false;
    case QEvent::MouseMove: {
        if (!dragging_) refreshCursor(view);
        auto* m = static_cast<QMouseEvent*>(e);
        const QPoint client = m->position().toPoint();
        if (hover_) {
            const QPoint image = view->clientToImage(client);
            const bool inside = image.x() >= 0 && image.y() >= 0 && image.x() < view->image().width() &&
                                image.y() < view->image().height();
            hover_(view, image, inside);
        }
        // Only the view that took the press drives the drag; returning true keeps the move from
        // the view's own tools.
        if (active_ && dragging_ == view) {
            double c = 0, w = 0;
            dragged(from_, client - pressAt_, c, w);
            apply_(view, c, w);
            return true;
        }
        return false;
    }
    case QEvent::Leave:
        if (hover_) hover_(view, QPoint(), false);
        return false;
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (!active_ || m->button() != Qt::LeftButton) return false;
        // When start_ declines, the press falls through to the view's own tools. Otherwise start_
        // has filled from_.
        if (!start_(view, from_)) return false;
        dragging_ = view;
        pressAt_ = m->position().toPoint();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        // Releases of other buttons, or on another view, pass through.
        if (dragging_ != view || m->button() != Qt::LeftButton) return false;
        dragging_ = nullptr;
        return true;
    }
    // A double-click during the drag is swallowed so that the view's tools never see it.
    case QEvent::MouseButtonDblClick: return active_ && dragging_ == view;
    default: return false;
    }
}

}  // namespace vtl
