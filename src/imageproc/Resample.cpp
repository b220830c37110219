#include "imageproc/Resample.h"

#include "core/ImageError.h"
#include "core/ThreadPool.h"
#include "imageproc/ResampleDetail.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <strings.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vtl {
namespace {

constexpr const char* kFilterNames[kResampleFilterCount] = {"None",    "Triangle", "Hermite",    "Bell",
                                                            "BSpline", "Lanczos3", "Mitchell",   "Nearest",
                                                            "Linear",  "FastLinear", "Bilinear", "Bicubic"};

// Fixed point of the linear methods: fractions in 1/131072.
constexpr int kFracBits = 17;
constexpr double kFracOne = 131072.0;

std::uint8_t clampByte(long long v) { return static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 255)); }

int channelsOf(const TImageBuffer& b) { return b.format() == PixelFormat::Rgb24 ? 3 : 1; }

// A 1-bit picture as one 8-bit channel, bits read as 0 and 255.
TImageBuffer bitsToGray(const TImageBuffer& src) {
    TImageBuffer g(src.width(), src.height(), PixelFormat::Gray8);
    for (std::int32_t y = 0; y < src.height(); ++y) {
        const std::uint8_t* s = src.scanline(y);
        std::uint8_t* d = g.scanline(y);
        for (std::int32_t x = 0; x < src.width(); ++x) d[x] = (s[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
    }
    return g;
}

TImageBuffer grayToRgb(const TImageBuffer& g) {
    TImageBuffer out(g.width(), g.height(), PixelFormat::Rgb24);
    for (std::int32_t y = 0; y < g.height(); ++y) {
        const std::uint8_t* s = g.scanline(y);
        std::uint8_t* d = out.scanline(y);
        for (std::int32_t x = 0; x < g.width(); ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
    }
    return out;
}

TImageBuffer sameLayout(std::int32_t w, std::int32_t h, int ch) {
    return TImageBuffer(w, h, ch == 3 ? PixelFormat::Rgb24 : PixelFormat::Gray8);
}

// ---- two-pass kernel method (filters 1 to 8) ----

template <int CH>
void horizontalRow(const std::uint8_t* src, std::uint8_t* dst, const detail::Contributors& c) {
    const std::int32_t n = c.count();
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t b = c.start[i], e = c.start[i + 1];
        int s[CH] = {};
        for (std::int32_t k = b; k < e; ++k) {
            const std::uint8_t* p = src + static_cast<std::size_t>(c.index[k]) * CH;
            const int w = c.weight[k];
            for (int ch = 0; ch < CH; ++ch) s[ch] += w * p[ch];
        }
        const int div = c.weightSum[i] ? c.weightSum[i] : 256;
        for (int ch = 0; ch < CH; ++ch) dst[i * CH + ch] = clampByte(s[ch] / div);
    }
}

// Destination rows per band of the kernel method, aiming at about this many
// source rows per band.
constexpr std::int32_t kBandSourceRows = 192;
// Source rows copied and filtered along the rows at a time.
constexpr std::int32_t kSourceChunkRows = 256;

// The kernel method (filters 1 to 8) over a source's rows in order, a band of
// result rows at a time: the source rows a band needs are filtered along the
// rows once each into a ring, then down the columns. Neither the source nor a
// full-height work picture is held; the rows of a band are shared across the
// threads. A 24-bit source (3 channels) or an 8-bit one (1).
class KernelResampler {
public:
    KernelResampler(RowSource& src, std::int32_t w2, std::int32_t h2, TResampleFilter f)
        : src_(src), ch_(src.format() == PixelFormat::Rgb24 ? 3 : 1), w_(src.width()), h_(src.height()), w2_(w2),
          h2_(h2) {
        n_ = static_cast<std::size_t>(w2) * static_cast<std::size_t>(ch_);
        if (w_ < 2 && h_ < 2) {
            // A single pixel has nothing to interpolate between: it covers the result.
            const std::uint8_t* p = src.row(0);
            pixel_.assign(p, p + ch_);
            return;
        }
        cx_ = detail::buildContributors(w_, w2, f);
        cy_ = detail::buildContributors(h_, h2, f);
        if (ch_ == 3) taps_ = detail::pairTaps(cx_);
        bandRows_ = std::clamp<std::int32_t>(static_cast<std::int32_t>(static_cast<std::int64_t>(kBandSourceRows) * h2 / h_),
                                             8, 1024);
        // One spare byte per row: the SIMD pass reads and writes 4 bytes per pixel.
        srcStride_ = static_cast<std::size_t>(w_) * static_cast<std::size_t>(ch_) + 4;
        stride_ = n_ + 4;
        // The source rows of each band. Mirrored edges let a band reach back
        // before the rows its predecessors needed, so the ring holds, at each
        // band, from the lowest row any later band needs to the highest row
        // filtered so far.
        const std::int32_t bands = (h2 + bandRows_ - 1) / bandRows_;
        lo_.assign(static_cast<std::size_t>(bands), -1);
        hi_.assign(static_cast<std::size_t>(bands), -1);
        for (std::int32_t b = 0; b < bands; ++b) {
            const std::int32_t j0 = b * bandRows_, j1 = std::min(h2, j0 + bandRows_);
            const auto first = cy_.index.begin() + cy_.start[j0], last = cy_.index.begin() + cy_.start[j1];
            if (first == last) continue;
            lo_[static_cast<std::size_t>(b)] = *std::min_element(first, last);
            hi_[static_cast<std::size_t>(b)] = *std::max_element(first, last);
        }
        std::int32_t lowest = h_, needed = 0;
        std::vector<std::int32_t> lowestFrom(static_cast<std::size_t>(bands));
        for (std::int32_t b = bands - 1; b >= 0; --b) {
            if (lo_[static_cast<std::size_t>(b)] >= 0) lowest = std::min(lowest, lo_[static_cast<std::size_t>(b)]);
            lowestFrom[static_cast<std::size_t>(b)] = lowest;
        }
        std::int32_t filtered = 0;
        for (std::int32_t b = 0; b < bands; ++b) {
            filtered = std::max(filtered, hi_[static_cast<std::size_t>(b)] + 1);
            needed = std::max(needed, filtered - lowestFrom[static_cast<std::size_t>(b)]);
        }
        ringRows_ = std::max<std::int32_t>(needed, 1);
        ring_ = PixelStorage(static_cast<std::size_t>(ringRows_) * stride_);
        staging_ = PixelStorage(static_cast<std::size_t>(std::min(kSourceChunkRows, h_)) * srcStride_);
    }

    std::int32_t width() const { return w2_; }
    std::int32_t height() const { return h2_; }
    std::int32_t bandRows() const { return pixel_.empty() ? bandRows_ : h2_; }

    // Makes the result rows [j0, j1), j0 where the last call ended, a band
    // boundary, each into out(j).
    void make(std::int32_t j0, std::int32_t j1, const std::function<std::uint8_t*(std::int32_t)>& out,
              const ProgressFn& progress = {}) {
        if (!pixel_.empty()) {
            for (std::int32_t j = j0; j < j1; ++j) {
                std::uint8_t* d = out(j);
                for (std::int32_t x = 0; x < w2_; ++x) std::memcpy(d + static_cast<std::size_t>(x) * ch_, pixel_.data(), pixel_.size());
            }
            return;
        }
        for (std::int32_t b0 = j0; b0 < j1; b0 += bandRows_) {
            makeBand(b0 / bandRows_, out);
            if (progress) progress(progressPercent(std::min(j1, b0 + bandRows_) - 1, 0, h2_));
        }
    }

private:
    std::uint8_t* ringRow(std::int32_t y) { return ring_.data() + static_cast<std::size_t>(y % ringRows_) * stride_; }

    // Source rows up to `upTo` filtered along the rows into the ring.
    void filterUpTo(std::int32_t upTo) {
        while (done_ < upTo) {
            const std::int32_t r0 = done_, count = std::min(kSourceChunkRows, upTo - done_);
            const bool direct = ch_ == 1 && src_.rowsStay();
            std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(count));
            for (std::int32_t i = 0; i < count; ++i) {
                const std::uint8_t* p = src_.row(r0 + i);
                if (!direct) {
                    std::uint8_t* copy = staging_.data() + static_cast<std::size_t>(i) * srcStride_;
                    std::memcpy(copy, p, static_cast<std::size_t>(w_) * static_cast<std::size_t>(ch_));
                    p = copy;
                }
                rows[static_cast<std::size_t>(i)] = p;
            }
            parallelFor(count, n_, [&](std::int32_t i0, std::int32_t i1) {
                for (std::int32_t i = i0; i < i1; ++i) {
                    std::uint8_t* d = ringRow(r0 + i);
                    if (ch_ == 3) detail::horizontalRowSimd(rows[static_cast<std::size_t>(i)], d, taps_);
                    else horizontalRow<1>(rows[static_cast<std::size_t>(i)], d, cx_);
                }
            });
            done_ += count;
        }
    }

    void makeBand(std::int32_t b, const std::function<std::uint8_t*(std::int32_t)>& out) {
        const std::int32_t j0 = b * bandRows_, j1 = std::min(h2_, j0 + bandRows_);
        if (hi_[static_cast<std::size_t>(b)] < 0) {
            for (std::int32_t j = j0; j < j1; ++j) std::memset(out(j), 0, n_);  // no source row weighs in
            return;
        }
        filterUpTo(hi_[static_cast<std::size_t>(b)] + 1);
        parallelFor(j1 - j0, n_ * 4, [&](std::int32_t r0, std::int32_t r1) {
            std::vector<const std::uint8_t*> rows;
            for (std::int32_t j = j0 + r0; j < j0 + r1; ++j) {
                const std::int32_t kb = cy_.start[j], ke = cy_.start[j + 1];
                rows.clear();
                for (std::int32_t k = kb; k < ke; ++k) rows.push_back(ringRow(cy_.index[k]));
                const std::int32_t div = cy_.weightSum[j] ? cy_.weightSum[j] : 256;
                detail::verticalRowSimd(rows.data(), cy_.weight.data() + kb, ke - kb, div, out(j), n_);
            }
        });
    }

    RowSource& src_;
    const int ch_;
    const std::int32_t w_, h_, w2_, h2_;
    std::size_t n_ = 0, srcStride_ = 0, stride_ = 0;
    std::vector<std::uint8_t> pixel_;
    detail::Contributors cx_, cy_;
    detail::HorizontalTaps taps_;
    std::int32_t bandRows_ = 0, ringRows_ = 0, done_ = 0;
    std::vector<std::int32_t> lo_, hi_;
    PixelStorage ring_, staging_;
};

TImageBuffer kernelResample(const TImageBuffer& src, std::int32_t w2, std::int32_t h2, TResampleFilter f,
                            const ProgressFn& progress) {
    TImageBuffer dst = sameLayout(w2, h2, channelsOf(src));
    PictureRows rows(src);
    KernelResampler r(rows, w2, h2, f);
    r.make(0, h2, [&](std::int32_t j) { return dst.scanline(j); }, progress);
    return dst;
}

// ---- FastLinear (filter 9, and the alpha channel of filters 0, 9 to 11) ----

TImageBuffer fastLinear(const TImageBuffer& src, std::int32_t w2, std::int32_t h2, const ProgressFn& progress) {
    const int ch = channelsOf(src);
    const std::int32_t w = src.width(), h = src.height();
    const double sx = static_cast<double>(w2) / w, sy = static_cast<double>(h2) / h;
    if (sx == 1.0 && sy == 1.0) return src;
    const double total = h + h2 + 0.5;

    struct Col {
        std::int32_t x0, x1, f;
    };
    std::vector<Col> cols(static_cast<std::size_t>(w2));
    for (std::int32_t i = 0; i < w2; ++i) {
        const double p = i / sx;
        const auto x0 = static_cast<std::int32_t>(p);
        const auto f = static_cast<std::int32_t>((p - x0) * kFracOne);
        auto x1 = static_cast<std::int32_t>(std::min(i + 1, w2 - 1) / sx + 0.0000000001);
        // An unchanged axis keeps its pixels; the averaging rule would blend
        // each pixel with its right neighbour.
        if (sx == 1.0) x1 = x0;
        cols[static_cast<std::size_t>(i)] = {std::min(x0, w - 1), std::clamp(x1, x0, w - 1), f};
    }
    TImageBuffer work = sameLayout(w2, h, ch);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* s = src.scanline(y);
        std::uint8_t* d = work.scanline(y);
        for (std::int32_t i = 0; i < w2; ++i) {
            const Col& c = cols[static_cast<std::size_t>(i)];
            for (int k = 0; k < ch; ++k) {
                int v;
                if (sx > 1.0) {
                    const int a = s[c.x0 * ch + k];
                    const int b = s[std::min(c.x0 + 1, w - 1) * ch + k];
                    v = a + (b - a) * c.f / 131072;
                } else {
                    int sum = 0;
                    for (std::int32_t x = c.x0; x <= c.x1; ++x) sum += s[x * ch + k];
                    v = sum / (c.x1 - c.x0 + 1);
                }
                d[i * ch + k] = clampByte(v);
            }
        }
        if (progress) progress(static_cast<int>(y * 100 / total));
    }
    TImageBuffer dst = sameLayout(w2, h2, ch);
    const std::size_t n = static_cast<std::size_t>(w2) * ch;
    std::vector<int> acc(n);
    for (std::int32_t j = 0; j < h2; ++j) {
        std::uint8_t* d = dst.scanline(j);
        if (sy > 1.0) {
            const double p = j / sy;
            const auto y0 = std::min(static_cast<std::int32_t>(p), h - 1);
            const auto f = static_cast<int>((p - static_cast<std::int32_t>(p)) * kFracOne);
            const std::int32_t y1 = y0 + 1 < h ? y0 + 1 : y0;
            const std::uint8_t* a = work.scanline(y0);
            const std::uint8_t* b = work.scanline(y1);
            for (std::size_t x = 0; x < n; ++x) d[x] = clampByte(a[x] + (b[x] - a[x]) * f / 131072);
        } else {
            auto y0 = std::min(static_cast<std::int32_t>(j / sy), h - 1);
            auto y1 = std::clamp(static_cast<std::int32_t>(std::min(j + 1, h2 - 1) / sy), y0, h - 1);
            if (sy == 1.0) y1 = y0;
            std::fill(acc.begin(), acc.end(), 0);
            for (std::int32_t y = y0; y <= y1; ++y) {
                const std::uint8_t* r = work.scanline(y);
                for (std::size_t x = 0; x < n; ++x) acc[x] += r[x];
            }
            const int cnt = y1 - y0 + 1;
            for (std::size_t x = 0; x < n; ++x) d[x] = clampByte(acc[x] / cnt);
        }
        if (progress) progress(static_cast<int>((h + j) * 100 / total));
    }
    return dst;
}

