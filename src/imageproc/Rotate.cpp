#include "imageproc/Rotate.h"

#include "core/ImageError.h"
#include "core/ThreadPool.h"
#include "imageproc/RotateDetail.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vtl {
namespace {

// Interpolation weights of the shears in fixed point, 4096 = 1.
constexpr int kOne = 4096;
constexpr int kHalf = 2048;

std::int32_t roundEven(double v) { return static_cast<std::int32_t>(std::lrint(v)); }

int channelsOf(const TImageBuffer& b) { return b.format() == PixelFormat::Rgb24 ? 3 : 1; }

TImageBuffer layoutLike(const TImageBuffer& b, std::int32_t w, std::int32_t h) { return TImageBuffer(w, h, b.format()); }

// Quarter turns of a byte picture (24-bit or 8-bit).
TImageBuffer quarterTurn(const TImageBuffer& src, bool counterClockwise) {
    const int ch = channelsOf(src);
    const std::int32_t w = src.width(), h = src.height();
    TImageBuffer dst = layoutLike(src, h, w);
    parallelFor(w, static_cast<std::size_t>(h) * ch, [&](std::int32_t y0, std::int32_t y1) {
        for (std::int32_t y = y0; y < y1; ++y) {
            std::uint8_t* d = dst.scanline(y);
            for (std::int32_t x = 0; x < h; ++x) {
                // CCW: (x, y) <- (W-1-y, x); CW: (x, y) <- (y, H-1-x).
                const std::uint8_t* s = counterClockwise ? src.scanline(x) + static_cast<std::size_t>(w - 1 - y) * ch
                                                         : src.scanline(h - 1 - x) + static_cast<std::size_t>(y) * ch;
                std::memcpy(d + static_cast<std::size_t>(x) * ch, s, static_cast<std::size_t>(ch));
            }
        }
    });
    return dst;
}

template <int CH>
inline void blend(std::uint8_t* out, const std::uint8_t* prev, const std::uint8_t* cur, int a, int b) {
    for (int c = 0; c < CH; ++c) {
        // Arithmetic shift: for a negative sum it differs from truncation only
        // below zero, where the clamp makes both 0.
        const int v = (a * prev[c] + b * cur[c] + kHalf) >> 12;
        out[c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
}

template <int CH>
void fillRow(std::uint8_t* d, std::int32_t n, const std::uint8_t* fill) {
    if (CH == 1) {
        std::memset(d, fill[0], static_cast<std::size_t>(n));
        return;
    }
    if (n <= 0) return;
    // One pixel, then the filled part copied onto what follows, doubling.
    std::memcpy(d, fill, CH);
    const std::size_t total = static_cast<std::size_t>(n) * CH;
    for (std::size_t done = CH; done < total;) {
        const std::size_t step = std::min(done, total - done);
        std::memcpy(d + done, d, step);
        done += step;
    }
}

// Fills what shearLine leaves of a line: the columns before and after where
// the source lands.
template <int CH>
void fillMargins(std::uint8_t* d, std::int32_t len, std::int32_t n, std::int32_t s, const std::uint8_t* fill) {
    const std::int32_t k0 = std::max(0, -s), k1 = std::min(n, len - s);
    if (k1 <= k0) {
        fillRow<CH>(d, len, fill);
        return;
    }
    fillRow<CH>(d, s + k0, fill);
    fillRow<CH>(d + static_cast<std::size_t>(s + k1) * CH, len - (s + k1), fill);
}

// Writes n source pixels into a destination line of length len (already
// filled) starting at position s; with interpolation each lands blended with
// the previous one that landed, plus one trailing pixel when a > 0.
template <int CH>
void shearLine(const std::uint8_t* src, std::int32_t n, std::uint8_t* dst, std::int32_t len, std::int32_t s, int a,
               bool interpolate, const std::uint8_t* fill) {
    const std::int32_t k0 = std::max(0, -s), k1 = std::min(n, len - s);
    if (!interpolate) {
        if (k1 > k0)
            std::memcpy(dst + static_cast<std::size_t>(s + k0) * CH, src + static_cast<std::size_t>(k0) * CH,
                        static_cast<std::size_t>(k1 - k0) * CH);
        return;
    }
    const int b = kOne - a;
    const std::uint8_t* prev = fill;
    if (k1 > k0) {
        // The first pixel that lands blends with the fill colour, the others
        // with the source pixel before them: one run of bytes.
        blend<CH>(dst + static_cast<std::size_t>(s + k0) * CH, fill, src + static_cast<std::size_t>(k0) * CH, a, b);
        detail::shearBlendSimd(src + static_cast<std::size_t>(k0) * CH, src + static_cast<std::size_t>(k0 + 1) * CH,
                               dst + static_cast<std::size_t>(s + k0 + 1) * CH,
                               static_cast<std::size_t>(k1 - k0 - 1) * CH, a, b);
        prev = src + static_cast<std::size_t>(k1 - 1) * CH;
    }
    const std::int32_t tail = s + n;
    if (a > 0 && tail >= 0 && tail < len) blend<CH>(dst + static_cast<std::size_t>(tail) * CH, prev, fill, a, b);
}

template <int CH>
TImageBuffer shearRotate(const TImageBuffer& src, double c, bool interpolate, const std::uint8_t* fill,
                         const ProgressFn& progress) {
    const std::int32_t w = src.width(), h = src.height();
    const double theta = c * std::numbers::pi / 180;
    const double hs = std::abs(std::sin(theta / 2) / std::cos(theta / 2));
    const double ls = std::abs(std::sin(theta));
    const ShearSizes z = shearSizes(w, h, c);
    const bool pos = theta > 0;
    const double total = static_cast<double>(h) + z.m + z.t;
    auto report = [&](double step) {
        if (progress) progress(static_cast<int>(step * 100 / total));
    };

    // First shear: rows slide right.
    TImageBuffer b1 = layoutLike(src, z.m, h);
    parallelFor(
        h, static_cast<std::size_t>(z.m) * CH,
        [&](std::int32_t r0, std::int32_t r1) {
            for (std::int32_t r = r0; r < r1; ++r) {
                const double o = pos ? hs * r : hs * (h - r);
                const std::int32_t s = roundEven(o);
                const int a = static_cast<int>((o - s) * kOne);
                std::uint8_t* d = b1.scanline(r);
                fillMargins<CH>(d, z.m, w, s, fill);
                shearLine<CH>(src.scanline(r), w, d, z.m, s, a, interpolate, fill);
            }
        },
        [&](std::int32_t done) { report(done); });

    // Second shear: columns slide down. Done row by row for the cache; the
    // blend partner is the row above in the first buffer when that row landed.
    std::vector<std::int32_t> shift(static_cast<std::size_t>(z.m));
    std::vector<int> wa(static_cast<std::size_t>(z.m));
    for (std::int32_t x = 0; x < z.m; ++x) {
        const double k = pos ? ls * (z.m - x) : ls * x;
        const std::int32_t rk = roundEven(k);
        shift[static_cast<std::size_t>(x)] = rk - z.u;
        wa[static_cast<std::size_t>(x)] = roundEven((k - rk) * kOne);
    }
    // A row of the result takes each column from a row of the first buffer
    // that moves by one every few columns: runs of columns with one shift.
    // Each output row is gathered run by run into a line of current pixels
    // and one of their blend partners, then blended in one pass with the
    // columns' weights. Fill on both sides leaves the fill colour exactly.
    struct Run {
        std::int32_t x0, x1, shift;
    };
    std::vector<Run> runs;
    for (std::int32_t x = 0; x < z.m; ++x) {
        const std::int32_t sh = shift[static_cast<std::size_t>(x)];
        if (runs.empty() || runs.back().shift != sh) runs.push_back({x, x + 1, sh});
        else runs.back().x1 = x + 1;
    }
    const std::size_t lineBytes = static_cast<std::size_t>(z.m) * CH;
    std::vector<std::uint8_t> fillLine(lineBytes);
    fillRow<CH>(fillLine.data(), z.m, fill);
    std::vector<std::int32_t> weights;
    if (interpolate) {
        weights.resize(lineBytes);
        for (std::int32_t x = 0; x < z.m; ++x) {
            const int wx = wa[static_cast<std::size_t>(x)];
            for (int k = 0; k < CH; ++k)
                weights[static_cast<std::size_t>(x) * CH + static_cast<std::size_t>(k)] =
                    detail::packShearWeights(wx, kOne - wx);
        }
    }
    // Shear 2 row r into `line`.
    auto shear2Row = [&](std::int32_t r, std::uint8_t* line, std::uint8_t* prev, std::uint8_t* curLine) {
        std::uint8_t* cur = interpolate ? curLine : line;
        for (const Run& run : runs) {
            const std::int32_t y = r - run.shift;
            const std::size_t off = static_cast<std::size_t>(run.x0) * CH;
            const std::size_t len = static_cast<std::size_t>(run.x1 - run.x0) * CH;
            if (y >= 0 && y < h) {
                std::memcpy(cur + off, b1.scanline(y) + off, len);
                if (interpolate)
                    std::memcpy(prev + off, (y >= 1 && r >= 1) ? b1.scanline(y - 1) + off : fillLine.data() + off, len);
            } else if (interpolate && y == h) {
                // The trailing pixel, for columns whose weight is positive.
                std::memcpy(cur + off, fillLine.data() + off, len);
                const std::uint8_t* last = r >= 1 ? b1.scanline(h - 1) : fillLine.data();
                for (std::int32_t x = run.x0; x < run.x1; ++x) {
                    const std::size_t o = static_cast<std::size_t>(x) * CH;
                    std::memcpy(prev + o, (wa[static_cast<std::size_t>(x)] > 0 ? last : fillLine.data()) + o, CH);
                }
            } else {
                std::memcpy(cur + off, fillLine.data() + off, len);
                if (interpolate) std::memcpy(prev + off, fillLine.data() + off, len);
            }
        }
        if (interpolate) detail::shearBlendWeightsSimd(prev, cur, line, lineBytes, weights.data());
    };

    // Third shear: rows slide again, into the final canvas. Each row of the
    // second shear is made just before the third takes it, so the second
    // shear's picture is never held whole.
    TImageBuffer dst = layoutLike(src, z.A, z.t);
    parallelFor(
        z.t, static_cast<std::size_t>(z.A + 2 * z.m) * CH,
        [&](std::int32_t y0, std::int32_t y1) {
            std::vector<std::uint8_t> line(lineBytes), prevLine(interpolate ? lineBytes : 0),
                curLine(interpolate ? lineBytes : 0);
            for (std::int32_t y = y0; y < y1; ++y) {
                shear2Row(y, line.data(), prevLine.data(), curLine.data());
                const double o = pos ? hs * y : hs * (z.t - y);
                const std::int32_t ro = roundEven(o);
                const std::int32_t s = ro - z.Q;
                const int a = roundEven((o - ro) * kOne);
                std::uint8_t* d = dst.scanline(y);
                fillMargins<CH>(d, z.A, z.m, s, fill);
                shearLine<CH>(line.data(), z.m, d, z.A, s, a, interpolate, fill);
            }
        },
        [&](std::int32_t done) { report(h + static_cast<double>(done) * (z.m + z.t) / z.t); });
    return dst;
}

// Byte picture (24-bit or 8-bit) by quarter turns and three shears.
TImageBuffer rotateBytes(const TImageBuffer& src, double angle, bool interpolate, const std::uint8_t* fill,
                         const ProgressFn& progress) {
    // fmod keeps the sign of the angle, as the integer remainder would, without overflow.
    double c = std::fmod(std::trunc(angle * 1000), 360000.0) / 1000;
    // The source itself when no quarter turn is needed: no copy of it.
    TImageBuffer turned;
    const TImageBuffer* cur = &src;
    while (c > 45) {
        turned = quarterTurn(*cur, true);
        cur = &turned;
        c -= 90;
    }
    while (c < -45) {
        turned = quarterTurn(*cur, false);
        cur = &turned;
        c += 90;
    }
    if (c == 0 || cur->empty()) {
        TImageBuffer out = cur == &turned ? std::move(turned) : src;
        out.removeAlpha();
        return out;
    }
    return channelsOf(*cur) == 3 ? shearRotate<3>(*cur, c, interpolate, fill, progress)
                                 : shearRotate<1>(*cur, c, interpolate, fill, progress);
}

// Nearest-neighbour rotation of a 1-bit picture, or of an 8-bit one (the
// alpha channel of a 1-bit picture) by the same steps.
template <typename Set>
void nearestRotate(std::int32_t w, std::int32_t h, std::int32_t nw, std::int32_t nh, double cs, double sn, Set set,
                   const ProgressFn& progress) {
    const double cx = nw / 2.0 - 0.5, cy = nh / 2.0 - 0.5;
    const double sx0 = w / 2.0 - 0.5, sy0 = h / 2.0 - 0.5;
    std::vector<std::int32_t> colDx(static_cast<std::size_t>(nw)), rowDx(static_cast<std::size_t>(nw));
    for (std::int32_t x = 0; x < nw; ++x) {
        const double dx = x - cx;
        colDx[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(cs * dx);
        rowDx[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(-sn * dx);
    }
    // Rows are independent; a 1-bit row is whole bytes of its own.
    parallelFor(
        nh, static_cast<std::size_t>(nw),
        [&](std::int32_t y0, std::int32_t y1) {
            for (std::int32_t y = y0; y < y1; ++y) {
                const double dy = y - cy;
                const auto col0 = static_cast<std::int32_t>(sx0 + sn * dy);
                const auto row0 = static_cast<std::int32_t>(sy0 + cs * dy);
                for (std::int32_t x = 0; x < nw; ++x) {
                    const std::int32_t sx = col0 + colDx[static_cast<std::size_t>(x)];
                    const std::int32_t sy = row0 + rowDx[static_cast<std::size_t>(x)];
                    set(x, y, sx >= 0 && sx < w && sy >= 0 && sy < h, sx, sy);
                }
            }
        },
        [&](std::int32_t done) {
            if (progress) progress(progressPercent(done - 1, 0, nh));
        });
}

struct NearestGeometry {
    std::int32_t nw, nh;
    double cs, sn;
};

NearestGeometry nearestGeometry(std::int32_t w, std::int32_t h, double angle) {
    const double b = -angle * std::numbers::pi / 180;
    const double cs = std::trunc(std::cos(b) * 10000) / 10000;
    const double sn = std::trunc(std::sin(b) * 10000) / 10000;
    // At least one pixel: a tiny picture turned by a small angle would vanish.
    const auto nw = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::abs(w * cs) + std::abs(h * sn)));
    const auto nh = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::abs(sn * w) + std::abs(cs * h)));
    return {nw, nh, cs, sn};
}

enum class Exact { None, Ccw, Cw, Half };
Exact exactTurn(double angle) {
    if (angle == 90) return Exact::Ccw;
    if (angle == -90 || angle == 270) return Exact::Cw;
    if (angle == 180 || angle == -180) return Exact::Half;
    return Exact::None;
}

TImageBuffer rotateBits(const TImageBuffer& src, double angle, bool fillBit, const ProgressFn& progress) {
    const std::int32_t w = src.width(), h = src.height();
    const Exact e = exactTurn(angle);
    if (e != Exact::None) {
        const bool half = e == Exact::Half;
        TImageBuffer dst(half ? w : h, half ? h : w, PixelFormat::Bw1);
        for (std::int32_t y = 0; y < dst.height(); ++y)
            for (std::int32_t x = 0; x < dst.width(); ++x) {
                bool v;
                if (e == Exact::Ccw) v = src.bit(w - 1 - y, x);
                else if (e == Exact::Cw) v = src.bit(y, h - 1 - x);
                else v = src.bit(w - 1 - x, h - 1 - y);
                dst.setBit(x, y, v);
            }
        return dst;
    }
    const NearestGeometry g = nearestGeometry(w, h, angle);
    TImageBuffer dst(g.nw, g.nh, PixelFormat::Bw1);
    nearestRotate(
        w, h, g.nw, g.nh, g.cs, g.sn,
        [&](std::int32_t x, std::int32_t y, bool inside, std::int32_t sx, std::int32_t sy) {
            dst.setBit(x, y, inside ? src.bit(sx, sy) : fillBit);
        },
        progress);
    return dst;
}

// The alpha channel of a 1-bit picture, by the same nearest-neighbour steps.
TImageBuffer rotateAlphaNearest(const TImageBuffer& a, double angle) {
    const std::int32_t w = a.width(), h = a.height();
    const Exact e = exactTurn(angle);
    if (e == Exact::Ccw) return quarterTurn(a, true);
    if (e == Exact::Cw) return quarterTurn(a, false);
    if (e == Exact::Half) return quarterTurn(quarterTurn(a, true), true);
    const NearestGeometry g = nearestGeometry(w, h, angle);
    TImageBuffer dst(g.nw, g.nh, PixelFormat::Gray8);
    nearestRotate(
        w, h, g.nw, g.nh, g.cs, g.sn,
        [&](std::int32_t x, std::int32_t y, bool inside, std::int32_t sx, std::int32_t sy) {
            dst.scanline(y)[x] = inside ? a.scanline(sy)[sx] : 0;
        },
        {});
    return dst;
}

}  // namespace

