/*
 * Runs the magic wand at the released point under a wait cursor, adding to the selection with
 * Shift, then refreshes cursor, animation, listeners and outline.
 */
#include <QApplication>

#include "core/Document.h"
#include "core/MagicWand.h"
#include "view/ViewGeometry.h"
#include "view/tools/SelectionTools.h"

namespace vtl {

void MagicWandTool::release(const ToolInput& e) {
    host_.endDrag();
    run(e.pos, e.shift());
}

void MagicWandTool::run(QPoint p, bool add) {
    const ViewGeometry& g = host_.geometry();
    Document& d = host_.document();
    const QPoint i = g.clientToImage(p);
    // Nothing happens for points off the picture, or for points left of or above the picture's
    // client offset.
    if (i.x() < 0 || i.y() < 0 || i.x() >= d.image().width() || i.y() >= d.image().height() ||
        (p.x() - g.offset().x()) < 0 || (p.y() - g.offset().y()) < 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The override cursor is restored before the exception is rethrown, so a failing wand never
    // leaves the wait cursor up.
    try {
        applyMagicWand(d.image(), d.selection(), i.x(), i.y(), add, host_.wandTolerance(), dilate_);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    host_.showCursor(host_.viewCursor());
    host_.updateTimer();
    host_.notifySelectionChanged();
    host_.repaint();
}

}  // namespace vtl
