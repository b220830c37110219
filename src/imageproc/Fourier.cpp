#include "imageproc/Fourier.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <limits>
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

// Whether the AVX2 build of the butterflies may run; the tests switch it off
// to hold it to the baseline build.
bool gUseAvx2 = __builtin_cpu_supports("avx2");

// Four doubles: a vector register under AVX2, two under the baseline build.
// Loaded and stored through memcpy, so alignment does not matter.
using Lanes = double __attribute__((vector_size(32)));

// The butterflies of B transforms side by side: re and im hold n rows of B
// lanes, already in bit-reversed order, so every butterfly runs along B
// contiguous values, four at a time when B allows. The two first stages,
// whose twiddles are 1 and -i (or +i), are done together without
// multiplications.
template <bool Inverse, int B>
[[gnu::always_inline]] inline void butterflies(double* re, double* im, const FftPlan& p) {
    const int n = p.n;
    constexpr int kStep = B % 4 == 0 ? 4 : 1;
    using V = std::conditional_t<kStep == 4, Lanes, double>;
    constexpr std::size_t kBytes = sizeof(V);
    int h = 1;
    if (n >= 4) {
        for (int i = 0; i < n; i += 4) {
            double* r0 = re + static_cast<std::size_t>(i) * B;
            double* i0 = im + static_cast<std::size_t>(i) * B;
            for (int c = 0; c < B; c += kStep) {
                V ar, ai, br, bi, cr, ci, dr, di;
                std::memcpy(&ar, r0 + c, kBytes);
                std::memcpy(&ai, i0 + c, kBytes);
                std::memcpy(&br, r0 + B + c, kBytes);
                std::memcpy(&bi, i0 + B + c, kBytes);
                std::memcpy(&cr, r0 + 2 * B + c, kBytes);
                std::memcpy(&ci, i0 + 2 * B + c, kBytes);
                std::memcpy(&dr, r0 + 3 * B + c, kBytes);
                std::memcpy(&di, i0 + 3 * B + c, kBytes);
                // stage 1: (a, b) and (c, d) with twiddle 1
                const V s0r = ar + br, s0i = ai + bi, s1r = ar - br, s1i = ai - bi;
                const V s2r = cr + dr, s2i = ci + di, s3r = cr - dr, s3i = ci - di;
                // stage 2: twiddles 1 and -i (forward) or +i (inverse)
                const V t3r = Inverse ? -s3i : s3i, t3i = Inverse ? s3r : -s3r;
                const V o0r = s0r + s2r, o0i = s0i + s2i, o2r = s0r - s2r, o2i = s0i - s2i;
                const V o1r = s1r + t3r, o1i = s1i + t3i, o3r = s1r - t3r, o3i = s1i - t3i;
                std::memcpy(r0 + c, &o0r, kBytes);
                std::memcpy(i0 + c, &o0i, kBytes);
                std::memcpy(r0 + B + c, &o1r, kBytes);
                std::memcpy(i0 + B + c, &o1i, kBytes);
                std::memcpy(r0 + 2 * B + c, &o2r, kBytes);
                std::memcpy(i0 + 2 * B + c, &o2i, kBytes);
                std::memcpy(r0 + 3 * B + c, &o3r, kBytes);
                std::memcpy(i0 + 3 * B + c, &o3i, kBytes);
            }
        }
        h = 4;
    }
    for (; h < n; h *= 2) {
        const double* tw = p.tw.data() + 2 * h;
        for (int i = 0; i < n; i += 2 * h)
            for (int j = 0; j < h; ++j) {
                const double wr = tw[2 * j], wi = Inverse ? -tw[2 * j + 1] : tw[2 * j + 1];
                const V wrv = V{} + wr, wiv = V{} + wi;
                double* lr = re + static_cast<std::size_t>(i + j) * B;
                double* li = im + static_cast<std::size_t>(i + j) * B;
                double* hr = lr + static_cast<std::size_t>(h) * B;
                double* hi = li + static_cast<std::size_t>(h) * B;
                for (int c = 0; c < B; c += kStep) {
                    V vr, vi, ur, ui;
                    std::memcpy(&vr, hr + c, kBytes);
                    std::memcpy(&vi, hi + c, kBytes);
                    std::memcpy(&ur, lr + c, kBytes);
                    std::memcpy(&ui, li + c, kBytes);
                    const V tr = vr * wrv - vi * wiv, ti = vr * wiv + vi * wrv;
                    const V a = ur + tr, b = ui + ti, d = ur - tr, e = ui - ti;
                    std::memcpy(lr + c, &a, kBytes);
                    std::memcpy(li + c, &b, kBytes);
                    std::memcpy(hr + c, &d, kBytes);
                    std::memcpy(hi + c, &e, kBytes);
                }
            }
    }
}