namespace detail {

void shearBlendScalar(const std::uint8_t* prev, const std::uint8_t* cur, std::uint8_t* out, std::size_t n, int a,
                      int b) {
    for (std::size_t j = 0; j < n; ++j) {
        const int v = (a * prev[j] + b * cur[j] + kHalf) >> 12;
        out[j] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
}

void shearBlendSimd(const std::uint8_t* prev, const std::uint8_t* cur, std::uint8_t* out, std::size_t n, int a,
                    int b) {
    std::size_t j = 0;
#if defined(__SSE2__)
    // Byte pairs (prev, cur) as 16-bit lanes against the weights (a, b): one
    // multiply-add per four bytes; both weights fit 16 bits.
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi32(packShearWeights(a, b));
    const __m128i half = _mm_set1_epi32(kHalf);
    for (; j + 16 <= n; j += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + j));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + j));
        const __m128i plo = _mm_unpacklo_epi8(p, zero), phi = _mm_unpackhi_epi8(p, zero);
        const __m128i clo = _mm_unpacklo_epi8(c, zero), chi = _mm_unpackhi_epi8(c, zero);
        auto part = [&](__m128i pairs) { return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, w), half), 12); };
        const __m128i r0 = part(_mm_unpacklo_epi16(plo, clo));
        const __m128i r1 = part(_mm_unpackhi_epi16(plo, clo));
        const __m128i r2 = part(_mm_unpacklo_epi16(phi, chi));
        const __m128i r3 = part(_mm_unpackhi_epi16(phi, chi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                         _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
    }
#endif
    shearBlendScalar(prev + j, cur + j, out + j, n - j, a, b);
}

