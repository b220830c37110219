#include "imageproc/GrayRows.h"

#include <array>
#include <cstring>

#include "core/Color.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VTL_GRAY_SSSE3 1
#endif

namespace vtl::detail {
namespace {

// 8 x 8 Bayer order; the pixel at (x, y) is compared with kOrder[x % 8][y % 8].
constexpr std::uint8_t kOrder[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

// (21 R + 71 G + 8 B) div 400 is the gray div 4.
int ditherLevel(const std::uint8_t* p) {
    if (p[0] >= 251 && p[1] >= 251 && p[2] >= 251) return 64;
    return grayValue(p[2], p[1], p[0]) >> 2;
}

// The scalar rows from pixel `from` (a multiple of 8) on.
void grayTail(std::uint8_t* bgr, std::int32_t from, std::int32_t width) {
    for (std::uint8_t* p = bgr + 3 * from; from < width; ++from, p += 3) {
        const auto v = static_cast<std::uint8_t>(grayValue(p[2], p[1], p[0]));
        p[0] = p[1] = p[2] = v;
    }
}

template <class White>
void packTail(const std::uint8_t* bgr, std::int32_t from, std::int32_t width, std::uint8_t* bits, White white) {
    const std::uint8_t* p = bgr + 3 * from;
    for (std::int32_t x0 = from; x0 < width; x0 += 8) {
        const std::int32_t n = width - x0 < 8 ? width - x0 : 8;
        unsigned byte = 0;
        for (std::int32_t k = 0; k < n; ++k, p += 3)
            if (white(p, k)) byte |= 0x80u >> k;
        bits[x0 / 8] = static_cast<std::uint8_t>(byte);
    }
}

#ifdef VTL_GRAY_SSSE3
bool haveSsse3() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}

// Shuffle masks over the 48 bytes (three registers) of 16 pixels. A mask
// set for register i takes the named input bytes that lie in it and zeroes
// the rest, so that OR-ing the shuffles of the registers assembles them.
struct Masks {
    // channel[c][i]: channel c of the 16 pixels.
    alignas(16) std::int8_t channel[3][3][16];
    // redGreen[h][i]: red, green pairs of pixels 8h..8h+7; blue[h][i]: their
    // blue in 16-bit lanes.
    alignas(16) std::int8_t redGreen[2][3][16];
    alignas(16) std::int8_t blue[2][3][16];
    // interleave[o]: 16 grays spread over output register o.
    alignas(16) std::int8_t interleave[3][16];
    std::array<std::uint8_t, 256> reverse;  // bit order of a byte reversed

    // `at[k]`: the input byte for output byte k, or -1 for zero.
    static void gather(const int (&at)[16], std::int8_t (&out)[3][16]) {
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 16; ++k)
                out[i][k] = at[k] >= 0 && at[k] / 16 == i ? static_cast<std::int8_t>(at[k] % 16) : std::int8_t{-128};
    }
    Masks() {
        for (int c = 0; c < 3; ++c) {
            int at[16];
            for (int j = 0; j < 16; ++j) at[j] = 3 * j + c;
            gather(at, channel[c]);
        }
        for (int h = 0; h < 2; ++h) {
            int rg[16], b[16];
            for (int j = 0; j < 8; ++j) {
                const int px = 8 * h + j;
                rg[2 * j] = 3 * px + 2;
                rg[2 * j + 1] = 3 * px + 1;
                b[2 * j] = 3 * px;
                b[2 * j + 1] = -1;
            }
            gather(rg, redGreen[h]);
            gather(b, blue[h]);
        }
        for (int k = 0; k < 48; ++k) interleave[k / 16][k % 16] = static_cast<std::int8_t>(k / 3);
        for (int v = 0; v < 256; ++v) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                if (v & (1 << b)) r |= 0x80 >> b;
            reverse[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(r);
        }
    }
};
const Masks kMasks;

struct Pixels16 {
    __m128i in[3];
};

__attribute__((target("ssse3"))) inline Pixels16 load16(const std::uint8_t* p) {
    return {{_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32))}};
}

