/*
 * Plays GDI-style drawing state and shapes onto a white RGB32 image through QPainter, for the
 * metafile readers. Reader gives bounds-checked little-endian access to a record and throws
 * ImageError on any overrun. Player keeps a device context (dc_) with pen, brush, font, mapping,
 * current position and a device-space clip; every mapping change recomputes the painter transform
 * as world × page × base_. Shapes go through fillAndStroke, which either adds them to an open path
 * or charges their device area against a paint budget before filling and stroking. finish() ends
 * painting and returns the image.
 */
#include "imagefiles/gui/MetafilePlayer.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ImageError.h"
#include "imagefiles/gui/Metafile.h"

namespace vtl::metafile {

namespace {

// Pens and fonts are clamped in device pixels: a hostile width or height of
// millions would make QPainter stroke or rasterise absurd shapes.
constexpr double kMaxPenDevicePixels = 2.0 * kMaxMetafileSide;
// The cap on a font's pixel size after mapping to device pixels, applied in textOut.
constexpr double kMaxFontDevicePixels = 2048;
// The widest pen QPen accepts.
constexpr double kMaxQtPenWidth = 32767;
// SaveDC without RestoreDC in a loop must not grow memory without bound.
constexpr std::size_t kMaxSavedStates = 1024;
// GDI draws text in its system font when a metafile selects none.
constexpr double kDefaultFontPixels = 13;

// The length of the mapped unit vector: how many device pixels one logical unit spans along x or
// y, rotation included.
double deviceScaleX(const QTransform& t) { return std::hypot(t.m11(), t.m12()); }
double deviceScaleY(const QTransform& t) { return std::hypot(t.m21(), t.m22()); }

}  // namespace

// ---- Reader ----

void Reader::need(std::size_t off, std::size_t len) const {
    // Written as len > size - off so off + len cannot overflow.
    if (off > data_.size() || len > data_.size() - off) fail("record too short for its fields");
}

// Every failure is an ImageError prefixed with the format name, for example "EMF: record too short
// for its fields".
void Reader::fail(const std::string& what) const { throw ImageError(std::string(format_) + ": " + what); }

std::uint8_t Reader::u8(std::size_t off) const {
    need(off, 1);
    return data_[off];
}

std::uint16_t Reader::u16(std::size_t off) const {
    need(off, 2);
    return static_cast<std::uint16_t>(data_[off] | (data_[off + 1] << 8));
}

std::uint32_t Reader::u32(std::size_t off) const {
    need(off, 4);
    return static_cast<std::uint32_t>(data_[off]) | (static_cast<std::uint32_t>(data_[off + 1]) << 8) |
           (static_cast<std::uint32_t>(data_[off + 2]) << 16) | (static_cast<std::uint32_t>(data_[off + 3]) << 24);
}

float Reader::f32(std::size_t off) const {
    const std::uint32_t v = u32(off);
    float f;
    // memcpy reinterprets the four bytes as a float without breaking aliasing rules.
    std::memcpy(&f, &v, sizeof f);
    return f;
}

ByteView Reader::sub(std::size_t off, std::size_t len) const {
    need(off, len);
    return data_.subspan(off, len);
}

// COLORREF is 0x00BBGGRR with red in the low byte. Example: 0x0000FF00 is green (0, 255, 0). High
// bytes other than 0x01 are dropped.
QColor colorRef(std::uint32_t c) {
    // 0x01xxxxxx names a palette index; without palettes we draw it black.
    if ((c >> 24) == 0x01) return QColor(0, 0, 0);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// ---- Player ----

namespace {

// A metafile may paint its picture over this many times before drawing stops
// with an error: real drawings stay far below, while a few kilobytes of
// records repeating full-picture fills could otherwise keep the interface
// busy for many seconds. Small pictures get a floor of their own.
constexpr double kMaxCoverage = 64;
// The floor counts in device pixels of painted area.
constexpr double kMinPaintBudget = 256.0 * 1024 * 1024;

}  // namespace

Player::Player(int width, int height, const char* format)
    : image_(width, height, QImage::Format_RGB32), format_(format) {
    // Example: at 100 x 100, 64 coverages would be only 640000 pixels, so the floor of 256 Mi
    // applies; at 4000 x 4000 the budget is 1.024e9.
    budget_ = std::max(kMinPaintBudget, kMaxCoverage * double(width) * double(height));
    // QImage is null when its pixels could not be allocated.
    if (image_.isNull()) throw ImageError(std::string(format_) + ": not enough memory for a " + std::to_string(width) + " x " +
                                          std::to_string(height) + " picture");
    image_.fill(Qt::white);
    // The painter stays active until finish() or the destructor ends it.
    painter_.begin(&image_);
    // GDI draws without anti-aliasing; text keeps it for legibility.
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    updateTransform();
}

Player::~Player() {
    // Ends painting when finish() was not called.
    if (painter_.isActive()) painter_.end();
}

QImage Player::finish() {
    // Painting must end before the image is returned complete.
    if (painter_.isActive()) painter_.end();
    return image_;
}

// The page part comes from the map mode's scale and the window and viewport origins; the physical
// modes negate y because their logical y grows upward. Example: MM_HIMETRIC at 3.78 px/mm gives sx
// 0.0378 and sy -0.0378. Modes not listed keep a scale of 1.
QTransform Player::fullTransform() const {
    double sx = 1, sy = 1;
    switch (dc_.mapMode) {
    case kMmLoMetric: sx = devicePerMmX_ * 0.1; sy = -devicePerMmY_ * 0.1; break;
    case kMmHiMetric: sx = devicePerMmX_ * 0.01; sy = -devicePerMmY_ * 0.01; break;
    case kMmLoEnglish: sx = devicePerMmX_ * 0.254; sy = -devicePerMmY_ * 0.254; break;
    case kMmHiEnglish: sx = devicePerMmX_ * 0.0254; sy = -devicePerMmY_ * 0.0254; break;
    case kMmTwips: sx = devicePerMmX_ * 25.4 / 1440; sy = -devicePerMmY_ * 25.4 / 1440; break;
    case kMmIsotropic:
    case kMmAnisotropic:
        sx = dc_.viewportExt.width() / dc_.windowExt.width();
        sy = dc_.viewportExt.height() / dc_.windowExt.height();
        // Example: a 200 x 100 viewport over a 100 x 100 window gives sx 2 and sy 1; isotropic
        // makes both 1, with their signs kept.
        if (dc_.mapMode == kMmIsotropic) {
            const double m = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default: break;
    }
    // device = viewportOrg + (logical - windowOrg) × scale, on each axis.
    const QTransform page(sx, 0, 0, sy, dc_.viewportOrg.x() - dc_.windowOrg.x() * sx,
                          dc_.viewportOrg.y() - dc_.windowOrg.y() * sy);
    // With row vectors the world transform applies first, then the page, then base_.
    return dc_.world * page * base_;
}

// Requires finite affine entries and a non-singular matrix.
bool usableTransform(const QTransform& x) {
    return std::isfinite(x.m11()) && std::isfinite(x.m12()) && std::isfinite(x.m21()) && std::isfinite(x.m22()) &&
           std::isfinite(x.dx()) && std::isfinite(x.dy()) && x.isInvertible();
}

void Player::updateTransform() {
    // A state whose combined transform is unusable keeps the last usable one.
    const QTransform t = fullTransform();
    if (usableTransform(t)) painter_.setTransform(t);
}

void Player::setWindowOrg(QPointF p) {
    dc_.windowOrg = p;
    updateTransform();
}

void Player::setWindowExt(QSizeF s) {
    // GDI refuses zero extents; so do we, which also keeps the division finite.
    if (s.width() == 0 || s.height() == 0) return;
    dc_.windowExt = s;
    updateTransform();
}

void Player::setViewportOrg(QPointF p) {
    dc_.viewportOrg = p;
    updateTransform();
}

void Player::setViewportExt(QSizeF s) {
    if (s.width() == 0 || s.height() == 0) return;
    dc_.viewportExt = s;
    updateTransform();
}

void Player::setMapMode(int mode) {
    // Modes outside kMmText..kMmAnisotropic are ignored.
    if (mode < kMmText || mode > kMmAnisotropic) return;
    dc_.mapMode = mode;
    updateTransform();
}

void Player::saveDc() {
    // At the cap the oldest state is dropped, so a long SAVEDC loop keeps only the newest 1024.
    if (saved_.size() >= kMaxSavedStates) saved_.erase(saved_.begin());
    saved_.push_back(dc_);
}

// A negative value counts back from the newest state (-1 is the last saved), a positive one counts
// from 1 at the oldest. The stack is cut at the restored entry. Example: with 3 saved, -1 restores
// saved_[2] and leaves 2; 1 restores saved_[0] and leaves none. Zero or out of range is ignored.
void Player::restoreDc(int which) {
    std::size_t index;
    if (which < 0) {
        // Widening before negating keeps INT_MIN from overflowing.
        const std::size_t back = static_cast<std::size_t>(-static_cast<std::int64_t>(which));
        if (back > saved_.size()) return;
        index = saved_.size() - back;
    } else if (which > 0) {
        index = static_cast<std::size_t>(which) - 1;
        if (index >= saved_.size()) return;
    } else {
        return;
    }
    dc_ = saved_[index];
    saved_.resize(index);
    updateTransform();
    // The restored clip must reach the painter as well as the restored transform.
    applyClip();
}

// dc_.clip is in device pixels, and setClipPath maps through the current transform, so the
// transform is cleared while the clip is set and put back afterwards.
void Player::applyClip() {
    const QTransform t = painter_.transform();
    painter_.resetTransform();
    if (dc_.clipped)
        painter_.setClipPath(dc_.clip);
    else
        painter_.setClipping(false);
    painter_.setTransform(t);
}

void Player::intersectClip(const QRectF& logical) {
    QPainterPath p;
    p.addRect(logical.normalized());
    // Mapped to device space now, so later mapping changes do not move the clip.
    const QPainterPath dev = fullTransform().map(p);
    dc_.clip = dc_.clipped ? dc_.clip.intersected(dev) : dev;
    dc_.clipped = true;
    applyClip();
}

void Player::excludeClip(const QRectF& logical) {
    QPainterPath p;
    p.addRect(logical.normalized());
    // With no clip yet, exclusion starts from the whole image.
    if (!dc_.clipped) {
        dc_.clip = QPainterPath();
        dc_.clip.addRect(QRectF(image_.rect()));
    }
    dc_.clip = dc_.clip.subtracted(fullTransform().map(p));
    dc_.clipped = true;
    applyClip();
}

void Player::resetClip() {
    dc_.clipped = false;
    dc_.clip = QPainterPath();
    applyClip();
}

// Widths are logical units, scaled by the painter; a width of 0 gives Qt's cosmetic one-pixel pen.
// scale is the geometric mean of the axis scales (sqrt |det|). Example: width 10 at scale 2 is 20
// device pixels, and widths over kMaxPenDevicePixels / scale are cut down.
QPen Player::currentPen(bool& deviceSpace) const {
    deviceSpace = false;
    // The low nibble is the dash style; 0x0F00 holds the end cap and 0xF000 the join.
    const int style = dc_.pen.style & 0x0F;
    if (style == kPsNull) return QPen(Qt::NoPen);
    QPen pen(colorRef(dc_.pen.color));
    double w = std::fabs(dc_.pen.width);
    if (w > 0) {
        const QTransform t = fullTransform();
        const double scale = std::sqrt(std::fabs(t.determinant()));
        if (scale > 0 && std::isfinite(scale) && w * scale > kMaxPenDevicePixels) w = kMaxPenDevicePixels / scale;
        // deviceSpace tells fillAndStroke to stroke the shape in device space with this width.
        if (w > kMaxQtPenWidth) {
            // Qt refuses such logical widths; the shape is stroked in device pixels.
            deviceSpace = true;
            const double d = w * scale;
            w = std::isfinite(d) ? std::clamp(d, 1.0, kMaxPenDevicePixels) : 1.0;
        }
        pen.setWidthF(w);
    } else {
        pen.setWidth(0);  // one device pixel whatever the mapping
    }
    switch (style) {
    case kPsDash: pen.setStyle(Qt::DashLine); break;
    case kPsDot: pen.setStyle(Qt::DotLine); break;
    case kPsDashDot: pen.setStyle(Qt::DashDotLine); break;
    case kPsDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    switch (dc_.pen.style & 0x0F00) {
    case 0x0100: pen.setCapStyle(Qt::SquareCap); break;
    case 0x0200: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(Qt::RoundCap); break;
    }
    switch (dc_.pen.style & 0xF000) {
    case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
    case 0x2000: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
    }
    return pen;
}

QBrush Player::currentBrush() const {
    const LogBrush& b = dc_.brush;
    switch (b.style) {
    case kBsSolid: return QBrush(colorRef(b.color));
    case kBsHatched: {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // Hatch indices outside 0–5 fall back to horizontal lines.
        const int h = (b.hatch >= 0 && b.hatch < 6) ? b.hatch : 0;
        return QBrush(colorRef(b.color), hatches[h]);
    }
    case kBsPattern:
    case kBsDibPattern:
    case kBsDibPatternPt: {
        if (b.pattern.isNull()) return QBrush(Qt::NoBrush);
        QBrush brush(b.pattern);
        // GDI patterns repeat in device pixels, not in logical units.
        brush.setTransform(painter_.transform().inverted());
        return brush;
    }
    default: return QBrush(Qt::NoBrush);
    }
}

// Only the part inside the image is charged. spent_ accumulates over the whole playback, so the
// throw ends the render rather than skipping one shape.
void Player::spendDevice(const QRectF& device) {
    const QRectF covered = device.intersected(QRectF(image_.rect()));
    if (covered.isEmpty()) return;
    spent_ += covered.width() * covered.height();
    if (spent_ > budget_)
        throw ImageError(std::string(format_) + ": the drawing paints its picture more than " +
                         std::to_string(static_cast<int>(kMaxCoverage)) + " times over; it is not drawn");
}

// The margin pads the extent by the pen width, so a thick outline is charged for what it covers.
void Player::spend(const QRectF& logical, double margin) {
    spendDevice(painter_.transform().mapRect(logical.normalized()).adjusted(-margin, -margin, margin, margin));
}

void Player::fillAndStroke(const QPainterPath& shape, bool fill, bool stroke) {
    // Between BEGINPATH and the path's end, shapes are only collected; nothing is charged or drawn
    // until fillPath.
    if (inPath_) {
        path_.addPath(shape);
        return;
    }
    {
        bool deviceSpace = false;
        const QPen pen = stroke ? currentPen(deviceSpace) : QPen(Qt::NoPen);
        double margin = 0;
        if (pen.style() != Qt::NoPen) {
            const double w = std::max(1.0, pen.widthF());
            // Device-space pens are already in pixels; logical widths are scaled by the
            // approximate device scale.
            margin = deviceSpace ? w : w * std::max(1.0, std::sqrt(std::fabs(painter_.transform().determinant())));
        }
        spend(shape.boundingRect(), margin);
    }
    QPainterPath p = shape;
    // polyFillMode 2 is winding; any other value is alternate (odd-even).
    p.setFillRule(dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    if (fill) {
        const QBrush brush = currentBrush();
        if (brush.style() != Qt::NoBrush) {
            // In opaque background mode the background colour fills the shape first, so the gaps
            // between hatch lines are not left transparent.
            if (dc_.brush.style == kBsHatched && dc_.bkMode == kOpaque) painter_.fillPath(p, colorRef(dc_.bkColor));
            painter_.fillPath(p, brush);
        }
    }
    if (stroke) {
        bool deviceSpace = false;
        const QPen pen = currentPen(deviceSpace);
        if (pen.style() != Qt::NoPen && deviceSpace) {
            // The shape is mapped by hand and stroked with no painter transform, so the pen width
            // counts in device pixels.
            const QPainterPath dev = fullTransform().map(p);
            painter_.save();
            painter_.resetTransform();
            painter_.strokePath(dev, pen);
            painter_.restore();
        } else if (pen.style() != Qt::NoPen) {
            painter_.strokePath(p, pen);
        }
    }
}

void Player::lineTo(QPointF p) {
    if (inPath_) {
        // A moveTo is inserted whenever the path's last point differs from the current position,
        // as after MOVETOEX.
        if (path_.elementCount() == 0 || path_.currentPosition() != dc_.current) path_.moveTo(dc_.current);
        path_.lineTo(p);
    } else {
        QPainterPath s(dc_.current);
        s.lineTo(p);
        fillAndStroke(s, false, true);
    }
    // The current position advances whether the line was drawn or collected.
    dc_.current = p;
}

void Player::polyline(const QPolygonF& pts) {
    if (pts.size() < 2) return;
    QPainterPath s;
    s.addPolygon(pts);
    fillAndStroke(s, false, true);
}

void Player::polylineTo(const QPolygonF& pts) {
    // Each segment is a separate lineTo, so outside a path each one is charged and stroked on its
    // own.
    for (const QPointF& p : pts) lineTo(p);
}

void Player::polygon(const QPolygonF& pts) {
    if (pts.size() < 2) return;
    QPainterPath s;
    s.addPolygon(pts);
    s.closeSubpath();
    fillAndStroke(s, true, true);
}

void Player::polyPolygon(const std::vector<QPolygonF>& polys) {
    QPainterPath s;
    for (const QPolygonF& poly : polys) {
        if (poly.size() < 2) continue;
        s.addPolygon(poly);
        s.closeSubpath();
    }
    if (!s.isEmpty()) fillAndStroke(s, true, true);
}

void Player::polyPolyline(const std::vector<QPolygonF>& polys) {
    QPainterPath s;
    for (const QPolygonF& poly : polys)
        if (poly.size() >= 2) s.addPolygon(poly);
    if (!s.isEmpty()) fillAndStroke(s, false, true);
}

// Without fromCurrent the first point starts the curve and the current position stays put. With it
// the curve starts at the current position, which moves to each segment's end. Points are used in
// threes, and one or two left over are ignored. Example: 7 points without fromCurrent give two
// curves from pts[0].
void Player::polyBezier(const QPolygonF& pts, bool fromCurrent) {
    qsizetype i = 0;
    QPointF start = dc_.current;
    if (!fromCurrent) {
        if (pts.isEmpty()) return;
        start = pts[0];
        i = 1;
    }
    QPainterPath s(start);
    if (inPath_ && fromCurrent) {
        if (path_.elementCount() == 0 || path_.currentPosition() != start) path_.moveTo(start);
    }
    for (; i + 2 < pts.size(); i += 3) {
        if (inPath_ && fromCurrent)
            path_.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        else
            s.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        if (fromCurrent) dc_.current = pts[i + 2];
    }
    // A curve from the current position inside a path has already been appended; every other curve
    // goes through fillAndStroke.
    if (!(inPath_ && fromCurrent)) fillAndStroke(s, false, true);
}

void Player::rectangle(const QRectF& r) {
    QPainterPath s;
    s.addRect(r.normalized());
    fillAndStroke(s, true, true);
}

void Player::roundRect(const QRectF& r, QSizeF corner) {
    const QRectF n = r.normalized();
    // GDI gives the corner ellipse's full width and height, Qt takes radii: the values are halved
    // and capped at half the rectangle.
    const double rx = std::min(std::fabs(corner.width()) / 2, n.width() / 2);
    const double ry = std::min(std::fabs(corner.height()) / 2, n.height() / 2);
    QPainterPath s;
    s.addRoundedRect(n, rx, ry);
    fillAndStroke(s, true, true);
}

void Player::ellipse(const QRectF& r) {
    QPainterPath s;
    s.addEllipse(r.normalized());
    fillAndStroke(s, true, true);
}

// Turns the radial start and end points into Qt angles in degrees. The sweep is forced into (0,
// 360] counter-clockwise or [-360, 0) clockwise, so equal points give a full turn. Example: start
// at 0° and end at 90° sweep 90 counter-clockwise or -270 clockwise. An empty rectangle returns
// false.
bool Player::arcAngles(const QRectF& n, QPointF start, QPointF end, double& a0, double& sweep) const {
    const double hw = n.width() / 2, hh = n.height() / 2;
    if (hw <= 0 || hh <= 0) return false;
    const QPointF c = n.center();
    // Qt's arc angles are parametric on the ellipse and count counter-clockwise
    // on screen, as GDI's default arc direction does.
    auto angleOf = [&](QPointF p) {
        // y is negated because device y grows downward, and each offset is divided by its
        // half-axis to get the parametric angle.
        return std::atan2(-(p.y() - c.y()) / hh, (p.x() - c.x()) / hw) * 180.0 / M_PI;
    };
    a0 = angleOf(start);
    sweep = angleOf(end) - a0;
    if (dc_.arcClockwise) {
        while (sweep >= 0) sweep -= 360;
    } else {
        while (sweep <= 0) sweep += 360;
    }
    return true;
}

void Player::arc(ArcKind kind, const QRectF& r, QPointF start, QPointF end) {
    const QRectF n = r.normalized();
    double a0, sweep;
    if (!arcAngles(n, start, end, a0, sweep)) return;
    QPainterPath s;
    // A pie closes through the centre, a chord closes between the arc's ends, and an arc stays
    // open and is only stroked.
    if (kind == ArcKind::Pie) {
        s.moveTo(n.center());
        s.arcTo(n, a0, sweep);
        s.closeSubpath();
    } else {
        s.arcMoveTo(n, a0);
        s.arcTo(n, a0, sweep);
        if (kind == ArcKind::Chord) s.closeSubpath();
    }
    fillAndStroke(s, kind != ArcKind::Arc, true);
}

// The line from the current position to the arc's start is part of the shape, and the arc's end
// becomes the new current position.
void Player::arcFromCurrent(const QRectF& n, double a0, double sweep) {
    if (inPath_) {
        if (path_.elementCount() == 0 || path_.currentPosition() != dc_.current) path_.moveTo(dc_.current);
        path_.arcTo(n, a0, sweep);
        dc_.current = path_.currentPosition();
        return;
    }
    QPainterPath s(dc_.current);
    s.arcTo(n, a0, sweep);  // joined to the current position by a line
    dc_.current = s.currentPosition();
    fillAndStroke(s, false, true);
}

void Player::arcTo(const QRectF& r, QPointF start, QPointF end) {
    const QRectF n = r.normalized();
    double a0, sweep;
    if (arcAngles(n, start, end, a0, sweep)) arcFromCurrent(n, a0, sweep);
}

void Player::angleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees) {
    if (!(radius > 0) || !std::isfinite(startDegrees) || !std::isfinite(sweepDegrees)) return;
    // Sweeps beyond a full turn draw the same circle again.
    const double sweep = std::clamp(sweepDegrees, -360.0, 360.0);
    arcFromCurrent(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                   std::fmod(startDegrees, 360.0), sweep);
}

// Paints exactly one device pixel at the floor of the mapped point, without the transform so
// scaling cannot enlarge it; it is not charged against the budget.
void Player::setPixel(QPointF p, std::uint32_t color) {
    const QPointF d = fullTransform().map(p);
    painter_.save();
    painter_.resetTransform();
    painter_.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), colorRef(color));
    painter_.restore();
}

void Player::fillRect(const QRectF& logical, const QBrush& brush) {
    // The logical rectangle is charged, then filled under the current painter transform.
    spend(logical);
    painter_.fillRect(logical.normalized(), brush);
}

// A negative font height is the character height, a positive one the cell height (scaled by 0.85),
// both turned into device pixels. The text is then drawn under an unscaled transform at the mapped
// origin, rotated by the escapement. Example: height -12 with a y scale of 2 gives a 24-pixel
// font.
void Player::textOut(QPointF ref, const QString& text, int options, const QRectF* rect,
                     const std::vector<double>& dx) {
    const QTransform t = fullTransform();
    if (rect && (options & kEtoOpaque)) fillRect(*rect, colorRef(dc_.bkColor));
    if (text.isEmpty()) return;

    const LogFont& lf = dc_.font;
    QFont font(lf.face.isEmpty() ? QStringLiteral("Sans Serif") : lf.face);
    double px = kDefaultFontPixels;
    if (lf.height < 0) px = -lf.height * deviceScaleY(t);
    if (lf.height > 0) px = lf.height * deviceScaleY(t) * 0.85;  // cell height to character height
    px = std::clamp(px, 1.0, kMaxFontDevicePixels);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight == 0 ? 400 : lf.weight, 100, 900)));
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeout);

    // Bit value 1 (update current position) draws from the current position and moves it.
    const bool updateCp = (dc_.textAlign & 1) != 0;
    const QPointF origin = t.map(updateCp ? dc_.current : ref);
    const QFontMetricsF fm(font, &image_);
    const double sx = deviceScaleX(t);
    std::vector<double> pos;
    double total = 0;
    // With spacing, character i is placed at the sum of the first i advances in device pixels, and
    // total becomes the full width.
    if (!dx.empty()) {
        pos.reserve(static_cast<std::size_t>(text.size()));
        for (qsizetype i = 0; i < text.size(); ++i) {
            pos.push_back(total);
            if (static_cast<std::size_t>(i) < dx.size()) total += dx[static_cast<std::size_t>(i)] * sx;
        }
    } else {
        total = fm.horizontalAdvance(text);
    }
    double x0 = 0;
    // Bits 2 and 4: 2 aligns right, 6 centres, 0 aligns left.
    switch (dc_.textAlign & 6) {
    case 2: x0 = -total; break;
    case 6: x0 = -total / 2; break;
    default: break;
    }
    // Top alignment (the default) puts the baseline one ascent below the origin; 8 (bottom) puts
    // it one descent above; 24 uses the origin itself.
    double baseline = fm.ascent();
    switch (dc_.textAlign & 24) {
    case 8: baseline = -fm.descent(); break;
    case 24: baseline = 0; break;
    default: break;
    }

    painter_.save();
    // The clip rectangle is given in logical units, so it is set while the logical transform is
    // still active.
    if (rect && (options & kEtoClipped)) painter_.setClipRect(rect->normalized(), Qt::IntersectClip);
    QTransform dev;
    dev.translate(origin.x(), origin.y());
    dev.rotate(-lf.escapement / 10.0);  // escapement is counter-clockwise, Qt's rotation clockwise
    painter_.setTransform(dev);
    // Charged in the rotated device box; a width of at least 1 keeps zero advances from charging
    // nothing.
    spend(QRectF(x0, baseline - fm.ascent(), std::max(total, 1.0), fm.ascent() + fm.descent()));
    if (dc_.bkMode == kOpaque)
        painter_.fillRect(QRectF(x0, baseline - fm.ascent(), total, fm.ascent() + fm.descent()),
                          colorRef(dc_.bkColor));
    painter_.setFont(font);
    painter_.setPen(colorRef(dc_.textColor));
    if (pos.empty()) {
        painter_.drawText(QPointF(x0, baseline), text);
    } else {
        for (qsizetype i = 0; i < text.size(); ++i)
            painter_.drawText(QPointF(x0 + pos[static_cast<std::size_t>(i)], baseline), QString(text[i]));
    }
    painter_.restore();

    // The width is converted back to logical units by the x scale; centred text leaves the current
    // position where it is.
    if (updateCp && sx > 0) {
        if ((dc_.textAlign & 6) == 0) dc_.current.rx() += total / sx;
        if ((dc_.textAlign & 6) == 2) dc_.current.rx() -= total / sx;
    }
}

