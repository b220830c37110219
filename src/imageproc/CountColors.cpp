#include "imageproc/CountColors.h"

#include <bit>
#include <mutex>
#include <vector>

#include "core/ThreadPool.h"
#include "imageproc/AnalysisBox.h"

namespace vtl {

std::int64_t CountColors(const TImageBuffer& image, const TSelection* selection) {
    if (image.format() == PixelFormat::Bw1) return 2;
    if (image.format() != PixelFormat::Rgb24) return 0;
    const AnalysisBox box = analysisBox(image, selection);
    if (box.width == 0 || box.height == 0) return 0;
    // One bit per possible colour, keyed red * 65536 + green * 256 + blue: 2 MiB,
    // cheaper than hashing once a picture has more than a few thousand pixels.
    constexpr std::size_t kWords = std::size_t{1} << 18;
    std::vector<std::uint64_t> seen(kWords);
    auto mark = [&](std::int32_t r0, std::int32_t r1, std::vector<std::uint64_t>& bits) {
        for (std::int32_t y = box.top + r0; y < box.top + r1; ++y) {
            const std::uint8_t* p = image.scanline(y) + 3 * static_cast<std::size_t>(box.left);
            for (std::int32_t x = 0; x < box.width; ++x, p += 3) {
                const std::uint32_t key = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
                bits[key >> 6] |= std::uint64_t{1} << (key & 63);
            }
        }
    };
    // Split, each range marks its own bits and they are joined afterwards;
    // below a few million pixels the extra tables cost more than they save.
    constexpr std::int64_t kParallelPixels = std::int64_t{4} << 20;
    if (static_cast<std::int64_t>(box.width) * box.height < kParallelPixels) {
        mark(0, box.height, seen);
    } else {
        std::mutex m;
        parallelFor(box.height, 3 * static_cast<std::size_t>(box.width), [&](std::int32_t r0, std::int32_t r1) {
            std::vector<std::uint64_t> part(kWords);
            mark(r0, r1, part);
            std::lock_guard lock(m);
            for (std::size_t i = 0; i < kWords; ++i) seen[i] |= part[i];
        });
    }
    std::int64_t n = 0;
    for (std::uint64_t w : seen) n += std::popcount(w);
    return n;
}

}  // namespace vtl
