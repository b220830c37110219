// Differential tests against ImageMagick: files it writes must decode here as
// they decode there, and files we write must decode there as they do here.
#include "OwnCodecTestSupport.h"

namespace vtl::owntest {
namespace {

struct Ref {
    const char* name;
    const char* ext;
    // Either an ImageMagick conversion of the shared source picture...
    const char* imArgs;
    // ...or one of our pictures written by our writer.
    TImageBuffer (*ours)();
    SaveParams params = {};
    int tolerance = 0;
};

TImageBuffer few() { return fewColours(); }
TImageBuffer many() { return manyColours(); }
TImageBuffer bw() { return blackWhite(); }
TImageBuffer fewAlpha() { return withAlpha(fewColours()); }
TImageBuffer manyAlpha() { return withAlpha(manyColours()); }

SaveParams rle() {
    SaveParams p;
    p.bmpCompression = p.pcxCompression = p.tgaCompression = RleCompression::Rle;
    return p;
}
SaveParams plain() {
    SaveParams p;
    p.pcxCompression = RleCompression::None;
    return p;
}
SaveParams interlaced() {
    SaveParams p;
    p.gifInterlaced = true;
    return p;
}

// Where ImageMagick's reading of a format departs from the format's own
// documents we leave that case out: it writes and reads Targa rows top-down
// whatever the origin bit says (so its Targa files are made with an explicit
// top-left origin, and ours are read with -auto-orient), and it stores 1-bit
// PCX with 1 = black despite a black-then-white palette.
const Ref kRefs[] = {
    {"imBmp1", ".bmp", "-monochrome BMP3:", nullptr},
    {"imBmp4", ".bmp", "-colors 16 -type palette BMP3:", nullptr},
    {"imBmp8", ".bmp", "-colors 200 -type palette BMP3:", nullptr},
    {"imBmpRle8", ".bmp", "-colors 100 -compress RLE BMP3:", nullptr},
    {"imBmp565", ".bmp", "-define bmp:subtype=RGB565 BMP:", nullptr, {}, 1},
    {"imBmp555", ".bmp", "-define bmp:subtype=RGB555 BMP:", nullptr, {}, 1},
    // ImageMagick widens 4-bit fields by shifting (15 -> 240); we scale to the full range (15 -> 255).
    {"imBmp4444", ".bmp", "-alpha set -channel A -fx 0.5 +channel -define bmp:subtype=ARGB4444 BMP:", nullptr, {}, 17},
    {"imBmp24", ".bmp", "BMP3:", nullptr},
    {"imBmp32Alpha", ".bmp", "-alpha set -channel A -fx 'i/w' +channel BMP:", nullptr},
    {"imBmpOs2", ".bmp", "BMP2:", nullptr},
    {"imBmpOs2Palette", ".bmp", "-colors 60 -type palette BMP2:", nullptr},
    {"imGif", ".gif", "-colors 64 GIF:", nullptr},
    {"imGifInterlaced", ".gif", "-colors 200 -interlace GIF GIF:", nullptr},
    {"imGifTransparent", ".gif", "-colors 32 -transparent-color black -fuzz 30% -transparent red GIF:", nullptr},
    {"imGifBw", ".gif", "-monochrome GIF:", nullptr},
    {"imPcx24", ".pcx", "PCX:", nullptr},
    {"imPcx8", ".pcx", "-colors 100 -type palette PCX:", nullptr},
    {"imPcxPlain", ".pcx", "-compress none PCX:", nullptr},
    {"imTga24", ".tga", "-orient TopLeft TGA:", nullptr},
    {"imTgaRle", ".tga", "-orient TopLeft -compress RLE TGA:", nullptr},
    {"imTgaMapped", ".tga", "-orient TopLeft -colors 60 -type palette TGA:", nullptr},
    {"imTgaMappedRle", ".tga", "-orient TopLeft -colors 60 -type palette -compress RLE TGA:", nullptr},
    {"imTgaGray", ".tga", "-orient TopLeft -colorspace gray TGA:", nullptr},
    {"imTgaAlphaRle", ".tga", "-orient TopLeft -alpha set -channel A -fx 'j/h' +channel -compress RLE TGA:", nullptr},
    // 16-bit samples (ImageMagick's plain any-maps are 16-bit too): rounding differs by one.
    {"imPbmPlain", ".pbm", "-monochrome -compress none PBM:", nullptr},
    {"imPbm", ".pbm", "-monochrome PBM:", nullptr},
    {"imPgmPlain", ".pgm", "-colorspace gray -compress none PGM:", nullptr, {}, 1},
    {"imPgm16", ".pgm", "-colorspace gray -depth 16 PGM:", nullptr, {}, 1},
    {"imPpmComment", ".ppm", "-set comment 'two lines of\nremarks' PPM:", nullptr, {}, 1},
    {"imPpmPlain", ".ppm", "-compress none PPM:", nullptr, {}, 1},
    {"imPpm16", ".ppm", "-depth 16 PPM:", nullptr, {}, 1},
    {"imIco", ".ico", "-alpha set -channel A -fx 'i/w' +channel ICO:", nullptr},
    {"imIcoSizes", ".ico", "-define icon:auto-resize=64,48,16 ICO:", nullptr},
    {"imIcoPalette", ".ico", "-colors 16 ICO:", nullptr},
    {"imCur", ".cur", "-alpha set -channel A -fx 'j/h' +channel CUR:", nullptr},

    {"ourBmp24", ".bmp", nullptr, many},
    {"ourBmp1", ".bmp", nullptr, bw},
    {"ourBmpRle8", ".bmp", nullptr, few, rle()},
    {"ourGif", ".gif", nullptr, few},
    {"ourGifCube", ".gif", nullptr, many},
    {"ourGifInterlaced", ".gif", nullptr, many, interlaced()},
    {"ourGifAlpha", ".gif", nullptr, manyAlpha},
    {"ourGifBw", ".gif", nullptr, bw},
    {"ourPcx24", ".pcx", nullptr, many},
    {"ourPcx24Plain", ".pcx", nullptr, many, plain()},
    {"ourTga24", ".tga", nullptr, many},
    {"ourTgaAlphaRle", ".tga", nullptr, fewAlpha, rle()},
    {"ourTgaBw", ".tga", nullptr, bw, rle()},
    {"ourPbm", ".pbm", nullptr, bw},
    {"ourPgm", ".pgm", nullptr, many},
    {"ourPpm", ".ppm", nullptr, many},
    {"ourIco", ".ico", nullptr, fewAlpha},
};

// Test names carry the case; print only that instead of the raw bytes.
void PrintTo(const Ref& c, std::ostream* os) { *os << c.name; }

class OwnCodecReference : public testing::TestWithParam<Ref> {
protected:
    void SetUp() override {
        if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
        installLzwCoders();
    }
};

TEST_P(OwnCodecReference, DecodesAsImageMagickDoes) {
    const Ref& r = GetParam();
    const std::string file = tmpPath(std::string(r.name) + r.ext);
    const std::string raw = tmpPath(std::string(r.name) + ".rgba");
    if (r.imArgs) {
        // A swirled gradient: smooth areas for the run-length coders, many colours for the rest.
        ASSERT_TRUE(run(std::string("convert -size 37x23 gradient:red-blue -swirl 120 -fill yellow -draw 'circle 20,11 24,14' ") +
                        r.imArgs + file));
    } else {
        writeFile(file, encode(r.ours(), r.ext, r.params));
    }
    const Bytes data = readFile(file);
    const TImageBuffer ours = decode(data, r.ext);
    // ImageMagick lists icon entries in directory order; the largest comes first in these files.
    ASSERT_TRUE(run("convert '" + file + "[0]' -auto-orient -depth 8 rgba:" + raw));
    const Bytes theirs = readFile(raw);
    ASSERT_EQ(theirs.size(), static_cast<std::size_t>(ours.width()) * static_cast<std::size_t>(ours.height()) * 4);
    int worst = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const std::uint8_t* t = theirs.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(ours.width()) + static_cast<std::size_t>(x)) * 4;
            const Rgba p = pixel(ours, x, y);
            ASSERT_NEAR(p.a, t[3], r.tolerance) << "alpha at " << x << "," << y;
            if (t[3] == 0) continue;  // the colour of a fully transparent pixel is nobody's business
            worst = std::max({worst, std::abs(p.r - t[0]), std::abs(p.g - t[1]), std::abs(p.b - t[2])});
            ASSERT_LE(worst, r.tolerance) << "at " << x << "," << y << ": ours " << p << ", theirs (" << int(t[0]) << ","
                                          << int(t[1]) << "," << int(t[2]) << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(All, OwnCodecReference, testing::ValuesIn(kRefs),
                         [](const testing::TestParamInfo<Ref>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vtl::owntest
