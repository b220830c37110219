// Shifts in floating-point HSL.
#include <algorithm>
#include <cmath>

#include "imageproc/Effects.h"

namespace vtl {
namespace {

double hueChannel(double p, double q, double t) {
    if (t < 0) t += 1;
    else if (t > 1) t -= 1;
    if (6 * t < 1) return p + (q - p) * 6 * t;
    if (2 * t < 1) return q;
    if (3 * t < 2) return p + (q - p) * (2.0 / 3.0 - t) * 6;
    return p;
}

std::uint8_t toByte(double x) { return static_cast<std::uint8_t>(std::clamp(std::trunc(x * 255.0), 0.0, 255.0)); }

}  // namespace

void effectHsl(TImageBuffer& image, int hue, int saturation, int luminosity, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    const double dh = hue / 360.0, ds = saturation / 100.0, dl = luminosity / 100.0;
    const std::int32_t w = image.width(), h = image.height();
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* px = image.scanline(y);
        for (std::int32_t x = 0; x < w; ++x, px += 3) {
            const double r = px[2] / 255.0, g = px[1] / 255.0, b = px[0] / 255.0;
            const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
            const double L = (mx + mn) / 2;
            double H = 0, S = 0;
            if (mx != mn) {
                const double d = mx - mn;
                S = L >= 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
                if (r == mx) H = (g - b) / d;
                else if (g == mx) H = (b - r) / d + 2;
                else H = (r - g) / d + 4;
                H /= 6;
                if (H < 0) H += 1;
            }
            const double h2 = std::clamp(H + dh, 0.0, 1.0);
            const double s2 = std::clamp(S + ds, 0.0, 1.0);
            const double l2 = std::clamp(L + dl, 0.0, 1.0);
            if (s2 == 0) {
                px[0] = px[1] = px[2] = toByte(l2);
                continue;
            }
            const double q = l2 <= 0.5 ? l2 * (1 + s2) : l2 + s2 - l2 * s2;
            const double p = 2 * l2 - q;
            px[2] = toByte(hueChannel(p, q, h2 + 1.0 / 3.0));
            px[1] = toByte(hueChannel(p, q, h2));
            px[0] = toByte(hueChannel(p, q, h2 - 1.0 / 3.0));
        }
        reportProgress(progress, y, 0, h);
    }
}

}  // namespace vtl
