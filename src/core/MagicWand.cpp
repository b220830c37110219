/*
 * Turns a click into a selection. A scan-line flood fill gathers the 4-connected pixels within a
 * per-channel tolerance of the seed colour into a bit set with its box. An optional pass grows the
 * set by one pixel inside that box. A tracer then walks the region's border on a grid four times
 * finer than the pixels, giving a polygon along pixel edges. applyMagicWand chains these steps,
 * clamps the vertices, replaces or extends the selection outline and rasterises it into the mask.
 */
#include "core/MagicWand.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unordered_set>

#include "core/SelectionRaster.h"

namespace vtl {
namespace {

// A run [left, right] already filled on row y, whose neighbouring row y + dir is still to be
// scanned.
struct Segment {
    std::int32_t y, left, right, dir;
};

// Neighbour offsets by direction code: 0 east, 1 north-east, ... 7 south-east
// (north is the row above).
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
// Straight steps are tried before diagonal ones, so the tracer turns by a diagonal only when no
// straight neighbour is open.
constexpr int kSearchOrder[8] = {0, 2, 4, 6, 1, 3, 5, 7};

// The contour grid, evaluated on demand: materialising it would take
// 16 cells per pixel of the region's box.
class ContourGrid {
public:
    // Pixel i of the box covers cells 4i + 2 to 4i + 5, leaving two empty cells on every side: a
    // box 3 pixels wide gives a grid of 16 columns, and cells 14 and 15 stay empty.
    explicit ContourGrid(const WandRegion& r)
        : r_(r), bw_(r.right - r.left + 1), bh_(r.bottom - r.top + 1),
          gw_(4 * static_cast<std::int64_t>(bw_) + 4), gh_(4 * static_cast<std::int64_t>(bh_) + 4) {}

    std::int64_t width() const { return gw_; }
    std::int64_t height() const { return gh_; }

    bool filled(std::int64_t cx, std::int64_t cy) const {
        // Cells 0 and 1, and any cell past the box, belong to the empty margin.
        if (cx < 2 || cy < 2) return false;
        const std::int64_t i = (cx - 2) >> 2, j = (cy - 2) >> 2;
        if (i >= bw_ || j >= bh_) return false;
        return r_.at(r_.left + static_cast<std::int32_t>(i), r_.top + static_cast<std::int32_t>(j));
    }
    // An empty cell beside a filled one: the cell just before a run of filled
    // cells, scanning rows and columns from either end.
    bool contour(std::int64_t cx, std::int64_t cy) const {
        if (cx < 0 || cy < 0 || cx >= gw_ || cy >= gh_ || filled(cx, cy)) return false;
        // Only the four straight neighbours count, so a cell touching the region only diagonally
        // is not contour.
        return filled(cx - 1, cy) || filled(cx + 1, cy) || filled(cx, cy - 1) || filled(cx, cy + 1);
    }

private:
    const WandRegion& r_;
    std::int32_t bw_, bh_;
    std::int64_t gw_, gh_;
};

// Means "no cell" in the row searches; as the largest value it loses every std::min.
constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();

}  // namespace

WandRegion magicWandRegion(const TImageBuffer& image, std::int32_t x, std::int32_t y, int tolerance) {
    WandRegion r;
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return r;
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return r;
    r.width = image.width();
    r.height = image.height();
    const std::uint64_t count = static_cast<std::uint64_t>(r.width) * static_cast<std::uint64_t>(r.height);
    // One bit per pixel of the whole picture, rounded up to 64-bit words: a 10 x 10 picture needs
    // 100 bits, so two words.
    r.bits.assign(static_cast<std::size_t>((count + 63) / 64), 0);
    const std::uint8_t* seed = image.scanline(y) + 3 * static_cast<std::size_t>(x);
    const int sb = seed[0], sg = seed[1], sr = seed[2];
    // Tolerance 0 matches only the seed's exact colour; 255 matches every pixel.
    tolerance = std::clamp(tolerance, 0, 255);
    const auto matches = [&](const std::uint8_t* row, std::int32_t px) {
        const std::uint8_t* p = row + 3 * static_cast<std::size_t>(px);
        return std::abs(p[0] - sb) <= tolerance && std::abs(p[1] - sg) <= tolerance && std::abs(p[2] - sr) <= tolerance;
    };
    std::int32_t minX = x, maxX = x, minY = y, maxY = y;
    std::vector<Segment> stack;
    // Fills the run through (px, py) and returns its ends.
    const auto fillRun = [&](const std::uint8_t* row, std::int32_t px, std::int32_t py, std::int32_t& l, std::int32_t& rr) {
        l = px;
        rr = px;
        while (l > 0 && !r.at(l - 1, py) && matches(row, l - 1)) --l;
        while (rr + 1 < r.width && !r.at(rr + 1, py) && matches(row, rr + 1)) ++rr;
        for (std::int32_t i = l; i <= rr; ++i) r.put(i, py);
        minX = std::min(minX, l);
        maxX = std::max(maxX, rr);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    };
    std::int32_t l0, r0;
    fillRun(image.scanline(y), x, y, l0, r0);
    // The seed run is scanned both up and down; every later run carries on in its parent's
    // direction.
    stack.push_back({y, l0, r0, -1});
    stack.push_back({y, l0, r0, +1});
    while (!stack.empty()) {
        const Segment s = stack.back();
        stack.pop_back();
        const std::int32_t ny = s.y + s.dir;
        if (ny < 0 || ny >= r.height) continue;
        const std::uint8_t* row = image.scanline(ny);
        for (std::int32_t px = s.left; px <= s.right; ++px) {
            // Each pixel that still matches and is not yet filled starts a new run on row ny.
            if (r.at(px, ny) || !matches(row, px)) continue;
            std::int32_t l, rr;
            fillRun(row, px, ny, l, rr);
            stack.push_back({ny, l, rr, s.dir});
            // A run wider than its parent may leak back round the parent's ends.
            if (l < s.left) stack.push_back({ny, l, s.left - 1, -s.dir});
            // For example, a parent 5..8 going down with a child run 2..10 pushes 2..4 and 9..10
            // back up, where pixels beside the parent may still be unfilled.
            if (rr > s.right) stack.push_back({ny, s.right + 1, rr, -s.dir});
            // Skips to the end of the run just filled; the loop's ++px then steps past it.
            px = rr;
        }
    }
    r.left = minX;
    r.right = maxX;
    r.top = minY;
    r.bottom = maxY;
    return r;
}

void dilateRegion(WandRegion& region) {
    if (region.empty()) return;
    // Reads from an untouched copy, so newly put pixels do not spread further within the same
    // pass.
    const WandRegion src = region;
    for (std::int32_t y = src.top; y <= src.bottom; ++y)
        for (std::int32_t x = src.left; x <= src.right; ++x) {
            if (!src.at(x, y)) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const std::int32_t nx = x + dx, ny = y + dy;
                    // Growth stays inside the old box: a single-pixel region stays one pixel, and
                    // a region never widens its box.
                    if (nx >= src.left && nx <= src.right && ny >= src.top && ny <= src.bottom) region.put(nx, ny);
                }
        }
}

