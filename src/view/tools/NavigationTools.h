#pragma once
#include <QPoint>

#include "view/tools/ViewTool.h"

namespace vtl {

// Drags the picture under the pointer with the left button, when there is
// anything to scroll.
class HandTool : public ViewTool {
public:
    using ViewTool::ViewTool;
    ViewTool* press(const ToolInput& e) override;
    void drag(const ToolInput& e) override;
    void release(const ToolInput& e) override;
    void ended() override { panning_ = false; }
    bool panning() const override { return panning_; }

protected:
    // Remembers where the press was; a new press ends any pan before it.
    void recordPress(const ToolInput& e);
    // Pans when the left button went down on a picture that can scroll.
    bool startPan(const ToolInput& e);
    // A release where the press was, with zooming among the mouse modes.
    virtual void click(const ToolInput&) {}

private:
    QPoint press_;     // clamped into the visible picture
    QPoint rawPress_;  // as pressed
    QPoint pressOrigin_;
    bool panning_ = false;
};

// Clicks zoom in (left) or out (right) about the clicked point; a drag pans.
class ZoomTool final : public HandTool {
public:
    using HandTool::HandTool;
    ViewTool* press(const ToolInput& e) override;

    // Left click: the next step of 2, 5, 10, 25, 33, 50, 75, 100, then +100.
    // Right click: -100 down to 200, then the steps down to 2.
    static double nextZoom(double zoom, bool zoomIn);

protected:
    void click(const ToolInput& e) override;
};

}  // namespace vtl
