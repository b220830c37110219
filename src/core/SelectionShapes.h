#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/Selection.h"

namespace vtl {

// The rectangle tool's four vertices from the press corner `a` and the pointer
// corner `b` (image pixels). Both are clamped to the picture's pixels, with
// `square` the bottom becomes top + (right - left) as taken before ordering;
// then the corners are ordered and right and bottom made exclusive. Order:
// top-left, top-right, bottom-right, bottom-left.
std::array<TPoint, 4> rectangleVertices(TPoint a, TPoint b, std::int32_t width, std::int32_t height,
                                        bool square);

// The rectangle of columns x..x+w-1 and rows y..y+h-1 as four vertices,
// clamped to the picture (vertices may lie on the right and bottom edges).
std::array<TPoint, 4> rectangleOfPixels(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                        std::int32_t width, std::int32_t height);

// An ellipse dragged at a tiny zoom can have radii of millions of pixels; its
// vertex count is capped so the polygon stays a few megabytes.
constexpr int kMaxEllipseVertices = 1 << 20;

// Number of vertices of an ellipse with radii rx, ry: trunc(2 pi min) div 4,
// at least 3 (and at most kMaxEllipseVertices).
int ellipseVertexCount(std::int32_t rx, std::int32_t ry);

// The ellipse tool's polygon around centre (cx, cy), clamped to 0..width, 0..height.
std::vector<TPoint> ellipseVertices(std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry,
                                    std::int32_t width, std::int32_t height);

// Alt snapping of the polygon tool's pointer `p` against the previous vertex
// `a` (client positions): vertical, horizontal or 45-degree lines.
TPoint snapPolygonPoint(TPoint a, TPoint p);

// Replaces the outline by one polygon, or with `add` appends it after a
// separator to `base` (the vertices that existed when the shape began).
void setOutlinePolygon(TSelectionOutline& outline, const std::vector<TPoint>& base, const TPoint* poly,
                       std::size_t count, bool add);

}  // namespace vtl

namespace vtl {

// A finished shape, as the tools leave it at the release: the polygon
// replaces the selection (mask cleared) or with `add` joins it after a
// separator (mask kept); then every polygon is rasterised. A shape that sets
// no pixel at all drops the selection. The mask is (re)allocated to
// width x height when its size differs.
void selectPolygon(TSelection& selection, const std::vector<TPoint>& polygon, bool add, std::int32_t width,
                   std::int32_t height);

// Removes the selection: no vertices, an empty mask of width x height.
void clearSelection(TSelection& selection, std::int32_t width, std::int32_t height);

}  // namespace vtl
