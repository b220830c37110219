#include "imageproc/DetectEdges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Color.h"
#include "core/ThreadPool.h"

namespace vtl {
namespace {

// The band kept out of the search, and the wrapped margin added around the
// picture so that the band and the filter's tails fall on copied pixels.
constexpr std::int32_t kBorder = 25;
constexpr std::int32_t kPadding = 27;

// A padded plane, row 0 at the top.
template <typename T>
struct Plane {
    Plane(std::int32_t w, std::int32_t h) : width(w), height(h), v(static_cast<std::size_t>(w) * h) {}
    T* row(std::int32_t y) { return v.data() + static_cast<std::size_t>(y) * width; }
    const T* row(std::int32_t y) const { return v.data() + static_cast<std::size_t>(y) * width; }
    T& at(std::int32_t x, std::int32_t y) { return v[static_cast<std::size_t>(y) * width + x]; }
    T at(std::int32_t x, std::int32_t y) const { return v[static_cast<std::size_t>(y) * width + x]; }
    std::int32_t width, height;
    std::vector<T> v;
};

std::int32_t wrap(std::int64_t i, std::int32_t n) {
    const std::int64_t m = i % n;
    return static_cast<std::int32_t>(m < 0 ? m + n : m);
}

// Stage 1: the gray picture, enlarged on every side by copies of the opposite side.
Plane<float> paddedGray(const TImageBuffer& image) {
    const std::int32_t w = image.width(), h = image.height();
    Plane<float> g(w + 2 * kPadding, h + 2 * kPadding);
    parallelFor(g.height, static_cast<std::size_t>(g.width) * 4, [&](std::int32_t y0, std::int32_t y1) {
        std::vector<float> grayRow(static_cast<std::size_t>(w));
        for (std::int32_t y = y0; y < y1; ++y) {
            const std::uint8_t* s = image.scanline(wrap(std::int64_t{y} - kPadding, h));
            for (std::int32_t x = 0; x < w; ++x)
                grayRow[static_cast<std::size_t>(x)] = static_cast<float>(grayValue(s[3 * x + 2], s[3 * x + 1], s[3 * x]));
            float* d = g.row(y);
            for (std::int32_t x = 0; x < g.width; ++x)
                d[x] = grayRow[static_cast<std::size_t>(wrap(std::int64_t{x} - kPadding, w))];
        }
    });
    return g;
}

// Stage 2: the ISEF in single precision, down every column, then along every
// row. Causal y[i] = b1 x[i] + b y[i-1], anti-causal z[i] = b2 x[i] + b z[i+1],
// result r[i] = y[i] + z[i+1] (r[n-1] = y[n-1]).
Plane<float> smoothed(const Plane<float>& g, float b) {
    const float b1 = (1.0f - b) / (1.0f + b);
    const float b2 = b * b1;
    const std::int32_t w = g.width, h = g.height;
    Plane<float> s(w, h);
    // Columns, a block of them at a time along the rows; the blocks are split
    // across the threads (each column's sums are the same in any block).
    constexpr std::int32_t kColumnBlock = 256;
    const std::int32_t blocks = (w + kColumnBlock - 1) / kColumnBlock;
    parallelFor(blocks, static_cast<std::size_t>(h) * kColumnBlock * 8, [&](std::int32_t k0, std::int32_t k1) {
        const std::int32_t c0 = k0 * kColumnBlock, c1 = std::min(w, k1 * kColumnBlock);
        const float* x0 = g.row(0);
        float* y0 = s.row(0);
        for (std::int32_t c = c0; c < c1; ++c) y0[c] = b1 * x0[c];
        for (std::int32_t i = 1; i < h; ++i) {
            const float* x = g.row(i);
            const float* prev = s.row(i - 1);
            float* y = s.row(i);
            for (std::int32_t c = c0; c < c1; ++c) y[c] = b1 * x[c] + b * prev[c];
        }
        std::vector<float> z(static_cast<std::size_t>(c1 - c0));  // z[i + 1] of every column
        const float* xl = g.row(h - 1);
        for (std::int32_t c = c0; c < c1; ++c) z[static_cast<std::size_t>(c - c0)] = b2 * xl[c];
        for (std::int32_t i = h - 2; i >= 0; --i) {
            const float* x = g.row(i);
            float* r = s.row(i);
            for (std::int32_t c = c0; c < c1; ++c) {
                float& zc = z[static_cast<std::size_t>(c - c0)];
                r[c] = r[c] + zc;
                zc = b2 * x[c] + b * zc;
            }
        }
    });
    // Rows.
    parallelFor(h, static_cast<std::size_t>(w) * 8, [&](std::int32_t i0, std::int32_t i1) {
        std::vector<float> y(static_cast<std::size_t>(w));
        for (std::int32_t i = i0; i < i1; ++i) {
            float* r = s.row(i);
            y[0] = b1 * r[0];
            for (std::int32_t c = 1; c < w; ++c)
                y[static_cast<std::size_t>(c)] = b1 * r[c] + b * y[static_cast<std::size_t>(c - 1)];
            float z = b2 * r[w - 1];
            r[w - 1] = y[static_cast<std::size_t>(w - 1)];
            for (std::int32_t c = w - 2; c >= 0; --c) {
                const float x = r[c];
                r[c] = y[static_cast<std::size_t>(c)] + z;
                z = b2 * x + b * z;
            }
        }
    });
    return s;
}

// Stage 3: the band-limited Laplacian, 1 where smoothed - gray > 0 inside the border.
Plane<std::uint8_t> laplacianSigns(const Plane<float>& g, const Plane<float>& s) {
    Plane<std::uint8_t> m(g.width, g.height);
    parallelFor(g.height - 2 * kBorder, static_cast<std::size_t>(g.width) * 8, [&](std::int32_t r0, std::int32_t r1) {
        for (std::int32_t y = kBorder + r0; y < kBorder + r1; ++y) {
            const float* gr = g.row(y);
            const float* sr = s.row(y);
            std::uint8_t* mr = m.row(y);
            for (std::int32_t x = kBorder; x < g.width - kBorder; ++x) mr[x] = sr[x] - gr[x] > 0.0f ? 1 : 0;
        }
    });
    return m;
}

// Whether a pixel of sign 1 lies on a zero crossing of the Laplacian, the first
// neighbour of sign 0 (below, right, above, left) deciding by the slope across it.
bool isCandidate(const Plane<std::uint8_t>& m, const Plane<float>& s, std::int32_t x, std::int32_t y) {
    if (!m.at(x, y)) return false;
    if (!m.at(x, y + 1)) return s.at(x, y + 1) - s.at(x, y - 1) > 0.0f;
    if (!m.at(x + 1, y)) return s.at(x + 1, y) - s.at(x - 1, y) > 0.0f;
    if (!m.at(x, y - 1)) return s.at(x, y + 1) - s.at(x, y - 1) < 0.0f;
    if (!m.at(x - 1, y)) return s.at(x + 1, y) - s.at(x - 1, y) < 0.0f;
    return false;
}

// Stage 4: the adaptive gradient of each candidate, the mean smoothed value of
// the window's sign-0 pixels minus that of its sign-1 pixels; 0 elsewhere.
Plane<float> gradients(const Plane<std::uint8_t>& m, const Plane<float>& s, std::int32_t half) {
    Plane<float> g(m.width, m.height);
    // Each candidate reads a window of the two planes: a few rows' worth of work per row.
    const std::size_t rowWork = static_cast<std::size_t>(m.width) * 16;
    parallelFor(m.height - 2 * kBorder, rowWork, [&](std::int32_t r0, std::int32_t r1) {
        for (std::int32_t y = kBorder + r0; y < kBorder + r1; ++y)
            for (std::int32_t x = kBorder; x < m.width - kBorder; ++x) {
                if (!isCandidate(m, s, x, y)) continue;
                double sum0 = 0, sum1 = 0;
                int n0 = 0, n1 = 0;
                for (std::int32_t wy = y - half; wy <= y + half; ++wy) {
                    const std::uint8_t* mr = m.row(wy);
                    const float* sr = s.row(wy);
                    for (std::int32_t wx = x - half; wx <= x + half; ++wx) {
                        if (mr[wx]) {
                            sum1 += sr[wx];
                            ++n1;
                        } else {
                            sum0 += sr[wx];
                            ++n0;
                        }
                    }
                }
                const double mean0 = sum0 == 0 ? 0.0 : sum0 / n0;
                const double mean1 = sum1 == 0 ? 0.0 : sum1 / n1;
                g.at(x, y) = static_cast<float>(mean0 - mean1);
            }
    });
    return g;
}

struct Thresholds {
    double high = 0, low = 0;
};

// Stage 5: the high threshold from the histogram of the gradients inside the
// border, walked down from the top bin until `ratio` of the padded picture is
// counted; the low one is half of it.
Thresholds thresholds(const Plane<float>& g, double ratio) {
    double smallest = std::fabs(g.at(20, 20)), largest = smallest;
    for (std::int32_t y = kBorder; y < g.height - kBorder; ++y) {
        const float* r = g.row(y);
        for (std::int32_t x = kBorder; x < g.width - kBorder; ++x) {
            smallest = std::min(smallest, double{r[x]});
            largest = std::max(largest, double{r[x]});
        }
    }
    std::array<std::int64_t, 256> bins{};
    for (std::int32_t y = kBorder; y < g.height - kBorder; ++y) {
        const float* r = g.row(y);
        for (std::int32_t x = kBorder; x < g.width - kBorder; ++x)
            ++bins[static_cast<std::size_t>(
                std::clamp(static_cast<int>((r[x] - smallest) * 256.0 / (largest - smallest + 1.0)), 0, 255))];
    }
    const auto target = static_cast<std::int64_t>(static_cast<double>(g.height) * ratio * g.width);
    int bin = 255;
    std::int64_t count = 0;
    // Only the pixels inside the border are counted, so the bins usually run out (bin -1).
    while (bin >= 0) {
        count += bins[static_cast<std::size_t>(bin)];
        if (count >= target) break;
        --bin;
    }
    const double scale = 256.0 / (largest - smallest + 1.0);
    Thresholds t;
    t.high = bin / scale + smallest;
    t.low = t.high / 2;
    return t;
}

// Stage 6: every pixel inside the border above the high threshold starts a
// trace. A trace marks its pixel (edge above the low threshold, non-edge
// otherwise) and moves on to the first neighbour, in a fixed order, that is
// inside the picture, unmarked and of non-zero gradient; it ends where there is
// none. Non-edge marks are dropped at the end.
Plane<std::uint8_t> traceEdges(const Plane<float>& g, const Thresholds& t) {
    constexpr std::uint8_t kEdge = 1, kNonEdge = 2;
    static constexpr std::array<std::array<int, 2>, 8> kNext = {
        {{1, 0}, {-1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, -1}, {0, -1}, {1, -1}}};
    Plane<std::uint8_t> mark(g.width, g.height);
    auto open = [&](std::int32_t x, std::int32_t y) {
        return x >= 0 && y >= 0 && x < g.width && y < g.height && !mark.at(x, y) && g.at(x, y) != 0.0f;
    };
    for (std::int32_t y = kBorder; y < g.height - kBorder; ++y)
        for (std::int32_t x = kBorder; x < g.width - kBorder; ++x) {
            if (!(g.at(x, y) > t.high)) continue;
            std::int32_t cx = x, cy = y;
            while (open(cx, cy)) {
                mark.at(cx, cy) = g.at(cx, cy) > t.low ? kEdge : kNonEdge;
                std::int32_t nx = -1, ny = -1;
                for (const auto& d : kNext)
                    if (open(cx + d[0], cy + d[1])) {
                        nx = cx + d[0];
                        ny = cy + d[1];
                        break;
                    }
                cx = nx;
                cy = ny;
            }
        }
    for (auto& v : mark.v)
        if (v == kNonEdge) v = 0;
    return mark;
}

// Without hysteresis: the pixels inside the border above the high threshold.
Plane<std::uint8_t> thresholdEdges(const Plane<float>& g, const Thresholds& t) {
    Plane<std::uint8_t> mark(g.width, g.height);
    for (std::int32_t y = kBorder; y < g.height - kBorder; ++y)
        for (std::int32_t x = kBorder; x < g.width - kBorder; ++x) mark.at(x, y) = g.at(x, y) > t.high ? 1 : 0;
    return mark;
}

void stageDone(const ProgressFn& progress, int stage) {
    if (progress) progress(static_cast<int>(stage * 16.6667));
}

}  // namespace

void DetectEdges(TImageBuffer& image, const EdgeSettings& settings, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    const float b = settings.smoothing > 0.0f && settings.smoothing < 1.0f ? settings.smoothing : 0.9f;
    // The window must stay within the border around every candidate.
    const std::int32_t half = std::clamp(settings.window / 2, 0, kBorder);

    const Plane<float> gray = paddedGray(image);
    stageDone(progress, 1);
    const Plane<float> smooth = smoothed(gray, b);
    stageDone(progress, 2);
    const Plane<std::uint8_t> signs = laplacianSigns(gray, smooth);
    stageDone(progress, 3);
    const Plane<float> grad = gradients(signs, smooth, half);
    stageDone(progress, 4);
    const Thresholds t = thresholds(grad, settings.ratio);
    const Plane<std::uint8_t> edges = settings.hysteresis ? traceEdges(grad, t) : thresholdEdges(grad, t);
    stageDone(progress, 5);

    const std::int32_t w = image.width(), h = image.height();
    TImageBuffer out(w, h, PixelFormat::Bw1);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* e = edges.row(y + kPadding) + kPadding;
        for (std::int32_t x = 0; x < w; ++x) {
            // The leftmost column and the bottom row are always white.
            const bool black = e[x] && x != 0 && y != h - 1;
            out.setBit(x, y, !black);
        }
    }
    out.dpiX = image.dpiX;
    out.dpiY = image.dpiY;
    image = std::move(out);
    stageDone(progress, 6);
}

}  // namespace vtl
