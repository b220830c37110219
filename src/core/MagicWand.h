#pragma once
#include <cstdint>
#include <vector>

#include "core/ImageBuffer.h"
#include "core/Selection.h"

namespace vtl {

constexpr int kMagicWandTolerance = 15;

// The 4-connected region of pixels whose colour differs from the seed's by at
// most `tolerance` in every channel, as one bit per pixel of the picture
// (row-major, top row first) plus its inclusive box.
struct WandRegion {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint64_t> bits;
    std::int32_t left = 0, top = 0, right = -1, bottom = -1;

    bool empty() const { return right < left; }
    bool at(std::int32_t x, std::int32_t y) const {
        const std::uint64_t i = static_cast<std::uint64_t>(y) * static_cast<std::uint64_t>(width) + static_cast<std::uint64_t>(x);
        return (bits[i >> 6] >> (i & 63)) & 1;
    }
    void put(std::int32_t x, std::int32_t y) {
        const std::uint64_t i = static_cast<std::uint64_t>(y) * static_cast<std::uint64_t>(width) + static_cast<std::uint64_t>(x);
        bits[i >> 6] |= std::uint64_t{1} << (i & 63);
    }
};

// Scan-line fill from (x, y). Only 24-bit pictures; an empty region for
// other formats or a seed outside the picture.
WandRegion magicWandRegion(const TImageBuffer& image, std::int32_t x, std::int32_t y, int tolerance);

// Grows the region by one pixel in all eight directions, inside its box.
void dilateRegion(WandRegion& region);

// The outline of the region on pixel edges, found by tracing its contour on a
// grid four times finer than the pixels. Empty when the region is.
std::vector<TPoint> traceRegionOutline(const WandRegion& region);

// The whole tool: region, optional dilation, outline; the outline replaces the
// selection (mask cleared) or with `add` is appended after a separator
// (mask kept); vertices are clamped to the picture and every polygon
// rasterised. Returns false and leaves the selection untouched when the
// picture is not 24-bit or the point lies outside it.
bool applyMagicWand(const TImageBuffer& image, TSelection& selection, std::int32_t x, std::int32_t y, bool add,
                    int tolerance = kMagicWandTolerance, bool dilate = false);

}  // namespace vtl
