#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/ImageBuffer.h"

namespace vtl {

// Gamma correction: v becomes Round(255 * (v / 255)^(1 / gamma)), clamped.
// A gamma of 1, or one not above 0, gives the identity.
using TGammaTable = std::array<std::uint8_t, 256>;
TGammaTable gammaTable(double gamma);
bool isGammaIdentity(double gamma);
// Every channel of a 24-bit picture through the table; other formats untouched.
void applyGamma(TImageBuffer& image, const TGammaTable& table);

// Shrinks a picture to the given size with a smoothing filter (the caller's
// resampler: this library sits below the image operations).
using TShrinkFn = std::function<TImageBuffer(const TImageBuffer& src, std::int32_t width, std::int32_t height)>;

// The picture as it goes to the page: resampled to width x height device
// pixels (through `shrink` when narrower than the picture, by pixel repetition
// otherwise), then gamma-corrected. The size must fit a picture.
TImageBuffer printedPicture(const TImageBuffer& src, std::int32_t width, std::int32_t height, double gamma,
                            const TShrinkFn& shrink);

// Pixel repetition (nearest neighbour) into a new picture of the source's format.
TImageBuffer repeatPixels(const TImageBuffer& src, std::int32_t width, std::int32_t height);

// The page receives the picture in horizontal bands that fit the drawing
// buffer: first row and row count of each.
struct TPrintBand {
    std::int32_t firstRow = 0;
    std::int32_t rows = 0;
};
constexpr std::size_t kPrintBandBytes = 4u << 20;  // what a printer driver takes at once without fuss
std::vector<TPrintBand> printBands(std::int32_t height, std::size_t rowBytes, std::size_t bandBytes = kPrintBandBytes);

}  // namespace vtl
