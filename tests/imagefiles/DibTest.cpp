// The shared DIB decoder: the details in which its three users' rules differ,
// and what any of them accepts.
#include "imagefiles/Dib.h"
#include "OwnCodecTestSupport.h"

namespace vtl::owntest {
namespace {

struct Block {
    std::uint32_t headerSize = 40;
    std::int32_t width = 1, height = 1;
    unsigned bits = 24;
    std::uint32_t compression = 0, colorsUsed = 0;
    Bytes tables;  // masks and palette as stored
    Bytes pixels;
    Bytes bytes() const {
        Bytes b;
        own::putLe32(b, headerSize);
        own::putLe32(b, static_cast<std::uint32_t>(width));
        own::putLe32(b, static_cast<std::uint32_t>(height));
        own::putLe16(b, 1);
        own::putLe16(b, bits);
        own::putLe32(b, compression);
        for (int i = 0; i < 3; ++i) own::putLe32(b, 0);  // image size, resolution
        own::putLe32(b, colorsUsed);
        own::putLe32(b, 0);
        b.resize(headerSize, 0);  // shorter headers lose the fields they do not have
        b.insert(b.end(), tables.begin(), tables.end());
        b.insert(b.end(), pixels.begin(), pixels.end());
        return b;
    }
};

TImageBuffer decode(const Block& blk, const dib::Rules& rules) {
    const Bytes b = blk.bytes();
    dib::Header h = dib::readHeader(b, 0, "DIB");
    dib::readTables(h, b, 0, rules, "DIB");
    return dib::decode(h, b, h.tablesEnd, rules, nullptr, "DIB");
}

TEST(Dib, EachSourceWidensA5BitChannelItsOwnWay) {
    Block b;
    b.bits = 16;  // 5-5-5: red 16, green 31, blue 1
    const std::uint16_t px = (16 << 10) | (31 << 5) | 1;
    b.pixels = {static_cast<std::uint8_t>(px), static_cast<std::uint8_t>(px >> 8), 0, 0};
    EXPECT_EQ(pixel(decode(b, dib::kFileRules), 0, 0), (Rgba{132, 255, 8}));       // rounded
    EXPECT_EQ(pixel(decode(b, dib::kClipboardRules), 0, 0), (Rgba{128, 248, 8}));  // shifted
    EXPECT_EQ(pixel(decode(b, dib::kMetafileRules), 0, 0), (Rgba{131, 255, 8}));   // rounded down
}

TEST(Dib, OneBitPictures) {
    Block b;
    b.bits = 1;
    b.width = 3;
    b.tables = {255, 255, 255, 0, 0, 0, 0, 0};  // entry 0 white, entry 1 black
    b.pixels = {0xB0, 0, 0, 0};                   // 1 0 1, junk in the padding
    const TImageBuffer file = decode(b, dib::kFileRules);
    ASSERT_EQ(file.format(), PixelFormat::Bw1);
    EXPECT_EQ(file.scanline(0)[0], 0x40);  // flipped to 1 = white, padding cleared
    const TImageBuffer clip = decode(b, dib::kClipboardRules);
    ASSERT_EQ(clip.format(), PixelFormat::Bw1);
    EXPECT_EQ(clip.scanline(0)[0], 0x40);  // the palette's order respected too
    const TImageBuffer icon = decode(b, dib::kIconRules);
    ASSERT_EQ(icon.format(), PixelFormat::Rgb24);
    EXPECT_EQ(pixel(icon, 0, 0), (Rgba{0, 0, 0}));
    EXPECT_EQ(pixel(icon, 1, 0), (Rgba{255, 255, 255}));
}

TEST(Dib, IndicesPastThePalette) {
    Block b;
    b.bits = 8;
    b.width = 2;
    b.colorsUsed = 1;
    b.tables = {10, 20, 30, 0};
    b.pixels = {0, 7, 0, 0};
    EXPECT_THROW(decode(b, dib::kFileRules), ImageError);
    const TImageBuffer img = decode(b, dib::kMetafileRules);
    EXPECT_EQ(pixel(img, 0, 0), (Rgba{30, 20, 10}));
    EXPECT_EQ(pixel(img, 1, 0), (Rgba{0, 0, 0}));
}

TEST(Dib, ColoursUsedBeyondTheDepth) {
    // Three entries declared for a 1-bit picture: files and metafiles take two,
    // the clipboard all three, and the pixels follow the table either way.
    Block b;
    b.bits = 1;
    b.colorsUsed = 3;
    b.tables = {0, 0, 0, 0, 255, 255, 255, 0, 9, 9, 9, 0};
    b.pixels = {0x80, 0, 0, 0};
    const Bytes bytes = b.bytes();
    for (const dib::Rules* rules : {&dib::kMetafileRules, &dib::kClipboardRules}) {
        dib::Header h = dib::readHeader(bytes, 0, "DIB");
        dib::readTables(h, bytes, 0, *rules, "DIB");
        EXPECT_EQ(h.palette.size(), rules == &dib::kClipboardRules ? 3u : 2u);
        EXPECT_EQ(h.tablesEnd, 40u + 4u * h.palette.size());
    }
}

TEST(Dib, HeaderSizes) {
    Block b;
    b.pixels = {1, 2, 3, 0};
    for (std::uint32_t size : {16u, 40u, 64u, 100u, 108u, 124u, 1000u}) {
        b.headerSize = size;
        EXPECT_EQ(pixel(decode(b, dib::kFileRules), 0, 0), (Rgba{3, 2, 1})) << size;
    }
    for (std::uint32_t size : {0u, 8u, 11u, 13u, 15u}) {
        b.headerSize = size;
        EXPECT_THROW(decode(b, dib::kFileRules), ImageError) << size;
    }
    // The fields must be there; the rest of a declared header need not be.
    b.headerSize = 0x10000;
    const Bytes bytes = b.bytes();
    const Bytes fields(bytes.begin(), bytes.begin() + 40);
    const dib::Header h = dib::readHeader(fields, 0, "DIB");
    EXPECT_EQ(h.bits, 24u);
    EXPECT_THROW(dib::readHeader(ByteView(fields).first(30), 0, "DIB"), ImageError);
}

TEST(Dib, BitFieldMasksInOrAfterALargeHeader) {
    // A V5 header holding masks (blue and red swapped) and different ones after it.
    Block b;
    b.headerSize = 124;
    b.bits = 32;
    b.compression = dib::kBitfields;
    Bytes bytes = b.bytes();
    const std::uint32_t inside[3] = {0xFF, 0xFF00, 0xFF0000};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) bytes[40 + 4 * i + k] = static_cast<std::uint8_t>(inside[i] >> (8 * k));
    for (std::uint32_t m : {0xFF0000u, 0xFF00u, 0xFFu}) own::putLe32(bytes, m);
    bytes.insert(bytes.end(), {1, 2, 3, 0});
    for (const dib::Rules* rules : {&dib::kFileRules, &dib::kClipboardRules}) {
        dib::Header h = dib::readHeader(bytes, 0, "DIB");
        dib::readTables(h, bytes, rules == &dib::kFileRules ? 124 + 12 : 0, *rules, "DIB");
        const TImageBuffer img = dib::decode(h, bytes, 124 + 12, *rules, nullptr, "DIB");
        // Both read the masks in the header; the ones after it are pixels.
        EXPECT_EQ(pixel(img, 0, 0), (Rgba{1, 2, 3}));
    }
}

TEST(Dib, WhatCannotBeDecodedIsNamed) {
    struct Case {
        unsigned bits;
        std::uint32_t compression;
        std::int32_t height;
        const char* message;
    } const cases[] = {
        {7, 0, 1, "bit count"},        {24, 1, 1, "does not fit"},  {8, 1, -1, "top-down"},
        {24, 4, 1, "JPEG"},            {24, 5, 1, "PNG"},           {24, 9, 1, "unknown compression"},
        {8, 3, 1, "does not fit"},
    };
    for (const Case& c : cases) {
        Block b;
        b.bits = c.bits;
        b.compression = c.compression;
        b.height = c.height;
        const dib::Header h = dib::readHeader(b.bytes(), 0, "DIB");
        try {
            dib::checkDecodable(h, "DIB");
            ADD_FAILURE() << c.message;
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace vtl::owntest