// Mirrors the bitmap for negative sizes, clips the source to the bitmap, maps the clipped part
// proportionally onto dest, and draws it with the composition mode matching the raster operation.
void Player::drawBitmap(const QImage& bitmap, QRectF dest, QRectF src, std::uint32_t rop) {
    if (bitmap.isNull()) return;
    QImage img = bitmap;
    src = src.normalized();
    // A negative destination size mirrors the bitmap.
    if (dest.width() < 0) {
        dest = QRectF(dest.x() + dest.width(), dest.y(), -dest.width(), dest.height());
        img = img.mirrored(true, false);
        // The source is mirrored with the image. Example: width 100 with source x 10 and width 20
        // becomes x 70.
        src.moveLeft(img.width() - src.x() - src.width());
    }
    if (dest.height() < 0) {
        dest = QRectF(dest.x(), dest.y() + dest.height(), dest.width(), -dest.height());
        img = img.mirrored(false, true);
        src.moveTop(img.height() - src.y() - src.height());
    }
    const QRectF clipped = src.intersected(QRectF(img.rect()));
    if (clipped.isEmpty() || dest.isEmpty()) return;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
    case 0x00CC0020: break;  // SRCCOPY
    case 0x00EE0086: mode = QPainter::RasterOp_SourceOrDestination; break;   // SRCPAINT
    case 0x008800C6: mode = QPainter::RasterOp_SourceAndDestination; break;  // SRCAND
    case 0x00660046: mode = QPainter::RasterOp_SourceXorDestination; break;  // SRCINVERT
    case 0x00440328: mode = QPainter::RasterOp_SourceAndNotDestination; break;     // SRCERASE
    case 0x00BB0226: mode = QPainter::RasterOp_NotSourceOrDestination; break;      // MERGEPAINT
    case 0x001100A6: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;  // NOTSRCERASE
    case 0x00330008: img.invertPixels(); break;                                    // NOTSRCCOPY
    default: patternBlt(dest, rop); return;  // operations without the source, or not drawn
    }
    // Map the clipped source part onto the matching part of the destination.
    const double fx = dest.width() / src.width(), fy = dest.height() / src.height();
    const QRectF target(dest.x() + (clipped.x() - src.x()) * fx, dest.y() + (clipped.y() - src.y()) * fy,
                        clipped.width() * fx, clipped.height() * fy);
    spend(target);
    painter_.save();
    painter_.setCompositionMode(mode);
    // Scaled bitmaps are copied pixel by pixel, without smoothing, as GDI copies them.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.drawImage(target, img, clipped);
    painter_.restore();
}

