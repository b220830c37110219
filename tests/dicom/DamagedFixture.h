#pragma once
// Damaged copies of the compressed fixtures: the file's header stays whole,
// the encapsulated pixel data is broken in one way.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vtl::test {

enum class Damage {
    WipedJpegStart,  // the JPEG stream's first markers overwritten
    CutInFragment,   // the file ends inside the first fragment of picture data
    BadRleHeader,    // the RLE header claims 15 segments beyond the fragment
};

inline std::vector<std::uint8_t> fixtureBytes(const std::string& name) {
    // From tests/dicom and from the other test folders alike.
    std::ifstream in(std::string(VTL_TEST_DATA "/../dicom/fixtures/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Offset of the first byte after the pixel data element's header (its basic
// offset table item follows); 0 when the file has none.
inline std::size_t encapsulatedStart(const std::vector<std::uint8_t>& b) {
    const std::uint8_t tag[] = {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const auto it = std::search(b.begin(), b.end(), std::begin(tag), std::end(tag));
    return it == b.end() ? 0 : static_cast<std::size_t>(it - b.begin()) + sizeof tag;
}

// The first picture fragment's value: behind the offset table item.
inline std::size_t firstFragment(const std::vector<std::uint8_t>& b) {
    std::size_t at = encapsulatedStart(b);
    if (at == 0 || at + 8 > b.size()) return 0;
    const std::uint32_t tableLength = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | std::uint32_t(b[at + 7]) << 24;
    at += 8 + tableLength;
    return at + 8 <= b.size() ? at + 8 : 0;
}

inline std::vector<std::uint8_t> damagedFixture(const std::string& name, Damage how) {
    std::vector<std::uint8_t> b = fixtureBytes(name);
    const std::size_t frag = firstFragment(b);
    if (frag == 0 || frag + 64 > b.size()) return {};
    switch (how) {
    case Damage::WipedJpegStart: std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(frag), 32, 0x00); break;
    case Damage::CutInFragment: b.resize(frag + 48); break;
    case Damage::BadRleHeader:
        b[frag] = 15;
        for (std::size_t i = 1; i < 16; ++i) {
            b[frag + 4 * i] = 0xF0;
            b[frag + 4 * i + 1] = 0xFF;
            b[frag + 4 * i + 2] = 0xFF;
            b[frag + 4 * i + 3] = 0x0F;
        }
        break;
    }
    return b;
}

}  // namespace vtl::test
