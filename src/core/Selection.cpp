/*
 * Implements the pixel side of a selection and how it is applied to pictures. A TSelectionMask
 * stores one bit or byte per pixel in bottom-up rows and keeps an inclusive box. set and toggle
 * leave that box alone, so recomputeBox must follow them. TSelectionOutline collects polygon
 * vertices and updates their box as each one is added. processThroughSelection copies the mask box
 * out with copyRect, runs the operation on the copy and merges the result back with
 * writeThroughMask, so only pixels inside the mask box can change.
 */
#include "core/Selection.h"

#include "core/ImageError.h"

#include <algorithm>
#include <cstring>

namespace vtl {

// Every check runs before any member is written, so a thrown ImageError leaves the old mask
// intact. On success every bit is zero and the box is empty.
void TSelectionMask::allocate(std::int32_t width, std::int32_t height, int bits) {
    if (width < 0 || height < 0 || width > kMaxImageDimension || height > kMaxImageDimension || (bits != 1 && bits != 8))
        throw ImageError("bad selection mask size");
    width_ = width;
    height_ = height;
    bits_ = bits;
    rowBytes_ = TImageBuffer::rowBytesFor(width, bits);
    data_.assign(rowBytes_ * static_cast<std::size_t>(height), 0);
    x1 = kEmptyMaskLeft;
    y1 = x2 = y2 = 0;
}

void TSelectionMask::clear() {
    std::fill(data_.begin(), data_.end(), 0);
    x1 = kEmptyMaskLeft;
    y1 = x2 = y2 = 0;
}

std::uint8_t TSelectionMask::value(std::int32_t x, std::int32_t y) const {
    const std::uint8_t* row = scanline(y);
    if (bits_ == 8) return row[x];
    // Pixel x sits in byte x >> 3 at bit 7 - (x & 7); for x = 10 that is byte 1, bit 5. A set bit
    // reads as 255, so both depths yield a usable blend weight for writeThroughMask.
    return ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
}

void TSelectionMask::set(std::int32_t x, std::int32_t y, std::uint8_t v) {
    std::uint8_t* row = scanline(y);
    if (bits_ == 8) {
        row[x] = v;
        return;
    }
    // Any nonzero v sets the bit and 0 clears it; a 1-bit mask does not keep the value itself.
    const std::uint8_t m = static_cast<std::uint8_t>(0x80u >> (x & 7));
    row[x >> 3] = v ? static_cast<std::uint8_t>(row[x >> 3] | m) : static_cast<std::uint8_t>(row[x >> 3] & ~m);
}

void TSelectionMask::toggle(std::int32_t x, std::int32_t y) {
    scanline(y)[x >> 3] ^= static_cast<std::uint8_t>(0x80u >> (x & 7));
}

// Scans every row from y = 0 downward. A mask with no set pixel ends with x1 == kEmptyMaskLeft,
// which is what empty() tests.
void TSelectionMask::recomputeBox() {
    x1 = kEmptyMaskLeft;
    y1 = x2 = y2 = 0;
    for (std::int32_t y = 0; y < height_; ++y) {
        const std::uint8_t* row = scanline(y);
        std::int32_t first = -1, last = -1;
        if (bits_ == 8) {
            for (std::int32_t x = 0; x < width_; ++x)
                if (row[x]) { if (first < 0) first = x; last = x; }
        } else {
            // Skip whole zero bytes; masks are mostly empty.
            const std::size_t used = (static_cast<std::size_t>(width_) + 7) / 8;
            for (std::size_t i = 0; i < used; ++i) {
                if (!row[i]) continue;
                for (int b = 0; b < 8; ++b) {
                    const std::int32_t x = static_cast<std::int32_t>(i * 8) + b;
                    // The x < width_ test keeps the padding bits of the last byte out of the box.
                    // With width 10, byte 1 is read but only pixels 8 and 9 count.
                    if (x < width_ && ((row[i] >> (7 - b)) & 1)) { if (first < 0) first = x; last = x; }
                }
            }
        }
        if (first < 0) continue;
        // The first row holding a set pixel fixes y1 and seeds x1 and x2. Later rows only widen
        // x1..x2 and move y2 down, since y increases.
        if (x1 == kEmptyMaskLeft) { x1 = first; x2 = last; y1 = y; }
        x1 = std::min(x1, first);
        x2 = std::max(x2, last);
        y2 = y;
    }
}

void TSelectionOutline::clear() {
    vertices.clear();
    left = top = right = bottom = 0;
    visible = false;
    phase = 0;
}

void TSelectionOutline::addVertex(TPoint p) {
    // The box is seeded from p while no real vertex exists, meaning the list is empty or holds
    // only separators, so separators never enter the box.
    const bool first = std::all_of(vertices.begin(), vertices.end(), [](const TPoint& v) {
        return v.x == kPolygonSeparator && v.y == kPolygonSeparator;
    });
    if (vertices.capacity() == vertices.size()) vertices.reserve(vertices.size() + 64);
    vertices.push_back(p);
    if (first) {
        left = right = p.x;
        top = bottom = p.y;
    } else {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
}

void TSelectionOutline::addSeparator() { vertices.push_back({kPolygonSeparator, kPolygonSeparator}); }

bool TSelectionOutline::isRectangle() const {
    // a is the form whose first edge is horizontal, b the form whose first edge is vertical.
    if (vertices.size() != 4) return false;
    const auto& v = vertices;
    for (const auto& p : v)
        if (p.x == kPolygonSeparator && p.y == kPolygonSeparator) return false;
    // Consecutive vertices must share x or y alternately, and the shape must have area.
    bool a = v[0].y == v[1].y && v[1].x == v[2].x && v[2].y == v[3].y && v[3].x == v[0].x;
    bool b = v[0].x == v[1].x && v[1].y == v[2].y && v[2].x == v[3].x && v[3].y == v[0].y;
    return a || b;
}

// No clipping is done, so the rectangle must lie inside src. The palette, the resolution and any
// alpha channel (copied by a recursive call over the same rectangle) go with the pixels.
TImageBuffer copyRect(const TImageBuffer& src, std::int32_t left, std::int32_t top, std::int32_t w, std::int32_t h) {
    TImageBuffer out(w, h, src.format());
    out.palette = src.palette;
    out.dpiX = src.dpiX;
    out.dpiY = src.dpiY;
    const int bpp = src.bitsPerPixel();
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* s = src.scanline(top + y);
        std::uint8_t* d = out.scanline(y);
        // 1-bit pixels are moved one at a time because left need not be a multiple of 8. Other
        // depths copy w * bpp / 8 bytes per row, starting at byte left * bpp / 8.
        if (bpp == 1) {
            for (std::int32_t x = 0; x < w; ++x) out.setBit(x, y, src.bit(left + x, top + y));
        } else {
            const std::size_t bytes = static_cast<std::size_t>(bpp / 8);
            std::memcpy(d, s + static_cast<std::size_t>(left) * bytes, static_cast<std::size_t>(w) * bytes);
        }
    }
    if (src.hasAlpha()) out.setAlpha(copyRect(*src.alphaChannel(), left, top, w, h));
    return out;
}

// Image and mask are indexed by the same position (left + x, top + y), and each is clipped
// separately.
void writeThroughMask(TImageBuffer& image, const TImageBuffer& patch, const TSelectionMask& mask,
                      std::int32_t left, std::int32_t top) {
    const int bpp = image.bitsPerPixel();
    const std::size_t bytes = static_cast<std::size_t>(std::max(1, bpp / 8));
    for (std::int32_t y = 0; y < patch.height(); ++y) {
        const std::int32_t iy = top + y;
        if (iy < 0 || iy >= image.height() || iy >= mask.height()) continue;
        const std::uint8_t* s = patch.scanline(y);
        std::uint8_t* d = image.scanline(iy);
        for (std::int32_t x = 0; x < patch.width(); ++x) {
            const std::int32_t ix = left + x;
            if (ix < 0 || ix >= image.width() || ix >= mask.width()) continue;
            const std::uint8_t m = mask.value(ix, iy);
            if (!m) continue;
            if (bpp == 1) {
                // Blending has no meaning for single bits: any mask value replaces.
                image.setBit(ix, iy, patch.bit(x, y));
            } else if (mask.bits() == 1) {
                std::memcpy(d + ix * bytes, s + x * bytes, bytes);
            } else {
                for (std::size_t c = 0; c < bytes; ++c) {
                    const int dv = d[ix * bytes + c];
                    const int sv = s[x * bytes + c];
                    // Floor division, also for negative differences.
                    int diff = (sv - dv) * m;
                    // Example: d = 100, s = 200, m = 128 gives 12800 / 256 = 50, so the result is
                    // 150. With d = 200, s = 100 the step is -((12800 + 255) / 256) = -50, again
                    // giving 150. A diff of -1 gives -1, where plain division would give 0.
                    int q = diff >= 0 ? diff / 256 : -((-diff + 255) / 256);
                    d[ix * bytes + c] = static_cast<std::uint8_t>(dv + q);
                }
            }
        }
    }
}

void processThroughSelection(TImageBuffer& image, const TSelection* selection,
                             const std::function<void(TImageBuffer&)>& op) {
    if (!selection || !selection->selected || selection->mask.empty()) {
        op(image);
        return;
    }
    const TSelectionMask& m = selection->mask;
    // The mask box is clipped to the picture because the two sizes are not compared. If nothing
    // remains, op is never called.
    const std::int32_t l = std::max(0, m.x1), t = std::max(0, m.y1);
    const std::int32_t r = std::min(image.width() - 1, m.x2), b = std::min(image.height() - 1, m.y2);
    if (r < l || b < t) return;
    TImageBuffer box = copyRect(image, l, t, r - l + 1, b - t + 1);
    op(box);
    // A result of another size or format is discarded, leaving the picture unchanged.
    if (box.width() != r - l + 1 || box.height() != b - t + 1 || box.format() != image.format()) return;
    writeThroughMask(image, box, m, l, t);
}

}  // namespace vtl
