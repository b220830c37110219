/*
 * Builds the ellipse selection polygon centred on the press point, with radii in picture pixels
 * clipped by the picture's size.
 */
#include <algorithm>
#include <cstdlib>

#include "core/Document.h"
#include "core/SelectionShapes.h"
#include "view/ViewGeometry.h"
#include "view/tools/SelectionTools.h"

namespace vtl {

bool EllipseTool::shape(QPoint press, QPoint pointer, bool alt, std::vector<TPoint>& polygon) const {
    const ViewGeometry& g = host_.geometry();
    const TImageBuffer& picture = host_.document().image();
    int dx = std::abs(pointer.x() - press.x()), dy = std::abs(pointer.y() - press.y());
    // With Alt, both radii take the larger extent.
    if (alt) dx = dy = std::max(dx, dy);  // a circle
    // Client extents become picture pixels by the zoom percentage, e.g. dx 50 at zoom 200 gives 50
    // * 100 / 200 = 25.
    const int rx = truncInt(dx * 100.0 / g.zoom()), ry = truncInt(dy * 100.0 / g.zoom());
    const QPoint c = g.clientToImage(press);
    polygon = ellipseVertices(c.x(), c.y(), rx, ry, picture.width(), picture.height());
    return true;
}

}  // namespace vtl
