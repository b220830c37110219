#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/ImageBuffer.h"

namespace vtl {

struct TPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Separates closed polygons inside one vertex list.
constexpr std::int32_t kPolygonSeparator = 0xFFFFF;
constexpr std::int32_t kEmptyMaskLeft = 2147483647;

// Which pixels a selection covers: 1 (or 8) bits per pixel, rows bottom-up as
// in a DIB, leftmost pixel in the high bit; plus the inclusive box of the set
// pixels (x1 == kEmptyMaskLeft when nothing is set).
class TSelectionMask {
public:
    TSelectionMask() = default;
    TSelectionMask(std::int32_t width, std::int32_t height, int bits = 1) { allocate(width, height, bits); }

    void allocate(std::int32_t width, std::int32_t height, int bits = 1);  // all clear
    void clear();  // all bits 0, box empty

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    int bits() const { return bits_; }
    std::size_t rowBytes() const { return rowBytes_; }

    std::uint8_t* scanline(std::int32_t y) { return data_.data() + static_cast<std::size_t>(height_ - 1 - y) * rowBytes_; }
    const std::uint8_t* scanline(std::int32_t y) const {
        return data_.data() + static_cast<std::size_t>(height_ - 1 - y) * rowBytes_;
    }

    // 0 or 255 for a 1-bit mask, the stored value for an 8-bit one.
    std::uint8_t value(std::int32_t x, std::int32_t y) const;
    bool isSet(std::int32_t x, std::int32_t y) const { return value(x, y) != 0; }
    void set(std::int32_t x, std::int32_t y, std::uint8_t v = 255);  // does not touch the box
    void toggle(std::int32_t x, std::int32_t y);                    // 1-bit only

    bool empty() const { return x1 == kEmptyMaskLeft; }
    void recomputeBox();

    std::int32_t x1 = kEmptyMaskLeft, y1 = 0, x2 = 0, y2 = 0;

private:
    std::int32_t width_ = 0, height_ = 0;
    int bits_ = 1;
    std::size_t rowBytes_ = 0;
    std::vector<std::uint8_t> data_;
};

// The outline half of a selection: one or more closed polygons in image pixel
// coordinates, separated by (kPolygonSeparator, kPolygonSeparator).
struct TSelectionOutline {
    std::vector<TPoint> vertices;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // box of the real vertices
    bool visible = false;
    bool animated = true;
    bool sizeable = true;
    int phase = 0;  // animation phase 0..9

    void clear();
    void addVertex(TPoint p);  // keeps the box up to date
    void addSeparator();
    bool isRectangle() const;  // exactly four vertices forming an axis-parallel rectangle
};

struct TSelection {
    TSelectionOutline outline;
    TSelectionMask mask;
    bool selected = false;  // the view's selected flag
    bool inProgress = false;  // an outline still being drawn (not yet closed)

    bool active() const { return selected && !mask.empty(); }
};

// Runs `op` on the part of `image` that the selection covers. With no
// selection (or an empty mask) `op` processes the whole picture in place.
// Otherwise the mask box is copied out, processed, and written back through
// the mask; nothing outside the box is touched. `op` must keep the size and
// pixel format of the picture it is given.
void processThroughSelection(TImageBuffer& image, const TSelection* selection,
                             const std::function<void(TImageBuffer&)>& op);

// Writes `patch` into `image` at (left, top) through `mask`:
// 1-bit mask: replaced where set; 8-bit mask m: d + floor((s - d) * m / 256).
void writeThroughMask(TImageBuffer& image, const TImageBuffer& patch, const TSelectionMask& mask,
                      std::int32_t left, std::int32_t top);

// Copies the w x h rectangle at (left, top) of `src` into a new picture.
TImageBuffer copyRect(const TImageBuffer& src, std::int32_t left, std::int32_t top, std::int32_t w, std::int32_t h);

}  // namespace vtl