// ---- 1-bit pictures with filters 9 to 11: linear when enlarging, box when shrinking ----

TImageBuffer bwLinear(const TImageBuffer& g, std::int32_t w2, std::int32_t h2, const ProgressFn& progress) {
    const std::int32_t w = g.width(), h = g.height();
    const double sx = static_cast<double>(w2) / w, sy = static_cast<double>(h2) / h;
    if (sx == 1.0 && sy == 1.0) return g;
    struct Tap {
        std::int32_t x0, x1, f;
    };
    auto taps = [](std::int32_t n, std::int32_t n2, double s) {
        std::vector<Tap> t(static_cast<std::size_t>(n2));
        for (std::int32_t i = 0; i < n2; ++i) {
            const double p = i / s;
            const auto x0 = std::min(static_cast<std::int32_t>(p), n - 1);
            const auto f = static_cast<std::int32_t>((p - static_cast<std::int32_t>(p)) * kFracOne);
            t[static_cast<std::size_t>(i)] = {x0, std::min(x0 + 1, n - 1), f};
        }
        return t;
    };
    const auto tx = taps(w, w2, sx);
    const auto ty = taps(h, h2, sy);
    TImageBuffer work(w2, h, PixelFormat::Gray8);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* s = g.scanline(y);
        std::uint8_t* d = work.scanline(y);
        for (std::int32_t i = 0; i < w2; ++i) {
            const Tap& t = tx[static_cast<std::size_t>(i)];
            const int a = s[t.x0], b = s[t.x1];
            d[i] = clampByte(a + ((t.f * (b - a)) >> kFracBits));
        }
    }
    TImageBuffer dst(w2, h2, PixelFormat::Gray8);
    for (std::int32_t j = 0; j < h2; ++j) {
        const Tap& t = ty[static_cast<std::size_t>(j)];
        const std::uint8_t* a = work.scanline(t.x0);
        const std::uint8_t* b = work.scanline(t.x1);
        std::uint8_t* d = dst.scanline(j);
        for (std::int32_t i = 0; i < w2; ++i) d[i] = clampByte(a[i] + ((t.f * (b[i] - a[i])) >> kFracBits));
        if (progress) progress(static_cast<int>((j + 1) * 100.0 / h2));
    }
    return dst;
}

