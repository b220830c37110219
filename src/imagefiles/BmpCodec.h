#pragma once
// The device-independent bitmap layer shared by the BMP reader and the icon
// reader (an icon entry is a DIB without the file header).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagefiles/Codec.h"

namespace vtl::bmp {

enum class Compression { None, Rle8, Rle4, Bitfields };

struct DibHeader {
    std::int64_t width = 0;
    std::int64_t height = 0;  // always positive; see topDown
    bool topDown = false;
    unsigned bits = 0;
    Compression compression = Compression::None;
    std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    std::vector<std::uint32_t> palette;     // 00BBGGRR
    std::size_t paletteEnd = 0;             // offset just past the palette
    double dpiX = 0, dpiY = 0;
};

// Parses the header at `offset`; the palette is read up to `pixelOffset` when
// that is known (non-zero), otherwise as many entries as the header declares.
DibHeader parseDibHeader(ByteView data, std::size_t offset, std::size_t pixelOffset, const char* format);

// Decodes the pixels stored at `pixelOffset`. With keepBw a 1-bit picture stays
// 1-bit (1 = white); everything else becomes 24-bit, alpha in the alpha channel.
TImageBuffer decodeDib(const DibHeader& h, ByteView data, std::size_t pixelOffset, bool keepBw,
                       const ProgressFn& progress, const char* format);

}  // namespace vtl::bmp
