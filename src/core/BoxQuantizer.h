#pragma once
#include <cstdint>
#include <vector>

#include "core/Color.h"
#include "core/ImageBuffer.h"

namespace vtl {

// The 32 x 32 x 32 histogram bin of a colour: the top five bits of red,
// green and blue, red highest.
constexpr int binOf(int r, int g, int b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }

// Box-splitting quantization of a 24-bit picture into at most n colours: the
// box of largest error is cut where one channel's histogram separates best,
// until there are n boxes or no box can be cut. Each colour maps through its
// histogram bin to the box that holds the bin.
class BoxPalette {
public:
    BoxPalette(const TImageBuffer& picture, int n);

    const std::vector<Rgb>& palette() const { return palette_; }
    int indexOf(int r, int g, int b) const { return lookup_[static_cast<std::size_t>(binOf(r, g, b))]; }
    // Entries of the 32768 bins (bins of no box: entry 0).
    const std::vector<std::uint16_t>& lookup() const { return lookup_; }

private:
    std::vector<Rgb> palette_;
    std::vector<std::uint16_t> lookup_;
};

}  // namespace vtl
