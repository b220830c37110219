/*
 * Decodes an uncompressed or run-length encoded Targa file (colour-mapped, true colour or grey)
 * into a three-byte-per-pixel picture with an optional alpha channel. The 18-byte header is read
 * and checked, and any colour map is converted to Pixel entries through fromBytes. All pixel data
 * is first unpacked into raw in file order. A second pass places each file row at its picture row
 * and column as the descriptor's origin bits say, looking up map entries or converting pixels.
 * Finally own::dropUselessAlpha removes an alpha channel that carries nothing.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "imagefiles/OwnCodecs.h"

namespace vtl {
namespace {

constexpr const char* kFormat = "Targa";
constexpr std::size_t kHeaderSize = 18;
// One RLE packet (a header byte and one pixel) stands for at most 128 pixels.
constexpr std::uint64_t kMaxRlePixelsPerByte = 128;

struct Pixel {
    // Alpha defaults to opaque, which pixel sizes without alpha keep.
    std::uint8_t b = 0, g = 0, r = 0, a = 255;
};

Pixel fromBytes(const std::uint8_t* p, unsigned bytes, bool gray) {
    Pixel px;
    if (gray) {
        px.b = px.g = px.r = p[0];
        if (bytes == 2) px.a = p[1];
        return px;
    }
    switch (bytes) {
    case 2: {
        const unsigned v = static_cast<unsigned>(p[0] | (p[1] << 8));
        // Widens 5 bits to 8 by repeating the top bits below: 31 gives 248|7 = 255, and 16 gives
        // 128|4 = 132.
        auto scale = [](unsigned c) { return static_cast<std::uint8_t>((c << 3) | (c >> 2)); };
        px.b = scale(v & 31);
        px.g = scale((v >> 5) & 31);
        px.r = scale((v >> 10) & 31);
        // The top bit of a 16-bit pixel is its attribute bit, read as fully opaque or fully
        // transparent.
        px.a = (v & 0x8000) ? 255 : 0;
        break;
    }
    case 3:
        px.b = p[0];
        px.g = p[1];
        px.r = p[2];
        break;
    // Four bytes: blue, green, red, alpha.
    default:
        px.b = p[0];
        px.g = p[1];
        px.r = p[2];
        px.a = p[3];
        break;
    }
    return px;
}

}  // namespace

TImageBuffer readTga(ByteView data, const ProgressFn& progress) {
    own::ByteCursor c(data, kFormat);
    const std::uint8_t* hd = c.take(kHeaderSize, "header");
    const unsigned idLength = hd[0], mapType = hd[1], type = hd[2];
    auto le16 = [&](std::size_t o) { return static_cast<unsigned>(hd[o] | (hd[o + 1] << 8)); };
    const unsigned mapFirst = le16(3), mapLength = le16(5), mapBits = hd[7];
    const std::int64_t w = le16(12), h = le16(14);
    const unsigned depth = hd[16], descriptor = hd[17];
    // Types 9 to 11 are the run-length forms of types 1 to 3, and base keeps the pixel layout the
    // two forms share.
    const bool rle = type >= 9;
    const unsigned base = rle ? type - 8 : type;
    if (!(type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11))
        own::fail(kFormat, "unsupported image type " + std::to_string(type));
    if (mapType > 1) own::fail(kFormat, "unknown colour map type " + std::to_string(mapType));
    checkedDimensions(w, h, kFormat);
    c.skip(idLength, "image id");

    std::vector<Pixel> map;
    // A map present in the file is read and checked even when the image type does not use it.
    if (mapType == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
            own::fail(kFormat, "unsupported colour map entry size " + std::to_string(mapBits));
        // Both 15-bit and 16-bit entries take two bytes.
        const unsigned bytes = (mapBits + 7) / 8;
        const std::uint8_t* p = c.take(static_cast<std::size_t>(mapLength) * bytes, "colour map");
        map.resize(mapLength);
        for (unsigned i = 0; i < mapLength; ++i) {
            map[i] = fromBytes(p + i * bytes, bytes, false);
            if (mapBits == 15) map[i].a = 255;  // 15-bit entries carry no attribute bit
        }
    }
    bool ok = false;
    if (base == 1) ok = mapType == 1 && (depth == 8 || depth == 16);
    if (base == 2) ok = depth == 15 || depth == 16 || depth == 24 || depth == 32;
    if (base == 3) ok = depth == 8 || depth == 16;
    if (!ok) own::fail(kFormat, "image type " + std::to_string(type) + " cannot have " + std::to_string(depth) +
                                    " bits per pixel" + (base == 1 && mapType != 1 ? " without a colour map" : ""));
    // 15-bit pixels also take two bytes.
    const unsigned bytes = (depth + 7) / 8;
    const std::uint64_t pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    // Each RLE packet has at least a header byte, so every remaining byte stands for at most 128
    // pixels: 1000 bytes left allow up to 128000 pixels. The check only rejects files that cannot
    // possibly hold the picture.
    if (rle ? pixels > c.remaining() * kMaxRlePixelsPerByte : pixels * bytes > c.remaining())
        own::fail(kFormat, "file is truncated (pixel data)");

    // Unpack everything into file order first; RLE packets may span rows.
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(pixels * bytes));
    if (!rle) {
        std::memcpy(raw.data(), c.take(raw.size(), "pixel data"), raw.size());
    } else {
        std::size_t n = 0;
        while (n < pixels) {
            const std::uint8_t head = c.u8("run-length data");
            // The low seven bits hold count minus one, so a packet covers 1 to 128 pixels. A
            // packet that would run past the last pixel fails rather than write beyond raw.
            const std::size_t count = (head & 0x7Fu) + 1u;
            if (count > pixels - n) own::fail(kFormat, "run-length packet runs past the end of the picture");
            std::uint8_t* dst = raw.data() + n * bytes;
            // A set top bit marks a run of one pixel repeated count times; otherwise count literal
            // pixels follow.
            if (head & 0x80) {
                const std::uint8_t* p = c.take(bytes, "run-length data");
                for (std::size_t i = 0; i < count; ++i) std::memcpy(dst + i * bytes, p, bytes);
            } else {
                std::memcpy(dst, c.take(count * bytes, "run-length data"), count * bytes);
            }
            n += count;
        }
    }

    const bool gray = base == 3;
    const unsigned alphaBits = descriptor & 0x0F;
    // 32-bit pixels and grey+alpha carry alpha; 16-bit ones only when the
    // descriptor counts an attribute bit. Unused alpha is dropped below.
    bool wantAlpha;
    if (base == 1) wantAlpha = mapBits == 32 || (mapBits == 16 && alphaBits >= 1);
    else if (gray) wantAlpha = depth == 16;
    else wantAlpha = depth == 32 || (depth == 16 && alphaBits >= 1);
    const int iw = static_cast<int>(w), ih = static_cast<int>(h);
    TImageBuffer img(iw, ih, PixelFormat::Rgb24);
    TImageBuffer* alpha = wantAlpha ? &img.alpha() : nullptr;
    const bool topDown = (descriptor & 0x20) != 0, rightToLeft = (descriptor & 0x10) != 0;
    for (int r = 0; r < ih; ++r) {
        // Bottom-up is the default: with height 4, file row 0 lands in picture row 3.
        const int y = topDown ? r : ih - 1 - r;
        const std::uint8_t* src = raw.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(iw) * bytes;
        std::uint8_t* dst = img.scanline(y);
        std::uint8_t* arow = alpha ? alpha->scanline(y) : nullptr;
        if (base == 2 && bytes == 3 && !rightToLeft) {  // the common case: rows already blue, green, red
            std::memcpy(dst, src, static_cast<std::size_t>(iw) * 3);
            own::rowProgress(progress, r, ih);
            continue;
        }
        for (int i = 0; i < iw; ++i) {
            const int x = rightToLeft ? iw - 1 - i : i;
            Pixel px;
            if (base == 1) {
                // Two-byte indices are little-endian.
                const unsigned idx = bytes == 1 ? src[i] : static_cast<unsigned>(src[2 * i] | (src[2 * i + 1] << 8));
                // Indices count from mapFirst: with mapFirst 16 and 240 entries, indices 16 to 255
                // are valid, while 10 and 256 fail. The unsigned subtraction runs only once idx >=
                // mapFirst is known.
                if (idx < mapFirst || idx - mapFirst >= map.size())
                    own::fail(kFormat, "colour index " + std::to_string(idx) + " outside the colour map");
                px = map[idx - mapFirst];
            } else {
                px = fromBytes(src + static_cast<std::size_t>(i) * bytes, bytes, gray);
            }
            dst[3 * x] = px.b;
            dst[3 * x + 1] = px.g;
            dst[3 * x + 2] = px.r;
            if (arow) arow[x] = px.a;
        }
        own::rowProgress(progress, r, ih);
    }
    own::dropUselessAlpha(img);
    return img;
}

}  // namespace vtl
