/*
 * Writes a picture as a single-frame GIF89a with one global colour table. Each pixel first becomes
 * a palette index. Two-colour pictures without transparency map straight onto black and white,
 * pictures with few enough colours keep them through own::exactPalette, and the rest go through
 * TColorQuantizer. When any alpha value is below 128, a black transparent entry is appended and
 * announced in a graphic control extension. The indices, reordered by pass when interlacing is
 * asked for, are coded by the LZW encoder installed in lzwSlots() and framed into sub-blocks of at
 * most 255 bytes.
 */
#include <algorithm>
#include <vector>

#include "core/ColorQuantizer.h"
#include "imagefiles/LzwSlots.h"
#include "imagefiles/OwnCodecs.h"

namespace vtl {
namespace {

constexpr const char* kFormat = "GIF";
constexpr int kMaxGifDimension = 65535;  // 16-bit fields
// Pictures of more colours than a GIF palette holds go through the colour
// quantizer (at most `colours` entries); pixels with alpha below 128 get the
// index just past the palette, where the caller puts the transparent entry.
void quantize(const TImageBuffer& image, std::size_t colours, bool transparent, std::vector<std::uint32_t>& palette,
              std::vector<std::uint8_t>& indices, const ProgressFn& progress) {
    const int w = image.width(), h = image.height();
    TImageBuffer converted;  // the quantizer reads 24-bit pixels
    // Only a picture in another format is copied; a 24-bit one is read in place through rgb.
    if (image.format() != PixelFormat::Rgb24) {
        converted.allocate(w, h, PixelFormat::Rgb24);
        for (int y = 0; y < h; ++y) rowToBgr(image, y, converted.scanline(y));
    }
    const TImageBuffer& rgb = image.format() == PixelFormat::Rgb24 ? image : converted;
    const TColorQuantizer quantizer(rgb, static_cast<int>(colours));
    palette.clear();
    for (const Rgb& c : quantizer.palette()) palette.push_back(makeColor(c.r, c.g, c.b));
    // With at most 255 quantized colours, the slot just past them stays below 256 and fits a byte.
    const auto transIndex = static_cast<std::uint8_t>(palette.size());
    indices.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    std::vector<std::uint16_t> row(static_cast<std::size_t>(w));
    const TImageBuffer* alpha = transparent ? image.alphaChannel() : nullptr;
    for (int y = 0; y < h; ++y) {
        quantizer.mapRow(rgb.scanline(y), w, row.data());
        std::uint8_t* dst = indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x) dst[x] = static_cast<std::uint8_t>(row[static_cast<std::size_t>(x)]);
        if (alpha) {
            const std::uint8_t* a = alpha->scanline(y);
            for (int x = 0; x < w; ++x)
                if (a[x] < 128) dst[x] = transIndex;
        }
        own::rowProgress(progress, y, h);
    }
}

// True when an alpha channel exists and any of its values is below 128, the threshold quantize
// uses for transparent pixels.
bool hasTransparency(const TImageBuffer& image) {
    const TImageBuffer* a = image.alphaChannel();
    if (!a) return false;
    for (int y = 0; y < a->height(); ++y) {
        const std::uint8_t* row = a->scanline(y);
        if (std::any_of(row, row + a->width(), [](std::uint8_t v) { return v < 128; })) return true;
    }
    return false;
}

}  // namespace

