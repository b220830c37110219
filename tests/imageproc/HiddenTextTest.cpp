/*
 * Tests hiding bytes in the low bits of a true-colour picture's channel bytes. It covers the
 * capacity rule, the bit order and header, and the rule for changing one carrier byte. It also
 * covers the GBK line-by-line text form, cutting data at the picture's end, and refusing too-long
 * text or black-and-white pictures through the Hiddentext1 operation. The header fills the first
 * 64 carriers, with the length starting at carrier 32, and the data bytes follow, least
 * significant bit first.
 */
#include "core/Document.h"
#include "core/ImageError.h"
#include "imagefiles/ImageIO.h"
#include "imageproc/Apply.h"
#include "imageproc/HiddenText.h"
#include "imageproc/Operation.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace vtl;
using namespace vtl::test;

namespace {

// Runs Hiddentext1 through applyOperation, with its default params and only the text set; this is
// the path that records an undo step in doc.
ApplyResult hideText(Document& doc, const std::string& text) {
    const Operation& op = *operations().find("Hiddentext1");
    ParamValues v = defaultParams(op);
    v.setText("text", text);
    return applyOperation(doc, op, v);
}

// The picture's bytes in the order that carries the bits.
std::vector<std::uint8_t> carrierBytes(const TImageBuffer& img) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < img.height(); ++y) out.insert(out.end(), img.scanline(y), img.scanline(y) + 3 * img.width());
    return out;
}

}  // namespace

TEST(HiddenText, CapacityIsThreeBitsPerPixelLessTheHeader) {
    // 100 x 100 has 30000 carriers, which is 3750 bytes; less the 8-byte header that leaves 3742.
    // 2 x 2 gives 12 / 8 = 1 byte, which is less than the header, so 0.
    EXPECT_EQ(HiddenCapacity(TImageBuffer(100, 100)), 3742);
    EXPECT_EQ(HiddenCapacity(TImageBuffer(5, 5)), 1);       // 75 / 8 - 8
    EXPECT_EQ(HiddenCapacity(TImageBuffer(2, 2)), 0);       // too small for the header
    // The black-and-white checker and a Gray8 picture hold no carriers.
    EXPECT_EQ(HiddenCapacity(checker(100, 100)), 0);
    EXPECT_EQ(HiddenCapacity(TImageBuffer(100, 100, PixelFormat::Gray8)), 0);
}

TEST(HiddenText, BitsGoLeastSignificantFirstFromTheTopRowSkippingPadding) {
    // 5 x 5: 15 pixel bytes and one padding byte a row, 75 carriers, room for one data byte.
    TImageBuffer img(5, 5);
    std::memset(img.bits(), 255, img.byteSize());
    // The padding byte of each row is set to 0x55 and must come through unchanged.
    for (int y = 0; y < 5; ++y) img.scanline(y)[15] = 0x55;
    const std::uint8_t data = 0xA5;
    EXPECT_EQ(HideData(img, &data, 1), 1);
    const std::vector<std::uint8_t> got = carrierBytes(img);
    for (int k = 0; k < 75; ++k) {
        int bit = 0;
        // Carriers 0 to 31 take the header's zero bits, so 255 drops to 254 there. 0xA5 then goes
        // out low bit first: carrier 64 keeps 255 for a 1, and carrier 65 becomes 254 for a 0.
        if (k == 32) bit = 1;                            // the length, 1
        else if (k >= 64 && k < 72) bit = (0xA5 >> (k - 64)) & 1;
        const int expected = k >= 72 ? 255 : (bit ? 255 : 254);
        EXPECT_EQ(got[static_cast<std::size_t>(k)], expected) << "carrier " << k;
    }
    for (int y = 0; y < 5; ++y) EXPECT_EQ(img.scanline(y)[15], 0x55);
    std::uint8_t back = 0;
    EXPECT_EQ(RevealData(img, &back, 1), 1);
    EXPECT_EQ(back, 0xA5);
}

TEST(HiddenText, ACarrierMovesUpByOneExcept255WhichMovesDown) {
    struct Case {
        int v, with0, with1;
    } cases[] = {{0, 0, 1}, {1, 2, 1}, {2, 2, 3}, {127, 128, 127}, {254, 254, 255}, {255, 254, 255}};
    for (const auto& c : cases) {
        // A 24 x 1 picture gives 72 carriers, or 9 bytes: room for the header and one data byte.
        TImageBuffer img(24, 1);
        std::memset(img.bits(), c.v, img.byteSize());
        const std::uint8_t none = 0;
        HideData(img, &none, 1);  // carrier 0 takes a header 0, carrier 32 the length's 1
        EXPECT_EQ(carrierBytes(img)[0], c.with0) << c.v;
        EXPECT_EQ(carrierBytes(img)[32], c.with1) << c.v;
    }
}

