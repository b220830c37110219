#include "imageproc/CountColors.h"

#include <bit>
#include <vector>

#include "imageproc/AnalysisBox.h"

namespace vtl {

std::int64_t CountColors(const TImageBuffer& image, const TSelection* selection) {
    if (image.format() == PixelFormat::Bw1) return 2;
    if (image.format() != PixelFormat::Rgb24) return 0;
    const AnalysisBox box = analysisBox(image, selection);
    if (box.width == 0 || box.height == 0) return 0;
    // One bit per possible colour, keyed red * 65536 + green * 256 + blue: 2 MiB,
    // cheaper than hashing once a picture has more than a few thousand pixels.
    std::vector<std::uint64_t> seen(std::size_t{1} << 18);
    for (std::int32_t y = box.top; y < box.top + box.height; ++y) {
        const std::uint8_t* p = image.scanline(y) + 3 * static_cast<std::size_t>(box.left);
        for (std::int32_t x = 0; x < box.width; ++x, p += 3) {
            const std::uint32_t key = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
            seen[key >> 6] |= std::uint64_t{1} << (key & 63);
        }
    }
    std::int64_t n = 0;
    for (std::uint64_t w : seen) n += std::popcount(w);
    return n;
}

}  // namespace vtl
