/*
 * Moves the selection during a drag by the picture-pixel step since the previous pointer position,
 * clamped so the outline box stays on the picture. On release, a rectangle's mask is rebuilt
 * through finishShape(), while other shapes keep the mask shifted during the drag.
 */
#include "core/Document.h"
#include "view/ViewCursors.h"
#include "view/ViewGeometry.h"
#include "view/tools/SelectionTools.h"

namespace vtl {

ViewTool* MoveTool::begin(QPoint p) {
    prev_ = host_.geometry().clientToImage(p);
    host_.showCursor(view::crMove);
    host_.repaint();
    return this;
}

void MoveTool::drag(const ToolInput& e) {
    Document& d = host_.document();
    TSelection& s = d.selection();
    const QPoint i = host_.geometry().clientToImage(host_.geometry().clampToVisible(e.pos));
    // Example: previous (10,10) and pointer now at (13,8) give the step (3,-2).
    TPoint step{i.x() - prev_.x(), i.y() - prev_.y()};
    // The selection's box stays on the picture.
    step = clampMove(outlineBox(s.outline), step, d.image().width(), d.image().height());
    if (step.x || step.y) {
        moveOutline(s.outline, step);
        // A rectangle's mask is rebuilt at the release; other shapes carry their bits.
        if (!s.outline.isRectangle()) shiftMask(s.mask, step);
    }
    // prev_ follows the pointer even when clamping shortened the step, so later steps count from
    // the pointer rather than from the selection.
    prev_ = i;
    host_.repaint();
}

void MoveTool::release(const ToolInput& e) {
    host_.endDrag();
    if (host_.document().selection().outline.isRectangle()) {
        // With add false, the mask is rebuilt from the moved outline alone.
        finishShape(host_, false);
    } else {
        host_.updateTimer();
        host_.repaint();
        host_.notifySelectionChanged();
    }
    // Sets the cursor for where the pointer now rests.
    hoverSelection(host_, e);
}

}  // namespace vtl