TImageBuffer bwBox(const TImageBuffer& g, std::int32_t w2, std::int32_t h2, const ProgressFn& progress) {
    const std::int32_t w = g.width(), h = g.height();
    const double rx = static_cast<double>(w) / w2, ry = static_cast<double>(h) / h2;
    std::vector<std::int32_t> c0(static_cast<std::size_t>(w2)), c1(static_cast<std::size_t>(w2));
    for (std::int32_t j = 0; j < w2; ++j) {
        c0[static_cast<std::size_t>(j)] = std::clamp(static_cast<std::int32_t>(rx * j - rx / 2), 0, w - 1);
        c1[static_cast<std::size_t>(j)] = std::clamp(static_cast<std::int32_t>(rx / 2 + rx * j), 0, w - 1);
    }
    TImageBuffer dst(w2, h2, PixelFormat::Gray8);
    std::vector<std::int64_t> colSum(static_cast<std::size_t>(w));
    for (std::int32_t i = 0; i < h2; ++i) {
        const std::int32_t r0 = std::clamp(static_cast<std::int32_t>(ry * i - ry / 2), 0, h - 1);
        const std::int32_t r1 =
            std::max(r0, std::clamp(static_cast<std::int32_t>(std::trunc(ry) / 2 + ry * i), 0, h - 1));
        std::fill(colSum.begin(), colSum.end(), 0);
        for (std::int32_t y = r0; y <= r1; ++y) {
            const std::uint8_t* s = g.scanline(y);
            for (std::int32_t x = 0; x < w; ++x) colSum[static_cast<std::size_t>(x)] += s[x] ? 1 : 0;
        }
        std::uint8_t* d = dst.scanline(i);
        for (std::int32_t j = 0; j < w2; ++j) {
            const std::int32_t a = c0[static_cast<std::size_t>(j)];
            const std::int32_t b = std::max(a, c1[static_cast<std::size_t>(j)]);
            std::int64_t set = 0;
            for (std::int32_t x = a; x <= b; ++x) set += colSum[static_cast<std::size_t>(x)];
            const std::int64_t pixels = static_cast<std::int64_t>(b - a + 1) * (r1 - r0 + 1);
            d[j] = clampByte(255 * set / pixels);
        }
        if (progress) progress(static_cast<int>((i + 1) * 100.0 / h2));
    }
    return dst;
}

