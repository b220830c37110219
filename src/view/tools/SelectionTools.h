#pragma once
#include <QPoint>
#include <vector>

#include "core/Selection.h"
#include "core/SelectionGrips.h"
#include "view/tools/ViewTool.h"

namespace vtl {

// Moves the selection with the pointer; started by a selection tool's press
// inside a movable selection.
class MoveTool final : public ViewTool {
public:
    using ViewTool::ViewTool;
    ViewTool* press(const ToolInput&) override { return nullptr; }
    // `p`: the clamped press position.
    ViewTool* begin(QPoint p);
    void drag(const ToolInput& e) override;
    void release(const ToolInput& e) override;
    bool shapesSelection() const override { return true; }
    bool followsPointer() const override { return true; }

private:
    QPoint prev_;  // picture point at the previous step
};

// Resizes a rectangular selection by one of its grips; started by a
// selection tool's press on a grip.
class ResizeTool final : public ViewTool {
public:
    using ViewTool::ViewTool;
    ViewTool* press(const ToolInput&) override { return nullptr; }
    ViewTool* begin(int grip);
    void drag(const ToolInput& e) override;
    void release(const ToolInput& e) override;
    bool shapesSelection() const override { return true; }
    bool followsPointer() const override { return true; }

private:
    int grip_ = kNoGrip;
    TBox pressBox_;
};

// The rules the selection tools share: a press gives the view the keyboard
// focus, takes the left button only, is clamped into the visible picture and
// holds back the zoom filter; without Shift, a press on a grip resizes and a
// press inside a movable selection moves it. Hovering shows what a press
// would do.
class SelectionTool : public ViewTool {
public:
    SelectionTool(ViewToolHost& host, MoveTool& move, ResizeTool& resize)
        : ViewTool(host), move_(move), resize_(resize) {}
    ViewTool* press(const ToolInput& e) final;
    void hover(const ToolInput& e) override;

protected:
    // A press while the tool's shape is still being drawn; nullptr when none is.
    virtual ViewTool* pressAgain(const ToolInput&, QPoint) { return nullptr; }
    // A press that starts the tool's own shape at the clamped position `p`.
    virtual ViewTool* begin(const ToolInput& e, QPoint p) = 0;

private:
    MoveTool& move_;
    ResizeTool& resize_;
};

// A shape dragged out from the press point (rectangle, ellipse): it replaces
// the selection, or with Shift joins it; a release where the press was
// deselects.
class ShapeTool : public SelectionTool {
public:
    using SelectionTool::SelectionTool;
    void drag(const ToolInput& e) final;
    void release(const ToolInput& e) final;
    void scrolled(QPoint d) final { press_ -= d; }
    bool shapesSelection() const final { return true; }
    bool followsPointer() const final { return true; }

protected:
    ViewTool* begin(const ToolInput& e, QPoint p) final;
    // The polygon between the press and the pointer (clamped client
    // positions); false while the pointer makes no shape.
    virtual bool shape(QPoint press, QPoint pointer, bool alt, std::vector<TPoint>& polygon) const = 0;

private:
    QPoint press_;
    std::vector<TPoint> base_;  // the vertices there were at the press
};

class RectangleTool final : public ShapeTool {
public:
    using ShapeTool::ShapeTool;

protected:
    bool shape(QPoint press, QPoint pointer, bool alt, std::vector<TPoint>& polygon) const override;
};

// The press point is the centre.
class EllipseTool final : public ShapeTool {
public:
    using ShapeTool::ShapeTool;

protected:
    bool shape(QPoint press, QPoint pointer, bool alt, std::vector<TPoint>& polygon) const override;
};

// Vertex by vertex, one per press; a double-click closes the polygon. The
// drag lasts from the first press to the closing.
class PolygonTool final : public SelectionTool {
public:
    using SelectionTool::SelectionTool;
    void drag(const ToolInput& e) override;
    bool doubleClick(const ToolInput& e) override;
    void ended() override;
    bool shapesSelection() const override { return true; }
    std::optional<QPoint> rubberBand() const override;

    bool drawing() const { return drawing_; }
    // Ends the polygon being drawn and rasterises the selection; `add` keeps
    // the mask bits of the other polygons unless `fromScratch`.
    void close(bool add, bool fromScratch);

protected:
    ViewTool* pressAgain(const ToolInput& e, QPoint p) override;
    ViewTool* begin(const ToolInput& e, QPoint p) override;

private:
    // With Alt, the pointer snapped to a straight line from the last vertex.
    QPoint snapped(QPoint p, bool alt) const;
    void addVertex(QPoint p, bool alt);

    bool drawing_ = false;
    bool rubberBand_ = false;
    QPoint rubberTo_;
};

// Selects the region of similar colour around the released point.
class MagicWandTool final : public SelectionTool {
public:
    using SelectionTool::SelectionTool;
    void release(const ToolInput& e) override;

protected:
    ViewTool* begin(const ToolInput&, QPoint) override { return this; }

private:
    void run(QPoint p, bool add);

    bool dilate_ = false;  // grow the region by a pixel before tracing: off in this program
};

// Helpers the selection tools share.
int gripCursor(int grip);
int gripUnder(ViewToolHost& host, QPoint p);
bool insideSelection(ViewToolHost& host, QPoint p);
// The cursor for the pointer at rest: a grip's, the move cursor inside the
// selection, otherwise the view's own. Shift suppresses grips and moving.
void hoverSelection(ViewToolHost& host, const ToolInput& e);
// A shape is done: the mask is rebuilt from all polygons (keeping its bits
// with `add`), or the selection dropped when it covers no pixel.
void finishShape(ViewToolHost& host, bool add);

}  // namespace vtl
