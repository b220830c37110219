// Every writable format of our own coders, written and read back.
#include <algorithm>
#include <functional>

#include "core/Color.h"
#include "core/ColorQuantizer.h"
#include "OwnCodecTestSupport.h"

namespace vtl::owntest {
namespace {

// Chooses which shared test picture a case encodes.
enum class Source { Few, Many, Bw, FewAlpha };

TImageBuffer make(Source s) {
    switch (s) {
    case Source::Few: return fewColours();
    case Source::Many: return manyColours();
    case Source::Bw: return blackWhite();
    case Source::FewAlpha: return withAlpha(fewColours());
    }
    // Reached only for a value outside the four enumerators, and then returns an empty buffer.
    return {};
}

using Expect = std::function<Rgba(Rgba)>;
// Each Expect maps a source pixel to the pixel the read-back must show.
const Expect kSame = [](Rgba p) { return p; };
// For writers that drop alpha, the colour is kept and alpha is forced to 255.
const Expect kOpaque = [](Rgba p) { return Rgba{p.r, p.g, p.b, 255}; };
const Expect kAlphaCut = [](Rgba p) {  // GIF: alpha below 128 is the transparent colour (black)
    return p.a < 128 ? Rgba{0, 0, 0, 0} : Rgba{p.r, p.g, p.b, 255};
};
// For grey writers the expected pixel is grayValue of the colour, opaque.
const Expect kGray = [](Rgba p) {
    const int g = grayValue(p.r, p.g, p.b);
    return Rgba{g, g, g, 255};
};
// GIF of more than 256 colours: the colour quantizer's entry for the pixel.
const Expect kQuantized = [](Rgba p) {
    // Built once, on first use, from the same many-colour picture with 256 entries, so the
    // expectation holds only if the GIF writer quantizes with the same quantizer and settings.
    static const TColorQuantizer quantizer(manyColours(), 256);
    const Rgb e = quantizer.palette()[static_cast<std::size_t>(
        quantizer.indexOf(static_cast<std::uint8_t>(p.r), static_cast<std::uint8_t>(p.g), static_cast<std::uint8_t>(p.b)))];
    return Rgba{e.r, e.g, e.b, 255};
};
// A grey of 128 and above becomes white and anything lower becomes black.
const Expect kThreshold = [](Rgba p) {
    const int v = grayValue(p.r, p.g, p.b) >= 128 ? 255 : 0;
    return Rgba{v, v, v, 255};
};

struct Case {
    const char* name;
    const char* ext;
    Source source;
    // Edits a default SaveParams before encoding.
    std::function<void(SaveParams&)> params;
    PixelFormat readFormat;
    Expect expect;
    // Alpha is not covered by the tolerance; it must match exactly.
    int tolerance = 0;  // per channel
};

void none(SaveParams&) {}
void bmpRle(SaveParams& p) { p.bmpCompression = RleCompression::Rle; }
void pcxPlain(SaveParams& p) { p.pcxCompression = RleCompression::None; }
void tgaRle(SaveParams& p) { p.tgaCompression = RleCompression::Rle; }
void gifInterlaced(SaveParams& p) { p.gifInterlaced = true; }

// Extensions such as .dib, .rle, .targa, .vda, .icb, .vst, .win and .pxm check that each alias
// reaches its coder. bmpRleTooManyColours still expects exact pixels because the writer falls back
// to 24 bits, as BmpRleIsUsedOnlyForFewColours checks.
const Case kCases[] = {
    {"bmp24", ".bmp", Source::Many, none, PixelFormat::Rgb24, kSame},
    {"bmp1", ".bmp", Source::Bw, none, PixelFormat::Bw1, kSame},
    {"bmpAlphaDropped", ".dib", Source::FewAlpha, none, PixelFormat::Rgb24, kOpaque},
    {"bmpRle8", ".rle", Source::Few, bmpRle, PixelFormat::Rgb24, kSame},
    {"bmpRleTooManyColours", ".bmp", Source::Many, bmpRle, PixelFormat::Rgb24, kSame},
    {"gifFew", ".gif", Source::Few, none, PixelFormat::Rgb24, kSame},
    {"gifInterlaced", ".gif", Source::Few, gifInterlaced, PixelFormat::Rgb24, kSame},
    {"gifBw", ".gif", Source::Bw, none, PixelFormat::Bw1, kSame},
    {"gifAlpha", ".gif", Source::FewAlpha, none, PixelFormat::Rgb24, kAlphaCut},
    {"gifQuantized", ".gif", Source::Many, none, PixelFormat::Rgb24, kQuantized},
    {"pcx24Rle", ".pcx", Source::Many, none, PixelFormat::Rgb24, kSame},
    {"pcx24Plain", ".pcx", Source::Many, pcxPlain, PixelFormat::Rgb24, kSame},
    {"pcx1Rle", ".pcx", Source::Bw, none, PixelFormat::Bw1, kSame},
    {"pcx1Plain", ".pcx", Source::Bw, pcxPlain, PixelFormat::Bw1, kSame},
    {"pcxAlphaDropped", ".pcx", Source::FewAlpha, none, PixelFormat::Rgb24, kOpaque},
    {"tga24", ".tga", Source::Many, none, PixelFormat::Rgb24, kSame},
    {"tga24Rle", ".targa", Source::Few, tgaRle, PixelFormat::Rgb24, kSame},
    {"tgaAlpha", ".vda", Source::FewAlpha, none, PixelFormat::Rgb24, kSame},
    {"tgaAlphaRle", ".icb", Source::FewAlpha, tgaRle, PixelFormat::Rgb24, kSame},
    {"tgaBwAsGray", ".vst", Source::Bw, none, PixelFormat::Rgb24, kSame},
    {"tgaBwAsGrayRle", ".win", Source::Bw, tgaRle, PixelFormat::Rgb24, kSame},
    {"ppm", ".ppm", Source::Many, none, PixelFormat::Rgb24, kSame},
    {"pgm", ".pgm", Source::Many, none, PixelFormat::Rgb24, kGray},
    {"pgmFromBw", ".pgm", Source::Bw, none, PixelFormat::Rgb24, kSame},
    {"pbmThreshold", ".pbm", Source::Many, none, PixelFormat::Bw1, kThreshold},
    {"pbm", ".pbm", Source::Bw, none, PixelFormat::Bw1, kSame},
    {"pxmBw", ".pxm", Source::Bw, none, PixelFormat::Bw1, kSame},
    {"pxmRgb", ".pxm", Source::Many, none, PixelFormat::Rgb24, kSame},
    {"ico", ".ico", Source::Many, none, PixelFormat::Rgb24, kSame},
    {"icoAlpha", ".ico", Source::FewAlpha, none, PixelFormat::Rgb24, kSame},
    {"icoBw", ".ico", Source::Bw, none, PixelFormat::Rgb24, kSame},
};

// Test names carry the case; print only that instead of the raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OwnCodecRoundTrip : public testing::TestWithParam<Case> {
    // One GifSlots object lives for the length of each test.
    GifSlots slots_;
};

TEST_P(OwnCodecRoundTrip, ReadsBackWhatItWrote) {
    const Case& c = GetParam();
    const TImageBuffer src = make(c.source);
    SaveParams params;
    c.params(params);
    const Bytes file = encode(src, c.ext, params);
    std::vector<int> progress;
    // The callback records every progress value the decoder reports.
    const TImageBuffer back = decode(file, c.ext, [&](int p) { progress.push_back(p); });
    ASSERT_EQ(back.width(), src.width());
    ASSERT_EQ(back.height(), src.height());
    EXPECT_EQ(back.format(), c.readFormat);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const Rgba want = c.expect(pixel(src, x, y)), got = pixel(back, x, y);
            const bool close = std::abs(want.r - got.r) <= c.tolerance && std::abs(want.g - got.g) <= c.tolerance &&
                               std::abs(want.b - got.b) <= c.tolerance && want.a == got.a;
            ASSERT_TRUE(close) << "at " << x << "," << y << " want " << want << " got " << got;
        }
    // Progress must be reported at least once, never go backwards, start at 0 or more and end at
    // 100.
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
    EXPECT_GE(progress.front(), 0);
}

