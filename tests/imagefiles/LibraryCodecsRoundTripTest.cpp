// Our writers read back by our readers: every writable library format with
// 24-bit, 1-bit and alpha pictures, the save parameters and the dpi.
#include "LibraryCodecsTestSupport.h"

#include "imagefiles/ImageIO.h"
#include "imagefiles/Jpeg2000Codec.h"
#include "core/SaveParams.h"

#include <tiffio.h>

#include <algorithm>

namespace vtl {
namespace {

using namespace vtl::testing;

// Round-trips pictures through the library codecs chosen by extension. encodeAs writes bytes with
// a given SaveParams and decodeAs reads them back, and the tests then compare pixels, alpha,
// format, file size and dpi. Lossless formats must give back identical bytes, while JPEG and lossy
// JPEG 2000 are held to difference bounds. The LibraryRoundTrip fixture installs the LZW coders
// before and after each test. The two LibraryTiffLzwSlots tests are plain TESTs that clear or rely
// on those slots and call installLzwCoders themselves. The last tests check the extension-to-codec
// table and the file-level TImageIO path.
class LibraryRoundTrip : public LzwCodersInstalled {};

// Changes only the TIFF compression from a default SaveParams, so each TIFF case differs from the
// defaults in one field.
SaveParams tiffWith(TiffCompression c) {
    SaveParams p;
    p.tiffCompression = c;
    return p;
}

// Every case encodes and decodes four pictures: the default 37x23 colour picture, a 1x1 picture, a
// 40x17 picture with alpha, and a 1-bit picture.
TEST_F(LibraryRoundTrip, LosslessFormatsKeepPixelsAlphaAndFormat) {
    SaveParams interlaced;
    interlaced.pngInterlaced = true;
    SaveParams pngFast;
    pngFast.pngCompression = 0;
    struct Case {
        const char* name;
        std::string ext;
        SaveParams params;
        // When false, the 1-bit picture is not expected back as Bw1. It is instead compared with
        // asRgb(bw), which needs 0 or 255 in all three channels with no difference at all.
        bool keepsBilevel;
    };
    const Case cases[] = {
        {"png", ".png", {}, true},
        {"png interlaced", ".png", interlaced, true},
        {"png level 0", ".png", pngFast, true},
        {"tiff none", ".tif", tiffWith(TiffCompression::None), true},
        {"tiff lzw", ".tiff", tiffWith(TiffCompression::Lzw), true},
        {"tiff packbits", ".tif", tiffWith(TiffCompression::PackBits), true},
        {"tiff deflate", ".tif", tiffWith(TiffCompression::Deflate), true},
        {"tiff g3 (.fax)", ".fax", tiffWith(TiffCompression::G3), true},
        {"tiff g4 (.g3n)", ".g3n", tiffWith(TiffCompression::G4), true},
        {"jp2 lossless", ".jp2", {}, false},
        {"j2k lossless", ".j2k", {}, false},
        {"jpc lossless", ".jpc", {}, false},
    };
    const TImageBuffer rgb = makeRgb();
    const TImageBuffer rgba = withAlpha(makeRgb(40, 17));
    const TImageBuffer bw = makeBw();
    // A 1x1 picture takes makeRgb's guard against dividing by w - 1 = 0, so its single pixel has
    // red and green 0.
    const TImageBuffer tiny = makeRgb(1, 1);
    for (const Case& c : cases) {
        // Labels every failure inside this iteration with the case name, because the EXPECTs below
        // are the same for all cases.
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(decodeAs(c.ext, encodeAs(c.ext, rgb, c.params)).samePixels(rgb));
        EXPECT_TRUE(decodeAs(c.ext, encodeAs(c.ext, tiny, c.params)).samePixels(tiny));
        const TImageBuffer backA = decodeAs(c.ext, encodeAs(c.ext, rgba, c.params));
        EXPECT_TRUE(backA.hasAlpha());
        EXPECT_TRUE(backA.samePixels(rgba));
        const TImageBuffer backBw = decodeAs(c.ext, encodeAs(c.ext, bw, c.params));
        if (c.keepsBilevel) {
            EXPECT_EQ(backBw.format(), PixelFormat::Bw1);
            EXPECT_TRUE(backBw.samePixels(bw));
        } else {
            EXPECT_EQ(maxDifference(backBw, asRgb(bw)), 0);
        }
    }
}

TEST_F(LibraryRoundTrip, LargePicturesSpanManyStripsAndLzwTableRestarts) {
    // Noise defeats LZW, so the coder restarts its table again and again;
    // 300 rows of 900 bytes take two strips.
    TImageBuffer img(300, 300, PixelFormat::Rgb24);
    // The fixed seed makes the noise the same on every run. The unsigned arithmetic wraps modulo
    // 2^32, which is what this linear congruential step relies on.
    std::uint32_t seed = 1;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 900; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Bytes 0..449 of each 900-byte row (the first 150 pixels) take the top 8 bits of the
            // generator state, which is noise. Bytes 450..899 hold the row number, which gives
            // long constant runs that PackBits and Deflate can shorten.
            img.scanline(y)[x] = static_cast<std::uint8_t>(x < 450 ? seed >> 24 : y);
        }
    for (auto c : {TiffCompression::Lzw, TiffCompression::Deflate, TiffCompression::PackBits})
        EXPECT_TRUE(decodeAs(".tif", encodeAs(".tif", img, tiffWith(c))).samePixels(img));
    EXPECT_TRUE(decodeAs(".png", encodeAs(".png", img)).samePixels(img));
}

TEST_F(LibraryRoundTrip, JpegStaysCloseAndFollowsQuality) {
    // checker = false replaces the hard-edged 40/200 blocks in blue with a smooth (x + y) * 2
    // ramp, so JPEG error stays within the small bounds below.
    const TImageBuffer rgb = makeRgb(64, 48, false);
    SaveParams low, high, progressive;
    low.jpegQuality = 10;
    high.jpegQuality = 98;
    progressive.jpegProgressive = true;
    const Bytes small = encodeAs(".jpg", rgb, low);
    const Bytes large = encodeAs(".jpg", rgb, high);
    const Bytes normal = encodeAs(".jpeg", rgb);
    // File size must rise with quality: quality 10 gives the smallest file, the default lies in
    // between, and quality 98 gives the largest.
    EXPECT_LT(small.size(), normal.size());
    EXPECT_LT(normal.size(), large.size());
    EXPECT_LT(meanDifference(decodeAs(".jpg", large), rgb), 2.0);
    // Lower quality must also cost accuracy, not only bytes.
    EXPECT_GT(meanDifference(decodeAs(".jpg", small), rgb), meanDifference(decodeAs(".jpg", normal), rgb));
    const TImageBuffer prog = decodeAs(".jpe", encodeAs(".jpe", rgb, progressive));
    // Progressive coding at the default quality must decode to within 2 of the baseline decoding,
    // not of the source.
    EXPECT_LE(maxDifference(prog, decodeAs(".jpg", normal)), 2);
    // Black and white goes out as 8-bit grey and comes back as colour.
    const TImageBuffer bw = makeBw(64, 48);
    const TImageBuffer back = decodeAs(".jpg", encodeAs(".jpg", bw, high));
    EXPECT_EQ(back.format(), PixelFormat::Rgb24);
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) wrong += (back.scanline(y)[3 * x] > 127) != bw.bit(x, y);
    EXPECT_EQ(wrong, 0);
    // The alpha channel has no place in JPEG: it is left out, not an error.
    EXPECT_FALSE(decodeAs(".jpg", encodeAs(".jpg", withAlpha(rgb))).hasAlpha());
}

