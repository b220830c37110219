#include <gtest/gtest.h>

#include <random>

#include "imagefiles/GifLzw.h"
#include "core/ImageError.h"

namespace vtl {
namespace {

// The 10 x 10 sample of the classic GIF walkthrough: minimum code size 2,
// its code stream passes the 3->4->5 bit widths and a KwKwK code.
const std::vector<std::uint8_t> kSampleCodes = {0x8C, 0x2D, 0x99, 0x87, 0x2A, 0x1C, 0xDC, 0x33, 0xA0, 0x02, 0x75,
                                                0xEC, 0x95, 0xFA, 0xA8, 0xDE, 0x60, 0x8C, 0x04, 0x91, 0x4C, 0x01};
const std::vector<std::uint8_t> kSampleIndices = {
    1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1, 0, 0,
    0, 0, 2, 2, 2, 1, 1, 1, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 1, 1, 1,
    2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1};

// Packs codes least significant bit first, widening the way a GIF decoder
// does: when the next free table slot reaches 1 << width (up to 12 bits).
struct CodeWriter {
    int minCode, width, next;
    bool first = true;
    std::vector<std::uint8_t> out;
    std::uint64_t acc = 0;
    int nbits = 0;
    explicit CodeWriter(int m) : minCode(m), width(m + 1), next((1 << m) + 2) {}
    void raw(int code) {
        acc |= static_cast<std::uint64_t>(code) << nbits;
        nbits += width;
        while (nbits >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc));
            acc >>= 8;
            nbits -= 8;
        }
    }
    void clear() {
        raw(1 << minCode);
        width = minCode + 1;
        next = (1 << minCode) + 2;
        first = true;
    }
    void code(int c) {  // a data code; every one but the first after a clear adds an entry
        raw(c);
        if (first) {
            first = false;
            return;
        }
        if (next < 4096) ++next;
        if (next == (1 << width) && width < 12) ++width;
    }
    std::vector<std::uint8_t> finish() {
        raw((1 << minCode) + 1);
        if (nbits) out.push_back(static_cast<std::uint8_t>(acc));
        return out;
    }
};

TEST(GifLzw, DecodesAndEncodesTheSampleExactly) {
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(gifLzwDecode(2, kSampleCodes, out, 100));
    EXPECT_EQ(out, kSampleIndices);
    std::vector<std::uint8_t> codes;
    gifLzwEncode(2, kSampleIndices, codes);
    EXPECT_EQ(codes, kSampleCodes);
}

TEST(GifLzw, KeepsAFullTableUntilTheDeferredClear) {
    // Literal codes only: the table fills at 4096 and stays full (12-bit
    // codes, no growth to 13) until the clear, after which 3-bit codes resume.
    CodeWriter w(2);
    w.clear();
    std::vector<std::uint8_t> expect;
    for (int i = 0; i < 4200; ++i) {
        w.code(i % 4);
        expect.push_back(static_cast<std::uint8_t>(i % 4));
    }
    ASSERT_EQ(w.width, 12);
    w.clear();
    for (int i = 0; i < 10; ++i) {
        w.code(3 - i % 4);
        expect.push_back(static_cast<std::uint8_t>(3 - i % 4));
    }
    const auto data = w.finish();
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(gifLzwDecode(2, data, out, expect.size() + 50));
    EXPECT_EQ(out, expect);
}

TEST(GifLzw, RejectsCodesOutsideTheTable) {
    struct Bad {
        const char* what;
        std::vector<int> codes;
    } const cases[] = {
        {"first code after clear is a table code", {6}},
        {"code one past the next free slot", {1, 7}},
        {"code past the table after widening to 4 bits", {1, 2, 3, 9}},
    };
    for (const Bad& b : cases) {
        CodeWriter w(2);
        w.clear();
        for (int c : b.codes) w.code(c);
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(gifLzwDecode(2, w.finish(), out, 100)) << b.what;
    }
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(gifLzwDecode(0, kSampleCodes, out, 100));
    EXPECT_FALSE(gifLzwDecode(9, kSampleCodes, out, 100));
    EXPECT_THROW(gifLzwEncode(2, std::vector<std::uint8_t>{0, 4}, out), ImageError);
    EXPECT_THROW(gifLzwEncode(9, std::vector<std::uint8_t>{0}, out), ImageError);
}

TEST(GifLzw, StopsAtTheExpectedCountAndReportsShortData) {
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(gifLzwDecode(2, kSampleCodes, out, 37));  // cuts through a multi-byte string
    EXPECT_EQ(out, std::vector<std::uint8_t>(kSampleIndices.begin(), kSampleIndices.begin() + 37));
    const std::vector<std::uint8_t> half(kSampleCodes.begin(), kSampleCodes.begin() + 8);
    ASSERT_TRUE(gifLzwDecode(2, half, out, 100));
    EXPECT_LT(out.size(), 100u);
    EXPECT_EQ(out, std::vector<std::uint8_t>(kSampleIndices.begin(), kSampleIndices.begin() + out.size()));
}

TEST(GifLzw, RoundTripsThroughTableResetsAtEveryCodeSize) {
    std::mt19937 rng(7);
    for (int minCode = 2; minCode <= 8; ++minCode) {
        struct Input {
            const char* what;
            std::vector<std::uint8_t> data;
        };
        std::vector<std::uint8_t> noise(60000), runs(60000), same(70000, 1);
        for (auto& v : noise) v = static_cast<std::uint8_t>(rng() % (1u << minCode));
        for (std::size_t i = 0; i < runs.size(); ++i) runs[i] = static_cast<std::uint8_t>((i / 97 + i % 3) % (1u << minCode));
        for (const Input& in : {Input{"noise", noise}, Input{"runs", runs}, Input{"one value", same},
                                Input{"empty", {}}, Input{"single", {0}}}) {
            std::vector<std::uint8_t> codes, out;
            gifLzwEncode(minCode, in.data, codes);
            ASSERT_TRUE(gifLzwDecode(minCode, codes, out, in.data.size())) << in.what << " " << minCode;
            EXPECT_EQ(out, in.data) << in.what << " " << minCode;
        }
    }
}

}  // namespace
}  // namespace vtl

TEST(GifLzw, MemoryFollowsTheCodesNotTheDeclaredSize) {
    // A gigapixel declared, then a clear code and a code past the table: the
    // failure comes before the output has grown beyond its first block.
    const std::vector<std::uint8_t> data = {0x04 | (0x07 << 3), 0x00};  // clear (4), then 7 with no entry
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(vtl::gifLzwDecode(2, data, out, std::size_t{1} << 30));
    EXPECT_LT(out.capacity(), std::size_t{1} << 20);
}
