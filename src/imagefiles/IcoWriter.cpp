/*
 * Writes a picture as an icon file holding one uncompressed 32-bit DIB entry. The output is, in
 * order: the six-byte directory header, one sixteen-byte directory entry, a forty-byte info
 * header, the colour rows bottom-up as blue, green, red and alpha, and then the 1-bit AND mask.
 * The colour rows go straight into the sink's byte buffer as each is converted. The mask is built
 * in memory alongside them and appended once every colour row is out, because the DIB layout puts
 * the whole mask after the colour data.
 */
#include <vector>

#include "imagefiles/OwnCodecs.h"

namespace vtl {
namespace {

constexpr int kMaxIconDimension = 256;  // the directory stores sizes in one byte, 0 meaning 256

}  // namespace

// One 32-bit entry: blue, green, red, alpha, then an AND mask that marks
// pixels with alpha below 128 transparent for readers that ignore alpha.
void writeIco(const TImageBuffer& image, const SaveParams&, const std::string&, ByteSink& sink, const ProgressFn& progress) {
    Bytes& out = sink.bytes();
    if (image.empty()) own::fail("ICO", "cannot write an empty picture");
    const int w = image.width(), h = image.height();
    if (w > kMaxIconDimension || h > kMaxIconDimension)
        own::fail("ICO", "icons are at most 256 x 256 pixels; this picture is " + std::to_string(w) + " x " +
                             std::to_string(h));
    const std::size_t xorStride = static_cast<std::size_t>(w) * 4;
    const std::size_t andStride = TImageBuffer::rowBytesFor(w, 1);
    // The entry's DIB size counts the forty-byte header, each colour row of w*4 bytes and each
    // mask row of andStride bytes. Both the directory entry and the image-size field below are
    // derived from it.
    const std::uint32_t dibSize =
        static_cast<std::uint32_t>(40 + (xorStride + andStride) * static_cast<std::size_t>(h));
    own::putLe16(out, 0);
    own::putLe16(out, 1);
    own::putLe16(out, 1);
    // The low byte is stored, so a 256-pixel side is written as 0. That matches the directory's
    // one-byte convention, and the size check above keeps every other width and height below 256.
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    out.push_back(static_cast<std::uint8_t>(h & 0xFF));
    out.push_back(0);  // no palette
    out.push_back(0);
    own::putLe16(out, 1);
    own::putLe16(out, 32);
    own::putLe32(out, dibSize);
    // The entry's data begins straight after the six-byte directory header and its single
    // sixteen-byte entry.
    own::putLe32(out, 6 + 16);
    own::putLe32(out, 40);
    own::putLe32(out, static_cast<std::uint32_t>(w));
    // An icon DIB's height covers the colour picture and its AND mask stacked together, so it is
    // twice the picture's height.
    own::putLe32(out, static_cast<std::uint32_t>(2 * h));
    own::putLe16(out, 1);
    own::putLe16(out, 32);
    // Compression is set to none, and the image size is the DIB size without its forty-byte
    // header.
    own::putLe32(out, 0);
    own::putLe32(out, dibSize - 40);
    // The two resolutions and the two colour counts are all left at zero.
    for (int i = 0; i < 4; ++i) own::putLe32(out, 0);
    const TImageBuffer* alpha = image.alphaChannel();
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(w) * 3), mask(andStride * static_cast<std::size_t>(h), 0);
    for (int r = 0; r < h; ++r) {
        // DIB rows run bottom-up, so output row r comes from picture row h-1-r. The mask is
        // indexed by r, so its rows keep the same bottom-up order as the colour rows.
        const int y = h - 1 - r;
        rowToBgr(image, y, bgr.data());
        const std::uint8_t* a = alpha ? alpha->scanline(y) : nullptr;
        for (int x = 0; x < w; ++x) {
            // A picture with no alpha channel is written fully opaque.
            const std::uint8_t av = a ? a[x] : 255;
            out.insert(out.end(), {bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2], av});
            // Mask bits run from the most significant bit of each byte: pixel x sets bit 7-(x&7)
            // of byte x>>3. For example, x=9 sets 0x40 in byte 1.
            if (av < 128) mask[static_cast<std::size_t>(r) * andStride + static_cast<std::size_t>(x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        }
        own::rowProgress(progress, r, h);
    }
    out.insert(out.end(), mask.begin(), mask.end());
}

}  // namespace vtl
