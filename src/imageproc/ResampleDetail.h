#pragma once
// Internals of the resampler shared with its tests: the contributor lists of
// the kernel filters and the two variants (scalar and SIMD) of the vertical
// pass, which must give the same integers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imageproc/Resample.h"

namespace vtl::detail {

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

// One destination row of the vertical pass: out[x] = clamp(sum_k w_k * rows[k][x] / div)
// for x in [0, n), integer division toward zero (div = weight sum, or 256 when that is 0).
void verticalRowScalar(const std::uint8_t* const* rows, const std::int32_t* weights, int taps, std::int32_t div,
                       std::uint8_t* out, std::size_t n);
void verticalRowSimd(const std::uint8_t* const* rows, const std::int32_t* weights, int taps, std::int32_t div,
                     std::uint8_t* out, std::size_t n);

}  // namespace vtl::detail