// Fills dest for raster operations that do not use a source. The rectangle is charged even when
// the operation is not drawn.
void Player::patternBlt(const QRectF& dest, std::uint32_t rop) {
    spend(dest);
    painter_.save();
    switch (rop) {
    case 0x00F00021: painter_.fillRect(dest.normalized(), currentBrush()); break;  // PATCOPY
    case 0x00000042: painter_.fillRect(dest.normalized(), Qt::black); break;       // BLACKNESS
    case 0x00FF0062: painter_.fillRect(dest.normalized(), Qt::white); break;       // WHITENESS
    case 0x005A0049:                                                               // PATINVERT
        painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter_.fillRect(dest.normalized(), currentBrush());
        break;
    case 0x00550009:  // DSTINVERT
        painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter_.fillRect(dest.normalized(), Qt::black);
        break;
    default: break;  // other raster operations are not drawn
    }
    painter_.restore();
}

void Player::beginPath() {
    inPath_ = true;
    // Any path already open is discarded.
    path_ = QPainterPath();
}

void Player::abortPath() {
    inPath_ = false;
    path_ = QPainterPath();
}

void Player::closeFigure() {
    if (inPath_) path_.closeSubpath();
}

void Player::fillPath(bool fill, bool stroke) {
    // The path is consumed and its shapes are drawn as one, with the current pen and brush.
    inPath_ = false;
    const QPainterPath p = path_;
    path_ = QPainterPath();
    fillAndStroke(p, fill, stroke);
}

