#pragma once
#include <QPoint>
#include <Qt>
#include <optional>

#include "view/MouseInteract.h"

namespace vtl {

class Document;
class ViewGeometry;

// One mouse event as a tool sees it, in client pixels.
struct ToolInput {
    QPoint pos;
    Qt::MouseButton button = Qt::NoButton;  // the button that went down or up
    Qt::MouseButtons buttons;               // the buttons held
    Qt::KeyboardModifiers mods;

    bool shift() const { return mods & Qt::ShiftModifier; }
    bool alt() const { return mods & Qt::AltModifier; }
};

// What a tool may ask of the view it works on.
class ViewToolHost {
public:
    virtual ~ViewToolHost() = default;

    virtual Document& document() = 0;
    virtual const ViewGeometry& geometry() const = 0;
    virtual TMouseInteract mouseInteract() const = 0;
    virtual int viewCursor() const = 0;
    virtual int wandTolerance() const = 0;

    virtual void showCursor(int number) = 0;
    virtual void takeFocus() = 0;
    virtual void setOrigin(QPoint origin) = 0;
    // Zooms and brings the picture point under `client` to the centre.
    virtual void zoomAbout(QPoint client, double zoom) = 0;
    // A selection drag begins: the view may hold back its slow zoom filter
    // until the drag ends.
    virtual void holdZoomFilter() = 0;
    // The drag under way is over (the view tells its tool through ended()).
    virtual void endDrag() = 0;
    virtual void deselect() = 0;
    // The outline changed: paint it again.
    virtual void repaint() = 0;
    // The selection's animation may have started or stopped.
    virtual void updateTimer() = 0;
    virtual void notifySelectionChanged() = 0;
};

// A mouse tool of the view. The view picks one from its mouse modes and
// hands it the presses and the hovering; a press that starts a drag names
// the tool that carries it (the selection tools hand moving and resizing to
// tools of their own), and that tool gets the movement and the release.
class ViewTool {
public:
    explicit ViewTool(ViewToolHost& host) : host_(host) {}
    virtual ~ViewTool() = default;
    ViewTool(const ViewTool&) = delete;
    ViewTool& operator=(const ViewTool&) = delete;

    // The tool carrying the drag this press starts, or nullptr when it starts none.
    virtual ViewTool* press(const ToolInput& e) = 0;
    // The pointer moved during the drag.
    virtual void drag(const ToolInput&) {}
    // The drag's button went up. The tool ends the drag through the host,
    // unless the drag outlasts the release.
    virtual void release(const ToolInput&) {}
    // A double-click during the drag; false makes it an ordinary press.
    virtual bool doubleClick(const ToolInput&) { return false; }
    // The pointer moved with no drag under way.
    virtual void hover(const ToolInput&) {}
    // The view scrolled by `d` screen pixels while the pointer was outside it.
    virtual void scrolled(QPoint) {}
    // The view ended the drag this tool carried.
    virtual void ended() {}

    // The drag reshapes the selection: its outline is drawn from the
    // vertices, without grips.
    virtual bool shapesSelection() const { return false; }
    // The drag follows the pointer beyond the visible picture (the view
    // scrolls after it) and the outline's ants stand still meanwhile.
    virtual bool followsPointer() const { return false; }
    // The drag pans the view; it survives changes of the selection.
    virtual bool panning() const { return false; }
    virtual std::optional<QPoint> rubberBand() const { return std::nullopt; }

protected:
    ViewToolHost& host_;
};

}  // namespace vtl