TEST_F(LibraryRoundTrip, JpegMissingOnlyItsEndMarkerStillDecodes) {
    const TImageBuffer rgb = makeRgb(40, 24, false);
    SaveParams progressive;
    progressive.jpegProgressive = true;
    for (const SaveParams& p : {SaveParams{}, progressive}) {
        const Bytes whole = encodeAs(".jpg", rgb, p);
        // Guards the premise that the encoder ended the stream with the FF D9 end-of-image marker
        // before the cut below removes those two bytes.
        ASSERT_EQ(whole[whole.size() - 2], 0xFF);
        ASSERT_EQ(whole.back(), 0xD9);
        const Bytes cut(whole.begin(), whole.end() - 2);
        // The streamed flag tells which of the two passes, baseline or progressive, failed.
        EXPECT_TRUE(decodeAs(".jpg", cut).samePixels(decodeAs(".jpg", whole))) << p.jpegProgressive;
    }
}

TEST_F(LibraryRoundTrip, Jpeg2000QualityBelowHundredIsLossyAndSmaller) {
    const TImageBuffer rgb = makeRgb(64, 64, false);
    SaveParams q50;
    q50.jp2Quality = 50;
    const Bytes lossless = encodeAs(".jp2", rgb);
    const Bytes lossy = encodeAs(".jp2", rgb, q50);
    // Quality 50 must shrink the file compared with the default, which the next checks show to be
    // lossless.
    EXPECT_LT(lossy.size(), lossless.size());
    const TImageBuffer back = decodeAs(".jp2", lossy);
    EXPECT_GT(maxDifference(back, rgb), 0);
    EXPECT_LT(meanDifference(back, rgb), 6.0);
    // Quality 100 maps to rate 0. A lower quality must give a larger rate value, for example
    // rate(1) > rate(80).
    EXPECT_EQ(jpeg2000RateForQuality(100), 0.0f);
    EXPECT_GT(jpeg2000RateForQuality(1), jpeg2000RateForQuality(80));
    // The .jp2 file carries its signature box, the code stream does not.
    EXPECT_EQ(lossless[4], 'j');
    // A raw code stream starts with the SOC marker FF 4F, so byte 1 is 0x4F.
    EXPECT_EQ(encodeAs(".j2c", rgb)[1], 0x4F);
}

