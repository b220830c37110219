#include "SelectionRaster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vtl {
namespace {

struct Edge {
    std::int32_t yTop = 0, yEnd = 0;  // rows yTop..yEnd-1
    std::int64_t x = 0;              // crossing at the current row
    std::int64_t quot = 0, rem = 0;  // dx div dy, dx mod dy (sign of dx)
    std::int64_t acc = 0;            // accumulated remainder, |acc| < dy
    std::int64_t dx = 0, dy = 0;
};

struct Crossing {
    std::int64_t x;
    const Edge* e;
};

// Advances the crossing by one row: x0 + trunc(k * dx / dy) without drift.
inline void step(Edge& e) {
    e.x += e.quot;
    e.acc += e.rem;
    if (e.acc >= e.dy) {
        ++e.x;
        e.acc -= e.dy;
    } else if (e.acc <= -e.dy) {
        --e.x;
        e.acc += e.dy;
    }
}

}  // namespace

void fillMaskSpan(TSelectionMask& mask, std::int32_t y, std::int32_t left, std::int32_t right) {
    left = std::max<std::int32_t>(left, 0);
    right = std::min(right, mask.width());
    if (y < 0 || y >= mask.height() || left >= right) return;
    std::uint8_t* row = mask.scanline(y);
    if (mask.bits() == 8) {
        std::memset(row + left, 255, static_cast<std::size_t>(right - left));
        return;
    }
    std::int32_t x = left;
    // Leading partial byte, whole bytes, trailing partial byte.
    while (x < right && (x & 7)) {
        row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80u >> (x & 7)));
        ++x;
    }
    const std::int32_t wholeEnd = right & ~7;
    if (x < wholeEnd) {
        std::memset(row + (x >> 3), 0xFF, static_cast<std::size_t>((wholeEnd - x) >> 3));
        x = wholeEnd;
    }
    while (x < right) {
        row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80u >> (x & 7)));
        ++x;
    }
}

bool rasterizePolygon(const TPoint* v, std::size_t n, TSelectionMask& mask) {
    if (n < 3 || mask.width() <= 0 || mask.height() <= 0) return false;
    const std::int32_t h = mask.height();
    std::vector<Edge> edges;
    edges.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        TPoint a = v[i], b = v[(i + 1) % n];
        if (a.y == b.y) continue;  // horizontal edges cross no row
        if (a.y > b.y) std::swap(a, b);
        if (b.y <= 0 || a.y >= h) continue;
        Edge e;
        e.yTop = a.y;
        e.yEnd = b.y;
        e.dx = static_cast<std::int64_t>(b.x) - a.x;
        e.dy = static_cast<std::int64_t>(b.y) - a.y;
        e.quot = e.dx / e.dy;
        e.rem = e.dx % e.dy;
        e.x = a.x;
        if (e.yTop < 0) {
            // Start at row 0 with the same exact value the stepping would reach.
            const std::int64_t k = -static_cast<std::int64_t>(e.yTop);
            e.x = a.x + (k * e.dx) / e.dy;
            e.acc = (k * e.dx) % e.dy;
            e.yTop = 0;
        }
        edges.push_back(e);
    }
    if (edges.empty()) return false;
    std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) { return p.yTop < q.yTop; });

    std::vector<Edge*> active;
    std::vector<Crossing> xs;
    bool any = false;
    std::size_t next = 0;
    std::int32_t y = edges.front().yTop;
    const std::int32_t yLast = std::min(h, std::max_element(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) {
                                               return p.yEnd < q.yEnd;
                                           })->yEnd);
    const std::int64_t w = mask.width();
    for (; y < yLast; ++y) {
        while (next < edges.size() && edges[next].yTop == y) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->yEnd <= y; }),
                     active.end());
        if (active.empty()) {
            if (next >= edges.size()) break;
            // Jump over rows that no edge crosses.
            y = edges[next].yTop - 1;
            continue;
        }
        xs.clear();
        for (Edge* e : active) xs.push_back({e->x, e});
        // Equal x: the edge with the smaller dx/dy first (dy > 0 on both).
        std::sort(xs.begin(), xs.end(), [](const Crossing& p, const Crossing& q) {
            if (p.x != q.x) return p.x < q.x;
            return p.e->dx * q.e->dy < q.e->dx * p.e->dy;
        });
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            const std::int64_t l = std::max<std::int64_t>(xs[i].x, 0);
            const std::int64_t r = std::min<std::int64_t>(xs[i + 1].x, w);
            if (l < r) {
                fillMaskSpan(mask, y, static_cast<std::int32_t>(l), static_cast<std::int32_t>(r));
                any = true;
            }
        }
        for (Edge* e : active) step(*e);
    }
    return any;
}

bool rasterizeOutline(const TSelectionOutline& outline, TSelectionMask& mask) {
    bool any = false;
    bool haveBox = false;
    std::int64_t l = 0, t = 0, r = 0, b = 0;
    const auto& v = outline.vertices;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= v.size(); ++i) {
        const bool sep = i == v.size() || (v[i].x == kPolygonSeparator && v[i].y == kPolygonSeparator);
        if (!sep) continue;
        if (i > start) {
            any = rasterizePolygon(v.data() + start, i - start, mask) || any;
            for (std::size_t k = start; k < i; ++k) {
                if (!haveBox) {
                    l = r = v[k].x;
                    t = b = v[k].y;
                    haveBox = true;
                }
                l = std::min<std::int64_t>(l, v[k].x);
                r = std::max<std::int64_t>(r, v[k].x);
                t = std::min<std::int64_t>(t, v[k].y);
                b = std::max<std::int64_t>(b, v[k].y);
            }
        }
        start = i + 1;
    }
    if (!any) {
        mask.x1 = kEmptyMaskLeft;
        mask.y1 = mask.x2 = mask.y2 = 0;
        return false;
    }
    mask.x1 = static_cast<std::int32_t>(std::clamp<std::int64_t>(l, 0, mask.width() - 1));
    mask.y1 = static_cast<std::int32_t>(std::clamp<std::int64_t>(t, 0, mask.height() - 1));
    mask.x2 = static_cast<std::int32_t>(std::clamp<std::int64_t>(r - 1, 0, mask.width() - 1));
    mask.y2 = static_cast<std::int32_t>(std::clamp<std::int64_t>(b - 1, 0, mask.height() - 1));
    return true;
}

}  // namespace vtl
