#include "imageproc/Fourier.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <stdexcept>
#include <string>

#include "core/Color.h"

namespace vtl {
namespace {

using Plane = std::vector<std::complex<double>>;

// Bit reversal and twiddles of one size: the stage whose butterflies span
// h = 2^s pairs reads its h twiddles e^(-i pi j / h) from tw[2h .. 4h) as re, im.
struct FftPlan {
    explicit FftPlan(int size) : n(size), rev(static_cast<std::size_t>(size)), tw(2 * static_cast<std::size_t>(size)) {
        int bits = 0;
        while ((1 << bits) < n) ++bits;
        for (int i = 0; i < n; ++i) {
            unsigned r = 0;
            for (int b = 0; b < bits; ++b) r |= ((static_cast<unsigned>(i) >> b) & 1u) << (bits - 1 - b);
            rev[static_cast<std::size_t>(i)] = r;
        }
        for (int h = 1; h < n; h *= 2)
            for (int j = 0; j < h; ++j) {
                const double a = -std::numbers::pi * j / h;
                tw[2 * static_cast<std::size_t>(h + j)] = std::cos(a);
                tw[2 * static_cast<std::size_t>(h + j) + 1] = std::sin(a);
            }
    }
    int n;
    std::vector<unsigned> rev;
    std::vector<double> tw;
};

// One row of interleaved re, im pairs, in place.
template <bool Inverse>
void rowTransform(double* a, const FftPlan& p) {
    const int n = p.n;
    for (int i = 0; i < n; ++i) {
        const int r = static_cast<int>(p.rev[static_cast<std::size_t>(i)]);
        if (i < r) {
            std::swap(a[2 * i], a[2 * r]);
            std::swap(a[2 * i + 1], a[2 * r + 1]);
        }
    }
    for (int h = 1; h < n; h *= 2) {
        const double* tw = p.tw.data() + 2 * h;
        for (int i = 0; i < n; i += 2 * h) {
            double* lo = a + 2 * i;
            double* hi = a + 2 * (i + h);
            for (int j = 0; j < h; ++j) {
                const double wr = tw[2 * j], wi = Inverse ? -tw[2 * j + 1] : tw[2 * j + 1];
                const double vr = hi[2 * j], vi = hi[2 * j + 1];
                const double tr = vr * wr - vi * wi, ti = vr * wi + vi * wr;
                const double ur = lo[2 * j], ui = lo[2 * j + 1];
                lo[2 * j] = ur + tr;
                lo[2 * j + 1] = ui + ti;
                hi[2 * j] = ur - tr;
                hi[2 * j + 1] = ui - ti;
            }
        }
    }
}

// The columns, B at a time: gathered (bit-reversed) into a split re/im block
// small enough for the cache, transformed there with the B columns side by
// side so that every butterfly runs along contiguous memory, scattered back.
template <bool Inverse, int B>
void columnTransform(double* plane, const FftPlan& p, const ProgressFn& progress, int firstPercent, int lastPercent) {
    const int n = p.n;
    std::vector<double> re(static_cast<std::size_t>(n) * B), im(static_cast<std::size_t>(n) * B);
    for (int c0 = 0; c0 < n; c0 += B) {
        for (int r = 0; r < n; ++r) {
            const double* src = plane + 2 * (static_cast<std::size_t>(r) * n + c0);
            const std::size_t d = static_cast<std::size_t>(p.rev[static_cast<std::size_t>(r)]) * B;
            for (int c = 0; c < B; ++c) {
                re[d + c] = src[2 * c];
                im[d + c] = src[2 * c + 1];
            }
        }
        for (int h = 1; h < n; h *= 2) {
            const double* tw = p.tw.data() + 2 * h;
            for (int i = 0; i < n; i += 2 * h)
                for (int j = 0; j < h; ++j) {
                    const double wr = tw[2 * j], wi = Inverse ? -tw[2 * j + 1] : tw[2 * j + 1];
                    double* lr = re.data() + static_cast<std::size_t>(i + j) * B;
                    double* li = im.data() + static_cast<std::size_t>(i + j) * B;
                    double* hr = lr + static_cast<std::size_t>(h) * B;
                    double* hi = li + static_cast<std::size_t>(h) * B;
                    for (int c = 0; c < B; ++c) {
                        const double tr = hr[c] * wr - hi[c] * wi, ti = hr[c] * wi + hi[c] * wr;
                        const double ur = lr[c], ui = li[c];
                        lr[c] = ur + tr;
                        li[c] = ui + ti;
                        hr[c] = ur - tr;
                        hi[c] = ui - ti;
                    }
                }
        }
        for (int r = 0; r < n; ++r) {
            double* dst = plane + 2 * (static_cast<std::size_t>(r) * n + c0);
            const std::size_t s = static_cast<std::size_t>(r) * B;
            for (int c = 0; c < B; ++c) {
                dst[2 * c] = re[s + c];
                dst[2 * c + 1] = im[s + c];
            }
        }
        if (progress) progress(firstPercent + static_cast<int>(static_cast<long long>(c0 + B) * (lastPercent - firstPercent) / n));
    }
}

// The 2-D transform of one plane: every row that is not all zero, then every
// column. Progress runs from firstPercent to lastPercent.
template <bool Inverse>
void transform2d(Plane& plane, const FftPlan& p, int firstRow, int lastRow, const ProgressFn& progress,
                 int firstPercent, int lastPercent) {
    const int n = p.n;
    double* d = reinterpret_cast<double*>(plane.data());
    const int mid = (firstPercent + lastPercent) / 2;
    for (int r = firstRow; r <= lastRow; ++r) {
        rowTransform<Inverse>(d + 2 * static_cast<std::size_t>(r) * n, p);
        if (progress)
            progress(firstPercent + static_cast<int>(static_cast<long long>(r - firstRow + 1) * (mid - firstPercent) /
                                                     (lastRow - firstRow + 1)));
    }
    if (n >= 8) columnTransform<Inverse, 8>(d, p, progress, mid, lastPercent);
    else columnTransform<Inverse, 1>(d, p, progress, mid, lastPercent);
}

void checkPicture(const TImageBuffer& img) {
    if (img.format() != PixelFormat::Rgb24) throw std::invalid_argument("the Fourier transform needs a 24-bit picture");
    if (img.empty()) throw std::invalid_argument("the Fourier transform needs a picture of at least 1 x 1 pixel");
}

void checkSize(int n, int channels) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n) *
                                static_cast<std::uint64_t>(channels) * sizeof(std::complex<double>);
    if (bytes > kMaxSpectrumBytes)
        throw std::length_error("picture too large for the Fourier transform: a " + std::to_string(n) + " x " +
                                std::to_string(n) + " square would need " + std::to_string(bytes >> 20) +
                                " MiB, more than the " + std::to_string(kMaxSpectrumBytes >> 20) + " MiB allowed");
}

