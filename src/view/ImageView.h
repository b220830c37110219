#pragma once
#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/ImageBuffer.h"
#include "imagefiles/ImageIO.h"
#include "imageproc/ImageProc.h"
#include "imageproc/Resample.h"
#include "core/Selection.h"
#include "core/SelectionGrips.h"

// Mouse modes of the view; a set is a bit mask with bit n for item n.
enum TMouseInteractItem : int {
    miZoom = 0,
    miScroll = 1,
    miSelect = 2,
    miSelectPolygon = 3,
    miSelectCircle = 4,
    miSelectZoom = 5,
    miSelectMagicWand = 6,
    miSelectLasso = 7
};
using TMouseInteract = unsigned;
constexpr TMouseInteract mi(TMouseInteractItem i) { return 1u << i; }

enum TBackgroundStyle { bsSolid, bsChessboard };

// The picture view of a document: its picture, selection, processor and
// input/output; zoom and scrolling, painting with an optional resampling
// filter, the mouse tools and the animated selection outline.
class TImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);
    ~TImageView() override;

    vtl::TImageBuffer& image() { return image_; }
    const vtl::TImageBuffer& image() const { return image_; }
    vtl::TSelection& selection() { return selection_; }
    const vtl::TSelection& selection() const { return selection_; }

    // Companions made on first use.
    vtl::TImageProc& proc();
    vtl::TImageIO& io();
    bool hasProc() const { return proc_ != nullptr; }

    // Zoom in percent; any positive value, no upper limit beyond what keeps
    // the displayed size in range.
    double zoom() const { return zoom_; }
    void setZoom(double percent);
    // Zoom so that the whole picture fits the client area.
    void Fit();

    vtl::TColor background() const { return background_; }
    void setBackground(vtl::TColor c);
    TBackgroundStyle backgroundStyle() const { return backgroundStyle_; }
    void setBackgroundStyle(TBackgroundStyle s);
    bool center() const { return center_; }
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
    int wandTolerance() const { return wandTolerance_; }
    void setWandTolerance(int t) { wandTolerance_ = std::clamp(t, 0, 255); }

    // Selection commands.
    bool selected() const { return selection_.selected; }
    void deselect();
    void hideSelection();
    void showSelection();
    bool drawingPolygon() const { return drag_ == Drag::Polygon; }

    // Layout, in client (viewport) pixels.
    QPoint origin() const { return {originX_, originY_}; }
    void setOrigin(int x, int y);
    QPoint offset() const { return {offsetX_, offsetY_}; }
    QSize displayedSize() const { return {dispW_, dispH_}; }
    QSize visibleSize() const { return {visW_, visH_}; }
    QPoint maxOrigin() const { return {maxOX_, maxOY_}; }
    QPoint clientToImage(QPoint client) const;
    QPoint imageToClient(QPoint image) const;

    // Timer state: the animation phase is the outline's.
    int filterDelay() const { return filterDelay_; }
    int outlineDelay() const { return outlineDelay_; }
    bool timerActive() const { return timer_.isActive(); }
    // One 210 ms tick (the timer calls it; tests may too).
    void timerTick();

    // Size the view needs to show the whole picture at the present zoom, plus 1 pixel.
    int idealWidth() const;
    int idealHeight() const;

    // Call after the picture was replaced from outside the processor.
    void imageReplaced();
    void refresh();

    // Composes the client area (background, picture, outline) into `target`,
    // which is resized to the client size: what paintEvent shows.
    void renderTo(QImage& target);

signals:
    void imageChanged();
    void progress(int percent);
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
    enum class Drag { None, Pan, ZoomClick, Rect, Ellipse, Polygon, Resize, Move, Wand };

    void layout();
    void updateScrollBars();
    void scrollAction(Qt::Orientation o, int action);
    void snapOrigins();
    int snapAxis(int origin) const;
    void startDelays();
    void zoomAbout(QPoint client, double newZoom);
    void afterPixelsChanged();
    void invalidate();
    void updateTimer();
    void showCursor(int number);

    // Painting pieces.
    void composeBase();
    void drawImageNearest(QImage& dst);
    bool drawImageFiltered(QImage& dst);
    void drawOutline(QImage& dst);
    void drawVertexOutline(QImage& dst);
    void drawMaskOutline(QImage& dst);
    void drawGrips(QImage& dst);
    void drawRubberBand(QImage& dst);
    int firstVisibleColumn() const;
    int firstVisibleRow() const;
    void buildTables();

    // Mouse tools.
    QPoint clampToVisible(QPoint p) const;
    bool isRectangular() const { return selection_.outline.isRectangle(); }
    vtl::TBox screenBox() const;
    int gripUnder(QPoint p) const;
    bool insideSelection(QPoint p) const;
    void hover(QPoint p, Qt::KeyboardModifiers mods);
    void dragTo(QPoint p, Qt::KeyboardModifiers mods);
    void finishShape(bool shift);
    void closePolygon(bool shift, bool fromScratch);
    void addPolygonVertex(QPoint p, bool alt);
    void runWand(QPoint p, bool shift);
    void autoScrollTick();
    bool selectionMode() const;
    void endDrag();

    vtl::TImageBuffer image_;
    vtl::TSelection selection_;
    std::unique_ptr<vtl::TImageProc> proc_;
    std::unique_ptr<vtl::TImageIO> io_;

    double zoom_ = 100.0;
    double factor_ = 1.0;
    double inverse_ = 1.0;
    int originX_ = 0, originY_ = 0;
    int offsetX_ = 0, offsetY_ = 0;
    int dispW_ = 0, dispH_ = 0;
    int visW_ = 0, visH_ = 0;
    int maxOX_ = 0, maxOY_ = 0;
    bool center_ = true;
    bool layingOut_ = false;
    bool settingBars_ = false;
    TBackgroundStyle backgroundStyle_ = bsSolid;
    vtl::TColor background_ = vtl::clWhite;
    vtl::TResampleFilter zoomFilter_ = vtl::rfNone;
    bool delayZoomFilter_ = false;
    bool filterSuspended_ = false;
    bool enableAlpha_ = false;
    bool wheelZoom_ = false;
    TMouseInteract mouseInteract_ = mi(miSelect);
    int cursorNumber_ = 1785;
    int shownCursor_ = 0;
    int wandTolerance_ = 15;
    bool wandDilate_ = false;
    int filterDelay_ = 0;
    int outlineDelay_ = 0;
    QTimer timer_;
    QTimer autoScroll_;
    std::int32_t lastWidth_ = 0;
    std::int32_t lastHeight_ = 0;

    // Column and row tables for the visible area.
    std::vector<int> colOf_, rowOf_;  // image column (row) of each visible screen column (row)
    int tableFvc_ = -1, tableFvr_ = -1;
    double tableZoom_ = 0;
    QImage base_;  // background and picture, reused while only the outline changes
    bool baseValid_ = false;
    QImage frame_;

    // Drag state.
    Drag drag_ = Drag::None;
    Qt::MouseButton dragButton_ = Qt::NoButton;
    QPoint pressPos_;     // clamped press position (client)
    QPoint rawPressPos_;  // unclamped
    QPoint lastPos_;      // last pointer position (client, unclamped)
    QPoint pressOrigin_;
    QPoint pressImage_;
    QPoint movePrev_;  // image point at the previous move step
    std::vector<vtl::TPoint> pressVertices_;
    vtl::TBox pressBox_;
    int grip_ = vtl::kNoGrip;
    bool shapeChanged_ = false;
    bool rubberBand_ = false;
    QPoint rubberTo_;
    Qt::KeyboardModifiers lastMods_;
};
