/*
 * Builds a palette for a 24-bit picture and maps colours to it. The constructor tries the gray
 * palette, then the exact palette, then box splitting or the NeuQuant network, and records the
 * winner in method_; indexOf, mapRow and recolorRow all dispatch on method_. The exact palette
 * keeps an open-addressing table in keys_ and values_ from colour to entry. Boxes read
 * BoxPalette's per-bin lookup table, and Neural asks the network. mapRow and recolorRow reuse the
 * previous pixel's answer while the colour repeats along a row.
 */
#include "core/ColorQuantizer.h"

#include <algorithm>
#include <cstdlib>

#include "core/BoxQuantizer.h"
#include "core/NeuQuant.h"

namespace vtl {
namespace {

// Below this many colours the box quantizer builds the palette, from here on
// the network.
constexpr int kNetworkFrom = 128;

// Packs red high (0x00RRGGBB), the reverse of TColor's 00BBGGRR; only the hash table and the run
// caches below use this form.
constexpr std::uint32_t packed(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
}

// Multiplicative hash: the 32-bit product wraps, and the shift and mask pick a slot. The mask is
// slots - 1, which works because the slot count is a power of two.
std::size_t slotOf(std::uint32_t colour, std::size_t mask) { return ((colour * 2654435761u) >> 8) & mask; }

// Median of three, e.g. median(10, 200, 50) = 50.
int median(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

}  // namespace

TColorQuantizer::TColorQuantizer(const TImageBuffer& picture, int n) {
    if (picture.format() != PixelFormat::Rgb24 || n < 1) return;
    // A picture with no rows passes the gray scan, so an empty picture at n = 256 also gets the
    // 256 grays.
    if (n == 256 && buildGrays(picture)) return;
    // Fails as soon as an (n+1)-th distinct colour appears, so only pictures with at most n
    // colours reach Method::Exact.
    if (buildExact(picture, n)) return;
    if (n < kNetworkFrom) {
        method_ = Method::Boxes;
        boxes_ = std::make_unique<BoxPalette>(picture, n);
        palette_ = boxes_->palette();
        return;
    }
    method_ = Method::Neural;
    // The network is trained on the picture, finished and prepared for search before its palette
    // is copied.
    network_ = std::make_unique<NeuQuantNetwork>(n);
    network_->learn(picture);
    network_->finish();
    network_->prepareSearch(picture);
    palette_ = network_->palette();
}

TColorQuantizer::~TColorQuantizer() = default;

bool TColorQuantizer::buildGrays(const TImageBuffer& picture) {
    // Any pixel whose three bytes differ rejects the gray palette.
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        const std::uint8_t* p = picture.scanline(y);
        for (std::int32_t x = 0; x < picture.width(); ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2]) return false;
    }
    method_ = Method::Grays;
    palette_.resize(256);
    for (int v = 0; v < 256; ++v) {
        const auto c = static_cast<std::uint8_t>(v);
        palette_[static_cast<std::size_t>(v)] = Rgb{c, c, c};
    }
    return true;
}

bool TColorQuantizer::buildExact(const TImageBuffer& picture, int n) {
    // One bit per 24-bit colour marks the colours met so far.
    std::vector<std::uint64_t> seen(std::size_t{1} << 18, 0);
    std::vector<std::uint32_t> colours;
    // No packed colour has its top byte set, so the first pixel is always checked; later runs of
    // one colour skip the bitset.
    std::uint32_t last = 0xFFFFFFFFu;
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        const std::uint8_t* p = picture.scanline(y);
        for (std::int32_t x = 0; x < picture.width(); ++x, p += 3) {
            const std::uint32_t c = packed(p[2], p[1], p[0]);
            if (c == last) continue;
            last = c;
            std::uint64_t& word = seen[c >> 6];
            const std::uint64_t bit = std::uint64_t{1} << (c & 63);
            if (word & bit) continue;
            // The limit is checked before adding, so n colours are accepted and the next new one
            // fails.
            if (colours.size() == static_cast<std::size_t>(n)) return false;
            word |= bit;
            colours.push_back(c);
        }
    }
    method_ = Method::Exact;
    std::size_t slots = 64;
    while (slots < 2 * colours.size()) slots *= 2;
    keys_.assign(slots, 0);
    values_.assign(slots, 0);
    palette_.reserve(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::uint32_t c = colours[i];
        palette_.push_back(Rgb{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                               static_cast<std::uint8_t>(c)});
        std::size_t s = slotOf(c, slots - 1);
        while (keys_[s]) s = (s + 1) & (slots - 1);
        // Bit 24 makes every key nonzero, so black (0) is not mistaken for a free slot.
        keys_[s] = c | 0x1000000u;
        values_[s] = static_cast<std::uint16_t>(i);
    }
    return true;
}

