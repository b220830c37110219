#include "core/SelectionRaster.h"

#include <algorithm>
#include <array>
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


// Reverses the bits of a byte: the parity words count pixels from the low
// bit, mask bytes from the high bit.
constexpr std::array<std::uint8_t, 256> kReversed = [] {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (i & (1 << b)) r |= 0x80 >> b;
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r);
    }
    return t;
}();

// Turns the row's crossing toggles into filled pixels (a running XOR), ORs
// them into the mask row and clears the toggles for the next row.
void writeParityRow(TSelectionMask& mask, std::int32_t y, std::vector<std::uint64_t>& toggles, std::size_t lo,
                    std::size_t hi, bool& any) {
    const std::int64_t w = mask.width();
    const std::size_t words = toggles.size();
    std::uint8_t* row = mask.scanline(y);
    std::uint64_t carry = 0;
    for (std::size_t i = lo; i < words; ++i) {
        std::uint64_t p = toggles[i];
        toggles[i] = 0;
        p ^= p << 1;
        p ^= p << 2;
        p ^= p << 4;
        p ^= p << 8;
        p ^= p << 16;
        p ^= p << 32;
        if (carry) p = ~p;
        carry = p >> 63;
        const std::int64_t first = static_cast<std::int64_t>(i) * 64;
        if (first + 64 > w) p &= (std::uint64_t{1} << (w - first)) - 1;  // w - first is 1..63 here
        if (p) {
            any = true;
            if (mask.bits() == 8) {
                for (int b = 0; b < 64; ++b)
                    if ((p >> b) & 1) row[first + b] = 255;
            } else {
                const std::size_t byte0 = i * 8;
                const std::size_t used = static_cast<std::size_t>((w + 7) / 8);
                for (std::size_t b = 0; b < 8 && byte0 + b < used; ++b)
                    row[byte0 + b] = static_cast<std::uint8_t>(row[byte0 + b] | kReversed[(p >> (8 * b)) & 0xFF]);
            }
        }
        if (i >= hi && !carry) break;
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

    // Even-odd parity is independent of the order of the crossings, so each
    // row toggles a bit per crossing and a running XOR fills the spans: no
    // sorting, and equal crossings cancel exactly as an empty span would.
    const std::int64_t w = mask.width();
    const std::size_t words = static_cast<std::size_t>((w + 63) / 64);
    std::vector<std::uint64_t> toggles(words, 0);
    std::vector<Edge*> active;
    bool any = false;
    std::size_t next = 0;
    std::int32_t yLast = 0;
    for (const Edge& e : edges) yLast = std::max(yLast, e.yEnd);
    yLast = std::min(yLast, h);
    for (std::int32_t y = edges.front().yTop; y < yLast; ++y) {
        while (next < edges.size() && edges[next].yTop == y) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->yEnd <= y; }),
                     active.end());
        if (active.empty()) {
            if (next >= edges.size()) break;
            y = edges[next].yTop - 1;  // no edge crosses the rows before the next one starts
            continue;
        }
        std::size_t lo = words, hi = 0;
        for (Edge* e : active) {
            // A crossing left of the picture toggles from column 0; one at or
            // beyond the right edge changes no pixel.
            if (e->x < w) {
                const std::size_t xi = static_cast<std::size_t>(std::max<std::int64_t>(e->x, 0));
                toggles[xi >> 6] ^= std::uint64_t{1} << (xi & 63);
                lo = std::min(lo, xi >> 6);
                hi = std::max(hi, xi >> 6);
            }
            step(*e);
        }
        if (lo >= words) continue;
        writeParityRow(mask, y, toggles, lo, hi, any);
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
