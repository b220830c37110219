// The user filter: a 3 x 3 correlation divided by the divisor.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imageproc/EffectDetail.h"
#include "imageproc/Effects.h"

namespace vtl {
namespace {

// Sums of one output row, byte by byte: m[k] times the neighbour's byte.
template <typename Sum>
void rowSums(const std::array<Sum, 9>& m, const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b,
             std::size_t n, Sum* out) {
    // For output byte i, the left neighbour is read at i, the pixel itself at i + 3 and the right
    // neighbour at i + 6. Each row must therefore hold n + 6 bytes, and each colour byte is
    // weighed only against the same channel of its neighbours.
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = m[0] * a[i] + m[1] * a[i + 3] + m[2] * a[i + 6] + m[3] * c[i] + m[4] * c[i + 3] + m[5] * c[i + 6] +
                 m[6] * b[i] + m[7] * b[i + 3] + m[8] * b[i + 6];
    }
}

// Largest span of sums whose divided and clamped bytes are tabulated.
constexpr std::int64_t kMaxTable = 1 << 22;

}  // namespace

void effectUserFilter(TImageBuffer& image, const UserFilter& filter, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    const std::int32_t w = image.width();
    // A divisor of 0 counts as 1, so the divisions below never divide by zero.
    const std::int64_t divisor = filter.divisor == 0 ? 1 : filter.divisor;
    std::int64_t lo = 0, hi = 0;
    // Negative coefficients times 255 go into lo and positive ones into hi, which bound every
    // possible sum. For example, eight -1s around a centre of 9 give lo = -2040 and hi = 2295.
    for (std::int32_t v : filter.m) (v < 0 ? lo : hi) += static_cast<std::int64_t>(v) * 255;
    const std::size_t n = static_cast<std::size_t>(w) * 3;

    // Every sum fits 32 bits when the coefficients' magnitudes stay below 2^31 / 255.
    const bool narrow = lo >= -2147483647LL && hi <= 2147483647LL;
    // The lookup is used only when the sums fit 32 bits and the span is below 2^22. The example
    // above needs 4336 entries.
    const bool tabulated = narrow && hi - lo < kMaxTable;
    std::vector<std::uint8_t> table;
    if (tabulated) {
        table.resize(static_cast<std::size_t>(hi - lo + 1));
        // Division truncates toward zero before clamping, so with divisor 9 a sum of -5 gives 0
        // and a sum of 2295 gives 255.
        for (std::int64_t s = lo; s <= hi; ++s) table[static_cast<std::size_t>(s - lo)] = detail::clampByte(s / divisor);
    }
    std::array<std::int32_t, 9> m32{};
    std::array<std::int64_t, 9> m64{};
    for (std::size_t k = 0; k < 9; ++k) {
        m32[k] = filter.m[k];
        m64[k] = filter.m[k];
    }
    detail::windowRanges(image, progress, [&](detail::RowWindow& rows, std::int32_t begin, std::int32_t end) {
        // Only the buffer of the chosen width gets n entries. Each range gets its own buffers.
        std::vector<std::int32_t> sums32(narrow ? n : 0);
        std::vector<std::int64_t> sums64(narrow ? 0 : n);
        for (std::int32_t y = begin; y < end; ++y) {
            rows.loadBelow(y);
            const std::uint8_t *above = rows.above(), *mid = rows.mid(), *below = rows.below();
            std::uint8_t* d = image.scanline(y);
            if (tabulated) {
                rowSums(m32, above, mid, below, n, sums32.data());
                // Subtracting lo (at most every sum) makes the index start at 0.
                const auto base = static_cast<std::int32_t>(lo);
                for (std::size_t i = 0; i < n; ++i) d[i] = table[static_cast<std::size_t>(sums32[i] - base)];
            } else if (narrow) {
                rowSums(m32, above, mid, below, n, sums32.data());
                for (std::size_t i = 0; i < n; ++i) d[i] = detail::clampByte(sums32[i] / divisor);
            } else {
                rowSums(m64, above, mid, below, n, sums64.data());
                for (std::size_t i = 0; i < n; ++i) d[i] = detail::clampByte(sums64[i] / divisor);
            }
            rows.advance();
        }
    });
}

}  // namespace vtl
