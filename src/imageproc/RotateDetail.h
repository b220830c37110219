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

// The same with a weight pair per byte, packed as packShearWeights gives it.
void shearBlendWeightsScalar(const std::uint8_t* prev, const std::uint8_t* cur, std::uint8_t* out, std::size_t n,
                             const std::int32_t* packed);
void shearBlendWeightsSimd(const std::uint8_t* prev, const std::uint8_t* cur, std::uint8_t* out, std::size_t n,
                           const std::int32_t* packed);

// Two 16-bit weights in one 32-bit lane: a low, b high.
inline std::int32_t packShearWeights(int a, int b) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(a) & 0xffffu) | (static_cast<std::uint32_t>(b) << 16));
}

}  // namespace vtl::detail
