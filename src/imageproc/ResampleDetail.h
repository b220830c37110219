#pragma once
// Internals of the resampler shared with its tests: the contributor lists of
// the kernel filters and the two variants (scalar and SIMD) of the vertical
// pass, which must give the same integers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <algorithm>
#include <memory>

#include "core/RowSource.h"
#include "imageproc/Resample.h"

namespace vtl::detail {

inline std::uint8_t clampByte(long long v) { return static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 255)); }

// The kernel method (filters 1 to 8) on a 24-bit or 8-bit picture, whole and
// a row at a time.
TImageBuffer kernelResample(const TImageBuffer& src, std::int32_t w2, std::int32_t h2, TResampleFilter f,
                            const ProgressFn& progress);
std::unique_ptr<RowSource> kernelResampleRows(std::unique_ptr<RowSource> src, std::int32_t w2, std::int32_t h2,
                                              TResampleFilter f);

// For each destination index: the source indices and integer weights
// (kernel value x 256) that contribute, and their weight sum.
struct Contributors {
    std::vector<std::int32_t> start;  // size n + 1; entries of index i are [start[i], start[i+1])
    std::vector<std::int32_t> index;
    std::vector<std::int32_t> weight;
    std::vector<std::int32_t> weightSum;
    std::int32_t count() const { return static_cast<std::int32_t>(start.size()) - 1; }
};

double kernelValue(TResampleFilter f, double x);
double kernelSupport(TResampleFilter f);
Contributors buildContributors(std::int32_t srcLen, std::int32_t dstLen, TResampleFilter f);

// The horizontal contributors of a 24-bit row regrouped for the SIMD pass:
// each destination pixel's taps in pairs (an odd one pairs with weight 0),
// a pair's two source byte offsets and its two weights packed in 32 bits.
struct HorizontalTaps {
    std::vector<std::int32_t> start;  // pairs of pixel i: [start[i], start[i+1])
    std::vector<std::int32_t> offset0, offset1;
    std::vector<std::int32_t> packed;  // w0 & 0xffff | w1 << 16
    std::vector<std::int32_t> div;     // weight sum, or 256 when that is 0
    std::int32_t count() const { return static_cast<std::int32_t>(start.size()) - 1; }
};
HorizontalTaps pairTaps(const Contributors& c);

// One row of the horizontal pass of a 24-bit picture: out[3i + ch] =
// clamp(sum_k w_k * src[3 idx_k + ch] / div_i), integer division toward zero.
// `src` is read up to one byte past its last pixel and `out` written one
// byte past its last.
void horizontalRowScalar(const std::uint8_t* src, std::uint8_t* out, const HorizontalTaps& t);
void horizontalRowSimd(const std::uint8_t* src, std::uint8_t* out, const HorizontalTaps& t);

// One destination row of the vertical pass: out[x] = clamp(sum_k w_k * rows[k][x] / div)
// for x in [0, n), integer division toward zero (div = weight sum, or 256 when that is 0).
void verticalRowScalar(const std::uint8_t* const* rows, const std::int32_t* weights, int taps, std::int32_t div,
                       std::uint8_t* out, std::size_t n);
void verticalRowSimd(const std::uint8_t* const* rows, const std::int32_t* weights, int taps, std::int32_t div,
                     std::uint8_t* out, std::size_t n);

}  // namespace vtl::detail
