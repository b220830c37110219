#include "imageproc/Wave.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/ThreadPool.h"

namespace vtl {
namespace {

struct Geometry {
    double cx, cy, sx, sy, phi, lambda, amplitude;
    bool reflective;
};

// The wave's height term of a pixel at (mx, my) from the centre, in scaled units.
double height(const Geometry& g, double mx, double my) {
    const double d = std::sqrt(mx * mx + my * my);
    const double s = std::sin(d / g.lambda * (2.0 * std::numbers::pi) + g.phi);
    return (g.reflective ? std::fabs(s) : s) * g.amplitude;
}

}  // namespace

void Wave(TImageBuffer& image, const WaveSettings& st, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    if (st.amplitude == 0 || st.wavelength == 0) return;
    const int W = image.width(), H = image.height();
    Geometry g{};
    g.cx = (W - 1) / 2.0;
    g.cy = (H - 1) / 2.0;
    const double hw = W / 2.0, hh = H / 2.0;
    g.sx = hw > hh ? 1.0 : hh / hw;
    g.sy = hw > hh ? hw / hh : 1.0;
    g.phi = st.phase * std::numbers::pi / 180.0;
    g.lambda = 2.0 * st.wavelength;
    g.amplitude = st.amplitude;
    g.reflective = st.reflective;

    const TImageBuffer src = image;
    // Storage is bottom-up, so row v from the bottom starts at bits() + v * rowBytes.
    const std::uint8_t* base = src.bits();
    const std::size_t stride = src.rowBytes();
    const int maxX = std::max(W - 2, 0), maxY = std::max(H - 2, 0);
    // A 2 x 2 square always fits unless the picture is one pixel wide or high;
    // then its missing neighbours count as black.
    const bool narrow = W < 2 || H < 2;
    auto pixel = [&](int x, int v) -> const std::uint8_t* {
        static constexpr std::uint8_t kBlack[3] = {0, 0, 0};
        if (x < 0 || x >= W || v < 0 || v >= H) return kBlack;
        return base + static_cast<std::size_t>(v) * stride + 3 * static_cast<std::size_t>(x);
    };

    // The height depends on the distance from the centre alone, which is the
    // same for a pixel and its mirror images across the centre lines: each
    // row's heights are worked out for the left half and reused on the right,
    // and a row and its mirror row are done together.
    const int half = W / 2 + 1;
    std::vector<double> mxs(static_cast<std::size_t>(W));
    for (int x = 0; x < W; ++x) mxs[static_cast<std::size_t>(x)] = (x - g.cx) * g.sx;
    auto doRow = [&](int v, const std::vector<double>& hs) {
        const double my = (v - g.cy) * g.sy;
        std::uint8_t* d = image.bits() + static_cast<std::size_t>(v) * image.rowBytes();
        for (int x = 0; x < W; ++x) {
            const double mx = mxs[static_cast<std::size_t>(x)];
            const double s = hs[static_cast<std::size_t>(x)];
            double px, py;
            if (g.reflective) {
                px = g.cx + mx * s / g.sx;
                py = g.cy + my * s / g.sy;
            } else {
                px = (s + mx) / g.sx + g.cx;
                py = (s + my) / g.sy + g.cy;
            }
            // The points lie within a few times the amplitude and the picture's
            // size, far inside what a 64-bit integer holds, so the conversion truncates exactly.
            const double tx = static_cast<double>(static_cast<long long>(px));
            const double ty = static_cast<double>(static_cast<long long>(py));
            double fx = px - tx, fy = py - ty;
            if (fx < 0) fx += 1.0;
            if (fy < 0) fy += 1.0;
            const int ix = static_cast<int>(std::clamp(tx, 0.0, static_cast<double>(maxX)));
            const int iy = static_cast<int>(std::clamp(ty, 0.0, static_cast<double>(maxY)));
            const std::uint8_t *p00, *p10, *p01, *p11;
            if (narrow) {
                p00 = pixel(ix, iy);
                p10 = pixel(ix + 1, iy);
                p01 = pixel(ix, iy + 1);
                p11 = pixel(ix + 1, iy + 1);
            } else {
                p00 = base + static_cast<std::size_t>(iy) * stride + 3 * static_cast<std::size_t>(ix);
                p10 = p00 + 3;
                p01 = p00 + stride;
                p11 = p01 + 3;
            }
            // A blend of bytes with weights in [0, 1] stays within 0..255.
            const double gx = 1.0 - fx, gy = 1.0 - fy;
            for (int c = 0; c < 3; ++c) {
                const double top = gx * p00[c] + fx * p10[c];
                const double bottom = gx * p01[c] + fx * p11[c];
                d[3 * x + c] = static_cast<std::uint8_t>(static_cast<int>(gy * top + fy * bottom));
            }
        }
    };
    // Pairs of mirror rows, split across the threads.
    const int pairs = (H + 1) / 2;
    auto body = [&](std::int32_t begin, std::int32_t end) {
        std::vector<double> hs(static_cast<std::size_t>(W));
        for (int v = begin; v < end; ++v) {
            const double my = (v - g.cy) * g.sy;
            for (int x = 0; x < half && x < W; ++x) {
                const double h0 = height(g, mxs[static_cast<std::size_t>(x)], my);
                hs[static_cast<std::size_t>(x)] = h0;
                hs[static_cast<std::size_t>(W - 1 - x)] = h0;
            }
            doRow(v, hs);
            if (H - 1 - v != v) doRow(H - 1 - v, hs);
        }
    };
    // Each pair costs two rows of bilinear samples.
    const std::size_t pairWork = static_cast<std::size_t>(W) * 3 * 2 * 8;
    if (progress)
        parallelFor(pairs, pairWork, body,
                    [&](std::int32_t done) { reportProgress(progress, std::min(2 * done, H) - 1, 0, H); });
    else
        parallelFor(pairs, pairWork, body);
}

}  // namespace vtl
