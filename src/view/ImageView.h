#pragma once
#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "core/Color.h"
#include "core/Document.h"
#include "core/ImageBuffer.h"
#include "core/Selection.h"
#include "imageproc/Resample.h"
#include "view/MouseInteract.h"
#include "view/ViewGeometry.h"
#include "view/ViewRenderer.h"
#include "view/tools/ViewTool.h"

namespace vtl {

class ViewTools;

// The picture view of a document: shows the document's picture and
// selection; zoom and scrolling, painting with an optional resampling filter,
// the mouse tools and the animated selection outline. A view starts with a
// document of its own; a document window gives it the document it shows.
class TImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);
    ~TImageView() override;

    vtl::Document& document() { return *doc_; }
    const vtl::Document& document() const { return *doc_; }
    const std::shared_ptr<vtl::Document>& sharedDocument() const { return doc_; }
    void setDocument(std::shared_ptr<vtl::Document> doc);

    vtl::TImageBuffer& image() { return doc_->image(); }
    const vtl::TImageBuffer& image() const { return doc_->image(); }
    vtl::TSelection& selection() { return doc_->selection(); }
    const vtl::TSelection& selection() const { return doc_->selection(); }

    // Zoom in percent; any positive value, no upper limit beyond what keeps
    // the displayed size in range.
    double zoom() const { return geometry_.zoom(); }
    void setZoom(double percent);
    // Zoom so that the whole picture fits the client area.
    void Fit();

    vtl::TColor background() const { return doc_->background; }
    void setBackground(vtl::TColor c);
    TBackgroundStyle backgroundStyle() const { return backgroundStyle_; }
    void setBackgroundStyle(TBackgroundStyle s);
    bool center() const { return geometry_.center(); }
    void setCenter(bool on);

    // Resampled display at zooms other than 100 %.
    vtl::TResampleFilter ZoomFilter() const { return zoomFilter_; }
    void setZoomFilter(vtl::TResampleFilter f);
    bool DelayZoomFilter() const { return delayZoomFilter_; }
    void setDelayZoomFilter(bool on) { delayZoomFilter_ = on; }
    // Blend the picture over the background by its alpha channel.
    bool EnableAlphaChannel() const { return enableAlpha_; }
    void setEnableAlphaChannel(bool on);
    // Documents turn the wheel into zooming about the pointer.
    bool mouseWheelZoom() const { return wheelZoom_; }
    void setMouseWheelZoom(bool on) { wheelZoom_ = on; }

    TMouseInteract MouseInteract() const { return mouseInteract_; }
    void setMouseInteract(TMouseInteract modes);
    // The cursor shown when no special one applies (numbers 1778..1795).
    int viewCursor() const { return cursorNumber_; }
    void setViewCursor(int number);
    int shownCursor() const { return shownCursor_; }
    // A tool from outside the view (window/level) shows its own cursor over
    // the picture while it is on; null gives the view's own cursor back.
    void setToolCursor(const QCursor* cursor);
    int wandTolerance() const { return wandTolerance_; }
    void setWandTolerance(int t) { wandTolerance_ = std::clamp(t, 0, 255); }

    // Selection commands.
    bool selected() const { return doc_->selection().selected; }
    void deselect();
    void hideSelection();
    void showSelection();
    bool drawingPolygon() const;

    // Layout, in client (viewport) pixels.
    QPoint origin() const { return geometry_.origin(); }
    void setOrigin(int x, int y);
    QPoint offset() const { return geometry_.offset(); }
    QSize displayedSize() const { return geometry_.displayedSize(); }
    QSize visibleSize() const { return geometry_.visibleSize(); }
    QPoint maxOrigin() const { return geometry_.maxOrigin(); }
    QPoint clientToImage(QPoint client) const { return geometry_.clientToImage(client); }
    QPoint imageToClient(QPoint image) const { return geometry_.imageToClient(image); }

    // Timer state: the animation phase is the outline's.
    int filterDelay() const { return filterDelay_; }
    int outlineDelay() const { return outlineDelay_; }
    bool timerActive() const { return timer_.isActive(); }
    // One 210 ms tick (the timer calls it; tests may too).
    void timerTick();

    // Size the view needs to show the whole picture at the present zoom, plus 1 pixel.
    int idealWidth() const;
    int idealHeight() const;

    // Call after the picture was replaced from outside an operation: the
    // document tells every view of it.
    void imageReplaced() { doc_->pictureChanged(); }
    void refresh();

    // Composes the client area (background, picture, outline) into `target`,
    // which is resized to the client size: what paintEvent shows.
    void renderTo(QImage& target);

signals:
    void imageChanged();
    void progress(int percent);
    void busyChanged(bool busy);
    void selectionChanged();
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    class ToolHost;

    // Tells the geometry the picture's and the client's present sizes.
    void syncGeometry();
    void layout();
    void updateScrollBars();
    void scrollAction(Qt::Orientation o, int action);
    void snapOrigins();
    void startDelays();
    void zoomAbout(QPoint client, double newZoom);
    void documentChanged(vtl::DocumentChange c);
    void invalidate();
    void updateTimer();
    void showCursor(int number);
    void holdZoomFilter();
    void endDrag();
    void autoScrollTick();
    vtl::ToolInput toolInput(const QMouseEvent* e) const;

    std::shared_ptr<vtl::Document> doc_;
    int watcher_ = 0;

    vtl::ViewGeometry geometry_;
    vtl::ViewRenderer renderer_;
    QImage frame_;
    bool layingOut_ = false;
    TBackgroundStyle backgroundStyle_ = bsSolid;
    vtl::TResampleFilter zoomFilter_ = vtl::rfNone;
    bool delayZoomFilter_ = false;
    bool filterHeld_ = false;  // switched off for a selection drag
    bool enableAlpha_ = false;
    bool wheelZoom_ = false;
    TMouseInteract mouseInteract_ = mi(miSelect);
    int cursorNumber_ = 1785;
    int shownCursor_ = 0;
    bool toolCursor_ = false;
    int wandTolerance_ = 15;
    int filterDelay_ = 0;
    int outlineDelay_ = 0;
    QTimer timer_;
    QTimer autoScroll_;

    std::unique_ptr<ToolHost> host_;
    std::unique_ptr<vtl::ViewTools> tools_;
    vtl::ViewTool* drag_ = nullptr;  // the tool carrying the drag under way
    Qt::MouseButton dragButton_ = Qt::NoButton;
    vtl::ToolInput lastInput_;  // the last press or movement, for scrolling after the pointer
};

}  // namespace vtl
