/*
 * Builds one of each view mouse tool against a shared host and picks the tool that serves a given
 * set of mouse modes; the move and resize tools are shared by the four selection tools.
 */
#include "view/tools/ViewTools.h"

namespace vtl {

// The move and resize tools are declared before the selection tools, so they are already
// constructed when they are handed to the rectangle, ellipse, polygon and wand tools.
ViewTools::ViewTools(ViewToolHost& host)
    : move_(host),
      resize_(host),
      rectangle_(host, move_, resize_),
      ellipse_(host, move_, resize_),
      polygon_(host, move_, resize_),
      wand_(host, move_, resize_),
      hand_(host),
      zoom_(host) {}

ViewTool* ViewTools::forModes(TMouseInteract modes) {
    if (isSelectionMode(modes)) {
        // When several selection bits are set, the first test here wins: wand plus polygon gives
        // the wand.
        if (modes & mi(miSelectMagicWand)) return &wand_;
        if (modes & mi(miSelectPolygon)) return &polygon_;
        if (modes & mi(miSelectCircle)) return &ellipse_;
        return &rectangle_;
    }
    if (modes & mi(miZoom)) return &zoom_;
    if (modes & mi(miScroll)) return &hand_;
    return nullptr;
}

}  // namespace vtl