void shearBlendWeightsScalar(const std::uint8_t* prev, const std::uint8_t* cur, std::uint8_t* out, std::size_t n,
                             const std::int32_t* packed) {
    for (std::size_t j = 0; j < n; ++j) {
        const int a = static_cast<std::int16_t>(packed[j] & 0xffff);
        const int b = static_cast<std::int16_t>(static_cast<std::uint32_t>(packed[j]) >> 16);
        const int v = (a * prev[j] + b * cur[j] + kHalf) >> 12;
        out[j] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
}

void shearBlendWeightsSimd(const std::uint8_t* prev, const std::uint8_t* cur, std::uint8_t* out, std::size_t n,
                           const std::int32_t* packed) {
    std::size_t j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(kHalf);
    auto part = [&](__m128i pairs, std::size_t at) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + at));
        return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, w), half), 12);
    };
    for (; j + 16 <= n; j += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + j));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + j));
        const __m128i plo = _mm_unpacklo_epi8(p, zero), phi = _mm_unpackhi_epi8(p, zero);
        const __m128i clo = _mm_unpacklo_epi8(c, zero), chi = _mm_unpackhi_epi8(c, zero);
        const __m128i r0 = part(_mm_unpacklo_epi16(plo, clo), j);
        const __m128i r1 = part(_mm_unpackhi_epi16(plo, clo), j + 4);
        const __m128i r2 = part(_mm_unpacklo_epi16(phi, chi), j + 8);
        const __m128i r3 = part(_mm_unpackhi_epi16(phi, chi), j + 12);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                         _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
    }
