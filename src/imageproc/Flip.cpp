/*
 * Mirrors pictures left to right and turns them upside down, for 1-bit, 8-bit and 24-bit rows.
 * flipPicture works in place: vertical flips swap row pairs, and horizontal flips mirror each row
 * with the routine for its format, both split across parallelFor. The alpha plane gets the same
 * flip. flipRows wraps a row source instead. Horizontal mirroring is applied row by row as rows
 * pass through. Vertical flipping first collects the whole picture and then serves it bottom-up.
 */
#include "imageproc/Rotate.h"

#include "core/ThreadPool.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VTL_FLIP_SSSE3 1
#endif

namespace vtl {
namespace {

// Each byte maps to its bits in reverse order, built at compile time; 0x01 becomes 0x80.
constexpr std::array<std::uint8_t, 256> makeBitReverse() {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (i & (1 << b)) r |= 0x80 >> b;
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r);
    }
    return t;
}
constexpr std::array<std::uint8_t, 256> kBitReverse = makeBitReverse();

// Pixels run from the high bit of the first byte. Example: width 10 uses n = 2 bytes. Reversing
// the bytes and their bits leaves 6 unused bits at the front, so sh = 6 moves every bit left
// across byte borders.
void mirrorBitsRow(std::uint8_t* row, std::int32_t width) {
    const std::size_t n = (static_cast<std::size_t>(width) + 7) / 8;
    std::reverse(row, row + n);
    for (std::size_t i = 0; i < n; ++i) row[i] = kBitReverse[row[i]];
    // The last byte's unused low bits now sit at the front: shift them out.
    const int sh = width % 8 ? 8 - width % 8 : 0;
    // A width that is a multiple of 8 fills every byte, so there is nothing to shift.
    if (!sh) return;
    for (std::size_t i = 0; i + 1 < n; ++i)
        row[i] = static_cast<std::uint8_t>((row[i] << sh) | (row[i + 1] >> (8 - sh)));
    row[n - 1] = static_cast<std::uint8_t>(row[n - 1] << sh);
}

template <int CH>
void mirrorBytesRow(std::uint8_t* row, std::int32_t width) {
    std::uint8_t* l = row;
    // r starts at the last pixel and the loop stops in the middle, leaving a centre pixel of an
    // odd width alone. Width must be at least 1.
    std::uint8_t* r = row + static_cast<std::size_t>(width - 1) * CH;
    for (; l < r; l += CH, r -= CH)
        for (int c = 0; c < CH; ++c) std::swap(l[c], r[c]);
}

#ifdef VTL_FLIP_SSSE3
// Shuffle masks that reverse 16 pixels of 3 bytes (48 bytes in three
// registers): output register o takes from input register i the bytes mask[o][i].
struct ReverseMasks {
    // Indexed as output register, input register, byte. -128 makes the shuffle write zero, so
    // ORing the three shuffles of one output gives each byte from exactly one input.
    alignas(16) std::int8_t m[3][3][16];
    ReverseMasks() {
        for (auto& o : m)
            for (auto& i : o)
                for (auto& b : i) b = -128;  // high bit: byte becomes 0
        for (int out = 0; out < 48; ++out) {
            // Output pixel out / 3 takes input pixel 15 - out / 3, same channel. For example, out
            // 0 reads byte 45, which is register 2, index 13.
            const int in = 3 * (15 - out / 3) + out % 3;
            m[out / 16][in / 16][out % 16] = static_cast<std::int8_t>(in % 16);
        }
    }
};
const ReverseMasks kReverseMasks;

// Mirrors a 24-bit row into `dst` 16 pixels at a time; the pixels left over
// at the row's end go through the plain loop.
__attribute__((target("ssse3"))) void mirrorRgbRowSsse3(const std::uint8_t* src, std::uint8_t* dst, std::int32_t width) {
    __m128i mk[3][3];
    for (int o = 0; o < 3; ++o)
        for (int i = 0; i < 3; ++i) mk[o][i] = _mm_load_si128(reinterpret_cast<const __m128i*>(kReverseMasks.m[o][i]));
    std::int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const std::uint8_t* s = src + static_cast<std::size_t>(x) * 3;
        const __m128i in[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32))};
        // Pixels x..x+15 land reversed at width - 16 - x. With width 20, pixels 0..15 fill 4..19,
        // and the loop below sends 16..19 to 3..0.
        std::uint8_t* d = dst + static_cast<std::size_t>(width - 16 - x) * 3;
        for (int o = 0; o < 3; ++o) {
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], mk[o][0]), _mm_shuffle_epi8(in[1], mk[o][1])),
                                           _mm_shuffle_epi8(in[2], mk[o][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * o), v);
        }
    }
    for (; x < width; ++x) std::memcpy(dst + static_cast<std::size_t>(width - 1 - x) * 3, src + static_cast<std::size_t>(x) * 3, 3);
}