// A picture of at most 256 colours (255 with transparency) is written with its
// exact colours; others through the colour quantizer's palette of as many.
// Alpha below 128 becomes the transparent colour.
void writeGif(const TImageBuffer& image, const SaveParams& params, const std::string&, ByteSink& sink,
              const ProgressFn& progress) {
    Bytes& out = sink.bytes();
    const auto encode = lzwSlots().gifEncode;
    if (!encode) own::fail(kFormat, "no GIF LZW encoder is installed, so GIF files cannot be written");
    if (image.empty()) own::fail(kFormat, "cannot write an empty picture");
    const int w = image.width(), h = image.height();
    if (w > kMaxGifDimension || h > kMaxGifDimension)
        own::fail(kFormat, "picture too large for GIF (at most 65535 x 65535 pixels)");
    const bool transparent = hasTransparency(image);
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> indices;
    int transIndex = -1;
    // Here bit 1 becomes index 1, white, and bit 0 index 0, black.
    if (image.format() == PixelFormat::Bw1 && !transparent) {
        palette = {0x000000, 0xFFFFFF};
        indices.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                    image.bit(x, y) ? 1 : 0;
    } else {
        // One slot is kept back for the transparent entry, so the table never exceeds 256 entries.
        const std::size_t maxColours = transparent ? 255 : 256;
        if (own::exactPalette(image, maxColours, transparent, palette, indices, nullptr)) {
            if (transparent) {
                transIndex = static_cast<int>(palette.size());
                // Indices equal to maxColours stand for transparent pixels. When the palette is
                // shorter they move to the slot just past it, before the black transparent entry
                // is appended there. Example: 10 colours give transIndex 10 and an 11-entry table.
                if (palette.size() != maxColours)
                    for (std::uint8_t& i : indices)
                        if (i == maxColours) i = static_cast<std::uint8_t>(transIndex);
                palette.push_back(0);
            }
        } else {
            quantize(image, maxColours, transparent, palette, indices, progress);
            if (transparent) {
                transIndex = static_cast<int>(palette.size());
                palette.push_back(0);
            }
        }
    }
    // bits is the smallest count, at least 1, for which 2^bits reaches the palette size: 2 entries
    // give 1, 11 give 4, 256 give 8. The LZW minimum code size cannot be below 2, so a two-colour
    // table is still coded with 2.
    int bits = 1;
    while ((std::size_t{1} << bits) < palette.size()) ++bits;
    const int minCode = std::max(2, bits);

    out.insert(out.end(), {'G', 'I', 'F', '8', '9', 'a'});
    own::putLe16(out, static_cast<unsigned>(w));
    own::putLe16(out, static_cast<unsigned>(h));
    // This byte sets the global table flag, the colour resolution and a table size of 2 << (bits -
    // 1) = 2^bits entries, the count the loop below writes, padded with black.
    out.push_back(static_cast<std::uint8_t>(0x80 | ((bits - 1) << 4) | (bits - 1)));
    out.push_back(0);  // background colour index
    out.push_back(0);  // square pixels
    for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
        const std::uint32_t c = i < palette.size() ? palette[i] : 0;
        // From a 00BBGGRR word the low byte goes out first, so the file gets red, green, blue.
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c >> 16));
    }
    // The graphic control extension holds 4 data bytes: the transparency flag set, zero delay and
    // the transparent index, followed by the empty terminating sub-block.
    if (transIndex >= 0) out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(transIndex), 0});
    out.push_back(0x2C);
    own::putLe32(out, 0);  // left, top
    own::putLe16(out, static_cast<unsigned>(w));
    own::putLe16(out, static_cast<unsigned>(h));
    // Bit 0x40 marks interlacing; no local colour table is flagged.
    out.push_back(params.gifInterlaced ? 0x40 : 0x00);
    out.push_back(static_cast<std::uint8_t>(minCode));

    if (params.gifInterlaced) {
        // Rows are gathered pass by pass, the order the reader undoes: every 8th from 0, every 8th
        // from 4, every 4th from 2, every 2nd from 1.
        std::vector<std::uint8_t> ordered(indices.size());
        std::size_t r = 0;
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < h; y += kStep[pass], ++r)
                std::copy_n(indices.begin() + static_cast<std::ptrdiff_t>(y) * w, w,
                            ordered.begin() + static_cast<std::ptrdiff_t>(r) * w);
        indices.swap(ordered);
    }
    std::vector<std::uint8_t> codes;
    encode(minCode, indices, codes);
    // Each sub-block is a length byte and up to 255 bytes of codes. An empty block ends the image
    // data, and 0x3B ends the file.
    for (std::size_t pos = 0; pos < codes.size(); pos += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - pos);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(pos),
                   codes.begin() + static_cast<std::ptrdiff_t>(pos + n));
    }
    out.push_back(0);
    out.push_back(0x3B);
    own::rowProgress(progress, h - 1, h);
}

}  // namespace vtl
