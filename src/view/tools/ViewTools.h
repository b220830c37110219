#pragma once
#include "view/tools/NavigationTools.h"
#include "view/tools/SelectionTools.h"

namespace vtl {

// One of each mouse tool of a view, and the choice among them by mouse modes.
class ViewTools {
public:
    explicit ViewTools(ViewToolHost& host);

    // The selection modes come first (magic wand, polygon, ellipse, else the
    // rectangle), then zooming, then scrolling; nullptr when no mode has a tool.
    ViewTool* forModes(TMouseInteract modes);
    PolygonTool& polygon() { return polygon_; }

private:
    MoveTool move_;
    ResizeTool resize_;
    RectangleTool rectangle_;
    EllipseTool ellipse_;
    PolygonTool polygon_;
    MagicWandTool wand_;
    HandTool hand_;
    ZoomTool zoom_;
};

}  // namespace vtl