TEST(HiddenText, AShortTextChangesAtMostItsBitsByOneAndReadsBack) {
    Document doc;
    doc.image() = gradient(40, 30);
    const TImageBuffer before = doc.image();
    EXPECT_TRUE(hideText(doc, "abc").changed);
    EXPECT_EQ(doc.undo().captions().back(), "WriteHiddenData");
    const auto a = carrierBytes(before), b = carrierBytes(doc.image());
    for (std::size_t k = 0; k < a.size(); ++k) {
        // The 5 text bytes plus the 8-byte header make 13 bytes, or 104 carriers; every later
        // carrier must be untouched.
        if (k < 8 * 13) EXPECT_LE(std::abs(a[k] - b[k]), 1) << k;  // "abc" CR LF and the header
        else EXPECT_EQ(a[k], b[k]) << k;
    }
    std::uint8_t buf[16] = {};
    // With a null buffer of size 0, RevealData only returns the stored length.
    EXPECT_EQ(RevealData(doc.image(), nullptr, 0), 5);
    EXPECT_EQ(RevealData(doc.image(), buf, sizeof buf), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "abc\r\n");
    // revealText turns each CR LF back into LF.
    EXPECT_EQ(revealText(doc.image()), "abc\n");
}

TEST(HiddenText, TextIsKeptInGbkLineByLine) {
    struct Case {
        std::string memo, bytes;
    } cases[] = {
        {"", ""},
        {"abc", "abc\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\r\nb\n", "a\r\nb\r\n"},
        {"\n", "\r\n"},
        {"中文", "\xD6\xD0\xCE\xC4\r\n"},
    };
    for (const auto& c : cases) {
        // memoTextToHidden ends every line with CR LF, the last line included, and leaves an empty
        // text empty.
        EXPECT_EQ(memoTextToHidden(c.memo), c.bytes) << c.memo;
        TImageBuffer img = gradient(30, 30);
        HideData(img, reinterpret_cast<const std::uint8_t*>(c.bytes.data()), static_cast<std::int32_t>(c.bytes.size()));
        std::string expected = c.memo;
        // Drops the CR of each CR LF, then adds the final LF that revealText gives any non-empty
        // text.
        for (std::size_t i; (i = expected.find("\r\n")) != std::string::npos;) expected.erase(i, 1);
        if (!expected.empty() && expected.back() != '\n') expected += '\n';
        EXPECT_EQ(revealText(img), expected) << c.memo;
    }
    EXPECT_THROW(memoTextToHidden("\xF0\x9F\x98\x80"), ImageError);  // an emoji: no GBK code
    EXPECT_EQ(hiddenToMemoText("a\x81"), "a\xEF\xBF\xBD");            // a lead byte cut short
}

TEST(HiddenText, DataBeyondThePictureIsCutWhileTheHeaderKeepsTheLength) {
    TImageBuffer img(5, 5);
    const std::uint8_t data[4] = {1, 2, 3, 4};
    // HideData returns the 4 it was asked to write, and the header stores 4, even though the 5 x 5
    // picture has room for only one data byte.
    EXPECT_EQ(HideData(img, data, 4), 4);
    std::uint8_t back[4] = {9, 9, 9, 9};
    EXPECT_EQ(RevealData(img, back, 4), 4);
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[1], 9);  // the picture ended after three bits of it
}

TEST(HiddenText, TooLongATextOrABlackAndWhitePictureWritesNothing) {
    Document doc;
    // 300 carriers make 37 bytes, less 8 for the header.
    doc.image() = TImageBuffer(10, 10);  // room for 29 bytes
    const TImageBuffer before = doc.image();
    // 28 characters plus CR LF make 30 bytes, one too many. The throw must leave the pixels and
    // the undo history untouched. Then 27 characters plus CR LF fit exactly.
    EXPECT_THROW(hideText(doc, std::string(28, 'x')), ImageError);  // 30 with CR LF
    EXPECT_TRUE(doc.image().samePixels(before));
    EXPECT_FALSE(doc.undo().canUndo());
    EXPECT_TRUE(hideText(doc, std::string(27, 'x')).changed);

    Document bw;
    bw.image() = checker(40, 40);
    const TImageBuffer bwBefore = bw.image();
    // A black-and-white picture reports no change rather than throwing, and it holds no header, so
    // RevealData finds a length of 0.
    EXPECT_FALSE(hideText(bw, "abc").changed);
    EXPECT_TRUE(bw.image().samePixels(bwBefore));
    EXPECT_EQ(RevealData(bw.image(), nullptr, 0), 0);
}

TEST(HiddenText, SurvivesLosslessFilesAndIsGoneAfterJpeg) {
    TImageBuffer img = gradient(64, 48);
    const std::string bytes = memoTextToHidden("第一行\nsecond line");
    HideData(img, reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::int32_t>(bytes.size()));
    const TImageIO io;
    for (const char* ext : {".bmp", ".png", ".tif", ".jpg"}) {
        const std::string path = std::string(VTL_TEST_TMP) + "/hidden-text" + ext;
        ASSERT_TRUE(io.SaveToFile(path, img)) << ext;
        TImageBuffer back;
        ASSERT_TRUE(io.LoadFromFile(path, back)) << ext;
        // JPEG's lossy coding alters the low bits, so the text must not read back.
        if (std::string(ext) == ".jpg") EXPECT_NE(revealText(back), "第一行\nsecond line\n");
        else EXPECT_EQ(revealText(back), "第一行\nsecond line\n") << ext;
    }
}
