#include <algorithm>
#include <array>
#include <vector>

#include "imagefiles/LzwSlots.h"
#include "imagefiles/OwnCodecs.h"

namespace vtl {
namespace {

constexpr const char* kFormat = "GIF";
constexpr int kMaxGifDimension = 65535;  // 16-bit fields
// The fixed colour cube for pictures of more than 256 colours: 6 levels of
// red, 7 of green (the eye's most sensitive channel), 6 of blue.
constexpr int kCubeR = 6, kCubeG = 7, kCubeB = 6;

std::uint8_t level(int value, int levels) { return static_cast<std::uint8_t>((value * (levels - 1) + 127) / 255); }
std::uint8_t levelValue(int l, int levels) { return static_cast<std::uint8_t>((l * 255 + (levels - 1) / 2) / (levels - 1)); }

void cubeQuantize(const TImageBuffer& image, bool transparent, std::uint8_t transIndex,
                  std::vector<std::uint32_t>& palette, std::vector<std::uint8_t>& indices, const ProgressFn& progress) {
    palette.clear();
    for (int r = 0; r < kCubeR; ++r)
        for (int g = 0; g < kCubeG; ++g)
            for (int b = 0; b < kCubeB; ++b)
                palette.push_back(levelValue(r, kCubeR) | (levelValue(g, kCubeG) << 8) |
                                  (static_cast<std::uint32_t>(levelValue(b, kCubeB)) << 16));
    std::array<std::uint8_t, 256> lr{}, lg{}, lb{};
    for (int v = 0; v < 256; ++v) {
        lr[v] = static_cast<std::uint8_t>(level(v, kCubeR) * kCubeG * kCubeB);
        lg[v] = static_cast<std::uint8_t>(level(v, kCubeG) * kCubeB);
        lb[v] = level(v, kCubeB);
    }
    const int w = image.width(), h = image.height();
    indices.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(w) * 3);
    const TImageBuffer* alpha = transparent ? image.alphaChannel() : nullptr;
    for (int y = 0; y < h; ++y) {
        own::rowToBgr(image, y, bgr.data());
        std::uint8_t* dst = indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x)
            dst[x] = static_cast<std::uint8_t>(lr[bgr[3 * x + 2]] + lg[bgr[3 * x + 1]] + lb[bgr[3 * x]]);
        if (alpha) {
            const std::uint8_t* a = alpha->scanline(y);
            for (int x = 0; x < w; ++x)
                if (a[x] < 128) dst[x] = transIndex;
        }
        own::rowProgress(progress, y, h);
    }
}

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
// exact colours; others go through a fixed 6x7x6 colour cube. Alpha below 128
// becomes the transparent colour.
void writeGif(const TImageBuffer& image, const SaveParams& params, const std::string&, Bytes& out,
              const ProgressFn& progress) {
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
    if (image.format() == PixelFormat::Bw1 && !transparent) {
        palette = {0x000000, 0xFFFFFF};
        indices.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                    image.bit(x, y) ? 1 : 0;
    } else {
        const std::size_t maxColours = transparent ? 255 : 256;
        if (own::exactPalette(image, maxColours, transparent, palette, indices, nullptr)) {
            if (transparent) {
                transIndex = static_cast<int>(palette.size());
                if (palette.size() != maxColours)
                    for (std::uint8_t& i : indices)
                        if (i == maxColours) i = static_cast<std::uint8_t>(transIndex);
                palette.push_back(0);
            }
        } else {
            cubeQuantize(image, transparent, kCubeR * kCubeG * kCubeB, palette, indices, progress);
            if (transparent) {
                transIndex = static_cast<int>(palette.size());
                palette.push_back(0);
            }
        }
    }
    int bits = 1;
    while ((std::size_t{1} << bits) < palette.size()) ++bits;
    const int minCode = std::max(2, bits);

    out.insert(out.end(), {'G', 'I', 'F', '8', '9', 'a'});
    own::putLe16(out, static_cast<unsigned>(w));
    own::putLe16(out, static_cast<unsigned>(h));
    out.push_back(static_cast<std::uint8_t>(0x80 | ((bits - 1) << 4) | (bits - 1)));
    out.push_back(0);  // background colour index
    out.push_back(0);  // square pixels
    for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
        const std::uint32_t c = i < palette.size() ? palette[i] : 0;
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c >> 16));
    }
    if (transIndex >= 0) out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(transIndex), 0});
    out.push_back(0x2C);
    own::putLe32(out, 0);  // left, top
    own::putLe16(out, static_cast<unsigned>(w));
    own::putLe16(out, static_cast<unsigned>(h));
    out.push_back(params.gifInterlaced ? 0x40 : 0x00);
    out.push_back(static_cast<std::uint8_t>(minCode));

    if (params.gifInterlaced) {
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
