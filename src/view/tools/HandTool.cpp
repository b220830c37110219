/*
 * Pans the view with a left-button drag. The press records the clamped and raw positions and the
 * view origin. Each drag sets the origin to the press origin shifted by the pointer's movement in
 * reverse, so the picture follows the pointer. The release applies the last position unless the
 * release counts as a click, which goes to click() for subclasses.
 */
#include "view/ViewCursors.h"
#include "view/ViewGeometry.h"
#include "view/tools/NavigationTools.h"

namespace vtl {

void HandTool::recordPress(const ToolInput& e) {
    // press_ is clamped for the click test, and rawPress_ stays unclamped so the pan displacement
    // matches the pointer exactly.
    press_ = host_.geometry().clampToVisible(e.pos);
    rawPress_ = e.pos;
    pressOrigin_ = host_.geometry().origin();
    panning_ = false;
}

bool HandTool::startPan(const ToolInput& e) {
    if (e.button != Qt::LeftButton || !host_.geometry().canScroll() || !(host_.mouseInteract() & mi(miScroll)))
        return false;
    panning_ = true;
    host_.showCursor(view::crHand);
    return true;
}

ViewTool* HandTool::press(const ToolInput& e) {
    if (e.button != Qt::LeftButton) return nullptr;
    recordPress(e);
    return startPan(e) ? this : nullptr;
}

void HandTool::drag(const ToolInput& e) {
    // Example: origin (100,50), press (200,200) and pointer (180,210) give origin (120,40).
    if (panning_) host_.setOrigin(pressOrigin_ + rawPress_ - e.pos);
}

void HandTool::release(const ToolInput& e) {
    // A click is judged against the clamped press, so a click beside a small picture is none.
    const bool isClick = (host_.mouseInteract() & mi(miZoom)) && e.pos == press_;
    // On a click the origin stays where the drag left it.
    if (panning_ && !isClick) host_.setOrigin(pressOrigin_ + rawPress_ - e.pos);
    host_.endDrag();
    if (isClick) click(e);
    host_.showCursor(host_.viewCursor());
}

}  // namespace vtl
