#include "dicom/PixelScale.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cstdint>
#include <utility>

namespace vtl {

void SwapBytes16(TDicomDataSet& ds) {
    if (ds.sampleBytes != 2) return;
    for (std::size_t i = 0; i + 1 < ds.pixels.size(); i += 2) std::swap(ds.pixels[i], ds.pixels[i + 1]);
    ds.listing += "\nFlipped 16-bit data.\n";
}

void Scale16To8(TDicomDataSet& ds) {
    if (ds.sampleBytes != 2) return;
    const std::size_t n = ds.pixels.size() / 2;
    if (n == 0) return;
    const std::uint8_t* p = ds.pixels.data();
    // Samples are little-endian; on a little-endian host this is a plain load.
    auto sample = [p](std::size_t i) {
        std::uint16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        if constexpr (std::endian::native == std::endian::big) v = static_cast<std::uint16_t>(v << 8 | v >> 8);
        return v;
    };

    // Eight running minima and maxima side by side, which the compiler turns
    // into vector instructions; the tail and the lanes are folded afterwards.
    constexpr std::size_t kLanes = 8;
    std::array<std::uint16_t, kLanes> los, his;
    los.fill(sample(0));
    his.fill(sample(0));
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (std::size_t k = 0; k < kLanes; ++k) {
            const std::uint16_t s = sample(i + k);
            los[k] = std::min(los[k], s);
            his[k] = std::max(his[k], s);
        }
    }
    for (; i < n; ++i) {
        los[0] = std::min(los[0], sample(i));
        his[0] = std::max(his[0], sample(i));
    }
    const std::uint16_t lo = *std::min_element(los.begin(), los.end());
    const std::uint16_t hi = *std::max_element(his.begin(), his.end());
    ds.listing += "\nPixel value range: min= " + std::to_string(lo) + ", max= " + std::to_string(hi) + "\n\n";

    // One division per possible value instead of one per sample; the same
    // floating-point formula either way. Equal samples (hi == lo) stay 0.
    std::array<std::uint8_t, 65536> level{};
    if (hi > lo) {
        const double span = static_cast<double>(hi - lo);
        for (std::uint32_t s = lo; s <= hi; ++s)
            level[s] = static_cast<std::uint8_t>(static_cast<double>((s - lo) * 255u) / span);
    }
    // In place: level i lands on byte i, never ahead of sample i's bytes 2i, 2i + 1.
    std::uint8_t* out = ds.pixels.data();
    for (std::size_t j = 0; j < n; ++j) out[j] = level[sample(j)];
    ds.pixels.resize(n);
    ds.pixels.shrink_to_fit();
    ds.sampleBytes = 1;
    ds.listing += "\nScaled 16-bit data to 8-bit data.\n\n";
}

}  // namespace vtl
