#include "imageproc/Wave.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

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
    // Rows counted from the bottom: row v is scanline H - 1 - v.
    auto pixel = [&](int x, int v) -> const std::uint8_t* {
        static constexpr std::uint8_t kBlack[3] = {0, 0, 0};
        if (x < 0 || x >= W || v < 0 || v >= H) return kBlack;
        return src.scanline(H - 1 - v) + 3 * static_cast<std::size_t>(x);
    };
    const int maxX = std::max(W - 2, 0), maxY = std::max(H - 2, 0);

    // The height depends on the distance from the centre alone, which is the
    // same for a pixel and its mirror images across the centre lines: each
    // row's heights are worked out for the left half and reused on the right,
    // and a row and its mirror row are done together.
    const int half = W / 2 + 1;
    std::vector<double> mxs(static_cast<std::size_t>(W)), hs(static_cast<std::size_t>(half));
    for (int x = 0; x < W; ++x) mxs[static_cast<std::size_t>(x)] = (x - g.cx) * g.sx;
    int rowsDone = 0;
    auto doRow = [&](int v) {
        const double my = (v - g.cy) * g.sy;
        std::uint8_t* d = image.scanline(H - 1 - v);
        for (int x = 0; x < W; ++x) {
            const double mx = mxs[static_cast<std::size_t>(x)];
            const double s = hs[static_cast<std::size_t>(std::min(x, W - 1 - x))];
            double px, py;
            if (g.reflective) {
                px = g.cx + mx * s / g.sx;
                py = g.cy + my * s / g.sy;
            } else {
                px = (s + mx) / g.sx + g.cx;
                py = (s + my) / g.sy + g.cy;
            }
            const double tx = std::trunc(px), ty = std::trunc(py);
            double fx = px - tx, fy = py - ty;
            if (fx < 0) fx += 1.0;
            if (fy < 0) fy += 1.0;
            // Clamped while still a double, so that no distance overflows an int.
            const int ix = static_cast<int>(std::clamp(tx, 0.0, static_cast<double>(maxX)));
            const int iy = static_cast<int>(std::clamp(ty, 0.0, static_cast<double>(maxY)));
            const std::uint8_t* p00 = pixel(ix, iy);
            const std::uint8_t* p10 = pixel(ix + 1, iy);
            const std::uint8_t* p01 = pixel(ix, iy + 1);
            const std::uint8_t* p11 = pixel(ix + 1, iy + 1);
            for (int c = 0; c < 3; ++c) {
                const double top = (1.0 - fx) * p00[c] + fx * p10[c];
                const double bottom = (1.0 - fx) * p01[c] + fx * p11[c];
                d[3 * x + c] = static_cast<std::uint8_t>(std::clamp(static_cast<int>((1.0 - fy) * top + fy * bottom), 0, 255));
            }
        }
        reportProgress(progress, rowsDone++, 0, H);
    };
    for (int v = 0; v <= H - 1 - v; ++v) {
        const double my = (v - g.cy) * g.sy;
        for (int x = 0; x < half && x < W; ++x) hs[static_cast<std::size_t>(x)] = height(g, mxs[static_cast<std::size_t>(x)], my);
        doRow(v);
        if (H - 1 - v != v) doRow(H - 1 - v);
    }
}

}  // namespace vtl
