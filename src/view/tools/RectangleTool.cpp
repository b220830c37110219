/*
 * Builds the rectangle selection polygon from the press and pointer, both turned into picture
 * points; rectangleVertices() gets the picture size and Alt.
 */
#include "core/Document.h"
#include "core/SelectionShapes.h"
#include "view/ViewGeometry.h"
#include "view/tools/SelectionTools.h"

namespace vtl {

bool RectangleTool::shape(QPoint press, QPoint pointer, bool alt, std::vector<TPoint>& polygon) const {
    // A rectangle needs extent in both directions.
    if (pointer.x() == press.x() || pointer.y() == press.y()) return false;
    const ViewGeometry& g = host_.geometry();
    const TImageBuffer& picture = host_.document().image();
    // Both corners are converted separately, so either may lie on any side of the other.
    const QPoint a = g.clientToImage(press), b = g.clientToImage(pointer);
    const auto r = rectangleVertices({a.x(), a.y()}, {b.x(), b.y()}, picture.width(), picture.height(), alt);
    polygon.assign(r.begin(), r.end());
    return true;
}

}  // namespace vtl
