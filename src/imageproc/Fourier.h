#pragma once
#include <complex>
#include <cstdint>
#include <vector>

#include "core/ImageBuffer.h"
#include "core/Progress.h"

namespace vtl {

// The transform holds N x N complex doubles per channel. A 6000 x 4000
// photograph needs N = 8192, 1 GiB per channel; beyond this limit (a colour
// square of 16384, say) the transform is refused rather than left to exhaust
// the machine's memory.
constexpr std::uint64_t kMaxSpectrumBytes = 3ull << 30;

// The frequency picture of a 24-bit picture: the picture centred in a black
// N x N square, each channel divided by max(1, its largest value), multiplied
// by (-1)^(x+y) so that the zero frequency lands in the middle, transformed
// along every row and then every column, each 1-D transform scaled by 1/sqrt(N).
struct Spectrum {
    int n = 0;                    // side of the square, a power of two
    int width = 0, height = 0;    // the transformed picture's size
    int offsetX = 0, offsetY = 0; // where it sits in the N x N square
    bool gray = true;             // one channel (gray) or three (R, G, B)
    // One N x N plane per channel (gray; or red, green, blue), row by row from the top.
    std::vector<std::vector<std::complex<double>>> channels;
};

// Throws std::invalid_argument for a picture that is not 24-bit or is empty,
// and std::length_error when the square would exceed kMaxSpectrumBytes.
Spectrum forwardFourier(const TImageBuffer& rgb24, bool gray, const ProgressFn& progress = {});
// Sets the rectangle (inclusive, corners in any order) of every channel to 0, clipped to the square.
void clearFrequencies(Spectrum& s, int x1, int y1, int x2, int y2);
// The N x N view of the spectrum: 0.5 ln |F| mapped from [min, max] to 0..255, per channel.
TImageBuffer spectrumPicture(const Spectrum& s);
// The inverse transform: absolute values stretched per channel from [min, max]
// to 0..255 over the square, the W x H part cut out; gray repeats one channel.
TImageBuffer inverseFourier(const Spectrum& s, const ProgressFn& progress = {});

// The smallest power of two >= max(width, height).
int fourierSide(int width, int height);

// The FFT page applied to a picture in place: forward, the rectangle cleared
// when `clear` is set, inverse. Works one channel at a time.
struct FourierClear {
    bool active = false;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
void FourierFilter(TImageBuffer& image, bool gray, const FourierClear& clear, const ProgressFn& progress = {});

namespace detail {
// In-place radix-2 transform of n = 2^k values (no scaling); inverse uses e^(+i).
void fft1d(std::complex<double>* data, int n, bool inverse);
// Lets the tests hold the AVX2 build of the transform to the baseline build.
void useAvx2ForFft(bool on);
}  // namespace detail

}  // namespace vtl