// Shuffles registers `from` and `from + 1` by a mask set and joins them.
__attribute__((target("ssse3"))) inline __m128i pick(const Pixels16& px, const std::int8_t (&m)[3][16], int from) {
    const __m128i a = _mm_shuffle_epi8(px.in[from], _mm_load_si128(reinterpret_cast<const __m128i*>(m[from])));
    const __m128i b = _mm_shuffle_epi8(px.in[from + 1], _mm_load_si128(reinterpret_cast<const __m128i*>(m[from + 1])));
    return _mm_or_si128(a, b);
}

// Channel c of the 16 pixels (its bytes lie in all three registers).
__attribute__((target("ssse3"))) inline __m128i channel(const Pixels16& px, int c) {
    const auto& m = kMasks.channel[c];
    return _mm_or_si128(pick(px, m, 0), _mm_shuffle_epi8(px.in[2], _mm_load_si128(reinterpret_cast<const __m128i*>(m[2]))));
}

// The grays of pixels 8h..8h+7 in 16-bit lanes: 21 R + 71 G in one
// multiply-add of the byte pairs, plus 8 B; the sum stays below 25500, and
// x * 5243 >> 19 is x div 100 for every x up to there.
__attribute__((target("ssse3"))) inline __m128i gray8(const Pixels16& px, int h) {
    const __m128i rg = pick(px, kMasks.redGreen[h], h);
    const __m128i b = pick(px, kMasks.blue[h], h);
    const __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(rg, _mm_set1_epi16(71 << 8 | 21)), _mm_slli_epi16(b, 3));
    return _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(5243)), 3);
}

__attribute__((target("ssse3"))) inline __m128i gray16(const Pixels16& px) {
    return _mm_packus_epi16(gray8(px, 0), gray8(px, 1));
}

// Bytes 0xFF to bits, the first pixel in the high bit of the first byte.
__attribute__((target("ssse3"))) inline void storeBits(__m128i white, std::uint8_t* bits) {
    const auto m = static_cast<unsigned>(_mm_movemask_epi8(white));
    bits[0] = kMasks.reverse[m & 0xFF];
    bits[1] = kMasks.reverse[m >> 8];
}

__attribute__((target("ssse3"))) void grayRowSsse3(std::uint8_t* bgr, std::int32_t width) {
    std::int32_t x = 0;
    const auto* m = kMasks.interleave;
    for (; x + 16 <= width; x += 16) {
        std::uint8_t* p = bgr + 3 * x;
        const __m128i g = gray16(load16(p));
        for (int o = 0; o < 3; ++o)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * o),
                             _mm_shuffle_epi8(g, _mm_load_si128(reinterpret_cast<const __m128i*>(m[o]))));
    }
    grayTail(bgr, x, width);
}

// Threshold 0..255.
__attribute__((target("ssse3"))) std::int32_t thresholdRowSsse3(const std::uint8_t* bgr, std::int32_t width, int t,
                                                               std::uint8_t* bits) {
    const __m128i tv = _mm_set1_epi8(static_cast<char>(t));
    std::int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i g = gray16(load16(bgr + 3 * x));
        storeBits(_mm_cmpeq_epi8(_mm_max_epu8(g, tv), g), bits + x / 8);
    }
    return x;
}

// Sums of blue, green and red over the row's first x pixels; returns x.
// Each byte position of the 48-byte block adds into its own 16-bit lane, the
// lanes going to their channels (position % 3) before they could overflow.
__attribute__((target("ssse3"))) std::int32_t channelSumsSsse3(const std::uint8_t* bgr, std::int32_t width,
                                                              std::uint64_t sums[3]) {
    constexpr int kBlocksPerSpill = 256;  // 256 x 255 fits 16 bits
    const __m128i z = _mm_setzero_si128();
    __m128i acc[6];
    auto spill = [&] {
        alignas(16) std::uint16_t lanes[6][8];
        for (int i = 0; i < 6; ++i) {
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes[i]), acc[i]);
            acc[i] = z;
        }
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 8; ++j) sums[(8 * i + j) % 3] += lanes[i][j];
    };
    for (auto& a : acc) a = z;
    std::int32_t x = 0;
    int blocks = 0;
    for (; x + 16 <= width; x += 16) {
        const Pixels16 px = load16(bgr + 3 * x);
        for (int i = 0; i < 3; ++i) {
            acc[2 * i] = _mm_add_epi16(acc[2 * i], _mm_unpacklo_epi8(px.in[i], z));
            acc[2 * i + 1] = _mm_add_epi16(acc[2 * i + 1], _mm_unpackhi_epi8(px.in[i], z));
        }
        if (++blocks == kBlocksPerSpill) {
            spill();
            blocks = 0;
        }
    }
    spill();
    return x;
}

