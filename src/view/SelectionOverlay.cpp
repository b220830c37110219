/*
 * Draws the selection's marks onto a composed view frame in client pixels: dashed outlines along
 * the outline's vertices, dashed edges of a selection mask, eight resize grips, and an inverted
 * rubber-band line while a polygon is being drawn. Image points reach the screen through the view
 * geometry, which also supplies the per-column and per-row image coordinates the mask pass reads.
 * Lines are written as QRgb values straight into the frame's scanlines, so the frame is taken as
 * 32 bits per pixel. The outline's phase offsets the dash counters, so drawing again with another
 * phase moves the dashes along the line.
 */
#include "view/SelectionOverlay.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "core/SelectionGrips.h"
#include "view/ViewGeometry.h"

namespace vtl {

namespace {

constexpr int kDashLength = 4;

bool isSeparator(const TPoint& p) { return p.x == kPolygonSeparator && p.y == kPolygonSeparator; }

QPoint clientOf(const ViewGeometry& g, const TPoint& p) { return g.imageToClient({p.x, p.y}); }

// Walks a single-pixel line from a to b, calling plot(x, y, inside) for every
// point; inside says whether it lies on the image. Lines far outside the image
// are not walked pixel by pixel.
template <class Plot>
void walkLine(const QImage& img, QPoint a, QPoint b, Plot plot) {
    const int w = img.width(), h = img.height();
    int x0 = a.x(), y0 = a.y();
    const int dx = std::abs(b.x() - x0), dy = -std::abs(b.y() - y0);
    const int sx = x0 < b.x() ? 1 : -1, sy = y0 < b.y() ? 1 : -1;
    // Bresenham's error term: each step moves in x, in y, or in both, whichever keeps the plotted
    // point nearest the true line, and the endpoint b is always reached.
    int err = dx + dy;
    const long long span = std::max<long long>(dx, -static_cast<long long>(dy));
    // On an 800 by 600 frame, a line whose longer side exceeds 1,005,600 pixels is skipped, so
    // huge client coordinates at high zoom cannot stall drawing.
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
        // The counter advances for off-image points too, so a line clipped by the frame keeps the
        // same dash pattern on its visible part.
        if (inside)
            reinterpret_cast<QRgb*>(img.scanLine(y))[x] = ((count / kDashLength) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
        ++count;
    });
}

void invertLine(QImage& img, QPoint a, QPoint b) {
    walkLine(img, a, b, [&](int x, int y, bool inside) {
        if (!inside) return;
        QRgb& p = reinterpret_cast<QRgb*>(img.scanLine(y))[x];
        // Flips red, green and blue and forces full alpha, so the line stands out over any colour.
        p = 0xFF000000u | (~p & 0x00FFFFFFu);
    });
}

TBox screenBox(const TSelectionOutline& o, const ViewGeometry& g) {
    return g.toClient({o.left, o.top, o.right, o.bottom});
}

void drawVertexOutline(QImage& dst, const TSelection& selection, const ViewGeometry& g) {
    const auto& o = selection.outline;
    if (o.isRectangle()) {
        // Rectangles stand still: each edge restarts its dashes, on the outermost pixels.
        const TBox b = screenBox(o, g);
        // The box's right and bottom are one past the last pixel, hence the minus one.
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
    // The counter starts at the phase and runs on through every edge and every ring, so the dashes
    // flow unbroken around the polygon.
    int count = o.phase;
    const auto& v = o.vertices;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= v.size(); ++i) {
        // Separator points split the vertices into rings; i equal to size closes the last ring.
        if (i < v.size() && !isSeparator(v[i])) continue;
        if (i > start) {
            // The last ring stays open while the selection is still in progress; a ring of one
            // vertex draws nothing.
            const bool lastOpen = i == v.size() && selection.inProgress;
            QPoint prev = clientOf(g, v[start]);
            const QPoint first = prev;
            for (std::size_t k = start + 1; k < i; ++k) {
                const QPoint cur = clientOf(g, v[k]);
                dashLine(dst, prev, cur, count);
                prev = cur;
            }
            if (!lastOpen && i - start > 1) dashLine(dst, prev, first, count);
        }
        start = i + 1;
    }
}

void drawMaskOutline(QImage& dst, const TSelection& selection, const ViewGeometry& g) {
    const TSelectionMask& m = selection.mask;
    const QSize vis = g.visibleSize();
    const int visW = vis.width(), visH = vis.height();
    const int offsetX = g.offset().x(), offsetY = g.offset().y();
    // A mask sized for another picture, or an empty visible area, would make the column and row
    // lookups invalid, so nothing is drawn.
    if (m.empty() || m.width() != g.pictureSize().width() || m.height() != g.pictureSize().height() || visW <= 0 ||
        visH <= 0)
        return;
    const std::vector<int>& colOf = g.columns();
    const std::vector<int>& rowOf = g.rows();
    const int phase = selection.outline.phase;
    const auto maskAt = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < m.width() && y < m.height() && m.isSet(x, y);
    };
    // Only the screen rows and columns that show the mask box.
    const QPoint a = g.imageToClient({m.x1, m.y1}), b = g.imageToClient({m.x2 + 1, m.y2 + 1});
    // One extra screen pixel on each side, clamped to the visible area, lets the pass reach the
    // box's border pixels.
    const int s0 = std::clamp(a.x() - offsetX - 1, 0, visW), s1 = std::clamp(b.x() - offsetX + 1, 0, visW);
    const int t0 = std::clamp(a.y() - offsetY - 1, 0, visH), t1 = std::clamp(b.y() - offsetY + 1, 0, visH);
    const bool zoomedIn = g.zoom() > 100.0;
    for (int t = t0; t < t1; ++t) {
        const int iy = rowOf[static_cast<std::size_t>(t)];
        auto* out = reinterpret_cast<QRgb*>(dst.scanLine(offsetY + t)) + offsetX;
        for (int s = s0; s < s1; ++s) {
            const int ix = colOf[static_cast<std::size_t>(s)];
            if (!maskAt(ix, iy)) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    if (!dx && !dy) continue;
                    // A set pixel is an edge when any of its eight neighbours is unset.
                    if (zoomedIn) {
                        // Neighbouring screen pixels, so the line stays one pixel thin.
                        const int ns = s + dx, nt = t + dy;
                        if (ns < 0 || nt < 0 || ns >= visW || nt >= visH) {
                            const QPoint ip = g.clientToImage({offsetX + ns, offsetY + nt});
                            edge = !maskAt(ip.x(), ip.y());
                        } else {
                            edge = !maskAt(colOf[static_cast<std::size_t>(ns)], rowOf[static_cast<std::size_t>(nt)]);
                        }
                    } else {
                        // At 100 % or below the neighbours are image pixels, so each image pixel
                        // at the mask's border is tested.
                        edge = !maskAt(ix + dx, iy + dy);
                    }
                }
            if (!edge) continue;
            // The band follows client x plus y plus phase, giving diagonal dashes that move with
            // the phase: a sum of 9 gives band 2 & 1 = 0, black.
            const int band = ((offsetX + s + offsetY + t + phase) / kDashLength) & 1;
            out[s] = band ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
}

void drawGrips(QImage& dst, const TSelectionOutline& o, const ViewGeometry& g) {
    const TBox b = screenBox(o, g);
    const int mx = (b.left + b.right) / 2, my = (b.top + b.bottom) / 2;
    // Four corners, then the midpoints of the top, right, bottom and left edges.
    const QPoint points[8] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom},
                              {mx, b.top},     {b.right, my},    {mx, b.bottom},      {b.left, my}};
    QPainter p(&dst);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    for (const QPoint& c : points) p.drawRect(c.x() - kGripHalf, c.y() - kGripHalf, 2 * kGripHalf, 2 * kGripHalf);
}

}  // namespace

void drawSelectionOverlay(QImage& frame, const TSelection& selection, const ViewGeometry& geometry,
                          const OverlayState& state) {
    const auto& o = selection.outline;
    // The rubber band runs from the last vertex to the pointer and is drawn even when nothing is
    // selected yet, but not right after a separator.
    if (state.rubberBandTo && !o.vertices.empty() && !isSeparator(o.vertices.back()))
        invertLine(frame, clientOf(geometry, o.vertices.back()), *state.rubberBandTo);
    if (!selection.selected || !o.visible || o.vertices.empty()) return;
    const bool rectangular = o.isRectangle();
    // The mask outline is used only for a finished non-rectangular selection that has a mask, and
    // is skipped while held, so dragging or shaping shows the cheaper vertex outline.
    if (rectangular || state.shaping || selection.mask.empty()) drawVertexOutline(frame, selection, geometry);
    else if (!state.maskOutlineHeld) drawMaskOutline(frame, selection, geometry);
    // Grips appear only on a sizeable rectangle that is not being shaped.
    if (rectangular && o.sizeable && !state.shaping) drawGrips(frame, o, geometry);
}

}  // namespace vtl
