#include "view/ImageView.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/MagicWand.h"
#include "view/QtImage.h"
#include "core/SelectionRaster.h"
#include "core/SelectionShapes.h"
#include "view/ViewCursors.h"

namespace {

constexpr int kTimerMs = 210;
constexpr int kAutoScrollMs = 50;
constexpr int kFilterDelayTicks = 4;
constexpr int kOutlineDelayTicks = 2;
constexpr int kChessSquare = 16;
constexpr int kScrollRange = 65536;
// The displayed size is a 32-bit number of screen pixels; zooms that would
// overflow it (the zoom tool has no upper limit) are refused.
constexpr double kMaxDisplayed = 1 << 30;
constexpr int kDashLength = 4;
constexpr int kGripHalf = 5;

// Round half to even, as the layout's rounding is defined.
int roundEven(double v) {
    const double r = std::nearbyint(v);  // default mode is to-nearest-even
    return static_cast<int>(std::clamp(r, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
int truncInt(double v) {
    return static_cast<int>(std::clamp(std::trunc(v), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

QRgb toRgb(vtl::TColor c) {
    const vtl::Rgb v = vtl::resolveColor(c);
    return qRgb(v.r, v.g, v.b);
}

bool isSeparator(const vtl::TPoint& p) { return p.x == vtl::kPolygonSeparator && p.y == vtl::kPolygonSeparator; }

}  // namespace

TImageView::TImageView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(QStringLiteral("ImageView1"));
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    timer_.setInterval(kTimerMs);
    connect(&timer_, &QTimer::timeout, this, [this] { timerTick(); });
    autoScroll_.setInterval(kAutoScrollMs);
    connect(&autoScroll_, &QTimer::timeout, this, [this] { autoScrollTick(); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int a) { scrollAction(Qt::Horizontal, a); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { scrollAction(Qt::Vertical, a); });
    selection_.mask.allocate(0, 0);
    showCursor(cursorNumber_);
}

TImageView::~TImageView() = default;

vtl::TImageProc& TImageView::proc() {
    if (!proc_) {
        proc_ = std::make_unique<vtl::TImageProc>(image_, &selection_);
        proc_->Background = background_;
        proc_->progress = [this](int p) { emit progress(p); };
        proc_->onChanged = [this] { afterPixelsChanged(); };
    }
    return *proc_;
}

vtl::TImageIO& TImageView::io() {
    if (!io_) {
        io_ = std::make_unique<vtl::TImageIO>();
        io_->progress = [this](int p) { emit progress(p); };
    }
    return *io_;
}

// ---- zoom and layout ---------------------------------------------------------

void TImageView::startDelays() {
    if (delayZoomFilter_ && zoomFilter_ != vtl::rfNone && zoom_ != 100.0) filterDelay_ = kFilterDelayTicks;
    outlineDelay_ = kOutlineDelayTicks;
    updateTimer();
}

void TImageView::setZoom(double z) {
    if (!(z > 0) || !std::isfinite(z) || z == zoom_) return;
    const double longest = std::max(image_.width(), image_.height());
    if (longest * z / 100.0 > kMaxDisplayed) return;
    startDelays();
    // Keep the image point at the centre of the client area.
    const int a = viewport()->width() / 2, b = viewport()->height() / 2;
    const double bx = roundEven((a + originX_ - offsetX_) * 100.0 / zoom_);
    const double by = roundEven((b + originY_ - offsetY_) * 100.0 / zoom_);
    originX_ = std::clamp(truncInt(bx * z / 100.0 - a), 0, maxOX_);
    originY_ = std::clamp(truncInt(by * z / 100.0 - b), 0, maxOY_);
    zoom_ = z;
    factor_ = z / 100.0;
    inverse_ = 100.0 / z;
    layout();
    snapOrigins();
    invalidate();
    emit viewChanged();
}

void TImageView::Fit() {
    if (image_.width() <= 0 || image_.height() <= 0) return;
    // Margins are 0 for a borderless view once its bars are hidden. The
    // layout must not bring them back before the zoom is known.
    layingOut_ = true;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layingOut_ = false;
    const QSize c = viewport()->size();
    const double z = std::min(c.height() / (image_.height() / 100.0), c.width() / (image_.width() / 100.0));
    setZoom(z);
    layout();
    invalidate();
}

int TImageView::snapAxis(int origin) const {
    if (zoom_ <= 100.0 || origin <= 0) return origin;
    // Down to the first screen pixel of the image pixel the origin falls in.
    const long long i = static_cast<long long>(std::trunc(origin * 100.0 / zoom_));
    long long d = static_cast<long long>(std::ceil(static_cast<double>(i) * zoom_ / 100.0));
    while (d > 0 && static_cast<long long>(std::trunc((d - 1) * 100.0 / zoom_)) == i) --d;
    while (static_cast<long long>(std::trunc(d * 100.0 / zoom_)) < i) ++d;
    return static_cast<int>(std::min<long long>(d, origin));
}

void TImageView::snapOrigins() {
    originX_ = snapAxis(originX_);
    originY_ = snapAxis(originY_);
    updateScrollBars();
}

void TImageView::layout() {
    if (layingOut_) return;
    layingOut_ = true;
    const int W = image_.width(), H = image_.height();
    for (int pass = 0; pass < 3; ++pass) {
        const int cw = viewport()->width(), ch = viewport()->height();
        dispW_ = roundEven(W * factor_);
        dispH_ = roundEven(H * factor_);
        visW_ = std::min(dispW_, cw);
        visH_ = std::min(dispH_, ch);
        offsetX_ = center_ && visW_ < cw ? (cw - visW_) / 2 : 0;
        offsetY_ = center_ && visH_ < ch ? (ch - visH_) / 2 : 0;
        const int fullW = truncInt((W + 0.5) * factor_), fullH = truncInt((H + 0.5) * factor_);
        maxOX_ = std::max(0, fullW - cw);
        maxOY_ = std::max(0, fullH - ch);
        // Nothing scrolls when the whole control holds the zoomed picture.
        const QSize control = size();
        if (fullW <= control.width() && fullH <= control.height()) maxOX_ = maxOY_ = 0;
        const bool wantH = maxOX_ >= 1, wantV = maxOY_ >= 1;
        const bool haveH = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
        const bool haveV = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
        if (wantH == haveH && wantV == haveV) break;
        // Showing or hiding a bar changes the client size: lay out again.
        setHorizontalScrollBarPolicy(wantH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(wantV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
    originX_ = std::clamp(originX_, 0, maxOX_);
    originY_ = std::clamp(originY_, 0, maxOY_);
    layingOut_ = false;
    updateScrollBars();
}

void TImageView::updateScrollBars() {
    settingBars_ = true;
    const auto setBar = [](QScrollBar* bar, int client, int maxOrigin, int origin) {
        if (maxOrigin < 1) {
            bar->setRange(0, 0);
            return;
        }
        const double s = (static_cast<double>(client) + maxOrigin) / kScrollRange;
        const int page = std::max(1, truncInt(client / s));
        const int top = std::max(1, kScrollRange - page);
        bar->setRange(0, top);
        bar->setPageStep(page);
        bar->setSingleStep(1);
        bar->setValue(std::min(top, truncInt(origin / s)));
    };
    setBar(horizontalScrollBar(), viewport()->width(), maxOX_, originX_);
    setBar(verticalScrollBar(), viewport()->height(), maxOY_, originY_);
    settingBars_ = false;
}

void TImageView::scrollAction(Qt::Orientation o, int action) {
    const bool horizontal = o == Qt::Horizontal;
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    const int client = horizontal ? viewport()->width() : viewport()->height();
    const int maxO = horizontal ? maxOX_ : maxOY_;
    int origin = horizontal ? originX_ : originY_;
    if (maxO < 1) return;
    const int line = std::max(1, truncInt(factor_));
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: origin += line; break;
    case QAbstractSlider::SliderSingleStepSub: origin -= line; break;
    case QAbstractSlider::SliderPageStepAdd: origin += client; break;
    case QAbstractSlider::SliderPageStepSub: origin -= client; break;
    case QAbstractSlider::SliderToMinimum: origin = 0; break;
    case QAbstractSlider::SliderToMaximum: origin = maxO; break;
    case QAbstractSlider::SliderMove: {
        const double s = (static_cast<double>(client) + maxO) / kScrollRange;
        const int pos = bar->sliderPosition();
        origin = pos >= bar->maximum() ? maxO : truncInt(pos * s);
        break;
    }
    default: return;
    }
    if (horizontal) setOrigin(origin, originY_);
    else setOrigin(originX_, origin);
    // The thumb follows the origin, not the slider's own arithmetic.
    const double s = (static_cast<double>(client) + maxO) / kScrollRange;
    bar->setSliderPosition(std::min(bar->maximum(), truncInt((horizontal ? originX_ : originY_) / s)));
}

void TImageView::setOrigin(int x, int y) {
    x = snapAxis(std::clamp(x, 0, maxOX_));
    y = snapAxis(std::clamp(y, 0, maxOY_));
    if (x == originX_ && y == originY_) return;
    originX_ = x;
    originY_ = y;
    startDelays();
    updateScrollBars();
    invalidate();
    emit viewChanged();
}

void TImageView::scrollContentsBy(int, int) {
    // Scrolling goes through scrollAction and setOrigin; the bars only show it.
}

void TImageView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    layout();
    invalidate();
}

bool TImageView::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::Resize && !layingOut_) {
        layout();
        invalidate();
    }
    return QAbstractScrollArea::viewportEvent(e);
}

int TImageView::firstVisibleColumn() const {
    return dispW_ > 0 ? roundEven(static_cast<double>(originX_) * image_.width() / dispW_) : 0;
}

int TImageView::firstVisibleRow() const {
    return dispH_ > 0 ? roundEven(static_cast<double>(originY_) * image_.height() / dispH_) : 0;
}

QPoint TImageView::clientToImage(QPoint c) const {
    return {truncInt((c.x() - offsetX_) * 100.0 / zoom_ + firstVisibleColumn()),
            truncInt((c.y() - offsetY_) * 100.0 / zoom_ + firstVisibleRow())};
}

QPoint TImageView::imageToClient(QPoint i) const {
    return {roundEven((static_cast<double>(i.x()) - firstVisibleColumn()) * zoom_ / 100.0) + offsetX_,
            roundEven((static_cast<double>(i.y()) - firstVisibleRow()) * zoom_ / 100.0) + offsetY_};
}

void TImageView::buildTables() {
    const int fvc = firstVisibleColumn(), fvr = firstVisibleRow();
    if (static_cast<int>(colOf_.size()) == visW_ && static_cast<int>(rowOf_.size()) == visH_ && tableFvc_ == fvc &&
        tableFvr_ == fvr && tableZoom_ == zoom_)
        return;
    const int wMax = std::max(0, image_.width() - 1), hMax = std::max(0, image_.height() - 1);
    colOf_.resize(static_cast<std::size_t>(std::max(0, visW_)));
    rowOf_.resize(static_cast<std::size_t>(std::max(0, visH_)));
    for (int s = 0; s < visW_; ++s)
        colOf_[static_cast<std::size_t>(s)] = std::clamp(truncInt(s * 100.0 / zoom_ + fvc), 0, wMax);
    for (int t = 0; t < visH_; ++t)
        rowOf_[static_cast<std::size_t>(t)] = std::clamp(truncInt(t * 100.0 / zoom_ + fvr), 0, hMax);
    tableFvc_ = fvc;
    tableFvr_ = fvr;
    tableZoom_ = zoom_;
}

int TImageView::idealWidth() const { return roundEven(image_.width() * zoom_ / 100.0) + 1; }

int TImageView::idealHeight() const { return roundEven(image_.height() * zoom_ / 100.0) + 1; }

void TImageView::setBackground(vtl::TColor c) {
    background_ = c;
    if (proc_) proc_->Background = c;
    invalidate();
}

void TImageView::setBackgroundStyle(TBackgroundStyle s) {
    backgroundStyle_ = s;
    invalidate();
}

void TImageView::setCenter(bool on) {
    center_ = on;
    layout();
    invalidate();
}

void TImageView::setZoomFilter(vtl::TResampleFilter f) {
    if (f == zoomFilter_) return;
    zoomFilter_ = f;
    invalidate();
}

void TImageView::setEnableAlphaChannel(bool on) {
    enableAlpha_ = on;
    invalidate();
}

void TImageView::imageReplaced() { afterPixelsChanged(); }

void TImageView::refresh() {
    layout();
    invalidate();
}

void TImageView::invalidate() {
    baseValid_ = false;
    viewport()->update();
}

void TImageView::afterPixelsChanged() {
    if (image_.width() != lastWidth_ || image_.height() != lastHeight_ ||
        selection_.mask.width() != image_.width() || selection_.mask.height() != image_.height()) {
        // A new size invalidates the selection.
        if (drag_ != Drag::Pan && drag_ != Drag::None) endDrag();
        selection_ = vtl::TSelection{};
        selection_.mask.allocate(image_.width(), image_.height());
        lastWidth_ = image_.width();
        lastHeight_ = image_.height();
        tableZoom_ = 0;
    }
    refresh();
    updateTimer();
    emit imageChanged();
}

// ---- timer -----------------------------------------------------------------

void TImageView::updateTimer() {
    const auto& o = selection_.outline;
    const bool animate = selection_.selected && o.visible && o.animated;
    if (animate || filterDelay_ > 0 || outlineDelay_ > 0) {
        if (!timer_.isActive()) timer_.start();
    } else {
        timer_.stop();
    }
}

void TImageView::timerTick() {
    auto& o = selection_.outline;
    const bool dragging = drag_ == Drag::Rect || drag_ == Drag::Ellipse || drag_ == Drag::Resize || drag_ == Drag::Move;
    bool repaint = false;
    if (selection_.selected && o.visible && o.animated && !dragging) {
        o.phase = (o.phase + 1) % 10;
        repaint = true;
    }
    if (filterDelay_ > 0 && --filterDelay_ == 0) {
        baseValid_ = false;
        repaint = true;
    }
    if (outlineDelay_ > 0) {
        --outlineDelay_;
        repaint = true;
    }
    if (repaint) viewport()->update();
    updateTimer();
}

// ---- painting ----------------------------------------------------------------

void TImageView::composeBase() {
    const QSize size = viewport()->size();
    if (base_.size() != size || base_.format() != QImage::Format_RGB32) base_ = QImage(size, QImage::Format_RGB32);
    if (size.isEmpty()) {
        baseValid_ = true;
        return;
    }
    const QRgb bg = toRgb(background_);
    // Under an opaque picture the background is never seen: only the rows
    // and columns around it are painted.
    const bool covered = !image_.empty() && !(enableAlpha_ && image_.hasAlpha());
    const QRect pic = covered ? QRect(offsetX_, offsetY_, visW_, visH_) : QRect();
    if (backgroundStyle_ == bsChessboard) {
        // The complement of the colour value names system colour 0 (the scroll-bar colour).
        const QRgb other = toRgb(~background_);
        std::vector<QRgb> bands[2];
        for (int parity = 0; parity < 2; ++parity) {
            bands[parity].resize(static_cast<std::size_t>(size.width()));
            for (int x = 0; x < size.width(); ++x)
                bands[parity][static_cast<std::size_t>(x)] = (((x / kChessSquare) & 1) ^ parity) ? other : bg;
        }
        for (int y = 0; y < size.height(); ++y) {
            auto* d = reinterpret_cast<QRgb*>(base_.scanLine(y));
            const QRgb* src = bands[(y / kChessSquare) & 1].data();
            if (y >= pic.top() && y <= pic.bottom()) {
                std::memcpy(d, src, static_cast<std::size_t>(pic.left()) * sizeof(QRgb));
                const int right = pic.right() + 1;
                std::memcpy(d + right, src + right, static_cast<std::size_t>(size.width() - right) * sizeof(QRgb));
            } else {
                std::memcpy(d, src, static_cast<std::size_t>(size.width()) * sizeof(QRgb));
            }
        }
    } else {
        base_.fill(bg);
    }
    if (!image_.empty() && visW_ > 0 && visH_ > 0) {
        buildTables();
        bool done = false;
        const bool filtered = zoom_ != 100.0 && zoomFilter_ != vtl::rfNone && filterDelay_ == 0 && !filterSuspended_;
        try {
            if (filtered) done = drawImageFiltered(base_);
            if (!done) drawImageNearest(base_);
        } catch (const std::exception& ex) {
            // A failed draw leaves this paint incomplete; nothing is shown to the user.
            qDebug().noquote() << QStringLiteral("[DrawTo] ") + QString::fromLocal8Bit(ex.what());
        }
    }
    baseValid_ = true;
}

void TImageView::drawImageNearest(QImage& dst) {
    const bool blend = enableAlpha_ && image_.hasAlpha();
    const vtl::TImageBuffer* alpha = blend ? image_.alphaChannel() : nullptr;
    const vtl::PixelFormat fmt = image_.format();
    std::vector<int> col3(colOf_.size());
    for (std::size_t s = 0; s < colOf_.size(); ++s) col3[s] = fmt == vtl::PixelFormat::Rgb24 ? 3 * colOf_[s] : colOf_[s];
    int prevRow = -1;
    QRgb* prevOut = nullptr;
    for (int t = 0; t < visH_; ++t) {
        const int iy = rowOf_[static_cast<std::size_t>(t)];
        auto* out = reinterpret_cast<QRgb*>(dst.scanLine(offsetY_ + t)) + offsetX_;
        // Rows repeated by zooming in are copied; with blending the background differs from row to row.
        if (iy == prevRow && !blend) {
            std::memcpy(out, prevOut, static_cast<std::size_t>(visW_) * sizeof(QRgb));
            continue;
        }
        const std::uint8_t* src = image_.scanline(iy);
        switch (fmt) {
        case vtl::PixelFormat::Rgb24: {
            // Zoomed out, every row is a fresh stretch of memory: ask for the
            // next shown row while this one is converted.
            const std::uint8_t* next = t + 1 < visH_ && zoom_ < 100.0 ? image_.scanline(rowOf_[static_cast<std::size_t>(t) + 1]) : nullptr;
            const int prefetchStep = std::max(1, truncInt(64.0 * zoom_ / 300.0));
            int countdown = 0;
            for (int s = 0; s < visW_; ++s) {
                const std::uint8_t* p = src + col3[static_cast<std::size_t>(s)];
                if (next && --countdown <= 0) {
                    __builtin_prefetch(next + col3[static_cast<std::size_t>(s)]);
                    countdown = prefetchStep;
                }
                out[s] = 0xFF000000u | (static_cast<QRgb>(p[2]) << 16) | (static_cast<QRgb>(p[1]) << 8) | p[0];
            }
            break;
        }
        case vtl::PixelFormat::Bw1:
            for (int s = 0; s < visW_; ++s) {
                const int x = col3[static_cast<std::size_t>(s)];
                out[s] = ((src[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
            }
            break;
        case vtl::PixelFormat::Gray8:
        case vtl::PixelFormat::Pal8:
            for (int s = 0; s < visW_; ++s) {
                const std::uint8_t i = src[col3[static_cast<std::size_t>(s)]];
                QRgb c = qRgb(i, i, i);
                if (fmt == vtl::PixelFormat::Pal8 && i < image_.palette.size()) {
                    const auto v = image_.palette[i];
                    c = qRgb(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
                }
                out[s] = c;
            }
            break;
        case vtl::PixelFormat::Gray16:
            for (int s = 0; s < visW_; ++s) {
                const int v = src[2 * col3[static_cast<std::size_t>(s)] + 1];
                out[s] = qRgb(v, v, v);
            }
            break;
        }
        if (alpha) {
            const std::uint8_t* a = alpha->scanline(iy);
            // The background was painted first; blend the picture over it.
            const QImage& under = base_;
            (void)under;
            for (int s = 0; s < visW_; ++s) {
                const int av = a[colOf_[static_cast<std::size_t>(s)]];
                if (av == 255) continue;
                const int x = offsetX_ + s, y = offsetY_ + t;
                QRgb bgc;
                if (backgroundStyle_ == bsChessboard)
                    bgc = ((((x / kChessSquare) & 1) ^ ((y / kChessSquare) & 1)) ? toRgb(~background_) : toRgb(background_));
                else
                    bgc = toRgb(background_);
                const QRgb f = out[s];
                const auto mix = [av](int fg, int bk) { return (fg * av + bk * (255 - av) + 127) / 255; };
                out[s] = qRgb(mix(qRed(f), qRed(bgc)), mix(qGreen(f), qGreen(bgc)), mix(qBlue(f), qBlue(bgc)));
            }
        }
        prevRow = iy;
        prevOut = out;
    }
}

bool TImageView::drawImageFiltered(QImage& dst) {
    if (image_.format() != vtl::PixelFormat::Rgb24 && image_.format() != vtl::PixelFormat::Bw1) return false;
    const int c0 = colOf_.front(), c1 = colOf_.back();
    const int r0 = rowOf_.front(), r1 = rowOf_.back();
    vtl::TImageBuffer part = vtl::copyRect(image_, c0, r0, c1 - c0 + 1, r1 - r0 + 1);
    if (!enableAlpha_) part.removeAlpha();
    const vtl::TImageBuffer scaled = vtl::resamplePicture(part, visW_, visH_, zoomFilter_);
    if (scaled.width() != visW_ || scaled.height() != visH_) return false;
    const QImage q = vtl::qt::toQImage(scaled);
    QPainter p(&dst);
    p.drawImage(offsetX_, offsetY_, q);
    return true;
}

void TImageView::renderTo(QImage& target) {
    if (!baseValid_ || base_.size() != viewport()->size()) composeBase();
    if (target.size() != base_.size() || target.format() != base_.format()) target = QImage(base_.size(), base_.format());
    if (!base_.isNull()) std::memcpy(target.bits(), base_.constBits(), static_cast<std::size_t>(base_.sizeInBytes()));
    if (!target.isNull()) drawOutline(target);
}

void TImageView::paintEvent(QPaintEvent*) {
    renderTo(frame_);
    QPainter p(viewport());
    p.drawImage(0, 0, frame_);
}

// ---- outline drawing ---------------------------------------------------------

namespace {

// Walks a single-pixel line from a to b, calling plot(x, y, inside) for every
// point; inside says whether it lies on the image. Lines far outside the image
// are not walked pixel by pixel.
template <class Plot>
void walkLine(const QImage& img, QPoint a, QPoint b, Plot plot) {
    const int w = img.width(), h = img.height();
    int x0 = a.x(), y0 = a.y();
    const int dx = std::abs(b.x() - x0), dy = -std::abs(b.y() - y0);
    const int sx = x0 < b.x() ? 1 : -1, sy = y0 < b.y() ? 1 : -1;
    int err = dx + dy;
    const long long span = std::max<long long>(dx, -static_cast<long long>(dy));
    if (span > 4LL * (w + h) + 1000000) return;
    for (;;) {
        plot(x0, y0, x0 >= 0 && y0 >= 0 && x0 < w && y0 < h);
        if (x0 == b.x() && y0 == b.y()) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Single-pixel line with a running dash counter (four black, four white).
void dashLine(QImage& img, QPoint a, QPoint b, int& count) {
    walkLine(img, a, b, [&](int x, int y, bool inside) {
        if (inside)
            reinterpret_cast<QRgb*>(img.scanLine(y))[x] = ((count / kDashLength) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
        ++count;
    });
}

void invertLine(QImage& img, QPoint a, QPoint b) {
    walkLine(img, a, b, [&](int x, int y, bool inside) {
        if (!inside) return;
        QRgb& p = reinterpret_cast<QRgb*>(img.scanLine(y))[x];
        p = 0xFF000000u | (~p & 0x00FFFFFFu);
    });
}

}  // namespace

void TImageView::drawOutline(QImage& dst) {
    if (drag_ == Drag::Polygon && rubberBand_) drawRubberBand(dst);
    if (!selection_.selected || !selection_.outline.visible || selection_.outline.vertices.empty()) return;
    const bool shaping = drag_ == Drag::Rect || drag_ == Drag::Ellipse || drag_ == Drag::Polygon ||
                         drag_ == Drag::Resize || drag_ == Drag::Move;
    if (isRectangular() || shaping || selection_.mask.empty()) drawVertexOutline(dst);
    else if (outlineDelay_ == 0) drawMaskOutline(dst);
    if (isRectangular() && selection_.outline.sizeable && !shaping) drawGrips(dst);
}

void TImageView::drawVertexOutline(QImage& dst) {
    const auto& o = selection_.outline;
    if (isRectangular()) {
        // Rectangles stand still: each edge restarts its dashes, on the outermost pixels.
        const vtl::TBox b = screenBox();
        const QPoint tl(b.left, b.top), tr(b.right - 1, b.top), br(b.right - 1, b.bottom - 1), bl(b.left, b.bottom - 1);
        int c = 0;
        dashLine(dst, tl, tr, c);
        c = 0;
        dashLine(dst, tr, br, c);
        c = 0;
        dashLine(dst, br, bl, c);
        c = 0;
        dashLine(dst, tl, bl, c);
        return;
    }
    int count = o.phase;
    const auto& v = o.vertices;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= v.size(); ++i) {
        if (i < v.size() && !isSeparator(v[i])) continue;
        if (i > start) {
            const bool lastOpen = i == v.size() && selection_.inProgress;
            QPoint prev = imageToClient({v[start].x, v[start].y});
            const QPoint first = prev;
            for (std::size_t k = start + 1; k < i; ++k) {
                const QPoint cur = imageToClient({v[k].x, v[k].y});
                dashLine(dst, prev, cur, count);
                prev = cur;
            }
            if (!lastOpen && i - start > 1) dashLine(dst, prev, first, count);
        }
        start = i + 1;
    }
}

void TImageView::drawMaskOutline(QImage& dst) {
    const vtl::TSelectionMask& m = selection_.mask;
    if (m.empty() || m.width() != image_.width() || m.height() != image_.height() || visW_ <= 0 || visH_ <= 0) return;
    buildTables();
    const int phase = selection_.outline.phase;
    const auto maskAt = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < m.width() && y < m.height() && m.isSet(x, y);
    };
    // Only the screen rows and columns that show the mask box.
    const QPoint a = imageToClient({m.x1, m.y1}), b = imageToClient({m.x2 + 1, m.y2 + 1});
    const int s0 = std::clamp(a.x() - offsetX_ - 1, 0, visW_), s1 = std::clamp(b.x() - offsetX_ + 1, 0, visW_);
    const int t0 = std::clamp(a.y() - offsetY_ - 1, 0, visH_), t1 = std::clamp(b.y() - offsetY_ + 1, 0, visH_);
    const bool zoomedIn = zoom_ > 100.0;
    for (int t = t0; t < t1; ++t) {
        const int iy = rowOf_[static_cast<std::size_t>(t)];
        auto* out = reinterpret_cast<QRgb*>(dst.scanLine(offsetY_ + t)) + offsetX_;
        for (int s = s0; s < s1; ++s) {
            const int ix = colOf_[static_cast<std::size_t>(s)];
            if (!maskAt(ix, iy)) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    if (!dx && !dy) continue;
                    if (zoomedIn) {
                        // Neighbouring screen pixels, so the line stays one pixel thin.
                        const int ns = s + dx, nt = t + dy;
                        if (ns < 0 || nt < 0 || ns >= visW_ || nt >= visH_) {
                            const QPoint ip = clientToImage({offsetX_ + ns, offsetY_ + nt});
                            edge = !maskAt(ip.x(), ip.y());
                        } else {
                            edge = !maskAt(colOf_[static_cast<std::size_t>(ns)], rowOf_[static_cast<std::size_t>(nt)]);
                        }
                    } else {
                        edge = !maskAt(ix + dx, iy + dy);
                    }
                }
            if (!edge) continue;
            const int band = ((offsetX_ + s + offsetY_ + t + phase) / kDashLength) & 1;
            out[s] = band ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
}

void TImageView::drawGrips(QImage& dst) {
    const vtl::TBox b = screenBox();
    const int mx = (b.left + b.right) / 2, my = (b.top + b.bottom) / 2;
    const QPoint points[8] = {{b.left, b.top},    {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom},
                              {mx, b.top},        {b.right, my},    {mx, b.bottom},      {b.left, my}};
    QPainter p(&dst);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    for (const QPoint& c : points) p.drawRect(c.x() - kGripHalf, c.y() - kGripHalf, 2 * kGripHalf, 2 * kGripHalf);
}

void TImageView::drawRubberBand(QImage& dst) {
    const auto& v = selection_.outline.vertices;
    if (v.empty() || isSeparator(v.back())) return;
    invertLine(dst, imageToClient({v.back().x, v.back().y}), rubberTo_);
}

vtl::TBox TImageView::screenBox() const {
    const auto& o = selection_.outline;
    const QPoint a = imageToClient({o.left, o.top}), b = imageToClient({o.right, o.bottom});
    return {a.x(), a.y(), b.x(), b.y()};
}

// ---- selection commands -------------------------------------------------------

void TImageView::showCursor(int number) {
    if (shownCursor_ == number) return;
    shownCursor_ = number;
    viewport()->setCursor(vtl::view::cursorFor(number));
}

void TImageView::setViewCursor(int number) {
    cursorNumber_ = number;
    showCursor(number);
}

void TImageView::deselect() {
    const bool visible = selection_.outline.visible;
    selection_.outline.clear();
    selection_.outline.visible = visible;
    if (selection_.mask.width() != image_.width() || selection_.mask.height() != image_.height())
        selection_.mask.allocate(image_.width(), image_.height());
    else
        selection_.mask.clear();
    selection_.selected = false;
    selection_.inProgress = false;
    if (drag_ != Drag::Pan) endDrag();
    showCursor(cursorNumber_);
    updateTimer();
    viewport()->update();
}

void TImageView::hideSelection() {
    selection_.outline.visible = false;
    updateTimer();
    viewport()->update();
}

void TImageView::showSelection() {
    selection_.outline.visible = true;
    updateTimer();
    viewport()->update();
}

void TImageView::endDrag() {
    drag_ = Drag::None;
    dragButton_ = Qt::NoButton;
    rubberBand_ = false;
    autoScroll_.stop();
    if (filterSuspended_) {
        filterSuspended_ = false;
        baseValid_ = false;
    }
}

void TImageView::setMouseInteract(TMouseInteract modes) {
    if (modes == mouseInteract_) return;
    if (drag_ == Drag::Polygon && (mouseInteract_ & mi(miSelectPolygon))) closePolygon(false, true);
    if (modes & ~mouseInteract_) {
        // Keep only what goes with the first added item, in this order.
        const TMouseInteract all = 0xFFu;
        TMouseInteract keep = all;
        if (modes & mi(miScroll)) keep = mi(miZoom) | mi(miScroll);
        else if (modes & mi(miSelect)) keep = mi(miZoom) | mi(miSelect);
        else if (modes & mi(miSelectPolygon)) keep = mi(miSelectPolygon);
        else if (modes & mi(miSelectCircle)) keep = mi(miZoom) | mi(miSelectCircle);
        else if (modes & mi(miSelectLasso)) keep = mi(miZoom) | mi(miSelectLasso);
        else if (modes & mi(miSelectZoom)) keep = mi(miZoom) | mi(miSelectZoom);
        else if (modes & mi(miZoom)) keep = all & ~(mi(miSelectPolygon) | mi(miSelectMagicWand));
        else if (modes & mi(miSelectMagicWand)) keep = mi(miSelectMagicWand);
        modes &= keep;
    }
    mouseInteract_ = modes;
}

bool TImageView::selectionMode() const {
    return (mouseInteract_ & (mi(miSelect) | mi(miSelectPolygon) | mi(miSelectCircle) | mi(miSelectMagicWand))) != 0;
}

// ---- mouse tools -------------------------------------------------------------

QPoint TImageView::clampToVisible(QPoint p) const {
    return {std::clamp(p.x(), offsetX_, offsetX_ + visW_), std::clamp(p.y(), offsetY_, offsetY_ + visH_)};
}

int TImageView::gripUnder(QPoint p) const {
    const auto& o = selection_.outline;
    if (!selection_.selected || !o.visible || !o.sizeable || !isRectangular()) return vtl::kNoGrip;
    return vtl::gripAt(screenBox(), {p.x(), p.y()});
}

bool TImageView::insideSelection(QPoint p) const {
    if (!selection_.selected || selection_.mask.empty() || drag_ == Drag::Polygon) return false;
    const QPoint i = clientToImage(p);
    const auto& m = selection_.mask;
    return i.x() >= 0 && i.y() >= 0 && i.x() < m.width() && i.y() < m.height() && m.isSet(i.x(), i.y());
}

namespace {
int gripCursor(int grip) {
    switch (grip) {
    case 0:
    case 2: return vtl::view::crSizeNWSE;
    case 1:
    case 3: return vtl::view::crSizeNESW;
    case 4:
    case 5: return vtl::view::crSizeWE;
    default: return vtl::view::crSizeNS;
    }
}
}  // namespace

void TImageView::hover(QPoint p, Qt::KeyboardModifiers mods) {
    if (!selectionMode()) return;
    if (!(mods & Qt::ShiftModifier)) {
        const int g = gripUnder(p);
        if (g != vtl::kNoGrip) {
            showCursor(gripCursor(g));
            return;
        }
        if (insideSelection(p)) {
            showCursor(vtl::view::crMove);
            return;
        }
    }
    showCursor(cursorNumber_);
}

void TImageView::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    lastPos_ = pos;
    lastMods_ = e->modifiers();
    if (image_.empty()) return;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool alt = e->modifiers() & Qt::AltModifier;

    if (!selectionMode()) {
        // Zoom tool and hand tool.
        const bool zoomTool = mouseInteract_ & mi(miZoom);
        const bool canScroll = maxOX_ > 0 || maxOY_ > 0;
        if (e->button() != Qt::LeftButton && !(zoomTool && e->button() == Qt::RightButton)) return;
        pressPos_ = clampToVisible(pos);
        rawPressPos_ = pos;
        pressOrigin_ = origin();
        dragButton_ = e->button();
        if (e->button() == Qt::LeftButton && canScroll && (mouseInteract_ & mi(miScroll))) {
            drag_ = Drag::Pan;
            showCursor(vtl::view::crHand);
        } else if (zoomTool) {
            drag_ = Drag::ZoomClick;
        }
        return;
    }

    setFocus(Qt::MouseFocusReason);
    if (e->button() != Qt::LeftButton) return;
    pressPos_ = clampToVisible(pos);
    rawPressPos_ = pos;
    pressOrigin_ = origin();
    shapeChanged_ = false;
    if (delayZoomFilter_ && !(mouseInteract_ & mi(miScroll)) && zoomFilter_ != vtl::rfNone) {
        filterSuspended_ = true;
        baseValid_ = false;
    }

    if (drag_ == Drag::Polygon) {
        addPolygonVertex(pressPos_, alt);
        return;
    }
    if (!shift) {
        const int g = gripUnder(pos);
        if (g != vtl::kNoGrip) {
            drag_ = Drag::Resize;
            dragButton_ = Qt::LeftButton;
            grip_ = g;
            pressBox_ = vtl::outlineBox(selection_.outline);
            showCursor(gripCursor(g));
            viewport()->update();
            return;
        }
        if (insideSelection(pos) && selection_.outline.visible) {
            drag_ = Drag::Move;
            dragButton_ = Qt::LeftButton;
            movePrev_ = clientToImage(pressPos_);
            showCursor(vtl::view::crMove);
            viewport()->update();
            return;
        }
    }
    dragButton_ = Qt::LeftButton;
    pressImage_ = clientToImage(pressPos_);
    pressVertices_ = selection_.outline.vertices;
    if (!selection_.selected) pressVertices_.clear();
    if (mouseInteract_ & mi(miSelectMagicWand)) {
        drag_ = Drag::Wand;
    } else if (mouseInteract_ & mi(miSelectPolygon)) {
        if (shift && selection_.selected) {
            selection_.outline.addSeparator();
        } else {
            // Deselect, keeping the zoom filter switched off for this drag.
            vtl::clearSelection(selection_, image_.width(), image_.height());
        }
        drag_ = Drag::Polygon;
        selection_.inProgress = true;
        selection_.selected = true;
        selection_.outline.visible = true;
        addPolygonVertex(pressPos_, alt);
        updateTimer();
    } else if (mouseInteract_ & mi(miSelectCircle)) {
        drag_ = Drag::Ellipse;
    } else {
        drag_ = Drag::Rect;
    }
}

void TImageView::addPolygonVertex(QPoint p, bool alt) {
    auto& v = selection_.outline.vertices;
    if (alt && !v.empty() && !isSeparator(v.back())) {
        const vtl::TPoint s = vtl::snapPolygonPoint(
            {imageToClient({v.back().x, v.back().y}).x(), imageToClient({v.back().x, v.back().y}).y()}, {p.x(), p.y()});
        p = clampToVisible({s.x, s.y});
    }
    const QPoint i = clientToImage(p);
    selection_.outline.addVertex({std::clamp(i.x(), 0, image_.width()), std::clamp(i.y(), 0, image_.height())});
    rubberBand_ = false;
    viewport()->update();
}

void TImageView::dragTo(QPoint raw, Qt::KeyboardModifiers mods) {
    const QPoint p = clampToVisible(raw);
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & Qt::AltModifier;
    const int W = image_.width(), H = image_.height();
    switch (drag_) {
    case Drag::Rect: {
        if (p.x() == pressPos_.x() || p.y() == pressPos_.y()) return;
        const QPoint a = clientToImage(pressPos_), b = clientToImage(p);
        const auto r = vtl::rectangleVertices({a.x(), a.y()}, {b.x(), b.y()}, W, H, alt);
        vtl::setOutlinePolygon(selection_.outline, pressVertices_, r.data(), r.size(), shift);
        if (!shift) selection_.mask.clear();
        selection_.selected = true;
        selection_.outline.visible = true;
        shapeChanged_ = true;
        break;
    }
    case Drag::Ellipse: {
        int dx = std::abs(p.x() - pressPos_.x()), dy = std::abs(p.y() - pressPos_.y());
        if (alt) dx = dy = std::max(dx, dy);
        const int rx = truncInt(dx * 100.0 / zoom_), ry = truncInt(dy * 100.0 / zoom_);
        const QPoint c = clientToImage(pressPos_);
        const auto poly = vtl::ellipseVertices(c.x(), c.y(), rx, ry, W, H);
        vtl::setOutlinePolygon(selection_.outline, pressVertices_, poly.data(), poly.size(), shift);
        if (!shift) selection_.mask.clear();
        selection_.selected = true;
        selection_.outline.visible = true;
        shapeChanged_ = true;
        break;
    }
    case Drag::Polygon: {
        QPoint q = p;
        const auto& v = selection_.outline.vertices;
        if (alt && !v.empty() && !isSeparator(v.back())) {
            const QPoint a = imageToClient({v.back().x, v.back().y});
            const vtl::TPoint s = vtl::snapPolygonPoint({a.x(), a.y()}, {q.x(), q.y()});
            q = clampToVisible({s.x, s.y});
        }
        rubberBand_ = true;
        rubberTo_ = q;
        break;
    }
    case Drag::Resize: {
        const QPoint i = clientToImage(p);
        const vtl::TBox b = vtl::resizeBox(pressBox_, grip_, {std::clamp(i.x(), 0, std::max(0, W - 1)),
                                                               std::clamp(i.y(), 0, std::max(0, H - 1))},
                                           alt, W, H);
        const vtl::TPoint r[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
        vtl::setOutlinePolygon(selection_.outline, {}, r, 4, false);
        showCursor(gripCursor(grip_));
        shapeChanged_ = true;
        break;
    }
    case Drag::Move: {
        const QPoint i = clientToImage(p);
        vtl::TPoint d{i.x() - movePrev_.x(), i.y() - movePrev_.y()};
        d = vtl::clampMove(vtl::outlineBox(selection_.outline), d, W, H);
        if (d.x || d.y) {
            vtl::moveOutline(selection_.outline, d);
            if (!isRectangular()) vtl::shiftMask(selection_.mask, d);
            shapeChanged_ = true;
        }
        movePrev_ = i;
        break;
    }
    default: return;
    }
    viewport()->update();
}

void TImageView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    lastPos_ = pos;
    lastMods_ = e->modifiers();
    switch (drag_) {
    case Drag::Pan: {
        setOrigin(pressOrigin_.x() + rawPressPos_.x() - pos.x(), pressOrigin_.y() + rawPressPos_.y() - pos.y());
        return;
    }
    case Drag::ZoomClick:
    case Drag::Wand: return;
    case Drag::None: hover(pos, e->modifiers()); return;
    default: break;
    }
    dragTo(pos, e->modifiers());
    const QRect vis(offsetX_, offsetY_, visW_, visH_);
    if (!vis.contains(pos) && (e->buttons() & Qt::LeftButton) && !autoScroll_.isActive()) autoScroll_.start();
}

void TImageView::autoScrollTick() {
    const bool active = drag_ == Drag::Rect || drag_ == Drag::Ellipse || drag_ == Drag::Resize || drag_ == Drag::Move;
    const QRect vis(offsetX_, offsetY_, visW_, visH_);
    if (!active || vis.contains(lastPos_)) {
        autoScroll_.stop();
        return;
    }
    const int dx = lastPos_.x() < vis.left() ? lastPos_.x() - vis.left() : lastPos_.x() > vis.right() ? lastPos_.x() - vis.right() : 0;
    const int dy = lastPos_.y() < vis.top() ? lastPos_.y() - vis.top() : lastPos_.y() > vis.bottom() ? lastPos_.y() - vis.bottom() : 0;
    const QPoint before = origin();
    setOrigin(originX_ + dx, originY_ + dy);
    const QPoint moved = origin() - before;
    if (moved.isNull()) {
        autoScroll_.stop();
        return;
    }
    // The press point stays on the same picture pixel.
    pressPos_ -= moved;
    dragTo(lastPos_, lastMods_);
}

void TImageView::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    lastPos_ = pos;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if (e->button() != dragButton_ || drag_ == Drag::None || drag_ == Drag::Polygon) return;
    const Drag d = drag_;
    switch (d) {
    case Drag::Pan:
    case Drag::ZoomClick: {
        const bool click = (mouseInteract_ & mi(miZoom)) && pos == pressPos_;
        if (d == Drag::Pan && !click)
            setOrigin(pressOrigin_.x() + rawPressPos_.x() - pos.x(), pressOrigin_.y() + rawPressPos_.y() - pos.y());
        endDrag();
        if (click) {
            // Left: next step up (or +100); right: next step down (or -100).
            static constexpr double kSteps[] = {2, 5, 10, 25, 33, 50, 75, 100};
            double z = zoom_;
            if (e->button() == Qt::LeftButton) {
                if (zoom_ < 100) {
                    for (double s : kSteps)
                        if (s > zoom_) {
                            z = s;
                            break;
                        }
                } else {
                    z = zoom_ + 100;
                }
            } else {
                if (zoom_ >= 200) {
                    z = zoom_ - 100;
                } else {
                    z = 2;
                    for (double s : kSteps)
                        if (s < zoom_) z = s;
                }
            }
            if (z != zoom_) zoomAbout(pos, z);
        }
        showCursor(cursorNumber_);
        return;
    }
    case Drag::Rect:
    case Drag::Ellipse:
        if (clampToVisible(pos) == pressPos_) {
            deselect();
            emit selectionChanged();
            return;
        }
        endDrag();
        finishShape(shift);
        return;
    case Drag::Resize:
        endDrag();
        finishShape(shift);
        hover(pos, e->modifiers());
        return;
    case Drag::Move:
        endDrag();
        if (isRectangular()) finishShape(false);
        else {
            updateTimer();
            viewport()->update();
            emit selectionChanged();
        }
        hover(pos, e->modifiers());
        return;
    case Drag::Wand:
        endDrag();
        runWand(pos, shift);
        return;
    default: endDrag(); return;
    }
}

void TImageView::finishShape(bool shift) {
    if (!shift) selection_.mask.clear();
    selection_.inProgress = false;
    if (!selection_.selected || !vtl::rasterizeOutline(selection_.outline, selection_.mask)) {
        deselect();
    } else {
        selection_.outline.visible = true;
    }
    updateTimer();
    viewport()->update();
    emit selectionChanged();
}

void TImageView::closePolygon(bool shift, bool fromScratch) {
    auto& v = selection_.outline.vertices;
    while (!v.empty() && isSeparator(v.back())) v.pop_back();
    endDrag();
    selection_.inProgress = false;
    if (fromScratch || !shift) selection_.mask.clear();
    // Rebuild the outline box from the remaining vertices.
    std::vector<vtl::TPoint> keep = v;
    vtl::setOutlinePolygon(selection_.outline, {}, nullptr, 0, false);
    for (const auto& p : keep) {
        if (isSeparator(p)) selection_.outline.addSeparator();
        else selection_.outline.addVertex(p);
    }
    if (!vtl::rasterizeOutline(selection_.outline, selection_.mask)) deselect();
    updateTimer();
    viewport()->update();
    emit selectionChanged();
}

void TImageView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (drag_ != Drag::Polygon || e->button() != Qt::LeftButton) {
        mousePressEvent(e);
        return;
    }
    // The double-click's second press adds a vertex that closing removes again.
    addPolygonVertex(clampToVisible(e->position().toPoint()), e->modifiers() & Qt::AltModifier);
    auto& v = selection_.outline.vertices;
    if (!v.empty()) v.pop_back();
    closePolygon(e->modifiers() & Qt::ShiftModifier, false);
}

void TImageView::runWand(QPoint p, bool shift) {
    const QPoint i = clientToImage(p);
    if (i.x() < 0 || i.y() < 0 || i.x() >= image_.width() || i.y() >= image_.height() ||
        (p.x() - offsetX_) < 0 || (p.y() - offsetY_) < 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        vtl::applyMagicWand(image_, selection_, i.x(), i.y(), shift, wandTolerance_, wandDilate_);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    showCursor(cursorNumber_);
    updateTimer();
    emit selectionChanged();
    viewport()->update();
}

void TImageView::zoomAbout(QPoint client, double newZoom) {
    const QPoint i = clientToImage(client);
    const double before = zoom_;
    setZoom(newZoom);
    if (zoom_ == before) return;
    setOrigin(truncInt(i.x() * factor_ - viewport()->width() / 2), truncInt(i.y() * factor_ - viewport()->height() / 2));
}

void TImageView::wheelEvent(QWheelEvent* e) {
    if (!wheelZoom_) {
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    const int delta = e->angleDelta().y();
    if (delta == 0) {
        e->ignore();
        return;
    }
    const int d = delta > 0 ? -1 : 1;
    const double z = zoom_ + d * std::max(1, roundEven(8.0 * zoom_ / 100.0));
    e->accept();
    if (z <= 0) return;
    zoomAbout(e->position().toPoint(), z);
}

void TImageView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Shift) {
        if (cursorNumber_ == vtl::view::crSelect) showCursor(vtl::view::crSelectAdd);
        else if (cursorNumber_ == vtl::view::crSelect2) showCursor(vtl::view::crSelect2Add);
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void TImageView::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Shift) showCursor(cursorNumber_);
    QAbstractScrollArea::keyReleaseEvent(e);
}
