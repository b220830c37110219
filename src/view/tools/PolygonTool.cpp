/*
 * Builds a polygon selection vertex by vertex. begin() either clears the selection or, with Shift
 * on an existing selection, starts a new polygon after a separator. Each further press adds a
 * vertex, and moves show a rubber band from the last vertex. A double-click closes the polygon
 * through close(), which drops trailing separators, rebuilds the outline and rasterises the mask.
 * Vertices are picture points clamped into [0, width] and [0, height], and separator points mark
 * where one polygon ends within the outline.
 */
#include <algorithm>

#include "core/Document.h"
#include "core/SelectionRaster.h"
#include "core/SelectionShapes.h"
#include "view/ViewGeometry.h"
#include "view/tools/SelectionTools.h"

namespace vtl {

namespace {
// A separator is the point whose two coordinates both equal kPolygonSeparator.
bool isSeparator(const TPoint& p) { return p.x == kPolygonSeparator && p.y == kPolygonSeparator; }
}  // namespace

QPoint PolygonTool::snapped(QPoint p, bool alt) const {
    const auto& v = host_.document().selection().outline.vertices;
    // There is no snapping without Alt, with no vertex yet, or right after a separator, since then
    // this polygon has no last vertex.
    if (!alt || v.empty() || isSeparator(v.back())) return p;
    const ViewGeometry& g = host_.geometry();
    // Snapping works in client pixels from the last vertex's client position, and the result is
    // clamped into the visible picture.
    const QPoint a = g.imageToClient({v.back().x, v.back().y});
    const TPoint s = snapPolygonPoint({a.x(), a.y()}, {p.x(), p.y()});
    return g.clampToVisible({s.x, s.y});
}

void PolygonTool::addVertex(QPoint p, bool alt) {
    const QPoint i = host_.geometry().clientToImage(snapped(p, alt));
    Document& d = host_.document();
    // The bounds are width and height inclusive, so a vertex may lie on the picture's far edge.
    d.selection().outline.addVertex({std::clamp(i.x(), 0, d.image().width()), std::clamp(i.y(), 0, d.image().height())});
    // The rubber band stays hidden until the next move.
    rubberBand_ = false;
    host_.repaint();
}

ViewTool* PolygonTool::pressAgain(const ToolInput& e, QPoint p) {
    // Returning nullptr when no polygon is under way lets SelectionTool::press() go on to grips,
    // moving or begin().
    if (!drawing_) return nullptr;
    addVertex(p, e.alt());
    return this;
}

ViewTool* PolygonTool::begin(const ToolInput& e, QPoint p) {
    Document& d = host_.document();
    TSelection& s = d.selection();
    if (e.shift() && s.selected) {
        s.outline.addSeparator();
    } else {
        // Deselect, keeping the zoom filter held back for this drag.
        clearSelection(s, d.image().width(), d.image().height());
    }
    drawing_ = true;
    // inProgress marks the outline as unfinished until close() clears it.
    s.inProgress = true;
    s.selected = true;
    s.outline.visible = true;
    addVertex(p, e.alt());
    host_.updateTimer();
    return this;
}

void PolygonTool::drag(const ToolInput& e) {
    rubberBand_ = true;
    // The rubber band's end is clamped first and then snapped, as vertices are.
    rubberTo_ = snapped(host_.geometry().clampToVisible(e.pos), e.alt());
    host_.repaint();
}

std::optional<QPoint> PolygonTool::rubberBand() const {
    if (!rubberBand_) return std::nullopt;
    return rubberTo_;
}

bool PolygonTool::doubleClick(const ToolInput& e) {
    if (e.button != Qt::LeftButton) return false;
    // The double-click's second press adds a vertex that closing removes again.
    addVertex(host_.geometry().clampToVisible(e.pos), e.alt());
    auto& v = host_.document().selection().outline.vertices;
    if (!v.empty()) v.pop_back();
    // Shift on the double-click adds this polygon to the existing mask; fromScratch is false.
    close(e.shift(), false);
    return true;
}

void PolygonTool::ended() {
    drawing_ = false;
    rubberBand_ = false;
}

void PolygonTool::close(bool add, bool fromScratch) {
    TSelection& s = host_.document().selection();
    auto& v = s.outline.vertices;
    while (!v.empty() && isSeparator(v.back())) v.pop_back();
    host_.endDrag();
    s.inProgress = false;
    // The mask keeps its bits only when adding and not starting from scratch.
    if (fromScratch || !add) s.mask.clear();
    // Rebuild the outline box from the remaining vertices.
    const std::vector<TPoint> keep = v;
    // Called with no base and no points, setOutlinePolygon() empties the outline; the copy in keep
    // holds the vertices it refers to.
    setOutlinePolygon(s.outline, {}, nullptr, 0, false);
    for (const auto& p : keep) {
        if (isSeparator(p)) s.outline.addSeparator();
        else s.outline.addVertex(p);
    }
    // When rasterising fails, the whole selection is dropped.
    if (!rasterizeOutline(s.outline, s.mask)) host_.deselect();
    host_.updateTimer();
    host_.repaint();
    host_.notifySelectionChanged();
}

}  // namespace vtl
