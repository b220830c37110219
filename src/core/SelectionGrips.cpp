/*
 * Maps pointer positions to the eight grips of a rectangular selection and turns drags into new
 * boxes and moves. gripAt works in screen positions; the other functions work in image pixels.
 * resizeBox always starts again from the box at the press and writes the grip back, mirrored when
 * the pointer crosses the fixed side. clampMove limits a displacement to the picture, and
 * moveOutline and shiftMask apply it to the outline and the mask.
 */
#include "core/SelectionGrips.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vtl {

// Corner squares reach kGripHalf on each side inclusive (11 by 11) and win over edges. Edges are
// tried left, right, top, bottom, so when both side edges are within reach the left one takes the
// hit.
int gripAt(const TBox& b, TPoint p) {
    const TPoint corners[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
    for (int i = 0; i < 4; ++i)
        if (std::abs(p.x - corners[i].x) <= kGripHalf && std::abs(p.y - corners[i].y) <= kGripHalf) return i;
    const bool withinY = p.y >= b.top && p.y <= b.bottom;
    const bool withinX = p.x >= b.left && p.x <= b.right;
    if (withinY && std::abs(p.x - b.left) < kEdgeGripReach) return 4;
    if (withinY && std::abs(p.x - b.right) < kEdgeGripReach) return 5;
    if (withinX && std::abs(p.y - b.top) < kEdgeGripReach) return 6;
    if (withinX && std::abs(p.y - b.bottom) < kEdgeGripReach) return 7;
    return kNoGrip;
}

int mirrorGripX(int g) {
    switch (g) {
    case 0: return 1;
    case 1: return 0;
    case 2: return 3;
    case 3: return 2;
    case 4: return 5;
    case 5: return 4;
    default: return g;
    }
}

int mirrorGripY(int g) {
    switch (g) {
    case 0: return 3;
    case 3: return 0;
    case 1: return 2;
    case 2: return 1;
    case 6: return 7;
    case 7: return 6;
    default: return g;
    }
}

namespace {

// Which sides each grip drags: a corner owns two sides, an edge grip owns one.
bool ownsLeft(int g) { return g == 0 || g == 3 || g == 4; }
bool ownsRight(int g) { return g == 1 || g == 2 || g == 5; }
bool ownsTop(int g) { return g == 0 || g == 1 || g == 6; }
bool ownsBottom(int g) { return g == 2 || g == 3 || g == 7; }

// One axis: the pixel kept by the fixed side (anchor) and the pointer's pixel
// span the result; `low` says the moving side is the left (top) one.
void resizeAxis(std::int32_t lo, std::int32_t hi, bool low, std::int32_t p, std::int32_t& outLo, std::int32_t& outHi,
                bool& crossed) {
    // Because right and bottom are exclusive, the fixed pixel of a moving low side is hi - 1.
    // Example: lo = 10, hi = 20 with the right side moving gives anchor 10. Then p = 15 gives
    // 10..16, and p = 5 crosses and gives 5..11. The +1 keeps at least one pixel.
    const std::int32_t anchor = low ? hi - 1 : lo;
    crossed = low ? p > anchor : p < anchor;
    outLo = std::min(anchor, p);
    outHi = std::max(anchor, p) + 1;
}

}  // namespace

TBox resizeBox(const TBox& atPress, int& grip, TPoint p, bool keepRatio, std::int32_t width, std::int32_t height) {
    // b starts as the press box, so sides the grip does not own keep their press values. Dragging
    // grip 4, for example, never changes top or bottom.
    TBox b = atPress;
    int g = grip;
    // The grip's owned sides relative to the press box; mirrors come from the crossing.
    int base = grip;
    bool crossedX = false, crossedY = false;
    if (ownsLeft(base) || ownsRight(base))
        resizeAxis(atPress.left, atPress.right, ownsLeft(base), p.x, b.left, b.right, crossedX);
    if (ownsTop(base) || ownsBottom(base))
        resizeAxis(atPress.top, atPress.bottom, ownsTop(base), p.y, b.top, b.bottom, crossedY);
    if (keepRatio && atPress.right > atPress.left && atPress.bottom > atPress.top) {
        const double ratio = static_cast<double>(atPress.right - atPress.left) / (atPress.bottom - atPress.top);
        // The original grip picks the leading axis. Only the top and bottom edge grips derive
        // width from height.
        const bool horizontalLead = !(g == 6 || g == 7);
        if (horizontalLead) {
            // Example: a 100 x 50 press box has ratio 2, so a new width of 60 gives h = 30. A
            // top-owning grip that has crossed now has its anchor on top, so it grows the bottom
            // instead.
            const std::int32_t h = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround((b.right - b.left) / ratio)));
            // Grow away from the fixed side; edge grips grow downwards.
            if (ownsTop(base) && !crossedY) b.top = b.bottom - h;
            else if (ownsTop(base)) b.bottom = b.top + h;
            else if (ownsBottom(base) && crossedY) b.top = b.bottom - h;
            else b.bottom = b.top + h;
        } else {
            // With height leading, left stays and only right moves.
            const std::int32_t w = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround((b.bottom - b.top) * ratio)));
            b.right = b.left + w;
        }
    }
    // The crossings come from this call's comparison with the press anchor, so the returned grip
    // names the side the pointer is on now.
    if (crossedX) g = mirrorGripX(g);
    if (crossedY) g = mirrorGripY(g);
    grip = g;
    // Clamping comes after the ratio step, so a side cut back at the picture edge changes the
    // ratio.
    b.left = std::clamp(b.left, 0, width);
    b.right = std::clamp(b.right, 0, width);
    b.top = std::clamp(b.top, 0, height);
    b.bottom = std::clamp(b.bottom, 0, height);
    return b;
}

