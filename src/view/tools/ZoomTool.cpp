/*
 * Zoom tool for a view: a left or right press is recorded and starts a pan, and a click steps the
 * view's zoom about the click point, in on the left button and out otherwise.
 */
#include "view/ViewGeometry.h"
#include "view/tools/NavigationTools.h"

namespace vtl {

ViewTool* ZoomTool::press(const ToolInput& e) {
    // Other buttons return nullptr, so this tool does not take the press.
    if (e.button != Qt::LeftButton && e.button != Qt::RightButton) return nullptr;
    recordPress(e);
    startPan(e);
    return this;
}

// Below 100 the zoom moves along the fixed steps, and from 100 up it moves by 100. Zooming in from
// 30 gives 33 and from 100 gives 200. Zooming out from 30 gives 25, from 150 gives 100 and from
// 200 gives 100. Zooming out from 2 stays at 2, because z starts there and no step is below 2.
double ZoomTool::nextZoom(double zoom, bool zoomIn) {
    static constexpr double kSteps[] = {2, 5, 10, 25, 33, 50, 75, 100};
    if (zoomIn) {
        if (zoom >= 100) return zoom + 100;
        for (double s : kSteps)
            if (s > zoom) return s;
        return zoom;
    }
    if (zoom >= 200) return zoom - 100;
    double z = 2;
    for (double s : kSteps)
        if (s < zoom) z = s;
    return z;
}

void ZoomTool::click(const ToolInput& e) {
    const double zoom = host_.geometry().zoom();
    const double z = nextZoom(zoom, e.button == Qt::LeftButton);
    // The zoom is left alone when the step changes nothing, as when zooming out at 2.
    if (z != zoom) host_.zoomAbout(e.pos, z);
}

}  // namespace vtl
