#pragma once
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <vector>

namespace vtl {

class TImageView;

// The window/level mouse tool of DICOM viewers: while it is on, a drag with
// the left button over a document's picture changes the window width with
// the horizontal movement (right: wider) and the centre with the vertical
// one (down: higher), live. It also reports the picture point under the
// pointer of every watched view, on or off, for the pixel readout.
//
// It works as an event filter on the views' viewports, in front of the
// view's own mouse tools, and knows nothing of DICOM: the main window tells
// it where a drag starts and turns its values into a picture.
class WindowLevelTool : public QObject {
    Q_OBJECT
public:
    struct Window {
        double center = 0, width = 1;
        double perPixel = 1;  // modality units per screen pixel of movement
    };
    // The window a drag on `view` starts from; false: the view's document
    // cannot be windowed (the drag then does nothing).
    using StartFn = std::function<bool(TImageView* view, Window& start)>;
    using ApplyFn = std::function<void(TImageView* view, double center, double width)>;
    // The picture point under the pointer; valid = false when it left the picture.
    using HoverFn = std::function<void(TImageView* view, QPoint image, bool valid)>;

    WindowLevelTool(StartFn start, ApplyFn apply, HoverFn hover, QObject* parent = nullptr);

    // Whether the tool works on a view's document; while the tool is on, such
    // views show its cursor. Without it every watched view does.
    void setApplies(std::function<bool(TImageView* view)> applies) { applies_ = std::move(applies); }

    void watch(TImageView* view);
    bool active() const { return active_; }
    void setActive(bool on);
    // Shows or takes back the tool's cursor on every watched view, after
    // something changed whether the tool works there.
    void refreshCursors();

    // The window after a drag by `delta` screen pixels from `start`.
    static void dragged(const Window& start, QPoint delta, double& center, double& width);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void refreshCursor(TImageView* view);

    std::function<bool(TImageView*)> applies_;
    std::vector<QPointer<TImageView>> views_;
    StartFn start_;
    ApplyFn apply_;
    HoverFn hover_;
    bool active_ = false;
    TImageView* dragging_ = nullptr;
    QPoint pressAt_;
    Window from_;
};

}  // namespace vtl