// ---- area method (filters 10 and 11 on 24-bit pictures) ----

struct AreaCell {
    std::int32_t src;
    std::int32_t dst;
    double weight;
    double frac;  // where the sample is taken inside the source pixel
};

// Cuts one axis at every source and every destination boundary.
std::vector<AreaCell> areaCells(std::int32_t srcLen, std::int32_t dstLen, double r) {
    constexpr double kTolerance = 0.0001;
    std::vector<AreaCell> cells;
    cells.reserve(static_cast<std::size_t>(srcLen) + static_cast<std::size_t>(dstLen) + 1);
    std::int32_t si = 0, di = 0;
    double pos = 0;
    while (di < dstLen) {
        const double nextSrc = si + 1.0;
        const double nextDst = (di + 1) * r;
        if (nextDst < nextSrc + kTolerance || si >= srcLen - 1) {
            const bool endsSrc = nextDst >= nextSrc;
            cells.push_back({si, di, std::max(0.0, nextDst - pos), endsSrc ? 1.0 : nextDst - si});
            pos = nextDst;
            ++di;
            if (endsSrc && si < srcLen - 1) ++si;
        } else {
            cells.push_back({si, di, nextSrc - pos, 1.0});
            pos = nextSrc;
            ++si;
        }
    }
    return cells;
}