void Player::clipToPath(int mode) {
    inPath_ = false;
    // The collected path is mapped to device space, consumed, and combined with the clip.
    QPainterPath dev = fullTransform().map(path_);
    dev.setFillRule(dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    path_ = QPainterPath();
    combineClip(dev, mode);
}

void Player::clipToDeviceRects(const std::vector<QRectF>& rects, int mode) {
    QPainterPath p;
    for (const QRectF& r : rects) p.addRect(r.normalized());
    // Region rectangles are already in reference-device pixels, so only base_ maps them.
    combineClip(base_.map(p), mode);
}

// Mode 1 intersects, 2 unites, 4 subtracts and 5 replaces; an unclipped state counts as the whole
// image.
void Player::combineClip(const QPainterPath& dev, int mode) {
    QPainterPath whole;
    whole.addRect(QRectF(image_.rect()));
    const QPainterPath current = dc_.clipped ? dc_.clip : whole;
    switch (mode) {
    case 1: dc_.clip = current.intersected(dev); break;
    case 2: dc_.clip = current.united(dev); break;
    case 4: dc_.clip = current.subtracted(dev); break;
    case 5: dc_.clip = dev; break;
    default: return;  // XOR of regions is not followed
    }
    dc_.clipped = true;
    applyClip();
}

}  // namespace vtl::metafile