const bool kHasSsse3 = __builtin_cpu_supports("ssse3");
#endif

// Mirrors one row in place; `tmp` holds a row of the format.
void mirrorRow(std::uint8_t* row, std::int32_t width, PixelFormat format, std::uint8_t* tmp) {
    switch (format) {
    case PixelFormat::Bw1: mirrorBitsRow(row, width); break;
    case PixelFormat::Rgb24:
#ifdef VTL_FLIP_SSSE3
        if (kHasSsse3) {
            mirrorRgbRowSsse3(row, tmp, width);
            std::memcpy(row, tmp, static_cast<std::size_t>(width) * 3);
            break;
        }
#endif
        mirrorBytesRow<3>(row, width);
        break;
    case PixelFormat::Gray8: mirrorBytesRow<1>(row, width); break;
    default: break;
    }
    (void)tmp;
}

void flipOne(TImageBuffer& img, bool horizontal) {
    if (img.empty()) return;
    const std::size_t rowBytes = img.rowBytes();
    if (!horizontal) {
        // Pairs of rows swap, top with bottom.
        parallelFor(img.height() / 2, 2 * rowBytes, [&](std::int32_t y0, std::int32_t y1) {
            std::vector<std::uint8_t> tmp(rowBytes);
            for (std::int32_t y = y0; y < y1; ++y) {
                const std::int32_t z = img.height() - 1 - y;
                std::memcpy(tmp.data(), img.scanline(y), rowBytes);
                std::memcpy(img.scanline(y), img.scanline(z), rowBytes);
                std::memcpy(img.scanline(z), tmp.data(), rowBytes);
            }
        });
        return;
    }
    parallelFor(img.height(), rowBytes, [&](std::int32_t y0, std::int32_t y1) {
        std::vector<std::uint8_t> tmp(rowBytes);
        for (std::int32_t y = y0; y < y1; ++y) mirrorRow(img.scanline(y), img.width(), img.format(), tmp.data());
    });
}

// A picture's rows from the bottom up: upside down without moving a row.
class UpsideDownRows final : public RowSource {
public:
    // Owns the collected picture, so the pointers row() returns stay valid while the source lives.
    explicit UpsideDownRows(TImageBuffer picture) : RowSource(layoutOf(picture)), picture_(std::move(picture)) {}
    // Row 0 is the picture's bottom row.
    const std::uint8_t* row(std::int32_t y) override { return picture_.scanline(picture_.height() - 1 - y); }
    bool rowsStay() const override { return true; }

private:
    TImageBuffer picture_;
};

}  // namespace

void flipPicture(TImageBuffer& image, bool horizontal) {
    // Any other format is returned unchanged.
    if (image.format() != PixelFormat::Rgb24 && image.format() != PixelFormat::Bw1) return;
    flipOne(image, horizontal);
    if (image.hasAlpha()) flipOne(image.alpha(), horizontal);
}

std::unique_ptr<RowSource> flipRows(std::unique_ptr<RowSource> src, bool horizontal) {
    if (src->format() != PixelFormat::Rgb24 && src->format() != PixelFormat::Bw1) return src;
    // The first row served is the source's last, so every row is read before any is served.
    if (!horizontal) return std::make_unique<UpsideDownRows>(collectRows(*src));
    const std::int32_t w = src->width();
    const PixelFormat f = src->format();
    // The shared pointer keeps one row-sized scratch buffer alive with each copy of the lambda,
    // reused for every row.
    auto tmp = std::make_shared<std::vector<std::uint8_t>>(src->layout().rowBytes());
    return std::make_unique<ChangedRows>(std::move(src),
                                         [w, f, tmp](std::uint8_t* row) { mirrorRow(row, w, f, tmp->data()); });
}

}  // namespace vtl
