// The kernel method of the resampler (filters 1 to 8): the filters' weights,
// the two passes with their SIMD variants, and the banded resampler.
#include "imageproc/ResampleDetail.h"

#include "core/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vtl {
namespace {

using detail::clampByte;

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

}  // namespace

namespace detail {

TImageBuffer kernelResample(const TImageBuffer& src, std::int32_t w2, std::int32_t h2, TResampleFilter f,
                            const ProgressFn& progress) {
    TImageBuffer dst(w2, h2, src.format());
    PictureRows rows(src);
    KernelResampler r(rows, w2, h2, f);
    r.make(0, h2, [&](std::int32_t j) { return dst.scanline(j); }, progress);
    return dst;
}

std::unique_ptr<RowSource> kernelResampleRows(std::unique_ptr<RowSource> src, std::int32_t w2, std::int32_t h2,
                                              TResampleFilter f) {
    return std::make_unique<BandedRows<KernelResampler>>(std::move(src), w2, h2, f);
}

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
}  // namespace vtl
