#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>
#include <vector>

#include "core/SelectionGrips.h"

namespace vtl {

// Rounding of the layout: half to even (the default floating-point mode) and
// toward zero; results beyond the int range saturate.
int roundEven(double v);
int truncInt(double v);

// Where a zoomed picture lies in a client area: the zoom, the scroll origin,
// the centring offset, the displayed and visible sizes, the scroll maxima,
// the mappings between client and picture pixels and the tables of the
// visible columns and rows. No widget: the view tells it the picture and
// client sizes and shows what it computes, so it is tested on its own.
class ViewGeometry {
public:
    // The displayed size is a 32-bit number of screen pixels; zooms that would
    // overflow it (the zoom tool has no upper limit) are refused.
    static constexpr double kMaxDisplayed = 1 << 30;
    // Scroll bars run over 0..65535 whatever the picture's size.
    static constexpr int kScrollRange = 65536;

    void setPictureSize(int width, int height);
    QSize pictureSize() const { return {width_, height_}; }
    // The client area, and the whole control (client plus scroll bars): a
    // control that holds the zoomed picture scrolls nothing.
    void setClientSize(QSize client, QSize control);
    void setClientSize(QSize client) { setClientSize(client, client); }
    QSize clientSize() const { return client_; }
    bool center() const { return center_; }
    void setCenter(bool on) { center_ = on; }

    double zoom() const { return zoom_; }
    double factor() const { return factor_; }
    double inverse() const { return inverse_; }
    // Not positive, not finite, the present zoom, or too large to display.
    bool acceptsZoom(double percent) const;
    // Takes an accepted zoom, keeping the picture point at the client centre
    // where it is; the origin is clamped by the maxima of the old zoom. Lay
    // out and snap the origin afterwards.
    void setZoom(double percent);
    // The zoom at which the whole picture fills the client; 0 for no picture.
    double fitZoom() const;

    // One pass of the layout for the present sizes and zoom. The origin is
    // left alone: the view may change the client (scroll bars) and lay out
    // again before clampOrigin().
    void layout();
    void clampOrigin();
    // Above 100 % an origin is moved down to the first screen pixel of the
    // picture pixel it falls in, so picture pixels start at the client edge.
    int snapAxis(int origin) const;
    void snapOrigin();
    // Clamps to 0..maximum and snaps; whether the origin changed.
    bool setOrigin(QPoint origin);
    // The origin that brings a picture point to the client centre (unclamped).
    QPoint centredOrigin(QPoint picturePoint) const;

    QPoint origin() const { return {originX_, originY_}; }
    QPoint offset() const { return {offsetX_, offsetY_}; }
    QSize displayedSize() const { return {dispW_, dispH_}; }
    QSize visibleSize() const { return {visW_, visH_}; }
    QPoint maxOrigin() const { return {maxOX_, maxOY_}; }
    QRect visibleRect() const { return {offsetX_, offsetY_, visW_, visH_}; }
    bool canScroll() const { return maxOX_ > 0 || maxOY_ > 0; }

    int firstVisibleColumn() const;
    int firstVisibleRow() const;
    QPoint clientToImage(QPoint client) const;
    QPoint imageToClient(QPoint image) const;
    // Into the visible picture rectangle, its right and bottom edges included.
    QPoint clampToVisible(QPoint client) const;
    // A box of picture pixels (right and bottom exclusive) in client pixels.
    TBox toClient(const TBox& imageBox) const;

    // A scroll bar over 0..maximum; maximum 0 means nothing to scroll.
    struct ScrollBar {
        int maximum = 0;
        int page = 0;
        int value = 0;
    };
    ScrollBar scrollBar(Qt::Orientation o) const;
    // The origin a thumb position stands for, and the thumb position of the origin.
    int originAtThumb(Qt::Orientation o, int position) const;
    int thumbAtOrigin(Qt::Orientation o) const;
    // One line of scrolling: a picture pixel, at least one screen pixel.
    int lineStep() const;

    // The picture column (row) shown in each visible screen column (row),
    // rebuilt only when the zoom, the visible part or the picture size changed.
    void updateTables();
    const std::vector<int>& columns() const { return colOf_; }
    const std::vector<int>& rows() const { return rowOf_; }

private:
    double scrollScale(Qt::Orientation o) const;

    int width_ = 0, height_ = 0;
    QSize client_{0, 0};
    QSize control_{0, 0};
    bool center_ = true;
    double zoom_ = 100.0;
    double factor_ = 1.0;
    double inverse_ = 1.0;
    int originX_ = 0, originY_ = 0;
    int offsetX_ = 0, offsetY_ = 0;
    int dispW_ = 0, dispH_ = 0;
    int visW_ = 0, visH_ = 0;
    int maxOX_ = 0, maxOY_ = 0;

    std::vector<int> colOf_, rowOf_;
    // What the tables were built for.
    struct TableKey {
        int fvc = -1, fvr = -1, width = -1, height = -1;
        double zoom = 0;
        friend bool operator==(const TableKey&, const TableKey&) = default;
    } tableKey_;
};

}  // namespace vtl