__attribute__((target("ssse3"))) std::int32_t ditherRowSsse3(const std::uint8_t* bgr, std::int32_t width, std::int32_t y,
                                                            std::uint8_t* bits) {
    // White where level >= entry + 1; x starts at a multiple of 16, so
    // lane k holds pixel x % 8 = k % 8.
    alignas(16) std::uint8_t above[16];
    for (int k = 0; k < 16; ++k) above[k] = static_cast<std::uint8_t>(kOrder[k % 8][y & 7] + 1);
    const __m128i entry = _mm_load_si128(reinterpret_cast<const __m128i*>(above));
    const __m128i nearWhite = _mm_set1_epi8(static_cast<char>(251));
    const __m128i top = _mm_set1_epi8(64);
    const __m128i low6 = _mm_set1_epi8(0x3F);
    std::int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const Pixels16 px = load16(bgr + 3 * x);
        const __m128i gray = gray16(px);
        __m128i e = _mm_and_si128(_mm_srli_epi16(gray, 2), low6);
        // Only a gray of 251 or more can have all three channels that high.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(gray, nearWhite), gray))) {
            const __m128i least = _mm_min_epu8(_mm_min_epu8(channel(px, 0), channel(px, 1)), channel(px, 2));
            const __m128i white = _mm_cmpeq_epi8(_mm_max_epu8(least, nearWhite), least);
            e = _mm_or_si128(_mm_and_si128(white, top), _mm_andnot_si128(white, e));
        }
        storeBits(_mm_cmpeq_epi8(_mm_max_epu8(e, entry), e), bits + x / 8);
    }
    return x;
}
#endif

}  // namespace

void grayRow(std::uint8_t* bgr, std::int32_t width, bool simd) {
#ifdef VTL_GRAY_SSSE3
    if (simd && haveSsse3()) {
        grayRowSsse3(bgr, width);
        return;
    }
#endif
    (void)simd;
    grayTail(bgr, 0, width);
}

void thresholdRow(const std::uint8_t* bgr, std::int32_t width, int threshold, std::uint8_t* bits, bool simd) {
    std::int32_t x = 0;
#ifdef VTL_GRAY_SSSE3
    // Thresholds above 255 make every pixel black: the byte compare cannot say so.
    if (simd && threshold <= 255 && haveSsse3()) x = thresholdRowSsse3(bgr, width, threshold < 0 ? 0 : threshold, bits);
#endif
    (void)simd;
    packTail(bgr, x, width, bits, [threshold](const std::uint8_t* p, int) { return grayValue(p[2], p[1], p[0]) >= threshold; });
}

void channelSums(const std::uint8_t* bgr, std::int32_t width, std::uint64_t sums[3], bool simd) {
    std::int32_t x = 0;
#ifdef VTL_GRAY_SSSE3
    if (simd && haveSsse3()) x = channelSumsSsse3(bgr, width, sums);
#endif
    (void)simd;
    for (const std::uint8_t* p = bgr + 3 * x; x < width; ++x, p += 3)
        for (int c = 0; c < 3; ++c) sums[c] += p[c];
}

void ditherRow(const std::uint8_t* bgr, std::int32_t width, std::int32_t y, std::uint8_t* bits, bool simd) {
    std::int32_t x = 0;
#ifdef VTL_GRAY_SSSE3
    if (simd && haveSsse3()) x = ditherRowSsse3(bgr, width, y, bits);
#endif
    (void)simd;
    const int column = y & 7;
    packTail(bgr, x, width, bits, [column](const std::uint8_t* p, int k) { return kOrder[k][column] < ditherLevel(p); });
}

}  // namespace vtl::detail
