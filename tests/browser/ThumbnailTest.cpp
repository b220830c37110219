/*
 * Tests loadThumbnail and the EXIF helpers on files written into scratch folders. JPEGs are
 * decoded at a reduced scale. An embedded EXIF thumbnail is used only when it is large enough and
 * has the picture's proportions. Other formats are fully decoded and then shrunk. Unreadable files
 * report their failure in the error text. withExif builds camera-style files by splicing an APP1
 * block in after the JPEG's first two bytes.
 */
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "browser/ExifThumbnail.h"
#include "browser/Thumbnail.h"
#include "imagefiles/LzwSlots.h"

using namespace vtl;

namespace {

// Writes the low byte first, matching the little-endian "II" TIFF header.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Writes the low 16 bits first, so the four bytes are little-endian.
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// `jpeg` with an EXIF block (little-endian TIFF, empty IFD0, IFD1 pointing at
// `thumb`) right after its start-of-image marker. `offsetShift` moves the
// thumbnail's recorded offset, to make a damaged block.
Bytes withExif(const Bytes& jpeg, const Bytes& thumb, std::uint32_t offsetShift = 0) {
    // The 8-byte TIFF header gives the IFD0 offset of 8. IFD0 takes 2 bytes of count and 4 bytes
    // of next-IFD offset, so IFD1 starts at 14.
    Bytes tiff{'I', 'I'};
    put16(tiff, 42);
    put32(tiff, 8);   // IFD0
    put16(tiff, 0);   // no entries
    put32(tiff, 14);  // IFD1
    put16(tiff, 2);
    // Tags 0x0201 and 0x0202 are the TIFF thumbnail offset and length, each one LONG (type 4). The
    // data starts at 14 + 2 + 2×12 + 4 = 44.
    put16(tiff, 0x0201), put16(tiff, 4), put32(tiff, 1), put32(tiff, 44 + offsetShift);
    put16(tiff, 0x0202), put16(tiff, 4), put32(tiff, 1), put32(tiff, static_cast<std::uint32_t>(thumb.size()));
    put32(tiff, 0);
    tiff.insert(tiff.end(), thumb.begin(), thumb.end());
    Bytes app1{0xFF, 0xE1};
    // The JPEG segment length counts its own 2 bytes, the 6-byte "Exif\0\0" header and the TIFF
    // data, and is stored big-endian.
    const std::size_t len = 2 + 6 + tiff.size();
    app1.push_back(static_cast<std::uint8_t>(len >> 8));
    app1.push_back(static_cast<std::uint8_t>(len & 0xFF));
    // The explicit length of 6 keeps the two zero bytes that a C-string constructor would stop at.
    for (char c : std::string("Exif\0\0", 6)) app1.push_back(static_cast<std::uint8_t>(c));
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // The first two bytes are the start-of-image marker, so APP1 goes right after them.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

}  // namespace

// Examples: 1600×1200 at 1/8 is 200×150, shrunk to 100×75. 300×200 stops at 1/2, giving 150×100,
// because 1/4 would give 75. 820×100 at 1/8 is 102.5×12.5, rounded up to 103×13. 60×40 is below
// 100 on both sides and is neither reduced nor enlarged.
TEST(Thumbnail, JpegDecodesScaledNeverFullSize) {
    struct Case {
        std::int32_t w, h, decodedW, decodedH, thumbW, thumbH;
    };
    // The smallest of 1/1, 1/2, 1/4, 1/8 that keeps the longer side at 100 or more.
    const Case cases[] = {
        {1600, 1200, 200, 150, 100, 75}, {1200, 1600, 150, 200, 75, 100}, {300, 200, 150, 100, 100, 67},
        {820, 100, 103, 13, 100, 12},    {60, 40, 60, 40, 60, 40},          {100, 100, 100, 100, 100, 100},
    };
    const auto dir = test::freshFolder("scaled");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const auto path = dir / ("p" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".jpg");
        test::writeBytes(path, test::jpegBytes(c.w, c.h));
        const Thumbnail t = loadThumbnail(path.string(), 100);
        ASSERT_TRUE(t.loaded()) << t.error;
        EXPECT_EQ(t.source, Thumbnail::Source::ScaledJpeg);
        EXPECT_EQ(t.decodedWidth, c.decodedW);
        EXPECT_EQ(t.decodedHeight, c.decodedH);
        EXPECT_EQ(t.picture.width(), c.thumbW);
        EXPECT_EQ(t.picture.height(), c.thumbH);
        EXPECT_EQ(t.width, c.w);
        EXPECT_EQ(t.height, c.h);
        EXPECT_EQ(t.bitsPerPixel, 24);
    }
}

// The ramp's red rises with x and its green with y, while blue stays at 128. The top-left should
// be near 0,0 and the bottom-right near 255,255, with slack for compression.
TEST(Thumbnail, ShrunkPictureKeepsItsColours) {
    // The ramp's corners survive decoding at 1/8 and the shrink.
    const auto path = test::freshFolder("colours") / "ramp.jpg";
    test::writeBytes(path, test::jpegBytes(1600, 1200));
    const Thumbnail t = loadThumbnail(path.string(), 100);
    ASSERT_TRUE(t.loaded());
    const std::uint8_t* topLeft = t.picture.scanline(0);
    const std::uint8_t* bottomRight = t.picture.scanline(t.picture.height() - 1) + (t.picture.width() - 1) * 3;
    EXPECT_LT(topLeft[0], 20);
    EXPECT_LT(topLeft[1], 20);
    EXPECT_GT(bottomRight[0], 235);
    EXPECT_GT(bottomRight[1], 235);
    EXPECT_NEAR(topLeft[2], 128, 8);
}

