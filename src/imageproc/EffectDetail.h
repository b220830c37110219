#pragma once
// Pieces the effect pages share.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/ImageBuffer.h"
#include "core/Progress.h"
#include "core/ThreadPool.h"

namespace vtl::detail {

using ChannelTable = std::array<std::uint8_t, 256>;

inline std::uint8_t clampByte(long long v) { return static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 255)); }

// Every byte through its channel's table (blue, green, red), row by row.
inline void mapChannels(TImageBuffer& image, const ChannelTable& blue, const ChannelTable& green,
                        const ChannelTable& red, const ProgressFn& progress) {
    const std::int32_t w = image.width(), h = image.height();
    parallelRows(h, static_cast<std::size_t>(w) * 3, progress, [&](std::int32_t y) {
        std::uint8_t* p = image.scanline(y);
        for (std::int32_t x = 0; x < w; ++x, p += 3) {
            p[0] = blue[p[0]];
            p[1] = green[p[1]];
            p[2] = red[p[2]];
        }
    });
}

// Three source rows around the row being written, each with its edge pixels
// repeated one place outward (the 3 × 3 pages), so that an output row can be
// written over the picture while the rows it still needs stay unchanged.
// The first and last rows repeat as their own neighbours.
class RowWindow {
public:
    // The window on row `first`, before it is written.
    explicit RowWindow(const TImageBuffer& image, std::int32_t first = 0)
        : image_(image), bytes_(static_cast<std::size_t>(image.width()) * 3 + 6), rows_(3 * bytes_) {
        above_ = rows_.data();
        mid_ = above_ + bytes_;
        below_ = mid_ + bytes_;
        load(first, mid_);
        load(std::max(first - 1, 0), above_);
    }
    // Before row y is written: reads the row below it.
    void loadBelow(std::int32_t y) { load(std::min(y + 1, image_.height() - 1), below_); }
    // After row y is written: the window moves one row down.
    void advance() {
        std::uint8_t* freed = above_;
        above_ = mid_;
        mid_ = below_;
        below_ = freed;
    }
    const std::uint8_t* above() const { return above_; }
    const std::uint8_t* mid() const { return mid_; }
    const std::uint8_t* below() const { return below_; }
    std::size_t bytes() const { return bytes_; }  // 3 × (width + 2)

private:
    void load(std::int32_t y, std::uint8_t* out) const {
        const std::size_t n = static_cast<std::size_t>(image_.width()) * 3;
        const std::uint8_t* s = image_.scanline(y);
        std::memcpy(out, s, 3);
        std::memcpy(out + 3, s, n);
        std::memcpy(out + 3 + n, s + n - 3, 3);
    }

    const TImageBuffer& image_;
    std::size_t bytes_;
    std::vector<std::uint8_t> rows_;
    std::uint8_t* above_;
    std::uint8_t* mid_;
    std::uint8_t* below_;
};

// The rows of a 3 × 3 page split across the threads: range(rows, begin, end)
// writes rows [begin, end) of the picture, reading them and their neighbours
// through `rows`, a window on a copy of the picture as it was before the page
// began (the range next door overwrites the rows the two share).
template <class Range>
void windowRanges(TImageBuffer& image, const ProgressFn& progress, Range range) {
    const TImageBuffer before = image;
    const std::int32_t h = image.height();
    // A 3 × 3 page costs about nine times a plain pass over the row.
    const std::size_t work = static_cast<std::size_t>(image.width()) * 3 * 9;
    auto body = [&](std::int32_t begin, std::int32_t end) {
        RowWindow rows(before, begin);
        range(rows, begin, end);
    };
    if (progress)
        parallelFor(h, work, body, [&](std::int32_t done) { reportProgress(progress, done - 1, 0, h); });
    else
        parallelFor(h, work, body);
}

}  // namespace vtl::detail
