#pragma once
#include <cstdint>

#include "core/Selection.h"

namespace vtl {

// Grip numbers of a rectangular selection: corners 0 top-left, 1 top-right,
// 2 bottom-right, 3 bottom-left; edges 4 left, 5 right, 6 top, 7 bottom.
constexpr int kNoGrip = -1;
constexpr int kGripHalf = 5;      // corner grips are squares of +-5 screen pixels
constexpr int kEdgeGripReach = 3;  // edges are hit closer than 3 pixels

struct TBox {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    friend bool operator==(const TBox&, const TBox&) = default;
};

// The grip under `p`, all in screen positions: the box's corners are where
// its vertices are shown. Corners are tested first.
int gripAt(const TBox& screenBox, TPoint p);

// The grip that takes over when the pointer crosses the opposite side.
int mirrorGripX(int grip);
int mirrorGripY(int grip);

// Resizing from the box at the press by grip `grip` to the pointer's image
// pixel `p`: owned sides follow (right and bottom take p + 1), a side stops one
// pixel short of the opposite one, and crossing it turns the grip into its
// mirror (written back to `grip`). With `keepRatio` the press box's
// width-to-height ratio is kept. The result is clamped to 0..width, 0..height.
TBox resizeBox(const TBox& atPress, int& grip, TPoint p, bool keepRatio, std::int32_t width, std::int32_t height);

// Reduces a displacement so that the box stays within 0..width, 0..height.
TPoint clampMove(const TBox& box, TPoint d, std::int32_t width, std::int32_t height);

// Moves every vertex (separators stay) and the outline box by d.
void moveOutline(TSelectionOutline& outline, TPoint d);

// Moves the mask bits by d; bits pushed outside are lost. The box moves too.
void shiftMask(TSelectionMask& mask, TPoint d);

// The outline of a rectangular selection as a box.
TBox outlineBox(const TSelectionOutline& outline);

}  // namespace vtl