int TColorQuantizer::exactIndex(std::uint32_t colour) const {
    if (keys_.empty()) return -1;
    const std::size_t mask = keys_.size() - 1;
    // Linear probing stops at the first free slot; at most half of the slots are filled, so the
    // walk ends.
    for (std::size_t s = slotOf(colour, mask); keys_[s]; s = (s + 1) & mask)
        if (keys_[s] == (colour | 0x1000000u)) return values_[s];
    return -1;
}

int TColorQuantizer::indexOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
    switch (method_) {
    case Method::Grays:
        // The gray nearest by the sum of differences: the middle channel.
        return median(r, g, b);
    case Method::Boxes: return boxes_->indexOf(r, g, b);
    case Method::Neural: return network_->indexOf(r, g, b);
    case Method::Exact: break;
    }
    // Method::Exact falls through to here. After an early return from the constructor, keys_ is
    // empty, the palette loop runs zero times, and the result is 0.
    if (const int i = exactIndex(packed(r, g, b)); i >= 0) return i;
    // A colour the picture did not have: the nearest entry, the first of equal ones.
    int best = 0, bestDist = 1000;
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        const Rgb& e = palette_[i];
        const int d = std::abs(e.r - r) + std::abs(e.g - g) + std::abs(e.b - b);
        if (d < bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void TColorQuantizer::mapRow(const std::uint8_t* bgr, std::int32_t width, std::uint16_t* indices) const {
    // Boxes look up each pixel's histogram bin directly, with no run cache.
    if (method_ == Method::Boxes) {
        const std::uint16_t* lut = boxes_->lookup().data();
        for (std::int32_t x = 0; x < width; ++x, bgr += 3) indices[x] = lut[binOf(bgr[2], bgr[1], bgr[0])];
        return;
    }
    std::uint32_t last = 0xFFFFFFFFu;
    std::uint16_t lastIndex = 0;
    for (std::int32_t x = 0; x < width; ++x, bgr += 3) {
        const std::uint32_t c = packed(bgr[2], bgr[1], bgr[0]);
        if (c != last) {
            last = c;
            lastIndex = static_cast<std::uint16_t>(indexOf(bgr[2], bgr[1], bgr[0]));
        }
        indices[x] = lastIndex;
    }
}

void TColorQuantizer::recolorRow(std::uint8_t* bgr, std::int32_t width) const {
    if (palette_.empty()) return;
    if (method_ == Method::Boxes) {
        const std::uint16_t* lut = boxes_->lookup().data();
        for (std::int32_t x = 0; x < width; ++x, bgr += 3) {
            // Pixels are stored blue, green, red, so red is bgr[2].
            const Rgb& e = palette_[lut[binOf(bgr[2], bgr[1], bgr[0])]];
            bgr[0] = e.b;
            bgr[1] = e.g;
            bgr[2] = e.r;
        }
        return;
    }
    std::uint32_t last = 0xFFFFFFFFu;
    Rgb lastEntry;
    for (std::int32_t x = 0; x < width; ++x, bgr += 3) {
        const std::uint32_t c = packed(bgr[2], bgr[1], bgr[0]);
        if (c != last) {
            last = c;
            lastEntry = palette_[static_cast<std::size_t>(indexOf(bgr[2], bgr[1], bgr[0]))];
        }
        bgr[0] = lastEntry.b;
        bgr[1] = lastEntry.g;
        bgr[2] = lastEntry.r;
    }
}

}  // namespace vtl