// Cell widths and cubic weights carry rounding noise of about 1e-13; without
// this allowance truncation would turn an exact 3 into 2.
constexpr double kTruncSlack = 1e-6;

double cubicWeight(double d) {
    d = std::abs(d);
    if (d <= 1) return d * d * d - 2 * d * d + 1;
    if (d < 2) return -d * d * d + 5 * d * d - 8 * d + 4;
    return 0;
}

TImageBuffer areaResample(const TImageBuffer& src, std::int32_t w2, std::int32_t h2, bool cubic,
                          const ProgressFn& progress) {
    const int ch = channelsOf(src);
    const std::int32_t w = src.width(), h = src.height();
    const double rx = static_cast<double>(w) / w2, ry = static_cast<double>(h) / h2;
    const bool sampleX = rx < 1, sampleY = ry < 1;
    const auto cx = areaCells(w, w2, rx);
    const auto cy = areaCells(h, h2, ry);
    TImageBuffer dst = sameLayout(w2, h2, ch);
    const std::size_t n = static_cast<std::size_t>(w2) * ch;
    std::vector<double> acc(n, 0.0);
    const double norm = 1.0 / (rx * ry);

    auto px = [&](std::int32_t x, std::int32_t y, int k) -> double {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return src.scanline(y)[x * ch + k];
    };
    // Horizontal sample of row y at fraction fx beyond column x.
    auto hsample = [&](std::int32_t x, std::int32_t y, double fx, int k) -> double {
        if (!sampleX) return px(x, y, k);
        if (!cubic) return (1 - fx) * px(x, y, k) + fx * px(x + 1, y, k);
        const double v = cubicWeight(1 + fx) * px(x - 1, y, k) + cubicWeight(fx) * px(x, y, k) +
                         cubicWeight(1 - fx) * px(x + 1, y, k) + cubicWeight(2 - fx) * px(x + 2, y, k);
        return std::clamp(v, 0.0, 255.0);
    };
    auto sample = [&](std::int32_t x, std::int32_t y, double fx, double fy, int k) -> double {
        if (!sampleY) return hsample(x, y, fx, k);
        if (!cubic) return (1 - fy) * hsample(x, y, fx, k) + fy * hsample(x, y + 1, fx, k);
        auto row = [&](std::int32_t yy) {
            const double v = hsample(x, yy, fx, k);
            return sampleX ? std::trunc(v + kTruncSlack) : v;  // rows are combined as integers
        };
        const double v = cubicWeight(1 + fy) * row(y - 1) + cubicWeight(fy) * row(y) + cubicWeight(1 - fy) * row(y + 1) +
                         cubicWeight(2 - fy) * row(y + 2);
        return std::clamp(v, 0.0, 255.0);
    };

    std::size_t yi = 0;
    for (std::int32_t j = 0; j < h2; ++j) {
        for (; yi < cy.size() && cy[yi].dst == j; ++yi) {
            const AreaCell& vy = cy[yi];
            for (const AreaCell& vx : cx) {
                const double wgt = vx.weight * vy.weight;
                if (wgt == 0) continue;
                double* a = acc.data() + static_cast<std::size_t>(vx.dst) * ch;
                for (int k = 0; k < ch; ++k) a[k] += wgt * sample(vx.src, vy.src, vx.frac, vy.frac, k);
            }
        }
        std::uint8_t* d = dst.scanline(j);
        for (std::size_t x = 0; x < n; ++x) {
            d[x] = clampByte(static_cast<long long>(acc[x] * norm + kTruncSlack));
            acc[x] = 0;
        }
        if (progress) progress(static_cast<int>((j + 1.0) / h2 * 100));
    }
    return dst;
}

}  // namespace

