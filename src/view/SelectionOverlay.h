#pragma once
#include <QImage>
#include <QPoint>
#include <optional>

#include "core/Selection.h"

namespace vtl {

class ViewGeometry;

// What the mouse tools and the timer add to the outline of a selection.
struct OverlayState {
    // A shape is dragged, drawn, moved or resized: the outline comes from
    // its vertices and the grips are left out.
    bool shaping = false;
    // Zooming or scrolling just happened: the costly mask outline waits.
    bool maskOutlineHeld = false;
    // The polygon tool's line from the last vertex to the pointer.
    std::optional<QPoint> rubberBandTo;
};

// Draws the selection over a composed frame: the marching-ants outline (from
// the vertices, or from the mask for a finished non-rectangular selection),
// the grips of a rectangle, and the polygon tool's rubber band. `geometry`
// has its tables up to date.
void drawSelectionOverlay(QImage& frame, const TSelection& selection, const ViewGeometry& geometry,
                          const OverlayState& state);

}  // namespace vtl