INSTANTIATE_TEST_SUITE_P(All, OwnCodecRoundTrip, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(OwnCodecWriters, BmpRleIsUsedOnlyForFewColours) {
    SaveParams p;
    p.bmpCompression = RleCompression::Rle;
    const Bytes few = encode(fewColours(), ".bmp", p), many = encode(manyColours(), ".bmp", p);
    // Bytes 28 and 30 are the bits-per-pixel and compression fields of the BMP info header: the
    // few-colour picture is coded as 8-bit RLE, and the many-colour one falls back to uncompressed
    // 24 bits.
    EXPECT_EQ(few[30], 1);  // BI_RLE8
    EXPECT_EQ(few[28], 8);
    EXPECT_EQ(many[30], 0);
    EXPECT_EQ(many[28], 24);
}

TEST(OwnCodecWriters, BmpKeepsResolution) {
    TImageBuffer img = fewColours();
    img.dpiX = 300;
    img.dpiY = 150;
    const TImageBuffer back = decode(encode(img, ".bmp"), ".bmp");
    // BMP keeps resolution as whole pixels per metre: 300 dpi becomes 11811 per metre, about
    // 299.999 dpi on return, within 0.05.
    EXPECT_NEAR(back.dpiX, 300, 0.05);
    EXPECT_NEAR(back.dpiY, 150, 0.05);
}

TEST(OwnCodecWriters, RefusePicturesTheFormatCannotHold) {
    GifSlots slots;
    const TImageBuffer wide(257, 3, PixelFormat::Rgb24), empty;
    // A picture 257 pixels wide is too large for an icon, while 256 x 256 is accepted.
    EXPECT_THROW(encode(wide, ".ico"), ImageError);
    EXPECT_NO_THROW(encode(TImageBuffer(256, 256), ".ico"));
    // Every listed writer must refuse an empty picture.
    for (const char* ext : {".bmp", ".gif", ".pcx", ".tga", ".ppm", ".ico"}) EXPECT_THROW(encode(empty, ext), ImageError) << ext;
}

TEST(OwnCodecWriters, GifNeedsItsLzwSlots) {
    const TImageBuffer img = fewColours();
    installLzwCoders();
    const Bytes file = encode(img, ".gif");
    clearLzwSlots();
    // Once the slots are cleared both directions fail with ImageError, and reinstalling makes the
    // same file decode again.
    EXPECT_THROW(encode(img, ".gif"), ImageError);
    EXPECT_THROW(decode(file, ".gif"), ImageError);
    installLzwCoders();
    EXPECT_NO_THROW(decode(file, ".gif"));
}

TEST(OwnCodecWriters, CursorsAreReadOnly) {
    // Cursor and .pix files have readers but no writer.
    EXPECT_NE(codecForRead(".cur"), nullptr);
    EXPECT_EQ(codecForWrite(".cur"), nullptr);
    EXPECT_NE(codecForRead(".pix"), nullptr);
    EXPECT_EQ(codecForWrite(".pix"), nullptr);
}

}  // namespace
}  // namespace vtl::owntest
