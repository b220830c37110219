#pragma once
// Pieces the effect pages share.
#include <algorithm>
#include <array>
#include <cstdint>

#include "core/ImageBuffer.h"
#include "core/Progress.h"

namespace vtl::detail {

using ChannelTable = std::array<std::uint8_t, 256>;

inline std::uint8_t clampByte(long long v) { return static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 255)); }

// Every byte through its channel's table (blue, green, red), row by row.
inline void mapChannels(TImageBuffer& image, const ChannelTable& blue, const ChannelTable& green,
                        const ChannelTable& red, const ProgressFn& progress) {
    const std::int32_t w = image.width(), h = image.height();
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* p = image.scanline(y);
        for (std::int32_t x = 0; x < w; ++x, p += 3) {
            p[0] = blue[p[0]];
            p[1] = green[p[1]];
            p[2] = red[p[2]];
        }
        reportProgress(progress, y, 0, h);
    }
}

}  // namespace vtl::detail