// Channel 0 is gray in gray mode, else 0, 1, 2 are red, green, blue.
int channelValue(const std::uint8_t* px, bool gray, int channel) {
    if (gray) return grayValue(px[2], px[1], px[0]);
    return px[2 - channel];
}

// The picture's channel divided by its largest value, signed by (-1)^(x+y),
// in its place in the square. The two 1/sqrt(N) scalings of the rows and the
// columns are folded into one factor 1/N here.
Plane preparePlane(const TImageBuffer& img, bool gray, int channel, int n, int offX, int offY) {
    const int w = img.width(), h = img.height();
    int largest = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = img.scanline(y);
        for (int x = 0; x < w; ++x) largest = std::max(largest, channelValue(s + 3 * x, gray, channel));
    }
    const double divisor = std::max(1, largest);
    const double scale = 1.0 / n;
    Plane plane(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = img.scanline(y);
        const int sy = offY + y;
        std::complex<double>* row = plane.data() + static_cast<std::size_t>(sy) * n;
        for (int x = 0; x < w; ++x) {
            const int sx = offX + x;
            const double v = channelValue(s + 3 * x, gray, channel) / divisor * scale;
            row[sx] = ((sx + sy) & 1) ? -v : v;
        }
    }
    return plane;
}

void clearPlane(Plane& plane, int n, int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, n - 1);
    y2 = std::min(y2, n - 1);
    for (int y = y1; y <= y2; ++y)
        std::fill(plane.begin() + static_cast<std::ptrdiff_t>(y) * n + x1,
                  plane.begin() + static_cast<std::ptrdiff_t>(y) * n + x2 + 1, std::complex<double>());
}

// The inverse of one plane (destroyed), its absolute values stretched from
// [min, max] of the square to 0..255 and the picture's part written to the
// output's channel (all three in gray mode).
void inversePlaneInto(Plane& plane, const FftPlan& p, const Spectrum& geometry, int channel, TImageBuffer& out,
                      const ProgressFn& progress, int firstPercent, int lastPercent) {
    const int n = p.n;
    transform2d<true>(plane, p, 0, n - 1, progress, firstPercent, lastPercent);
    // Stored as magnitudes in the real parts.
    double lo = 0, hi = 0;
    bool first = true;
    for (auto& z : plane) {
        const double m = std::hypot(z.real(), z.imag());
        z = {m, 0.0};
        if (first) {
            lo = hi = m;
            first = false;
        } else {
            lo = std::min(lo, m);
            hi = std::max(hi, m);
        }
    }
    const double range = hi - lo;
    // Values that are whole numbers in exact arithmetic come back from the
    // transform a few units in the last place low; truncating them would lose a level.
    constexpr double kRoundOff = 1e-7;
    for (int y = 0; y < geometry.height; ++y) {
        const std::complex<double>* row = plane.data() + static_cast<std::size_t>(geometry.offsetY + y) * n + geometry.offsetX;
        std::uint8_t* d = out.scanline(y);
        for (int x = 0; x < geometry.width; ++x) {
            int v = 0;
            if (range > 0) v = std::clamp(static_cast<int>((row[x].real() - lo) / range * 255.0 + kRoundOff), 0, 255);
            const auto b = static_cast<std::uint8_t>(v);
            if (geometry.gray) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = b;
            else d[3 * x + 2 - channel] = b;
        }
    }
}