// A 160×120 EXIF thumbnail is at least 100 wide and is 4:3 like the picture, so it is used. Every
// fallback decodes the picture at 1/8, which is 200 wide. All cases report the full 1600×1200 size
// and give 100×75.
TEST(Thumbnail, ExifThumbnailStandsInWhenItFits) {
    const Bytes picture = test::jpegBytes(1600, 1200);
    struct Case {
        const char* what;
        Bytes file;
        Thumbnail::Source source;
        std::int32_t decodedW;
    };
    const Case cases[] = {
        {"fits", withExif(picture, test::jpegBytes(160, 120)), Thumbnail::Source::Exif, 160},
        {"too small", withExif(picture, test::jpegBytes(80, 60)), Thumbnail::Source::ScaledJpeg, 200},
        {"other proportions", withExif(picture, test::jpegBytes(160, 90)), Thumbnail::Source::ScaledJpeg, 200},
        {"offset past the block", withExif(picture, test::jpegBytes(160, 120), 100000), Thumbnail::Source::ScaledJpeg,
         200},
        {"not a JPEG", withExif(picture, Bytes(300, 0x55)), Thumbnail::Source::ScaledJpeg, 200},
    };
    const auto dir = test::freshFolder("exif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases reuse one path, and each write replaces the file.
        const auto path = dir / "camera.jpg";
        test::writeBytes(path, c.file);
        const Thumbnail t = loadThumbnail(path.string(), 100);
        ASSERT_TRUE(t.loaded()) << t.error;
        EXPECT_EQ(t.source, c.source);
        EXPECT_EQ(t.decodedWidth, c.decodedW);
        EXPECT_EQ(t.width, 1600);
        EXPECT_EQ(t.height, 1200);
        EXPECT_EQ(t.picture.width(), 100);
        EXPECT_EQ(t.picture.height(), 75);
    }
}

TEST(Thumbnail, ExifParserStaysInsideHostileBlocks) {
    const Bytes thumb = test::jpegBytes(16, 16);
    const Bytes good = withExif(test::jpegBytes(32, 32), thumb);
    ASSERT_EQ(findExifThumbnail(good).size(), thumb.size());
    // Every truncation of the file: an empty view or one inside the data, never a crash (ASan watches).
    for (std::size_t n = 0; n < 120 && n < good.size(); ++n) {
        const ByteView cut(good.data(), n);
        const ByteView t = findExifThumbnail(cut);
        if (!t.empty()) {
            EXPECT_GE(t.data(), cut.data());
            EXPECT_LE(t.data() + t.size(), cut.data() + cut.size());
        }
    }
    std::int32_t w = 0, h = 0;
    EXPECT_TRUE(jpegFrameSize(good, w, h));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    // The first 40 bytes hold only the start marker and part of the APP1 block, so no frame header
    // can be found.
    EXPECT_FALSE(jpegFrameSize(ByteView(good.data(), 40), w, h));
}

TEST(Thumbnail, OtherFormatsAreDecodedAndShrunk) {
    // GIF is LZW-compressed, so the coders are installed before small.gif is written.
    installLzwCoders();
    const auto dir = test::freshFolder("formats");
    TImageBuffer bw(300, 200, PixelFormat::Bw1);
    test::writePicture(dir / "bw.bmp", bw);
    test::writePicture(dir / "colour.png", test::rampPicture(50, 400));
    test::writePicture(dir / "small.gif", test::rampPicture(20, 10));
    struct Case {
        const char* name;
        std::int32_t w, h, bits, thumbW, thumbH;
    };
    // 50×400 scales to 12.5×100, which rounds to 13×100. 20×10 is already small and keeps its
    // size. Every result is Rgb24, including the 1-bit BMP.
    const Case cases[] = {{"bw.bmp", 300, 200, 1, 100, 67}, {"colour.png", 50, 400, 24, 13, 100},
                          {"small.gif", 20, 10, 24, 20, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Thumbnail t = loadThumbnail((dir / c.name).string(), 100);
        ASSERT_TRUE(t.loaded()) << t.error;
        EXPECT_EQ(t.source, Thumbnail::Source::Full);
        EXPECT_EQ(t.width, c.w);
        EXPECT_EQ(t.height, c.h);
        EXPECT_EQ(t.bitsPerPixel, c.bits);
        EXPECT_EQ(t.picture.width(), c.thumbW);
        EXPECT_EQ(t.picture.height(), c.thumbH);
        EXPECT_EQ(t.picture.format(), PixelFormat::Rgb24);
    }
}

// Covers a JPEG cut to a third of its length, garbage bytes with .png and with .jpg names, an
// empty file, and a file that was never written. Each must fail with error text; a thrown
// exception would abort the test.
TEST(Thumbnail, UnreadableFilesGiveAnErrorNotAThrow) {
    const auto dir = test::freshFolder("bad");
    const Bytes jpeg = test::jpegBytes(400, 300);
    test::writeBytes(dir / "truncated.jpg", Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 3)));
    test::writeBytes(dir / "garbage.png", Bytes(100, 0x42));
    test::writeBytes(dir / "empty.jpg", Bytes{});
    test::writeBytes(dir / "png-named.jpg", Bytes(100, 0x42));
    for (const char* name : {"truncated.jpg", "garbage.png", "empty.jpg", "png-named.jpg", "missing.bmp"}) {
        SCOPED_TRACE(name);
        const Thumbnail t = loadThumbnail((dir / name).string(), 100);
        EXPECT_FALSE(t.loaded());
        EXPECT_FALSE(t.error.empty());
    }
}
