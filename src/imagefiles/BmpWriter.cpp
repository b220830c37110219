#include <cmath>
#include <cstring>
#include <limits>

#include "imagefiles/OwnCodecs.h"

namespace vtl {
namespace {

constexpr const char* kFormat = "BMP";

std::uint32_t pixelsPerMetre(double dpi) {
    if (!(dpi > 0) || dpi > 1e6) return 0;
    return static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
}

// One row of indices as RLE8: runs of equal bytes as (count, value), stretches
// of differing bytes as absolute runs (0, n, bytes, pad), which need n >= 3.
void encodeRle8Row(const std::uint8_t* p, std::size_t w, Bytes& out) {
    std::size_t i = 0;
    while (i < w) {
        std::size_t run = 1;
        while (i + run < w && run < 255 && p[i + run] == p[i]) ++run;
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(p[i]);
            i += run;
            continue;
        }
        // Gather a literal stretch until a run of 3 or more starts.
        std::size_t n = 1;
        while (i + n < w && n < 255) {
            if (i + n + 2 < w && p[i + n] == p[i + n + 1] && p[i + n] == p[i + n + 2]) break;
            ++n;
        }
        if (n < 3) {
            for (std::size_t k = 0; k < n; ++k) {
                out.push_back(1);
                out.push_back(p[i + k]);
            }
        } else {
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), p + i, p + i + n);
            if (n & 1) out.push_back(0);
        }
        i += n;
    }
}

void putHeaders(Bytes& out, const TImageBuffer& image, unsigned bits, std::uint32_t compression,
                std::uint32_t paletteEntries, std::uint64_t pixelBytes) {
    const std::uint64_t offBits = 14 + 40 + 4ull * paletteEntries;
    const std::uint64_t fileSize = offBits + pixelBytes;
    if (fileSize > std::numeric_limits<std::uint32_t>::max())
        own::fail(kFormat, "picture too large for a bitmap file (over 4 GiB)");
    out.push_back('B');
    out.push_back('M');
    own::putLe32(out, static_cast<std::uint32_t>(fileSize));
    own::putLe32(out, 0);
    own::putLe32(out, static_cast<std::uint32_t>(offBits));
    own::putLe32(out, 40);
    own::putLe32(out, static_cast<std::uint32_t>(image.width()));
    own::putLe32(out, static_cast<std::uint32_t>(image.height()));
    own::putLe16(out, 1);
    own::putLe16(out, bits);
    own::putLe32(out, compression);
    own::putLe32(out, static_cast<std::uint32_t>(pixelBytes));
    own::putLe32(out, pixelsPerMetre(image.dpiX));
    own::putLe32(out, pixelsPerMetre(image.dpiY));
    own::putLe32(out, paletteEntries);
    own::putLe32(out, 0);
}

// The picture's rows as they lie in memory, which for 1-bit and 24-bit
// pictures is the bitmap file's own bottom-up, 4-byte-aligned layout.
void appendRowsAsStored(ByteSink& sink, const TImageBuffer& image, const ProgressFn& progress) {
    const std::size_t stride = image.rowBytes();
    const int h = image.height();
    sink.expect(image.byteSize());
    for (int r = 0; r < h; ++r) {
        sink.append(ByteView(image.bits() + static_cast<std::size_t>(r) * stride, stride));
        own::rowProgress(progress, r, h);
    }
}

}  // namespace

// 1-bit pictures are written 1-bit with a black/white palette, everything else
// as 24-bit. With run-length compression asked for, a picture of at most 256
// colours is written as 8-bit RLE8; one with more colours is written
// uncompressed 24-bit, as RLE8 cannot hold it. Alpha is not kept.
void writeBmp(const TImageBuffer& image, const SaveParams& params, const std::string&, ByteSink& sink,
              const ProgressFn& progress) {
    Bytes& out = sink.bytes();
    if (image.empty()) own::fail(kFormat, "cannot write an empty picture");
    const int w = image.width(), h = image.height();
    if (image.format() == PixelFormat::Bw1) {
        const std::size_t stride = image.rowBytes();
        putHeaders(out, image, 1, 0, 2, static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(h));
        own::putLe32(out, 0x000000);
        own::putLe32(out, 0xFFFFFF);
        // Our 1-bit buffer is already a bottom-up DIB with a 0 = black palette.
        appendRowsAsStored(sink, image, progress);
        return;
    }
    if (params.bmpCompression == RleCompression::Rle) {
        std::vector<std::uint32_t> palette;
        std::vector<std::uint8_t> indices;
        if (own::exactPalette(image, 256, false, palette, indices, nullptr)) {
            Bytes rle;
            for (int r = 0; r < h; ++r) {
                const int y = h - 1 - r;  // RLE bitmaps are bottom-up
                encodeRle8Row(indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w),
                              static_cast<std::size_t>(w), rle);
                rle.push_back(0);
                rle.push_back(r + 1 == h ? 1 : 0);  // end of line, or of bitmap after the last row
                own::rowProgress(progress, r, h);
            }
            putHeaders(out, image, 8, 1, static_cast<std::uint32_t>(palette.size()), rle.size());
            for (std::uint32_t c : palette)
                own::putLe32(out, ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
            out.insert(out.end(), rle.begin(), rle.end());
            return;
        }
    }
    const std::size_t stride = TImageBuffer::rowBytesFor(w, 24);
    putHeaders(out, image, 24, 0, 0, static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(h));
    if (image.format() == PixelFormat::Rgb24) {
        // Same layout as the file's pixel array.
        appendRowsAsStored(sink, image, progress);
        return;
    }
    sink.expect(stride * static_cast<std::uint64_t>(h));
    for (int r = 0; r < h; ++r) {
        const std::size_t start = out.size();
        out.resize(start + stride);
        rowToBgr(image, h - 1 - r, out.data() + start);
        own::rowProgress(progress, r, h);
        sink.flush();
    }
}

}  // namespace vtl