namespace detail {

double kernelSupport(TResampleFilter f) {
    switch (f) {
    case rfBell: return 1.5;
    case rfBSpline:
    case rfMitchell: return 2.0;
    case rfLanczos3: return 3.0;
    default: return 1.0;
    }
}

double kernelValue(TResampleFilter f, double x) {
    const double d = std::abs(x);
    switch (f) {
    case rfTriangle: return d < 1 ? 1 - d : 0;
    case rfHermite: return d < 1 ? (2 * d - 3) * d * d + 1 : 0;
    case rfBell:
        if (d < 0.5) return 0.75 - d * d;
        if (d < 1.5) return 0.5 * (d - 1.5) * (d - 1.5);
        return 0;
    case rfBSpline:
        if (d < 1) return 0.5 * d * d * d - d * d + 2.0 / 3.0;
        if (d < 2) return (2 - d) * (2 - d) * (2 - d) / 6;
        return 0;
    case rfLanczos3: {
        if (d >= 3) return 0;
        auto sinc = [](double v) {
            if (v == 0) return 1.0;
            v *= std::numbers::pi;
            return std::sin(v) / v;
        };
        return sinc(x) * sinc(x / 3);
    }
    case rfMitchell:
        if (d < 1) return (7 * d * d * d - 12 * d * d + 16.0 / 3.0) / 6;
        if (d < 2) return (-7.0 / 3.0 * d * d * d + 12 * d * d - 20 * d + 32.0 / 3.0) / 6;
        return 0;
    case rfNearest: return (x > -0.5 && x <= 0.5) ? 1 : 0;
    case rfLinear:
        if (x >= 0 && x < 1) return 1 - x;
        if (x >= -1 && x < 0) return 1 + x;
        return 0;
    default: return 0;
    }
}

Contributors buildContributors(std::int32_t srcLen, std::int32_t dstLen, TResampleFilter f) {
    Contributors c;
    const double scale = (srcLen == 1 || dstLen == 1) ? static_cast<double>(dstLen) / srcLen
                                                      : static_cast<double>(dstLen - 1) / (srcLen - 1);
    const double support = kernelSupport(f);
    const double width = scale >= 1 ? support : support / scale;
    // Total of the finer weights: each stays within 16 bits for the SIMD pass.
    constexpr double kFineWeightSum = 4096;
    std::vector<double> raw;
    c.start.reserve(static_cast<std::size_t>(dstLen) + 1);
    c.weightSum.reserve(static_cast<std::size_t>(dstLen));
    for (std::int32_t i = 0; i < dstLen; ++i) {
        c.start.push_back(static_cast<std::int32_t>(c.index.size()));
        const double centre = i / scale;
        const auto lo = static_cast<std::int64_t>(std::floor(centre - width));
        const auto hi = static_cast<std::int64_t>(std::ceil(centre + width));
        raw.clear();
        double rawAbs = 0;
        bool any = false;
        for (std::int64_t j = lo; j <= hi; ++j) {
            const double wv = scale >= 1 ? kernelValue(f, centre - static_cast<double>(j)) * 256
                                         : kernelValue(f, (centre - static_cast<double>(j)) * scale) * 256 * scale;
            raw.push_back(wv);
            rawAbs += std::abs(wv);
            any = any || std::lrint(wv) != 0;
        }
        // Shrinking by more than about 1/512 rounds every weight to 0 and the
        // picture would come out black; such a list is weighted in finer steps
        // (the division by the weight sum makes the scale irrelevant).
        const double fine = (!any && rawAbs > 0) ? kFineWeightSum / rawAbs : 1.0;
        std::int32_t sum = 0;
        for (std::int64_t j = lo; j <= hi; ++j) {
            const auto wt = static_cast<std::int32_t>(std::lrint(raw[static_cast<std::size_t>(j - lo)] * fine));
            if (wt == 0) continue;
            // Mirrored at the edges, then clamped for sources too small to mirror into.
            std::int64_t k = j < 0 ? -j : (j >= srcLen ? 2 * static_cast<std::int64_t>(srcLen) - j - 1 : j);
            k = std::clamp<std::int64_t>(k, 0, srcLen - 1);
            c.index.push_back(static_cast<std::int32_t>(k));
            c.weight.push_back(wt);
            sum += wt;
        }
        c.weightSum.push_back(sum);
    }
    c.start.push_back(static_cast<std::int32_t>(c.index.size()));
    return c;
}

HorizontalTaps pairTaps(const Contributors& c) {
    HorizontalTaps t;
    const std::int32_t n = c.count();
    t.start.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 0; i < n; ++i) {
        t.start.push_back(static_cast<std::int32_t>(t.packed.size()));
        for (std::int32_t k = c.start[i]; k < c.start[i + 1]; k += 2) {
            const bool pair = k + 1 < c.start[i + 1];
            const std::int32_t w0 = c.weight[k], w1 = pair ? c.weight[k + 1] : 0;
            t.offset0.push_back(c.index[k] * 3);
            t.offset1.push_back(pair ? c.index[k + 1] * 3 : c.index[k] * 3);
            t.packed.push_back(static_cast<std::int32_t>((static_cast<std::uint32_t>(w0) & 0xffffu) |
                                                         (static_cast<std::uint32_t>(w1) << 16)));
        }
        t.div.push_back(c.weightSum[i] ? c.weightSum[i] : 256);
    }
    t.start.push_back(static_cast<std::int32_t>(t.packed.size()));
    return t;
}

void horizontalRowScalar(const std::uint8_t* src, std::uint8_t* out, const HorizontalTaps& t) {
    const std::int32_t n = t.count();
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t s[3] = {};
        for (std::int32_t p = t.start[i]; p < t.start[i + 1]; ++p) {
            const auto w0 = static_cast<std::int16_t>(t.packed[p] & 0xffff);
            const auto w1 = static_cast<std::int16_t>(static_cast<std::uint32_t>(t.packed[p]) >> 16);
            const std::uint8_t* a = src + t.offset0[p];
            const std::uint8_t* b = src + t.offset1[p];
            for (int ch = 0; ch < 3; ++ch) s[ch] += w0 * a[ch] + w1 * b[ch];
        }
        for (int ch = 0; ch < 3; ++ch) out[3 * i + ch] = clampByte(s[ch] / t.div[i]);
    }
}