#endif
    shearBlendWeightsScalar(prev + j, cur + j, out + j, n - j, packed + j);
}

}  // namespace detail

ShearSizes shearSizes(std::int32_t w, std::int32_t h, double c) {
    const double theta = c * std::numbers::pi / 180;
    const double hs = std::abs(std::sin(theta / 2) / std::cos(theta / 2));
    const double ls = std::abs(std::sin(theta));
    ShearSizes z{};
    z.m = roundEven(h * hs + w + 1);
    z.P = roundEven(h + ls * z.m + 1);
    z.u = roundEven(ls * (z.m - w));
    z.t = roundEven(z.P - 2.0 * z.u);
    z.Q = roundEven(hs * (z.P - h - z.u));
    z.A = roundEven(z.m + hs * z.t + 1 - 2.0 * z.Q);
    return z;
}

TImageBuffer rotatePicture(const TImageBuffer& src, double angle, bool interpolate, TColor fill,
                           const ProgressFn& progress) {
    if (src.empty() || angle == 0) return src;
    if (!std::isfinite(angle)) throw ImageError("rotate: the angle is not a finite number");
    const Rgb rgb = resolveColor(fill);
    TImageBuffer out;
    if (src.format() == PixelFormat::Rgb24) {
        const std::uint8_t px[3] = {rgb.b, rgb.g, rgb.r};
        out = rotateBytes(src, angle, interpolate, px, progress);
        if (const TImageBuffer* a = src.alphaChannel()) {
            const std::uint8_t zero = 0;
            out.setAlpha(rotateBytes(*a, angle, interpolate, &zero, {}));
        }
    } else if (src.format() == PixelFormat::Bw1) {
        const bool fillBit = rgb.r && rgb.g && rgb.b;
        out = rotateBits(src, angle, fillBit, progress);
        if (const TImageBuffer* a = src.alphaChannel()) out.setAlpha(rotateAlphaNearest(*a, angle));
    } else {
        return src;
    }
    out.dpiX = src.dpiX;
    out.dpiY = src.dpiY;
    return out;
}

}  // namespace vtl
