/*
 * Computes the layout of a zoomed, scrolled picture in a client area. The setters store the
 * picture and client sizes. setZoom() moves the origin so the picture point under the client
 * centre stays put. layout() derives the displayed and visible sizes, centring offsets and scroll
 * maxima, and clampOrigin()/snapOrigin() then bring the origin back into range. The mappings
 * between client and picture pixels go through the first visible column and row plus the offset.
 * The scroll-bar helpers map the origin onto a fixed 0..65535 range. updateTables() caches, for
 * each visible screen column and row, the picture column or row shown there.
 */
#include "view/ViewGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vtl {

// Under the default to-nearest mode, 2.5 gives 2 and 3.5 gives 4. The value is clamped before the
// cast because converting an out-of-range double to int is undefined.
int roundEven(double v) {
    const double r = std::nearbyint(v);  // the default mode is to-nearest-even
    return static_cast<int>(std::clamp(r, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Rounds toward zero, so -2.7 gives -2, then saturates like roundEven().
int truncInt(double v) {
    return static_cast<int>(std::clamp(std::trunc(v), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

void ViewGeometry::setPictureSize(int width, int height) {
    width_ = width;
    height_ = height;
}

void ViewGeometry::setClientSize(QSize client, QSize control) {
    client_ = client;
    control_ = control;
}

bool ViewGeometry::acceptsZoom(double z) const {
    // !(z > 0) also rejects NaN. Refusing the present zoom makes setZoom() with an unchanged value
    // a no-op.
    if (!(z > 0) || !std::isfinite(z) || z == zoom_) return false;
    const double longest = std::max(width_, height_);
    // For example, a longest side of 4000 at 30000 % displays 1.2e6 pixels, well under 2^30, so it
    // is accepted.
    return longest * z / 100.0 <= kMaxDisplayed;
}

void ViewGeometry::setZoom(double z) {
    if (!acceptsZoom(z)) return;
    // bx and by are the picture point under the client centre at the old zoom. Example: client
    // width 800 (a = 400), origin 0, offset 100, zoom 100 gives bx = 300. A new zoom of 200 then
    // gives origin 300·2 − 400 = 200, clamped by the old maximum.
    const int a = client_.width() / 2, b = client_.height() / 2;
    const double bx = roundEven((a + originX_ - offsetX_) * 100.0 / zoom_);
    const double by = roundEven((b + originY_ - offsetY_) * 100.0 / zoom_);
    originX_ = std::clamp(truncInt(bx * z / 100.0 - a), 0, maxOX_);
    originY_ = std::clamp(truncInt(by * z / 100.0 - b), 0, maxOY_);
    zoom_ = z;
    factor_ = z / 100.0;
    inverse_ = 100.0 / z;
}

double ViewGeometry::fitZoom() const {
    if (width_ <= 0 || height_ <= 0) return 0;
    // The smaller ratio fits both sides. For a 1600×600 picture in an 800×600 client the ratios
    // are 50 and 100, so the result is 50.
    return std::min(client_.height() / (height_ / 100.0), client_.width() / (width_ / 100.0));
}

void ViewGeometry::layout() {
    const int cw = client_.width(), ch = client_.height();
    // Rounded half to even: a width of 3 at 50 % gives 1.5, which rounds to 2.
    dispW_ = roundEven(width_ * factor_);
    dispH_ = roundEven(height_ * factor_);
    visW_ = std::min(dispW_, cw);
    visH_ = std::min(dispH_, ch);
    // The picture is centred only when it is narrower than the client. Integer halving leaves any
    // odd pixel on the right or bottom.
    offsetX_ = center_ && visW_ < cw ? (cw - visW_) / 2 : 0;
    offsetY_ = center_ && visH_ < ch ? (ch - visH_) / 2 : 0;
    // The scroll extent truncates (size + 0.5) × factor, so it can exceed the displayed size. With
    // width 3 at 150 %, the extent is trunc(5.25) = 5 while the displayed width is 4.
    const int fullW = truncInt((width_ + 0.5) * factor_), fullH = truncInt((height_ + 0.5) * factor_);
    maxOX_ = std::max(0, fullW - cw);
    maxOY_ = std::max(0, fullH - ch);
    // When the zoomed picture fits the whole control, scroll bars included, both maxima drop to 0,
    // so the view can remove the bars and regain their space.
    if (fullW <= control_.width() && fullH <= control_.height()) maxOX_ = maxOY_ = 0;
}

void ViewGeometry::clampOrigin() {
    originX_ = std::clamp(originX_, 0, maxOX_);
    originY_ = std::clamp(originY_, 0, maxOY_);
}

int ViewGeometry::snapAxis(int origin) const {
    // Example at 300 %: origin 7 gives i = 2 and d = ceil(6) = 6. trunc(5/3) = 1 differs from 2
    // and trunc(6/3) = 2 is not below it, so the result is 6. The two loops correct floating-point
    // error in the ceil.
    if (zoom_ <= 100.0 || origin <= 0) return origin;
    const long long i = static_cast<long long>(std::trunc(origin * 100.0 / zoom_));
    long long d = static_cast<long long>(std::ceil(static_cast<double>(i) * zoom_ / 100.0));
    while (d > 0 && static_cast<long long>(std::trunc((d - 1) * 100.0 / zoom_)) == i) --d;
    while (static_cast<long long>(std::trunc(d * 100.0 / zoom_)) < i) ++d;
    // The min only ever moves the origin down, never past what was asked.
    return static_cast<int>(std::min<long long>(d, origin));
}

void ViewGeometry::snapOrigin() {
    originX_ = snapAxis(originX_);
    originY_ = snapAxis(originY_);
}

bool ViewGeometry::setOrigin(QPoint o) {
    const int x = snapAxis(std::clamp(o.x(), 0, maxOX_));
    const int y = snapAxis(std::clamp(o.y(), 0, maxOY_));
    // The comparison happens after clamping and snapping, so a request that snaps to the present
    // origin counts as no change.
    if (x == originX_ && y == originY_) return false;
    originX_ = x;
    originY_ = y;
    return true;
}

QPoint ViewGeometry::centredOrigin(QPoint p) const {
    return {truncInt(p.x() * factor_ - client_.width() / 2), truncInt(p.y() * factor_ - client_.height() / 2)};
}

int ViewGeometry::firstVisibleColumn() const {
    // The origin is scaled by picture size over displayed size: origin 300, displayed 2000, width
    // 1000 gives column 150. A zero displayed size gives 0 instead of dividing.
    return dispW_ > 0 ? roundEven(static_cast<double>(originX_) * width_ / dispW_) : 0;
}

int ViewGeometry::firstVisibleRow() const {
    return dispH_ > 0 ? roundEven(static_cast<double>(originY_) * height_ / dispH_) : 0;
}

QPoint ViewGeometry::clientToImage(QPoint c) const {
    // Example at 200 %, offset 0, first visible column 10: client x 5 gives 2.5 + 10, truncated to
    // column 12.
    return {truncInt((c.x() - offsetX_) * 100.0 / zoom_ + firstVisibleColumn()),
            truncInt((c.y() - offsetY_) * 100.0 / zoom_ + firstVisibleRow())};
}

QPoint ViewGeometry::imageToClient(QPoint i) const {
    // This is the inverse of clientToImage and lands on the first screen pixel of a picture pixel:
    // column 12 gives (12 − 10) · 2 = 4.
    return {roundEven((static_cast<double>(i.x()) - firstVisibleColumn()) * zoom_ / 100.0) + offsetX_,
            roundEven((static_cast<double>(i.y()) - firstVisibleRow()) * zoom_ / 100.0) + offsetY_};
}

QPoint ViewGeometry::clampToVisible(QPoint p) const {
    // The upper bound is offset + size, one past the last visible pixel, so exclusive right and
    // bottom edges survive the clamp.
    return {std::clamp(p.x(), offsetX_, offsetX_ + visW_), std::clamp(p.y(), offsetY_, offsetY_ + visH_)};
}

TBox ViewGeometry::toClient(const TBox& b) const {
    // Right and bottom are mapped as points, so they stay exclusive in client pixels.
    const QPoint a = imageToClient({b.left, b.top}), c = imageToClient({b.right, b.bottom});
    return {a.x(), a.y(), c.x(), c.y()};
}

double ViewGeometry::scrollScale(Qt::Orientation o) const {
    // Screen pixels per thumb unit: the whole scrollable length (client plus maximum origin)
    // spread over 65536 units.
    return o == Qt::Horizontal ? (static_cast<double>(client_.width()) + maxOX_) / kScrollRange
                               : (static_cast<double>(client_.height()) + maxOY_) / kScrollRange;
}

ViewGeometry::ScrollBar ViewGeometry::scrollBar(Qt::Orientation o) const {
    const bool h = o == Qt::Horizontal;
    const int maxOrigin = h ? maxOX_ : maxOY_;
    if (maxOrigin < 1) return {};
    const double s = scrollScale(o);
    // Example: client 800 and maximum origin 1200 give page trunc(800·65536/2000) = 26214 and top
    // 39322. Origin 1200 then maps to thumb value 39321.
    const int page = std::max(1, truncInt((h ? client_.width() : client_.height()) / s));
    const int top = std::max(1, kScrollRange - page);
    return {top, page, std::min(top, truncInt((h ? originX_ : originY_) / s))};
}

// Both directions truncate, so a round trip between thumb and origin can lose a pixel.
int ViewGeometry::originAtThumb(Qt::Orientation o, int position) const { return truncInt(position * scrollScale(o)); }

int ViewGeometry::thumbAtOrigin(Qt::Orientation o) const {
    return truncInt((o == Qt::Horizontal ? originX_ : originY_) / scrollScale(o));
}

// 350 % scrolls 3 screen pixels per line; any zoom below 200 % scrolls 1.
int ViewGeometry::lineStep() const { return std::max(1, truncInt(factor_)); }

void ViewGeometry::updateTables() {
    const TableKey key{firstVisibleColumn(), firstVisibleRow(), width_, height_, zoom_};
    // A rebuild is skipped only when both table lengths match the visible size and the key
    // matches.
    if (static_cast<int>(colOf_.size()) == visW_ && static_cast<int>(rowOf_.size()) == visH_ && key == tableKey_)
        return;
    // Indices are clamped into the picture, so rounding at the far edge never points past the last
    // column or row. An empty picture clamps everything to 0.
    const int wMax = std::max(0, width_ - 1), hMax = std::max(0, height_ - 1);
    colOf_.resize(static_cast<std::size_t>(std::max(0, visW_)));
    rowOf_.resize(static_cast<std::size_t>(std::max(0, visH_)));
    for (int s = 0; s < visW_; ++s)
        colOf_[static_cast<std::size_t>(s)] = std::clamp(truncInt(s * 100.0 / zoom_ + key.fvc), 0, wMax);
    for (int t = 0; t < visH_; ++t)
        rowOf_[static_cast<std::size_t>(t)] = std::clamp(truncInt(t * 100.0 / zoom_ + key.fvr), 0, hMax);
    tableKey_ = key;
}

}  // namespace vtl