void horizontalRowSimd(const std::uint8_t* src, std::uint8_t* out, const HorizontalTaps& t) {
#if defined(__SSE2__)
    // A pixel's three bytes and the next as 16-bit lanes, interleaved with the
    // pair's second pixel: one multiply-add gives two taps of all channels.
    // The quotient in double precision truncates as the integer division does.
    const __m128i zero = _mm_setzero_si128();
    const std::int32_t n = t.count();
    for (std::int32_t i = 0; i < n; ++i) {
        __m128i acc = zero;
        for (std::int32_t p = t.start[i]; p < t.start[i + 1]; ++p) {
            std::int32_t va, vb;
            std::memcpy(&va, src + t.offset0[p], 4);
            std::memcpy(&vb, src + t.offset1[p], 4);
            const __m128i x = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(va), _mm_cvtsi32_si128(vb)), zero);
            acc = _mm_add_epi32(acc, _mm_madd_epi16(x, _mm_set1_epi32(t.packed[p])));
        }
        const __m128d d = _mm_set1_pd(static_cast<double>(t.div[i]));
        const __m128d lo = _mm_div_pd(_mm_cvtepi32_pd(acc), d);
        const __m128d hi = _mm_div_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(acc, acc)), d);
        const __m128i q = _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
        const __m128i q16 = _mm_packs_epi32(q, q);
        const std::int32_t px = _mm_cvtsi128_si32(_mm_packus_epi16(q16, q16));
        std::memcpy(out + 3 * static_cast<std::size_t>(i), &px, 4);
    }
#else
    horizontalRowScalar(src, out, t);
#endif
}

void verticalRowScalar(const std::uint8_t* const* rows, const std::int32_t* weights, int taps, std::int32_t div,
                       std::uint8_t* out, std::size_t n) {
    for (std::size_t x = 0; x < n; ++x) {
        std::int32_t s = 0;
        for (int k = 0; k < taps; ++k) s += weights[k] * rows[k][x];
        out[x] = clampByte(s / div);
    }
}

void verticalRowSimd(const std::uint8_t* const* rows, const std::int32_t* weights, int taps, std::int32_t div,
                     std::uint8_t* out, std::size_t n) {
    std::size_t x = 0;
#if defined(__SSE2__)
    // 16 bytes at a time, two rows per multiply-add (weights fit 16 bits:
    // |kernel| <= 1 times 256). The quotient is taken in double precision,
    // which truncates exactly like the integer division for every result
    // that survives the clamp to 0..255.
    const __m128i zero = _mm_setzero_si128();
    const __m128d d = _mm_set1_pd(static_cast<double>(div));
    for (; x + 16 <= n; x += 16) {
        __m128i acc[4] = {zero, zero, zero, zero};
        for (int k = 0; k < taps; k += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x));
            const bool pair = k + 1 < taps;
            const __m128i b = pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + x)) : zero;
            const std::uint32_t wa = static_cast<std::uint16_t>(weights[k]);
            const std::uint32_t wb = pair ? static_cast<std::uint16_t>(weights[k + 1]) : 0u;
            const __m128i wp = _mm_set1_epi32(static_cast<int>(wa | (wb << 16)));
            const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
            const __m128i blo = _mm_unpacklo_epi8(b, zero), bhi = _mm_unpackhi_epi8(b, zero);
            acc[0] = _mm_add_epi32(acc[0], _mm_madd_epi16(_mm_unpacklo_epi16(alo, blo), wp));
            acc[1] = _mm_add_epi32(acc[1], _mm_madd_epi16(_mm_unpackhi_epi16(alo, blo), wp));
            acc[2] = _mm_add_epi32(acc[2], _mm_madd_epi16(_mm_unpacklo_epi16(ahi, bhi), wp));
            acc[3] = _mm_add_epi32(acc[3], _mm_madd_epi16(_mm_unpackhi_epi16(ahi, bhi), wp));
        }
        __m128i q[4];
        for (int i = 0; i < 4; ++i) {
            const __m128d lo = _mm_div_pd(_mm_cvtepi32_pd(acc[i]), d);
            const __m128d hi = _mm_div_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(acc[i], 0x4E)), d);
            q[i] = _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
        }
        const __m128i w16a = _mm_packs_epi32(q[0], q[1]);
        const __m128i w16b = _mm_packs_epi32(q[2], q[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(w16a, w16b));
    }
#endif
    if (x < n) {
        std::vector<const std::uint8_t*> tail(rows, rows + taps);
        for (auto& r : tail) r += x;
        verticalRowScalar(tail.data(), weights, taps, div, out + x, n - x);
    }
}

}  // namespace detail

const char* resampleFilterName(TResampleFilter f) {
    const int i = static_cast<int>(f);
    return i >= 0 && i < kResampleFilterCount ? kFilterNames[i] : "";
}