std::vector<TPoint> traceRegionOutline(const WandRegion& region) {
    std::vector<TPoint> out;
    if (region.empty()) return out;
    const ContourGrid g(region);
    const std::int32_t bw = region.right - region.left + 1, bh = region.bottom - region.top + 1;

    // Leftmost filled cell of each grid row comes from the leftmost region
    // pixel of the pixel row it belongs to.
    std::vector<std::int32_t> leftmost(static_cast<std::size_t>(bh), -1);
    // For each pixel row, the box column of its leftmost region pixel, or -1 when the row has
    // none.
    for (std::int32_t j = 0; j < bh; ++j)
        for (std::int32_t i = 0; i < bw; ++i)
            if (region.at(region.left + i, region.top + j)) {
                leftmost[static_cast<std::size_t>(j)] = i;
                break;
            }
    const auto leftFilled = [&](std::int64_t cy) -> std::int64_t {
        if (cy < 2) return kNone;
        const std::int64_t j = (cy - 2) >> 2;
        if (j >= bh || leftmost[static_cast<std::size_t>(j)] < 0) return kNone;
        // Cell rows 4j + 2 to 4j + 5 share pixel row j, whose leftmost pixel i begins at cell
        // column 4i + 2.
        return 4 * static_cast<std::int64_t>(leftmost[static_cast<std::size_t>(j)]) + 2;
    };
    const auto leftContour = [&](std::int64_t cy) -> std::int64_t {
        std::int64_t best = kNone;
        const std::int64_t here = leftFilled(cy);
        if (here != kNone) best = here - 1;
        for (const std::int64_t ry : {cy - 1, cy + 1}) {
            const std::int64_t l = leftFilled(ry);
            // An empty cell directly above or below the neighbouring row's first filled cell is
            // contour too, and may lie further left than this row's own.
            if (l != kNone && !g.filled(l, cy)) best = std::min(best, l);
        }
        return best;
    };

    // Start: the contour cell nearest to the top-left corner of the contour
    // cells' box, which is always cell (1, 1); ties go to the first in row order.
    std::int64_t bestD = kNone, sx = 0, sy = 0;
    for (std::int64_t cy = 1; cy < g.height(); ++cy) {
        // Rows are searched top down; once (cy - 1)^2 alone exceeds the best squared distance, no
        // later row can win.
        if (bestD != kNone && (cy - 1) * (cy - 1) > bestD) break;
        const std::int64_t cx = leftContour(cy);
        if (cx == kNone) continue;
        const std::int64_t d = (cx - 1) * (cx - 1) + (cy - 1) * (cy - 1);
        // Strict comparison keeps the earlier row: with the box's corner pixel filled, row 1 gives
        // cell (2, 1) and row 2 gives (1, 2), both at distance 1, and (2, 1) is kept.
        if (d < bestD) {
            bestD = d;
            sx = cx;
            sy = cy;
        }
    }
    if (bestD == kNone) return out;

    std::unordered_set<std::uint64_t> visited;
    visited.reserve(1024);
    const auto key = [&](std::int64_t cx, std::int64_t cy) {
        // Row-major packing, unique because cx stays below the grid width.
        return static_cast<std::uint64_t>(cy) * static_cast<std::uint64_t>(g.width()) + static_cast<std::uint64_t>(cx);
    };
    const auto open = [&](std::int64_t cx, std::int64_t cy) { return g.contour(cx, cy) && !visited.count(key(cx, cy)); };
    std::vector<std::uint8_t> codes;
    std::int64_t cx = sx, cy = sy;
    visited.insert(key(cx, cy));
    // Before the fixed search order, each round tries to repeat the previous direction, so
    // straight and diagonal runs continue unbroken. A round may therefore take two steps.
    int last = 1;  // north-east
    for (;;) {
        if (open(cx + kDx[last], cy + kDy[last])) {
            cx += kDx[last];
            cy += kDy[last];
            visited.insert(key(cx, cy));
            codes.push_back(static_cast<std::uint8_t>(last));
        }
        bool found = false;
        for (const int k : kSearchOrder) {
            if (!open(cx + kDx[k], cy + kDy[k])) continue;
            cx += kDx[k];
            cy += kDy[k];
            visited.insert(key(cx, cy));
            codes.push_back(static_cast<std::uint8_t>(k));
            last = k;
            found = true;
            break;
        }
        // Cells are never visited twice, so the walk ends once no open contour neighbour remains.
        if (!found) break;
    }
    // Closes the loop with one more step when the last cell touches the start.
    for (int k = 0; k < 8; ++k)
        if (cx + kDx[k] == sx && cy + kDy[k] == sy) {
            codes.push_back(static_cast<std::uint8_t>(k));
            break;
        }

    // Cells to pixel edges: a quarter of (cell + 4 x box corner - 1).
    std::int64_t px = sx + 4 * static_cast<std::int64_t>(region.left) - 1;
    std::int64_t py = sy + 4 * static_cast<std::int64_t>(region.top) - 1;
    const auto emit = [&] { out.push_back({static_cast<std::int32_t>(px / 4), static_cast<std::int32_t>(py / 4)}); };
    emit();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // A vertex is emitted only where the direction changes, before the step, so each straight
        // stretch becomes one edge.
        if (i > 0 && codes[i] != codes[i - 1]) emit();
        px += kDx[codes[i]];
        py += kDy[codes[i]];
    }
    return out;
}

