#pragma once
#include <cstddef>

#include "core/Selection.h"

namespace vtl {

// Fills one closed polygon into `mask` by the even-odd rule, OR-ing bits.
// Rows are half-open (an edge from row y0 to y1 covers y0..y1-1), horizontal
// edges are ignored and each crossing steps by exact integer increments.
// Returns whether any pixel was set. 1-bit and 8-bit masks (value 255).
bool rasterizePolygon(const TPoint* vertices, std::size_t count, TSelectionMask& mask);

// Rasterises every polygon of the outline into the mask (their union) and
// sets the mask box to the union of the polygons' vertex boxes with right and
// bottom reduced by 1, limited to the mask. When no pixel at all was set the
// box is reset to empty and false is returned (the caller drops the selection).
bool rasterizeOutline(const TSelectionOutline& outline, TSelectionMask& mask);

// Sets bits left..right-1 of one mask row (clipped to the row).
void fillMaskSpan(TSelectionMask& mask, std::int32_t y, std::int32_t left, std::int32_t right);

}  // namespace vtl