bool resampleFilterFromName(const char* name, TResampleFilter& out) {
    if (!name) return false;
    for (int i = 0; i < kResampleFilterCount; ++i) {
        if (strcasecmp(name, kFilterNames[i]) == 0) {
            out = static_cast<TResampleFilter>(i);
            return true;
        }
    }
    return false;
}

void stretchNearest(const TImageBuffer& src, TImageBuffer& dst) {
    if (src.empty() || dst.empty() || src.format() != dst.format()) return;
    const bool bw = src.format() == PixelFormat::Bw1;
    if (!bw && src.format() != PixelFormat::Rgb24) return;
    const double rx = static_cast<double>(src.width()) / dst.width();
    const double ry = static_cast<double>(src.height()) / dst.height();
    std::vector<std::int32_t> col(static_cast<std::size_t>(dst.width()));
    for (std::int32_t x = 0; x < dst.width(); ++x)
        col[static_cast<std::size_t>(x)] = std::min(static_cast<std::int32_t>(x * rx), src.width() - 1);
    for (std::int32_t y = 0; y < dst.height(); ++y) {
        const std::int32_t sy = std::min(static_cast<std::int32_t>(y * ry), src.height() - 1);
        const std::uint8_t* s = src.scanline(sy);
        std::uint8_t* d = dst.scanline(y);
        if (bw) {
            std::memset(d, 0, dst.rowBytes());
            for (std::int32_t x = 0; x < dst.width(); ++x) {
                const std::int32_t c = col[static_cast<std::size_t>(x)];
                if ((s[c >> 3] >> (7 - (c & 7))) & 1) d[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
            }
        } else {
            for (std::int32_t x = 0; x < dst.width(); ++x)
                std::memcpy(d + 3 * static_cast<std::size_t>(x), s + 3 * static_cast<std::size_t>(col[static_cast<std::size_t>(x)]), 3);
        }
    }
}

namespace {

void checkResample(std::int32_t newWidth, std::int32_t newHeight, TResampleFilter filter) {
    if (newWidth <= 0 || newHeight <= 0)
        throw ImageError("resample: the new size " + std::to_string(newWidth) + " x " + std::to_string(newHeight) +
                         " is not positive");
    if (static_cast<int>(filter) < 0 || static_cast<int>(filter) >= kResampleFilterCount)
        throw ImageError("resample: unknown filter " + std::to_string(static_cast<int>(filter)));
}

}  // namespace

TImageBuffer resamplePicture(const TImageBuffer& src, std::int32_t newWidth, std::int32_t newHeight,
                             TResampleFilter filter, const ProgressFn& progress) {
    checkResample(newWidth, newHeight, filter);
    const PixelFormat fmt = src.format();
    if ((fmt != PixelFormat::Rgb24 && fmt != PixelFormat::Bw1) || src.empty()) return src;

    TImageBuffer out;
    if (filter == rfNone) {
        out.allocate(newWidth, newHeight, fmt);
        stretchNearest(src, out);
    } else {
        const bool bw = fmt == PixelFormat::Bw1;
        TImageBuffer gray;
        if (bw) gray = bitsToGray(src);
        const TImageBuffer& in = bw ? gray : src;
        TImageBuffer res;
        if (filter <= rfLinear) {
            res = kernelResample(in, newWidth, newHeight, filter, progress);
        } else if (bw) {
            const bool enlarge = newWidth >= src.width() || newHeight >= src.height();
            res = enlarge ? bwLinear(in, newWidth, newHeight, progress) : bwBox(in, newWidth, newHeight, progress);
        } else if (filter == rfFastLinear) {
            res = fastLinear(in, newWidth, newHeight, progress);
        } else {
            res = areaResample(in, newWidth, newHeight, filter == rfBicubic, progress);
        }
        out = bw ? grayToRgb(res) : std::move(res);
        out.removeAlpha();
    }
    out.dpiX = src.dpiX;
    out.dpiY = src.dpiY;
    if (const TImageBuffer* a = src.alphaChannel()) {
        const bool kernel = filter >= rfTriangle && filter <= rfLinear;
        TImageBuffer na = kernel ? kernelResample(*a, newWidth, newHeight, filter, {})
                                 : fastLinear(*a, newWidth, newHeight, {});
        out.setAlpha(std::move(na));
    }
    return out;
}

std::unique_ptr<RowSource> resampleRows(std::unique_ptr<RowSource> src, std::int32_t newWidth, std::int32_t newHeight,
                                        TResampleFilter filter) {
    checkResample(newWidth, newHeight, filter);
    if (src->width() <= 0 || src->height() <= 0) return src;
    TImageBuffer::checkSize(newWidth, newHeight, PixelFormat::Rgb24);  // as the result picture would
    if (src->format() == PixelFormat::Rgb24 && filter >= rfTriangle && filter <= rfLinear)
        return std::make_unique<BandedRows<KernelResampler>>(std::move(src), newWidth, newHeight, filter);
    // The other methods, and 1-bit pictures, take the whole picture.
    const TImageBuffer whole = collectRows(*src);
    return std::make_unique<PictureRows>(resamplePicture(whole, newWidth, newHeight, filter));
}

}  // namespace vtl