bool applyMagicWand(const TImageBuffer& image, TSelection& selection, std::int32_t x, std::int32_t y, bool add,
                    int tolerance, bool dilate) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return false;
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return false;
    WandRegion region = magicWandRegion(image, x, y, tolerance);
    if (dilate) dilateRegion(region);
    std::vector<TPoint> poly = traceRegionOutline(region);
    for (TPoint& p : poly) {
        // Vertices lie on pixel edges, so the largest allowed coordinate is the width or height
        // itself.
        p.x = std::clamp(p.x, 0, image.width());
        p.y = std::clamp(p.y, 0, image.height());
    }
    // A mask of another size is reallocated so that it matches the picture before it is filled.
    if (selection.mask.width() != image.width() || selection.mask.height() != image.height())
        selection.mask.allocate(image.width(), image.height());
    // Appending needs an existing selection with vertices; otherwise an add click replaces the
    // selection.
    const bool append = add && selection.selected && !selection.outline.vertices.empty();
    if (!append) {
        const bool visible = selection.outline.visible;
        selection.outline.clear();
        selection.outline.visible = visible;
        selection.mask.clear();
    } else {
        selection.outline.addSeparator();
    }
    for (const TPoint& p : poly) selection.outline.addVertex(p);
    selection.inProgress = false;
    selection.outline.visible = true;
    // When rasterizeOutline returns false, the whole selection is dropped, including any part kept
    // by add. The click still counts as handled, so true is returned.
    if (!rasterizeOutline(selection.outline, selection.mask)) {
        selection.outline.clear();
        selection.mask.clear();
        selection.selected = false;
        return true;
    }
    selection.selected = true;
    return true;
}

}  // namespace vtl
