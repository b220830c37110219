/*
 * Holds the helpers the selection tools share, and the press, drag and release logic of
 * SelectionTool and ShapeTool. A press goes first to pressAgain() for a shape in progress. Without
 * Shift, it then goes to a grip, handled by ResizeTool, or inside the selection, handled by
 * MoveTool, and otherwise to begin(). ShapeTool keeps the vertices present at the press so each
 * drag rebuilds the outline from them plus the new shape, and finishShape() rasterises the mask at
 * the end.
 */
#include "core/Document.h"
#include "core/SelectionRaster.h"
#include "core/SelectionShapes.h"
#include "view/ViewCursors.h"
#include "view/ViewGeometry.h"
#include "view/tools/SelectionTools.h"

namespace vtl {

// Grips 0 and 2 share one diagonal cursor, 1 and 3 the other, and 4 and 5 the horizontal one;
// every other value, kNoGrip included, gets the vertical cursor.
int gripCursor(int grip) {
    switch (grip) {
    case 0:
    case 2: return view::crSizeNWSE;
    case 1:
    case 3: return view::crSizeNESW;
    case 4:
    case 5: return view::crSizeWE;
    default: return view::crSizeNS;
    }
}

int gripUnder(ViewToolHost& host, QPoint p) {
    const TSelection& s = host.document().selection();
    const auto& o = s.outline;
    // Grips exist only on a selected, visible, sizeable rectangle.
    if (!s.selected || !o.visible || !o.sizeable || !o.isRectangle()) return kNoGrip;
    // The outline box is converted to client pixels for the hit test against the pointer.
    return gripAt(host.geometry().toClient({o.left, o.top, o.right, o.bottom}), {p.x(), p.y()});
}

bool insideSelection(ViewToolHost& host, QPoint p) {
    const TSelection& s = host.document().selection();
    if (!s.selected || s.mask.empty()) return false;
    const QPoint i = host.geometry().clientToImage(p);
    const auto& m = s.mask;
    // The picture point is checked against the mask's size before its bit is read.
    return i.x() >= 0 && i.y() >= 0 && i.x() < m.width() && i.y() < m.height() && m.isSet(i.x(), i.y());
}

void hoverSelection(ViewToolHost& host, const ToolInput& e) {
    // Outside the selection modes the cursor is left alone.
    if (!isSelectionMode(host.mouseInteract())) return;
    if (!e.shift()) {
        const int g = gripUnder(host, e.pos);
        if (g != kNoGrip) {
            host.showCursor(gripCursor(g));
            return;
        }
        if (insideSelection(host, e.pos)) {
            host.showCursor(view::crMove);
            return;
        }
    }
    host.showCursor(host.viewCursor());
}

void finishShape(ViewToolHost& host, bool add) {
    TSelection& s = host.document().selection();
    if (!add) s.mask.clear();
    s.inProgress = false;
    // The selection is dropped when nothing is selected or rasterising fails; otherwise its
    // outline is shown.
    if (!s.selected || !rasterizeOutline(s.outline, s.mask)) host.deselect();
    else s.outline.visible = true;
    host.updateTimer();
    host.repaint();
    host.notifySelectionChanged();
}

ViewTool* SelectionTool::press(const ToolInput& e) {
    // Focus is taken for any button, before the left-button check.
    host_.takeFocus();
    if (e.button != Qt::LeftButton) return nullptr;
    const QPoint p = host_.geometry().clampToVisible(e.pos);
    // The zoom filter is held back before the press is routed, so moving, resizing and drawing all
    // get it.
    host_.holdZoomFilter();
    if (ViewTool* t = pressAgain(e, p)) return t;
    if (!e.shift()) {
        const int g = gripUnder(host_, e.pos);
        if (g != kNoGrip) return resize_.begin(g);
        // Moving also needs a visible outline.
        if (insideSelection(host_, e.pos) && host_.document().selection().outline.visible) return move_.begin(p);
    }
    return begin(e, p);
}

void SelectionTool::hover(const ToolInput& e) { hoverSelection(host_, e); }

ViewTool* ShapeTool::begin(const ToolInput&, QPoint p) {
    press_ = p;
    const TSelection& s = host_.document().selection();
    // base_ snapshots the current vertices so that, with Shift, each drag adds the new shape to
    // them instead of to the previous step's result.
    if (s.selected) base_ = s.outline.vertices;
    else base_.clear();
    return this;
}

void ShapeTool::drag(const ToolInput& e) {
    std::vector<TPoint> polygon;
    if (!shape(press_, host_.geometry().clampToVisible(e.pos), e.alt(), polygon)) return;
    TSelection& s = host_.document().selection();
    setOutlinePolygon(s.outline, base_, polygon.data(), polygon.size(), e.shift());
    // Without Shift the old mask goes, so finishShape() rebuilds it from this shape alone.
    if (!e.shift()) s.mask.clear();
    s.selected = true;
    s.outline.visible = true;
    host_.repaint();
}

void ShapeTool::release(const ToolInput& e) {
    // A release at the clamped press point deselects instead of finishing a shape.
    if (host_.geometry().clampToVisible(e.pos) == press_) {
        host_.deselect();
        host_.notifySelectionChanged();
        return;
    }
    host_.endDrag();
    finishShape(host_, e.shift());
}

}  // namespace vtl