TPoint clampMove(const TBox& box, TPoint d, std::int32_t width, std::int32_t height) {
    // Using max(-left, width - right) as the upper bound keeps the range valid for a box wider
    // than the picture; d is then forced to -left. Example: box 10..90 in width 100 allows
    // -10..10. In width 50 it always gives -10.
    d.x = std::clamp(d.x, -box.left, std::max(-box.left, width - box.right));
    d.y = std::clamp(d.y, -box.top, std::max(-box.top, height - box.bottom));
    return d;
}

void moveOutline(TSelectionOutline& o, TPoint d) {
    for (TPoint& v : o.vertices) {
        if (v.x == kPolygonSeparator && v.y == kPolygonSeparator) continue;
        v.x += d.x;
        v.y += d.y;
    }
    o.left += d.x;
    o.right += d.x;
    o.top += d.y;
    o.bottom += d.y;
}

void shiftMask(TSelectionMask& mask, TPoint d) {
    // A zero move returns before allocating, so the mask and its box stay as they were.
    if (d.x == 0 && d.y == 0) return;
    TSelectionMask out(mask.width(), mask.height(), mask.bits());
    if (!mask.empty() && mask.bits() == 1) {
        // Byte at a time: a move is applied on every pointer step, so a large
        // mask must not be walked pixel by pixel.
        const std::int64_t w = mask.width();
        const std::int64_t used = (w + 7) / 8;
        // Only rows inside the old box can hold bits. Each one is written whole into the fresh,
        // clear mask.
        for (std::int32_t y = mask.y1; y <= mask.y2; ++y) {
            const std::int32_t ny = y + d.y;
            if (ny < 0 || ny >= mask.height()) continue;
            const std::uint8_t* src = mask.scanline(y);
            std::uint8_t* dst = out.scanline(ny);
            const auto srcBit = [&](std::int64_t b) -> unsigned {
                return b >= 0 && b < w ? (src[b >> 3] >> (7 - (b & 7))) & 1u : 0u;
            };
            for (std::int64_t k = 0; k < used; ++k) {
                // Example: d.x = 3, k = 1 gives b = 5. Source pixels 5..12 then become pixels
                // 8..15, built from the last 3 bits of byte 0 and the first 5 of byte 1.
                const std::int64_t b = 8 * k - d.x;  // source bit of the byte's first pixel
                unsigned v;
                if (b >= 0 && b + 8 <= w && (b & 7) == 0) {
                    v = src[b >> 3];
                } else if (b >= 0 && b + 16 <= 8 * used) {
                    const unsigned s = static_cast<unsigned>(b & 7);
                    v = ((static_cast<unsigned>(src[b >> 3]) << s) | (static_cast<unsigned>(src[(b >> 3) + 1]) >> (8 - s))) & 0xFFu;
                } else {
                    v = 0;
                    for (int j = 0; j < 8; ++j) v |= srcBit(b + j) << (7 - j);
                }
                // Bits beyond the width stay clear.
                if (8 * k + 8 > w) v &= (0xFFu << (8 * k + 8 - w)) & 0xFFu;
                dst[k] = static_cast<std::uint8_t>(v);
            }
        }
        // The box is rebuilt from the moved bits rather than shifted, so bits pushed outside
        // shrink it, and losing them all leaves it empty.
        out.recomputeBox();
    } else if (!mask.empty()) {
        // 8-bit masks go pixel by pixel over the old box and keep each stored value.
        for (std::int32_t y = mask.y1; y <= mask.y2; ++y) {
            const std::int32_t ny = y + d.y;
            if (ny < 0 || ny >= mask.height()) continue;
            for (std::int32_t x = mask.x1; x <= mask.x2; ++x) {
                const std::int32_t nx = x + d.x;
                if (nx < 0 || nx >= mask.width()) continue;
                const std::uint8_t v = mask.value(x, y);
                if (v) out.set(nx, ny, v);
            }
        }
        out.recomputeBox();
    }
    mask = std::move(out);
}

TBox outlineBox(const TSelectionOutline& o) { return {o.left, o.top, o.right, o.bottom}; }

}  // namespace vtl