TEST_F(LibraryRoundTrip, ReadersReportRisingProgressToHundred) {
    SaveParams p;
    p.pngInterlaced = true;
    p.jpegProgressive = true;
    // Interlaced PNG, progressive JPEG and an alpha plane take the readers through their
    // multi-pass and extra-channel paths while progress is reported.
    const TImageBuffer rgb = withAlpha(makeRgb(20, 30));
    for (const char* ext : {".png", ".jpg", ".tif", ".jp2"}) {
        const Bytes file = encodeAs(ext, rgb, p);
        std::vector<int> seen;
        // Records every value passed to the progress callback. The checks then need a
        // non-decreasing sequence, a last value of at least 100, and at least 30 calls for this
        // 30-row picture.
        codecForRead(ext)->read(ByteView(file.data(), file.size()), [&](int v) { seen.push_back(v); });
        ASSERT_FALSE(seen.empty()) << ext;
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << ext;
        EXPECT_GE(seen.back(), 100) << ext;  // the shared formula ends at 100 or just above
        EXPECT_GE(seen.size(), 30u) << ext;
    }
}

TEST_F(LibraryRoundTrip, DpiTravelsWithTheFile) {
    TImageBuffer rgb = makeRgb(16, 16);
    rgb.dpiX = 300;
    rgb.dpiY = 150;
    for (const char* ext : {".jpg", ".png", ".tif"}) {
        const TImageBuffer back = decodeAs(ext, encodeAs(ext, rgb));
        // The 0.1 tolerance allows for unit conversion. PNG stores pixels per metre, so 300 dpi
        // becomes 11811 and reads back as 299.9994.
        EXPECT_NEAR(back.dpiX, 300, 0.1) << ext;
        EXPECT_NEAR(back.dpiY, 150, 0.1) << ext;
    }
    TImageBuffer bw = makeBw(16, 16);
    bw.dpiX = bw.dpiY = 200;
    // Checks that the bilevel G4 writing path carries the resolution too.
    EXPECT_NEAR(decodeAs(".tif", encodeAs(".tif", bw, tiffWith(TiffCompression::G4))).dpiX, 200, 0.1);
}

TEST_F(LibraryRoundTrip, OtherBufferFormatsAreWrittenAsColour) {
    TImageBuffer gray(5, 3, PixelFormat::Gray8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) gray.scanline(y)[x] = static_cast<std::uint8_t>(x * 50 + y);
    TImageBuffer expected(5, 3, PixelFormat::Rgb24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 15; ++x) expected.scanline(y)[x] = gray.scanline(y)[x / 3];
    for (const char* ext : {".png", ".tif", ".jp2"}) EXPECT_TRUE(decodeAs(ext, encodeAs(ext, gray)).samePixels(expected)) << ext;
}

