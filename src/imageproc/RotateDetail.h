#pragma once
// Internals of the three-shear rotation shared with its tests: the blend of
// a sheared line in a scalar and a SIMD variant, which must give the same bytes.
#include <cstddef>
#include <cstdint>

namespace vtl::detail {

// out[j] = clamp((a * prev[j] + b * cur[j] + 2048) >> 12, 0, 255) for j in
// [0, n): a line blended with itself one pixel back (weights in 1/4096, a
// from -2048 to 4096, b = 4096 - a). `out` must not overlap the inputs.
void shearBlendScalar(const std::uint8_t* prev, const std::uint8_t* cur, std::uint8_t* out, std::size_t n, int a,
                      int b);
void shearBlendSimd(const std::uint8_t* prev, const std::uint8_t* cur, std::uint8_t* out, std::size_t n, int a, int b);

}  // namespace vtl::detail
