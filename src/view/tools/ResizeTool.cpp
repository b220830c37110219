/*
 * Resizes a rectangular selection. begin() stores the grip and the outline box as it was at the
 * press. Each drag rebuilds the box from that stored box and the pointer's picture pixel, so the
 * result depends only on the start and the current pointer, not on the path between. The release
 * finishes it like a newly drawn shape.
 */
#include <algorithm>

#include "core/Document.h"
#include "core/SelectionShapes.h"
#include "view/ViewGeometry.h"
#include "view/tools/SelectionTools.h"

namespace vtl {

ViewTool* ResizeTool::begin(int grip) {
    grip_ = grip;
    pressBox_ = outlineBox(host_.document().selection().outline);
    host_.showCursor(gripCursor(grip));
    host_.repaint();
    return this;
}

void ResizeTool::drag(const ToolInput& e) {
    Document& d = host_.document();
    const int w = d.image().width(), h = d.image().height();
    const QPoint i = host_.geometry().clientToImage(host_.geometry().clampToVisible(e.pos));
    // The pointer is clamped to the last pixel, and max(0, w - 1) keeps the bound non-negative on
    // an empty picture.
    const TPoint pixel{std::clamp(i.x(), 0, std::max(0, w - 1)), std::clamp(i.y(), 0, std::max(0, h - 1))};
    // Crossing the opposite side turns grip_ into its mirror.
    const TBox b = resizeBox(pressBox_, grip_, pixel, e.alt(), w, h);
    const TPoint r[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
    // The outline is replaced by the four corners, with no base vertices.
    setOutlinePolygon(d.selection().outline, {}, r, 4, false);
    // The cursor is set again because resizeBox() may have mirrored the grip.
    host_.showCursor(gripCursor(grip_));
    host_.repaint();
}

void ResizeTool::release(const ToolInput& e) {
    host_.endDrag();
    // Shift keeps the mask bits of the other polygons.
    finishShape(host_, e.shift());
    hoverSelection(host_, e);
}

}  // namespace vtl
