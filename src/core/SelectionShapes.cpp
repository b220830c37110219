/*
 * Builds selection shapes as vertex lists and applies them to a TSelection. rectangleVertices,
 * rectangleOfPixels and ellipseVertices turn drag points or pixel sizes into polygons limited to
 * the picture, and snapPolygonPoint straightens a polygon step. selectPolygon stores a polygon in
 * the outline, either replacing it or appending it after a separator. It then rasterises the whole
 * outline into the mask and drops the selection through clearSelection when no pixel was set.
 */
#include "core/SelectionShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace vtl {

// Drag points are first limited to real pixels; then right and bottom get +1 so both end pixels
// are covered. Example: a = (2, 3), b = (5, 4) gives 2..6 by 3..5, which is 4 by 2 pixels.
// Vertices run top-left, top-right, bottom-right, bottom-left.
std::array<TPoint, 4> rectangleVertices(TPoint a, TPoint b, std::int32_t width, std::int32_t height, bool square) {
    const std::int32_t mx = std::max(0, width - 1), my = std::max(0, height - 1);
    a = {std::clamp(a.x, 0, mx), std::clamp(a.y, 0, my)};
    b = {std::clamp(b.x, 0, mx), std::clamp(b.y, 0, my)};
    // The height follows the signed horizontal drag, so dragging left also extends upward. The
    // clamp can cut the square short at the picture edge.
    if (square) b.y = std::clamp(a.y + (b.x - a.x), 0, my);
    const std::int32_t l = std::min(a.x, b.x), r = std::max(a.x, b.x) + 1;
    const std::int32_t t = std::min(a.y, b.y), btm = std::max(a.y, b.y) + 1;
    return {TPoint{l, t}, TPoint{r, t}, TPoint{r, btm}, TPoint{l, btm}};
}

std::array<TPoint, 4> rectangleOfPixels(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                        std::int32_t width, std::int32_t height) {
    // Works in 64 bits so that x + w cannot overflow. The limit is 0..width rather than width - 1
    // because right and bottom are exclusive.
    const auto cl = [](std::int64_t v, std::int32_t hi) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::max(0, hi)));
    };
    const std::int32_t l = cl(x, width), t = cl(y, height);
    const std::int32_t r = cl(static_cast<std::int64_t>(x) + w, width), b = cl(static_cast<std::int64_t>(y) + h, height);
    return {TPoint{l, t}, TPoint{r, t}, TPoint{r, b}, TPoint{l, b}};
}

int ellipseVertexCount(std::int32_t rx, std::int32_t ry) {
    const double m = std::min(rx, ry);
    // Uses a quarter of the truncated circumference of the smaller radius. For example, rx = 40,
    // ry = 20 gives trunc(125.66) / 4 = 31. Zero radii give the minimum of 3.
    const long long n = static_cast<long long>(std::trunc(2.0 * std::numbers::pi * m)) / 4;
    return static_cast<int>(std::clamp<long long>(n, 3, kMaxEllipseVertices));
}

std::vector<TPoint> ellipseVertices(std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry,
                                    std::int32_t width, std::int32_t height) {
    const int n = ellipseVertexCount(rx, ry);
    std::vector<TPoint> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int t = 0; t < n; ++t) {
        const double a = 2.0 * std::numbers::pi * t / n;
        // Each value is truncated toward zero, then clamped to 0..width or 0..height. Before
        // clamping, the first vertex is (cx + rx, cy).
        const double x = std::trunc(cx + std::cos(a) * rx);
        const double y = std::trunc(cy + std::sin(a) * ry);
        out.push_back({static_cast<std::int32_t>(std::clamp(x, 0.0, static_cast<double>(std::max(0, width)))),
                       static_cast<std::int32_t>(std::clamp(y, 0.0, static_cast<double>(std::max(0, height))))});
    }
    return out;
}

TPoint snapPolygonPoint(TPoint a, TPoint p) {
    const std::int32_t dx = std::abs(a.x - p.x), dy = std::abs(a.y - p.y);
    // Level with the vertex and close: nothing to straighten.
    if ((dx == 0 && dy <= 30) || (dy == 0 && dx <= 30)) return p;
    // A step that is more vertical by over 30 pixels snaps to a.x, and one more horizontal snaps
    // to a.y. Anything else becomes a 45-degree diagonal.
    if (dx + 30 < dy) return {a.x, p.y};
    if (dy < dx - 30) return {p.x, a.y};
    const std::int32_t diff = std::abs(dx - dy);
    const std::int32_t sx = p.x < a.x ? -1 : 1, sy = p.y < a.y ? -1 : 1;
    // Example: from a = (0, 0), p = (20, 25) becomes (25, 25). From a = (100, 100), p = (80, 75)
    // becomes (80, 80).
    if (p.x < a.x && p.y < a.y) {
        // Up and left: the longer side is shortened to the shorter.
        if (dx > dy) p.x -= sx * diff;
        else p.y -= sy * diff;
    } else {
        // Elsewhere the shorter side is lengthened to the longer.
        if (dx < dy) p.x += sx * diff;
        else p.y += sy * diff;
    }
    return p;
}

void setOutlinePolygon(TSelectionOutline& outline, const std::vector<TPoint>& base, const TPoint* poly,
                       std::size_t count, bool add) {
    // clear() resets visible and phase, so both are saved and restored. base is read after the
    // clear, so it must not refer to outline.vertices.
    const bool visible = outline.visible;
    const int phase = outline.phase;
    outline.clear();
    outline.visible = visible;
    outline.phase = phase;
    // Re-adding the old vertices through addVertex rebuilds the box. The trailing separator starts
    // the new polygon.
    if (add && !base.empty()) {
        for (const TPoint& p : base) {
            if (p.x == kPolygonSeparator && p.y == kPolygonSeparator) outline.addSeparator();
            else outline.addVertex(p);
        }
        outline.addSeparator();
    }
    for (std::size_t i = 0; i < count; ++i) outline.addVertex(poly[i]);
}

}  // namespace vtl

#include "core/SelectionRaster.h"

namespace vtl {

// The outline's visibility survives. The mask is reallocated only when the picture size differs;
// otherwise it is zeroed in place.
void clearSelection(TSelection& selection, std::int32_t width, std::int32_t height) {
    const bool visible = selection.outline.visible;
    selection.outline.clear();
    selection.outline.visible = visible;
    if (selection.mask.width() != width || selection.mask.height() != height) selection.mask.allocate(width, height);
    else selection.mask.clear();
    selection.selected = false;
    selection.inProgress = false;
}

void selectPolygon(TSelection& selection, const std::vector<TPoint>& polygon, bool add, std::int32_t width,
                   std::int32_t height) {
    if (selection.mask.width() != width || selection.mask.height() != height) {
        selection.mask.allocate(width, height);
        add = false;  // bits of another size cannot be kept
    }
    // Appending happens only onto a live selection. Otherwise the outline is replaced and the mask
    // cleared.
    const bool append = add && selection.selected;
    // A copy is needed because setOutlinePolygon clears the outline before it reads base.
    const std::vector<TPoint> base = append ? selection.outline.vertices : std::vector<TPoint>{};
    setOutlinePolygon(selection.outline, base, polygon.data(), polygon.size(), append);
    if (!append) selection.mask.clear();
    selection.inProgress = false;
    selection.outline.visible = true;
    // Every polygon of the outline, old ones included, is ORed into the mask, and the box is set.
    // If no pixel was set, the selection is dropped and selected ends false.
    if (!rasterizeOutline(selection.outline, selection.mask)) {
        clearSelection(selection, width, height);
        return;
    }
    selection.selected = true;
}

}  // namespace vtl