template <bool Inverse, int B>
void butterfliesBase(double* re, double* im, const FftPlan& p) {
    butterflies<Inverse, B>(re, im, p);
}

// No fused multiply-add: the AVX2 build gives the baseline build's values exactly.
template <bool Inverse, int B>
__attribute__((target("avx2"))) void butterfliesAvx2(double* re, double* im, const FftPlan& p) {
    butterflies<Inverse, B>(re, im, p);
}

template <bool Inverse, int B>
void runButterflies(double* re, double* im, const FftPlan& p) {
    if (gUseAvx2) butterfliesAvx2<Inverse, B>(re, im, p);
    else butterfliesBase<Inverse, B>(re, im, p);
}

// The block of B rows or columns being transformed, split into re and im.
struct Block {
    Block(int n, int lanes) : re(static_cast<std::size_t>(n) * lanes), im(static_cast<std::size_t>(n) * lanes) {}
    std::vector<double> re, im;
};

// Rows first..first+count-1 (count <= B) of the plane, each a transform of its
// own: gathered bit-reversed into the block's lanes (unused lanes zero),
// transformed, written back.
template <bool Inverse, int B>
void rowBlock(double* plane, const FftPlan& p, Block& b, int first, int count) {
    const int n = p.n;
    for (int l = 0; l < B; ++l) {
        if (l < count) {
            const double* src = plane + 2 * static_cast<std::size_t>(first + l) * n;
            for (int x = 0; x < n; ++x) {
                const std::size_t d = static_cast<std::size_t>(p.rev[static_cast<std::size_t>(x)]) * B + l;
                b.re[d] = src[2 * x];
                b.im[d] = src[2 * x + 1];
            }
        } else {
            for (int x = 0; x < n; ++x) b.re[static_cast<std::size_t>(x) * B + l] = b.im[static_cast<std::size_t>(x) * B + l] = 0;
        }
    }
    runButterflies<Inverse, B>(b.re.data(), b.im.data(), p);
    for (int l = 0; l < count; ++l) {
        double* dst = plane + 2 * static_cast<std::size_t>(first + l) * n;
        for (int x = 0; x < n; ++x) {
            dst[2 * x] = b.re[static_cast<std::size_t>(x) * B + l];
            dst[2 * x + 1] = b.im[static_cast<std::size_t>(x) * B + l];
        }
    }
}

// Columns c0..c0+B-1: gathered bit-reversed, transformed, and written back;
// with Magnitudes the absolute value goes to the real part (imaginary 0) on
// the way back, and the extremes are kept in lo, hi.
template <bool Inverse, int B, bool Magnitudes>
void columnBlock(double* plane, const FftPlan& p, Block& b, int c0, double& lo, double& hi) {
    const int n = p.n;
    for (int r = 0; r < n; ++r) {
        const double* src = plane + 2 * (static_cast<std::size_t>(r) * n + c0);
        const std::size_t d = static_cast<std::size_t>(p.rev[static_cast<std::size_t>(r)]) * B;
        for (int c = 0; c < B; ++c) {
            b.re[d + c] = src[2 * c];
            b.im[d + c] = src[2 * c + 1];
        }
    }
    runButterflies<Inverse, B>(b.re.data(), b.im.data(), p);
    for (int r = 0; r < n; ++r) {
        double* dst = plane + 2 * (static_cast<std::size_t>(r) * n + c0);
        const std::size_t s = static_cast<std::size_t>(r) * B;
        for (int c = 0; c < B; ++c) {
            if constexpr (Magnitudes) {
                const double re = b.re[s + c], im = b.im[s + c];
                const double m = std::sqrt(re * re + im * im);
                lo = std::min(lo, m);
                hi = std::max(hi, m);
                dst[2 * c] = m;
                dst[2 * c + 1] = 0;
            } else {
                dst[2 * c] = b.re[s + c];
                dst[2 * c + 1] = b.im[s + c];
            }
        }
    }
}