TEST(LibraryTiffLzwSlots, EmptySlotsMeanNoLzwReadingAndUncompressedWriting) {
    installLzwCoders();
    const TImageBuffer rgb = makeRgb();
    // Encoded while the coders are installed, so this really is LZW data for the reads below.
    const Bytes lzw = encodeAs(".tif", rgb, tiffWith(TiffCompression::Lzw));
    clearLzwSlots();
    try {
        decodeAs(".tif", lzw);
        ADD_FAILURE() << "LZW read without a coder";
    } catch (const ImageError& e) {
        // Failing to read is not enough: the error text must name LZW.
        EXPECT_NE(std::string(e.what()).find("LZW"), std::string::npos) << e.what();
    }
    const Bytes plain = encodeAs(".tif", rgb, tiffWith(TiffCompression::Lzw));
    EXPECT_TRUE(decodeAs(".tif", plain).samePixels(rgb));
    // With no writer in its slot, asking for LZW must give output byte for byte identical to
    // uncompressed TIFF.
    EXPECT_EQ(plain, encodeAs(".tif", rgb, tiffWith(TiffCompression::None)));
    // Shows that the first file really was compressed, so the failed read above was about LZW and
    // not about a plain file.
    EXPECT_LT(lzw.size(), plain.size());
    installLzwCoders();
    EXPECT_TRUE(decodeAs(".tif", lzw).samePixels(rgb));
}

TEST(LibraryTiffLzwSlots, LibtiffsOwnLzwCoderIsReplaced) {
    // Once a TIFF has been read, compression 5 belongs to our coder: libtiff's
    // own strip decoding of an LZW file no longer works, ours does.
    installLzwCoders();
    const TImageBuffer rgb = makeRgb();
    const Bytes lzw = encodeAs(".tif", rgb, tiffWith(TiffCompression::Lzw));
    // This read registers the program's coder for compression 5, which the direct libtiff read
    // below depends on.
    ASSERT_TRUE(decodeAs(".tif", lzw).samePixels(rgb));
    const std::string path = scratch("override.tif");
    writeFile(path, lzw);
    // Silences libtiff's error output during the strip read that is expected to fail. The previous
    // handler is restored afterwards.
    const TIFFErrorHandler previous = TIFFSetErrorHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFStripSize(tif)));
    // A negative return from TIFFReadEncodedStrip means the strip did not decode.
    EXPECT_LT(TIFFReadEncodedStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size())), 0);
    TIFFClose(tif);
    TIFFSetErrorHandler(previous);
    std::remove(path.c_str());
}

TEST(LibraryCodecTable, ExtensionsRouteToTheLibraryCodecs) {
    struct Case {
        const char* ext;
        const char* reader;
        const char* writer;
    };
    const Case cases[] = {
        {".jpg", "JPEG Bitmap", "JPEG Bitmap"},          {".jpeg", "JPEG Bitmap", "JPEG Bitmap"},
        {".jpe", "JPEG Bitmap", "JPEG Bitmap"},          {".jp2", "JPEG2000", "JPEG2000"},
        {".j2k", "JPEG2000 Code Stream", "JPEG2000 Code Stream"}, {".jpc", "JPEG2000 Code Stream", "JPEG2000 Code Stream"},
        {".j2c", "JPEG2000 Code Stream", "JPEG2000 Code Stream"}, {".png", "Portable Network Graphics", "Portable Network Graphics"},
        {".tif", "TIFF Bitmap", "TIFF Bitmap"},          {".tiff", "TIFF Bitmap", "TIFF Bitmap"},
        {".fax", "TIFF Bitmap", "TIFF Bitmap"},          {".g3n", "TIFF Bitmap", "TIFF Bitmap"},
        {".g3f", "TIFF Bitmap", "TIFF Bitmap"},
    };
    for (const Case& c : cases) {
        // ASSERT ends the test before a null entry would be dereferenced on the next lines.
        ASSERT_NE(codecForRead(c.ext), nullptr) << c.ext;
        ASSERT_NE(codecForWrite(c.ext), nullptr) << c.ext;
        EXPECT_STREQ(codecForRead(c.ext)->name, c.reader) << c.ext;
        EXPECT_STREQ(codecForWrite(c.ext)->name, c.writer) << c.ext;
    }
}

TEST_F(LibraryRoundTrip, SaveToFileAndLoadFromFileGoThroughTheCodecs) {
    TImageIO io;
    io.params.tiffCompression = TiffCompression::Lzw;
    const TImageBuffer rgb = makeRgb();
    // Unlike every other extension in these tests, this path ends in upper-case .TIF, and both the
    // save and the load must still succeed.
    const std::string path = scratch("Photo.TIF");
    ASSERT_TRUE(io.SaveToFile(path, rgb));
    TImageBuffer back;
    ASSERT_TRUE(io.LoadFromFile(path, back));
    EXPECT_TRUE(back.samePixels(rgb));
    std::remove(path.c_str());
}

}  // namespace
}  // namespace vtl
