#pragma once
// Rows of 24-bit pixels (blue, green, red) through their gray value
// (21 R + 71 G + 8 B) div 100: Grayscale, Threshold (and its average colour)
// and ordered dithering.
// Each runs 16 pixels at a time where the processor has SSSE3; `simd` false
// takes the plain loop, the twin the tests hold it to.
#include <cstdint>

namespace vtl::detail {

// Every pixel becomes its gray in all three channels.
void grayRow(std::uint8_t* bgr, std::int32_t width, bool simd = true);

// A packed black-and-white row (leftmost pixel in the high bit, the last
// byte's unused bits clear): white where the gray is at least `threshold`.
void thresholdRow(const std::uint8_t* bgr, std::int32_t width, int threshold, std::uint8_t* bits, bool simd = true);

// Adds the row's blue, green and red to sums[0], sums[1], sums[2].
void channelSums(const std::uint8_t* bgr, std::int32_t width, std::uint64_t sums[3], bool simd = true);

// A packed black-and-white row of picture row y by the 8 x 8 ordered-dither
// matrix: white where the matrix entry for (x, y) is below the pixel's level,
// gray div 4, or 64 when red, green and blue are all at least 251.
void ditherRow(const std::uint8_t* bgr, std::int32_t width, std::int32_t y, std::uint8_t* bits, bool simd = true);

}  // namespace vtl::detail