// The 2-D transform of one plane: rows firstRow..lastRow (the others are all
// zero and stay so), then every column. Progress runs from firstPercent to
// lastPercent. With Magnitudes the plane ends as absolute values in the real
// parts, their extremes in lo and hi.
template <bool Inverse, int B, bool Magnitudes>
void transform2dBlocks(double* d, const FftPlan& p, int firstRow, int lastRow, const ProgressFn& progress,
                       int firstPercent, int lastPercent, double& lo, double& hi) {
    const int n = p.n;
    const int mid = (firstPercent + lastPercent) / 2;
    Block b(n, B);
    for (int r = firstRow; r <= lastRow; r += B) {
        rowBlock<Inverse, B>(d, p, b, r, std::min(B, lastRow - r + 1));
        if (progress)
            progress(firstPercent + static_cast<int>(static_cast<long long>(std::min(r + B, lastRow + 1) - firstRow) *
                                                     (mid - firstPercent) / (lastRow - firstRow + 1)));
    }
    for (int c0 = 0; c0 < n; c0 += B) {
        columnBlock<Inverse, B, Magnitudes>(d, p, b, c0, lo, hi);
        if (progress) progress(mid + static_cast<int>(static_cast<long long>(c0 + B) * (lastPercent - mid) / n));
    }
}

template <bool Inverse, bool Magnitudes = false>
void transform2d(Plane& plane, const FftPlan& p, int firstRow, int lastRow, const ProgressFn& progress,
                 int firstPercent, int lastPercent, double& lo, double& hi) {
    double* d = reinterpret_cast<double*>(plane.data());
    lo = std::numeric_limits<double>::infinity();
    hi = -std::numeric_limits<double>::infinity();
    if (p.n >= 8) transform2dBlocks<Inverse, 8, Magnitudes>(d, p, firstRow, lastRow, progress, firstPercent, lastPercent, lo, hi);
    else transform2dBlocks<Inverse, 1, Magnitudes>(d, p, firstRow, lastRow, progress, firstPercent, lastPercent, lo, hi);
}

template <bool Inverse>
void transform2d(Plane& plane, const FftPlan& p, int firstRow, int lastRow, const ProgressFn& progress,
                 int firstPercent, int lastPercent) {
    double lo = 0, hi = 0;
    transform2d<Inverse, false>(plane, p, firstRow, lastRow, progress, firstPercent, lastPercent, lo, hi);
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
// Into `plane`, reused between channels: its pages are touched once, not per channel.
void preparePlaneInto(Plane& plane, const TImageBuffer& img, bool gray, int channel, int n, int offX, int offY) {
    const int w = img.width(), h = img.height();
    int largest = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = img.scanline(y);
        for (int x = 0; x < w; ++x) largest = std::max(largest, channelValue(s + 3 * x, gray, channel));
    }
    const double divisor = std::max(1, largest);
    const double scale = 1.0 / n;
    plane.assign(static_cast<std::size_t>(n) * n, std::complex<double>());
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
}

Plane preparePlane(const TImageBuffer& img, bool gray, int channel, int n, int offX, int offY) {
    Plane plane;
    preparePlaneInto(plane, img, gray, channel, n, offX, offY);
    return plane;
}

void clearPlane(Plane& plane, int n, int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, n - 1);
    y2 = std::min(y2, n - 1);
    if (x1 > x2 || y1 > y2) return;  // wholly outside the square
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
    // Magnitudes come back in the real parts.
    double lo = 0, hi = 0;
    transform2d<true, true>(plane, p, 0, n - 1, progress, firstPercent, lastPercent, lo, hi);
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
            const double m = std::sqrt(plane[i].real() * plane[i].real() + plane[i].imag() * plane[i].imag());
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
    Plane plane;
    for (int c = 0; c < channels; ++c) {
        const int p0 = stagePercent(2 * c, 2 * channels), p1 = stagePercent(2 * c + 1, 2 * channels),
                  p2 = stagePercent(2 * c + 2, 2 * channels);
        preparePlaneInto(plane, image, gray, c, geometry.n, geometry.offsetX, geometry.offsetY);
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
    Block b(n, 1);
    if (inverse) rowBlock<true, 1>(d, plan, b, 0, 1);
    else rowBlock<false, 1>(d, plan, b, 0, 1);
}

void useAvx2ForFft(bool on) { gUseAvx2 = on && __builtin_cpu_supports("avx2"); }

}  // namespace detail

}  // namespace vtl
