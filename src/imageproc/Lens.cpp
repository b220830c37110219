#include "imageproc/Lens.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vtl {
namespace {

// Where a ray hitting the surface at s (one axis; height z above the picture)
// meets the picture after refraction into index k. By Snell's law with the
// angle of incidence t1 (tan t1 = s / z) and of refraction t2
// (sin t2 = sin t1 / k) the ray bends by t1 - t2, and
// s' = s - z tan(t1 - t2); tan(t1 - t2) expanded keeps it to one square root.
double refracted(double s, double z, double k2) {
    const double t = s / std::sqrt(s * s * (k2 - 1.0) + z * z * k2);  // tan t2
    return s - z * (s - z * t) / (z + s * t);
}

}  // namespace

void Lens(TImageBuffer& image, const LensSettings& st, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    const int W = image.width(), H = image.height();
    const int x0 = std::clamp(st.x - st.width / 2, 0, W - 1), x1 = std::clamp(st.x + st.width / 2, 0, W - 1);
    const int y0 = std::clamp(st.y - st.height / 2, 0, H - 1), y1 = std::clamp(st.y + st.height / 2, 0, H - 1);
    const int rw = x1 - x0, rh = y1 - y0;
    if (rw <= 0 || rh <= 0) return;
    const double a = rw / 2.0, b = rh / 2.0, r = std::min(a, b);
    const double k = std::max(st.refraction, 1.0), k2 = k * k;
    const double a2 = a * a, b2 = b * b, r2 = r * r;

    // Built from the unchanged picture, then written back at (x0, y0).
    TImageBuffer region(rw, rh);
    for (int row = 0; row < rh; ++row) {
        const double y = -(row - b) - 0.5;  // y up
        std::uint8_t* d = region.scanline(row);
        std::copy_n(image.scanline(y0 + row) + 3 * static_cast<std::size_t>(x0), 3 * static_cast<std::size_t>(rw), d);
        for (int i = 0; i < rw; ++i) {
            const double x = i - a + 0.5;
            if (!(b2 - b2 * x * x / a2 > y * y)) continue;  // outside the ellipse: unchanged
            const double z = std::sqrt((1.0 - x * x / a2 - y * y / b2) * r2);
            const double xs = refracted(x, z, k2), ys = refracted(y, z, k2);
            // The bent ray never leaves the lens's box; clamping keeps odd rounding inside the picture.
            const int sx = std::clamp(x0 + std::clamp(static_cast<int>(std::clamp(a + xs, -1.0, W + 1.0)), 0, W - 1), 0, W - 1);
            const int sy = std::clamp(y0 + std::clamp(static_cast<int>(std::clamp(b - ys, -1.0, H + 1.0)), 0, H - 1), 0, H - 1);
            const std::uint8_t* s = image.scanline(sy) + 3 * static_cast<std::size_t>(sx);
            d[3 * i] = s[0];
            d[3 * i + 1] = s[1];
            d[3 * i + 2] = s[2];
        }
        reportProgress(progress, row, 0, rh);
    }
    for (int row = 0; row < rh; ++row)
        std::copy_n(region.scanline(row), 3 * static_cast<std::size_t>(rw),
                    image.scanline(y0 + row) + 3 * static_cast<std::size_t>(x0));
}

}  // namespace vtl
