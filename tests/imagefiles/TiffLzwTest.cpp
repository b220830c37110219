// The TIFF LZW coder on its own: hand-made code streams, the code-width
// switches, clear codes and a full table.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "imagefiles/LzwSlots.h"
#include "imagefiles/TiffLzw.h"

namespace vtl {

void installTiffLzwCoders(LzwSlots& slots);

namespace {

using Data = std::vector<std::uint8_t>;

// Packs codes most significant bit first, independently of the coder.
struct CodePacker {
    Data bytes;
    std::uint32_t acc = 0;
    int bits = 0;
    void put(unsigned code, int width) {
        for (int i = width - 1; i >= 0; --i) {
            acc = (acc << 1) | ((code >> i) & 1u);
            if (++bits == 8) {
                bytes.push_back(static_cast<std::uint8_t>(acc));
                acc = 0;
                bits = 0;
            }
        }
    }
    Data finish() {
        if (bits) bytes.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
        bits = 0;
        return bytes;
    }
};

// Width of the k-th code after a clear (k from 1) when every code before it
// was a literal: the decoder has then defined 256 + k codes (none before the
// second), and TIFF widens one code early, at 511, 1023 and 2047.
int widthOfCode(unsigned k) {
    const unsigned next = k == 1 ? 258 : std::min(256 + k, 4096u);
    return next < 511 ? 9 : next < 1023 ? 10 : next < 2047 ? 11 : 12;
}

// A sequence in which no two neighbouring bytes repeat a pair: every byte
// then costs the encoder one code, so lengths land codes exactly on the
// width switches.
Data pairwiseDistinct(std::size_t n) {
    Data seq;
    std::vector<int> a(3, 0);
    std::function<void(int, int)> db = [&](int t, int p) {
        if (t > 2) {
            if (2 % p == 0)
                for (int i = 1; i <= p; ++i) seq.push_back(static_cast<std::uint8_t>(a[static_cast<std::size_t>(i)]));
            return;
        }
        a[static_cast<std::size_t>(t)] = a[static_cast<std::size_t>(t - p)];
        db(t + 1, p);
        for (int j = a[static_cast<std::size_t>(t - p)] + 1; j < 256; ++j) {
            a[static_cast<std::size_t>(t)] = j;
            db(t + 1, t);
        }
    };
    db(1, 1);
    seq.push_back(seq.front());
    seq.resize(std::min(n, seq.size()));
    return seq;
}

Data decodeAll(const Data& codes, std::size_t expected, bool* ok = nullptr) {
    Data out;
    const bool r = tifflzw::decode(codes, out, expected);
    if (ok) *ok = r;
    return out;
}

TEST(TiffLzw, EncodesAndDecodesTheTextbookStream) {
    // ABABABA: codes A, B, AB and the code being defined (ABA), all 9 bits.
    CodePacker p;
    for (unsigned c : {256u, 65u, 66u, 258u, 260u, 257u}) p.put(c, 9);
    const Data stream = p.finish();
    const Data text = {'A', 'B', 'A', 'B', 'A', 'B', 'A'};
    Data encoded;
    tifflzw::encode(text, encoded);
    EXPECT_EQ(encoded, stream);
    EXPECT_EQ(decodeAll(stream, 100), text);
}

TEST(TiffLzw, HandMadeLiteralStreamsFollowTheEarlyWidthChange) {
    // Literal streams of these lengths end just before, at and after each switch.
    for (unsigned n : {253u, 254u, 255u, 765u, 766u, 767u, 1789u, 1790u, 1791u, 3838u, 3839u, 3840u, 5000u}) {
        CodePacker p;
        p.put(256, 9);
        Data expected;
        for (unsigned k = 1; k <= n; ++k) {
            const auto v = static_cast<std::uint8_t>((k * 37) & 0xFF);
            expected.push_back(v);
            p.put(v, widthOfCode(k));
        }
        p.put(257, widthOfCode(n + 1));
        bool ok = false;
        EXPECT_EQ(decodeAll(p.finish(), n + 10, &ok), expected) << n << " codes";
        EXPECT_TRUE(ok) << n;
    }
}

TEST(TiffLzw, LateWidthChangeAsInGifIsNotTiff) {
    // Widening only after code 511 (GIF's rule) puts the 255th code at 9 bits.
    CodePacker p;
    p.put(256, 9);
    for (unsigned k = 1; k <= 300; ++k) p.put(k & 0xFF, k <= 255 ? 9 : 10);
    p.put(257, 10);
    Data expected;
    for (unsigned k = 1; k <= 300; ++k) expected.push_back(static_cast<std::uint8_t>(k & 0xFF));
    EXPECT_NE(decodeAll(p.finish(), 300), expected);
}

TEST(TiffLzw, ClearCodeRestartsTableAndWidth) {
    CodePacker p;
    p.put(256, 9);
    Data expected;
    for (unsigned k = 1; k <= 400; ++k) {
        expected.push_back(static_cast<std::uint8_t>(k));
        p.put(k & 0xFF, widthOfCode(k));
    }
    p.put(256, widthOfCode(401));  // clear at 10 bits
    // After the clear 9-bit codes again, and code 258 means the first new pair.
    p.put('x', 9);
    p.put('y', 9);
    p.put(258, 9);
    p.put(257, 9);
    for (char c : {'x', 'y', 'x', 'y'}) expected.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(decodeAll(p.finish(), 1000), expected);
}

TEST(TiffLzw, DamagedStreamsAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::pair<unsigned, int>> codes;
    };
    const Case cases[] = {
        {"string code right after clear", {{256, 9}, {300, 9}, {257, 9}}},
        {"code beyond the next free one", {{256, 9}, {65, 9}, {66, 9}, {270, 9}, {257, 9}}},
        {"string code with no clear first", {{259, 9}}},
    };
    for (const Case& c : cases) {
        CodePacker p;
        for (auto [code, width] : c.codes) p.put(code, width);
        bool ok = true;
        decodeAll(p.finish(), 100, &ok);
        EXPECT_FALSE(ok) << c.name;
    }
}

TEST(TiffLzw, StopsAtTheExpectedSizeAndAtTheEndOfData) {
    Data text(5000);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>((i * i) >> 3);
    Data codes;
    tifflzw::encode(text, codes);
    EXPECT_EQ(decodeAll(codes, 1234), Data(text.begin(), text.begin() + 1234));
    // Without its end code (and a few codes more) the stream still yields what it holds.
    Data cut(codes.begin(), codes.end() - 40);
    const Data part = decodeAll(cut, text.size());
    ASSERT_LT(part.size(), text.size());
    EXPECT_EQ(part, Data(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(part.size())));
    // Appending keeps what the output already held.
    Data out = {9, 9};
    ASSERT_TRUE(tifflzw::decode(codes, out, text.size()));
    EXPECT_EQ(out.size(), text.size() + 2);
    EXPECT_EQ(out[0], 9);
}

TEST(TiffLzw, RoundTripsAcrossWidthSwitchesClearCodesAndFullTables) {
    std::mt19937 rng(7);
    Data noise(200000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    Data runs(300000);
    for (std::size_t i = 0; i < runs.size(); ++i) runs[i] = static_cast<std::uint8_t>((i / 1000) % 3);
    struct Case {
        std::string name;
        Data data;
    };
    std::vector<Case> cases = {{"empty", {}}, {"one byte", {42}}, {"noise", noise}, {"long runs", runs},
                               {"all pairs", pairwiseDistinct(70000)}};
    // One code per byte: lengths whose last code or end code sits on a switch or a table restart.
    for (std::size_t n : {253u, 254u, 255u, 256u, 765u, 766u, 767u, 1789u, 1790u, 1791u, 3835u, 3836u, 3837u, 3838u,
                          7672u, 7673u, 7674u})
        cases.push_back({"pairs " + std::to_string(n), pairwiseDistinct(n)});
    for (const Case& c : cases) {
        Data codes;
        tifflzw::encode(c.data, codes);
        bool ok = false;
        EXPECT_EQ(decodeAll(codes, c.data.size(), &ok), c.data) << c.name;
        EXPECT_TRUE(ok) << c.name;
        EXPECT_FALSE(tifflzw::isOldStyle(codes)) << c.name;
    }
}

TEST(TiffLzw, EncoderWidensAndClearsWhereTheDecoderExpects) {
    // 3840 distinct pairs: codes 1..3836 fill the table to 4093, then a
    // 12-bit clear, the rest in 9 bits, and the end code.
    const Data data = pairwiseDistinct(3840);
    CodePacker p;
    p.put(256, 9);
    for (unsigned k = 1; k <= 3836; ++k) p.put(data[k - 1], widthOfCode(k));
    p.put(256, 12);
    for (unsigned k = 1; k <= 4; ++k) p.put(data[3836 + k - 1], widthOfCode(k));
    p.put(257, widthOfCode(5));
    Data codes;
    tifflzw::encode(data, codes);
    EXPECT_EQ(codes, p.finish());
}

TEST(TiffLzw, RecognisesOldStyleStreams) {
    EXPECT_TRUE(tifflzw::isOldStyle(Data{0x00, 0x01, 0x20}));
    EXPECT_FALSE(tifflzw::isOldStyle(Data{0x80, 0x00}));
    EXPECT_FALSE(tifflzw::isOldStyle(Data{0x00}));
}

TEST(TiffLzw, InstallFillsOnlyTheTiffSlots) {
    LzwSlots slots;
    installTiffLzwCoders(slots);
    EXPECT_EQ(slots.tiffDecode, &tifflzw::decode);
    EXPECT_EQ(slots.tiffEncode, &tifflzw::encode);
    EXPECT_EQ(slots.gifDecode, nullptr);
    EXPECT_EQ(slots.gifEncode, nullptr);
}

}  // namespace
}  // namespace vtl