int channelCount(bool gray) { return gray ? 1 : 3; }

// Progress split evenly over the channels' stages.
int stagePercent(int stage, int stages) { return stage * 100 / stages; }

}  // namespace

int fourierSide(int width, int height) {
    const int m = std::max(width, height);
    int n = 1;
    while (n < m) n *= 2;
    return n;
}

Spectrum forwardFourier(const TImageBuffer& rgb24, bool gray, const ProgressFn& progress) {
    checkPicture(rgb24);
    Spectrum s;
    s.n = fourierSide(rgb24.width(), rgb24.height());
    checkSize(s.n, channelCount(gray));
    s.width = rgb24.width();
    s.height = rgb24.height();
    s.offsetX = (s.n - s.width) / 2;
    s.offsetY = (s.n - s.height) / 2;
    s.gray = gray;
    const FftPlan plan(s.n);
    const int channels = channelCount(gray);
    for (int c = 0; c < channels; ++c) {
        s.channels.push_back(preparePlane(rgb24, gray, c, s.n, s.offsetX, s.offsetY));
        transform2d<false>(s.channels.back(), plan, s.offsetY, s.offsetY + s.height - 1, progress,
                           stagePercent(c, channels), stagePercent(c + 1, channels));
    }
    return s;
}

void clearFrequencies(Spectrum& s, int x1, int y1, int x2, int y2) {
    for (auto& plane : s.channels) clearPlane(plane, s.n, x1, y1, x2, y2);
}

TImageBuffer spectrumPicture(const Spectrum& s) {
    TImageBuffer out(s.n, s.n);
    if (s.n <= 0) return out;
    std::vector<double> v(static_cast<std::size_t>(s.n) * s.n);
    for (std::size_t c = 0; c < s.channels.size(); ++c) {
        const Plane& plane = s.channels[c];
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double m = std::hypot(plane[i].real(), plane[i].imag());
            v[i] = m > 0 ? 0.5 * std::log(m) : 0.0;
        }
        const auto [lo0, hi0] = std::minmax_element(v.begin(), v.end());
        double lo = *lo0;
        const double hi = *hi0;
        if (std::fabs(lo) < 0.00001) lo = 0;
        const double range = hi - lo;
        for (int y = 0; y < s.n; ++y) {
            std::uint8_t* d = out.scanline(y);
            const double* row = v.data() + static_cast<std::size_t>(y) * s.n;
            for (int x = 0; x < s.n; ++x) {
                const int b = range > 0 ? std::clamp(static_cast<int>((row[x] - lo) / range * 255.0), 0, 255) : 0;
                const auto u = static_cast<std::uint8_t>(b);
                if (s.gray) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = u;
                else d[3 * x + 2 - static_cast<int>(c)] = u;
            }
        }
    }
    return out;
}

TImageBuffer inverseFourier(const Spectrum& s, const ProgressFn& progress) {
    TImageBuffer out(s.width, s.height);
    if (s.n <= 0 || s.channels.empty()) return out;
    const FftPlan plan(s.n);
    const int channels = static_cast<int>(s.channels.size());
    for (int c = 0; c < channels; ++c) {
        Plane plane = s.channels[static_cast<std::size_t>(c)];
        inversePlaneInto(plane, plan, s, c, out, progress, stagePercent(c, channels), stagePercent(c + 1, channels));
    }
    return out;
}

void FourierFilter(TImageBuffer& image, bool gray, const FourierClear& clear, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    Spectrum geometry;
    geometry.n = fourierSide(image.width(), image.height());
    checkSize(geometry.n, 1);  // one channel at a time
    geometry.width = image.width();
    geometry.height = image.height();
    geometry.offsetX = (geometry.n - geometry.width) / 2;
    geometry.offsetY = (geometry.n - geometry.height) / 2;
    geometry.gray = gray;
    const FftPlan plan(geometry.n);
    const int channels = channelCount(gray);
    TImageBuffer out(image.width(), image.height());
    for (int c = 0; c < channels; ++c) {
        const int p0 = stagePercent(2 * c, 2 * channels), p1 = stagePercent(2 * c + 1, 2 * channels),
                  p2 = stagePercent(2 * c + 2, 2 * channels);
        Plane plane = preparePlane(image, gray, c, geometry.n, geometry.offsetX, geometry.offsetY);
        transform2d<false>(plane, plan, geometry.offsetY, geometry.offsetY + geometry.height - 1, progress, p0, p1);
        if (clear.active) clearPlane(plane, geometry.n, clear.x1, clear.y1, clear.x2, clear.y2);
        inversePlaneInto(plane, plan, geometry, c, out, progress, p1, p2);
    }
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(out.scanline(y), 3 * static_cast<std::size_t>(image.width()), image.scanline(y));
}

namespace detail {

void fft1d(std::complex<double>* data, int n, bool inverse) {
    const FftPlan plan(n);
    double* d = reinterpret_cast<double*>(data);
    if (inverse) rowTransform<true>(d, plan);
    else rowTransform<false>(d, plan);
}

}  // namespace detail

}  // namespace vtl
