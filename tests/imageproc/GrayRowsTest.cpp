// The 16-pixel rows of Grayscale, Threshold (with its channel sums) and
// ordered dithering against their plain twins.
#include "imageproc/GrayRows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace vtl;

namespace {

// Rows with every byte value, long runs of near-white and of equal channels.
std::vector<std::uint8_t> randomRow(std::int32_t width, std::mt19937& rng) {
    // The five spare bytes after the 3 x width pixel bytes start at zero, so a row function that
    // writes past its row makes the two copies differ.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3 + 5);
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 3), high(245, 255);
    for (std::int32_t x = 0; x < width; ++x) {
        std::uint8_t* p = row.data() + 3 * x;
        // Kind 0 gives equal channels, kind 1 near-white, and kinds 2 and 3 any bytes, so on
        // average half the pixels are fully random.
        switch (kind(rng)) {
        case 0: p[0] = p[1] = p[2] = static_cast<std::uint8_t>(byte(rng)); break;
        case 1:
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(high(rng));
            break;
        default:
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(byte(rng));
        }
    }
    return row;
}

// 4200 pixels pass the 16-bit lanes' spill of the channel sums.
const std::int32_t kWidths[] = {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 100, 257, 4200};

TEST(GrayRows, GrayMatchesThePlainLoop) {
    std::mt19937 rng(11);
    for (std::int32_t w : kWidths)
        for (int round = 0; round < 20; ++round) {
            std::vector<std::uint8_t> a = randomRow(w, rng), b = a;
            // The last argument picks the block path (true) or the plain loop (false); both must
            // write the same bytes.
            detail::grayRow(a.data(), w, true);
            detail::grayRow(b.data(), w, false);
            ASSERT_EQ(a, b) << "width " << w;  // the bytes past the row included
        }
}

TEST(GrayRows, ThresholdSumsAndDitherMatchThePlainLoop) {
    std::mt19937 rng(12);
    for (std::int32_t w : kWidths)
        for (int round = 0; round < 20; ++round) {
            const std::vector<std::uint8_t> row = randomRow(w, rng);
            // One bit per pixel rounded up to whole bytes, plus two zeroed spare bytes that must
            // stay equal between the paths.
            const std::size_t bytes = (static_cast<std::size_t>(w) + 7) / 8 + 2;
            // Values below 0 and above 255 test thresholds outside the byte range as well as the
            // edges 0, 1, 127, 128 and 255.
            for (int t : {-5, 0, 1, 53, 127, 128, 200, 255, 256, 1000}) {
                std::vector<std::uint8_t> a(bytes, 0), b(bytes, 0);
                detail::thresholdRow(row.data(), w, t, a.data(), true);
                detail::thresholdRow(row.data(), w, t, b.data(), false);
                ASSERT_EQ(a, b) << "width " << w << " threshold " << t;
            }
            std::uint64_t fast[3] = {1, 2, 3}, plain[3] = {1, 2, 3};  // added to, not replaced
            detail::channelSums(row.data(), w, fast, true);
            detail::channelSums(row.data(), w, plain, false);
            for (int c = 0; c < 3; ++c) ASSERT_EQ(fast[c], plain[c]) << "width " << w << " channel " << c;
            // Rows 0 to 8, since the dither output depends on the row index y.
            for (std::int32_t y = 0; y < 9; ++y) {
                std::vector<std::uint8_t> a(bytes, 0), b(bytes, 0);
                detail::ditherRow(row.data(), w, y, a.data(), true);
                detail::ditherRow(row.data(), w, y, b.data(), false);
                ASSERT_EQ(a, b) << "width " << w << " row " << y;
            }
        }
}

}  // namespace
