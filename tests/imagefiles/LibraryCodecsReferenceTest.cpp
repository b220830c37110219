// Differential tests against a different encoder and decoder: ImageMagick's
// `convert` writes the files our readers must decode, and decodes the files
// our writers make.
#include "LibraryCodecsTestSupport.h"

#include "core/SaveParams.h"

namespace vtl {
namespace {

using namespace vtl::testing;

// Each test runs with the source picture and the alpha ramp written as PPM files. Every path
// handed out by file() is removed in TearDown.
class LibraryReference : public LzwCodersInstalled {
protected:
    void SetUp() override {
        // Skips before the LZW set-up and before any scratch file is made.
        if (!haveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
        LzwCodersInstalled::SetUp();
        // An odd 37 x 23 size.
        src_ = makeRgb(37, 23);
        srcPath_ = scratch("src.ppm");
        writePpm(srcPath_, src_);
        // A grey ramp as the alpha source.
        TImageBuffer a(37, 23, PixelFormat::Rgb24);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37 * 3; ++x) a.scanline(y)[x] = static_cast<std::uint8_t>((x / 3) * 7 + y);
        alphaPath_ = scratch("alpha.ppm");
        writePpm(alphaPath_, a);
    }
    void TearDown() override {
        for (const auto& f : made_) std::remove(f.c_str());
        std::remove(srcPath_.c_str());
        std::remove(alphaPath_.c_str());
    }

    std::string file(const std::string& name) {
        // Each path is recorded so TearDown removes it; repeated calls such as the "ref.ppm" below
        // reuse a name, and the last write wins.
        made_.push_back(scratch(name));
        return made_.back();
    }

    // What ImageMagick decodes from `path`, as 8-bit colour.
    TImageBuffer referenceDecode(const std::string& path) {
        const std::string ppm = file("ref.ppm");
        // [0] takes the first image, -alpha off leaves only colour for comparison, and -depth 8
        // gives 8-bit samples. Paths are single-quoted for the shell, so a path holding a quote
        // would break the command.
        run("convert '" + path + "'[0] -alpha off -depth 8 ppm:'" + ppm + "'");
        return readPnm(ppm);
    }
    TImageBuffer referenceAlpha(const std::string& path) {
        const std::string pgm = file("ref_alpha.pgm");
        // -alpha extract writes the alpha channel as a grey picture.
        run("convert '" + path + "'[0] -alpha extract -depth 8 pgm:'" + pgm + "'");
        return readPnm(pgm);
    }

    struct Made {
        const char* name;
        std::string ext;
        // For example, "-colors 4 PNG8:" becomes the options "-colors 4" and the output
        // "PNG8:'path'", while "PNG32:" alone is used entirely as the prefix.
        std::string options;  // convert options; a trailing "FORMAT:" prefixes the output
        bool alpha;           // made from the picture with the alpha ramp
        bool bilevel;         // our reader must give 1-bit
        int tolerance;        // against ImageMagick's own decoding
    };

    // ImageMagick writes each file; we decode it and compare with its decoding.
    void checkReading(const std::vector<Made>& cases) {
        for (const Made& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string path = file(std::string("made") + c.ext);
            // For alpha cases convert puts the grey ramp onto the source as its opacity.
            const std::string input = c.alpha ? "'" + srcPath_ + "' '" + alphaPath_ +
                                                    "' -alpha off -compose copy-opacity -composite"
                                              : "'" + srcPath_ + "'";
            std::string opts = c.options, prefix;
            if (!opts.empty() && opts.back() == ':') {
                const auto space = opts.find_last_of(' ');
                prefix = space == std::string::npos ? opts : opts.substr(space + 1);
                opts.resize(space == std::string::npos ? 0 : space);
            }
            run("convert " + input + " " + opts + " " + prefix + "'" + path + "'");
            TImageBuffer ours;
            try {
                // A decode error is reported and that case skipped, so the remaining cases still
                // run.
                ours = decodeAs(c.ext, readFile(path));
            } catch (const ImageError& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            EXPECT_EQ(ours.format(), c.bilevel ? PixelFormat::Bw1 : PixelFormat::Rgb24);
            // A 1-bit result is expanded to RGB before being compared with ImageMagick's colour
            // decoding.
            const TImageBuffer colour = ours.format() == PixelFormat::Bw1 ? asRgb(ours) : ours;
            EXPECT_LE(maxDifference(colour, referenceDecode(path)), c.tolerance);
            EXPECT_EQ(ours.hasAlpha(), c.alpha);
            if (c.alpha && ours.hasAlpha()) {
                const TImageBuffer ref = referenceAlpha(path);
                int worst = 0;
                for (int y = 0; y < ref.height(); ++y)
                    for (int x = 0; x < ref.width(); ++x)
                        worst = std::max(worst, std::abs(ours.alpha().scanline(y)[x] - ref.scanline(y)[3 * x]));
                EXPECT_LE(worst, c.tolerance);
            }
        }
    }

    TImageBuffer src_;
    std::string srcPath_, alphaPath_;
    std::vector<std::string> made_;
};

TEST_F(LibraryReference, ReadsTiffCompressionsFromAnotherEncoder) {
    // Lossless 8-bit cases must match exactly; 16-bit cases allow 1 and JPEG in TIFF allows 3.
    checkReading({
        {"lzw", ".tif", "-compress lzw", false, false, 0},
        {"lzw with horizontal differencing", ".tif", "-compress lzw -define tiff:predictor=2", false, false, 0},
        {"lzw 16-bit big-endian with differencing", ".tif", "-depth 16 -endian MSB -compress lzw -define tiff:predictor=2",
         false, false, 1},
        {"deflate", ".tif", "-compress zip", false, false, 0},
        {"deflate with horizontal differencing", ".tif", "-compress zip -define tiff:predictor=2", false, false, 0},
        {"jpeg in tiff (YCbCr)", ".tif", "-compress jpeg -quality 90", false, false, 3},
        {"packbits", ".tiff", "-compress rle", false, false, 0},
        {"uncompressed 16-bit", ".tif", "-depth 16 -compress none", false, false, 1},
    });
}

TEST_F(LibraryReference, ReadsTiffLayoutsAndColourKindsFromAnotherEncoder) {
    checkReading({
        {"separate planes", ".tif", "-interlace plane -compress lzw", false, false, 0},
        {"tiles", ".tif", "-define tiff:tile-geometry=16x16 -compress lzw", false, false, 0},
        {"grey 8-bit", ".tif", "-colorspace gray -compress lzw", false, false, 0},
        {"grey 4-bit", ".tif", "-colorspace gray -depth 4 -compress none", false, false, 1},
        {"grey 2-bit", ".tif", "-colorspace gray -depth 2 -compress lzw", false, false, 1},
        {"grey 16-bit", ".tif", "-colorspace gray -depth 16 -compress zip", false, false, 1},
        {"palette", ".tif", "-type palette -compress lzw", false, false, 1},
        {"rgba unassociated", ".tif", "-compress lzw", true, false, 0},
        {"cmyk", ".tif", "-colorspace cmyk -compress lzw", false, false, 2},
    });
}

TEST_F(LibraryReference, ReadsBilevelTiffFromAnotherEncoder) {
    // The .g3f case ends its options with "TIFF:", so convert writes TIFF under that extension.
    checkReading({
        {"bilevel g4", ".tif", "-monochrome -compress group4", false, true, 0},
        {"bilevel g3", ".g3f", "-monochrome -compress fax TIFF:", false, true, 0},
        {"bilevel lzw min-is-black", ".tif",
         "-monochrome -depth 1 -compress lzw -define quantum:polarity=min-is-black", false, true, 0},
        {"bilevel min-is-white", ".tif", "-monochrome -depth 1 -compress none -define quantum:polarity=min-is-white", false,
         true, 0},
    });
}

TEST_F(LibraryReference, ReadsOpaquePngFromAnotherEncoder) {
    checkReading({
        {"rgb", ".png", "", false, false, 0},
        {"adam7", ".png", "-interlace PNG", false, false, 0},
        {"palette", ".png", "-type palette PNG8:", false, false, 0},
        {"grey", ".png", "-colorspace gray", false, false, 0},
        {"grey 16-bit", ".png", "-colorspace gray -depth 16", false, false, 1},
        {"grey 2-bit", ".png", "-colorspace gray -depth 2", false, false, 1},
        {"grey 4-bit", ".png", "-colorspace gray -depth 4", false, false, 1},
        {"palette of 4 colours", ".png", "-colors 4 PNG8:", false, false, 0},
        {"rgb 16-bit", ".png", "PNG48:", false, false, 1},
        {"bilevel", ".png", "-monochrome -define png:bit-depth=1 -define png:color-type=0", false, true, 0},
    });
}

TEST_F(LibraryReference, ReadsTransparentPngFromAnotherEncoder) {
    checkReading({
        {"rgba", ".png", "PNG32:", true, false, 0},
        {"rgba adam7", ".png", "-interlace PNG PNG32:", true, false, 0},
        {"grey+alpha", ".png", "-colorspace gray -define png:color-type=4", true, false, 0},
        {"rgba 16-bit", ".png", "PNG64:", true, false, 1},
        {"palette with tRNS", ".png", "PNG8:", true, false, 0},
    });
}

TEST_F(LibraryReference, ReadsJpegFromAnotherEncoder) {
    checkReading({
        {"baseline", ".jpg", "-quality 85", false, false, 1},
        {"progressive", ".jpeg", "-interlace JPEG -quality 60", false, false, 1},
        {"grey", ".jpg", "-colorspace gray", false, false, 1},
        {"cmyk (Adobe, inverted)", ".jpg", "-colorspace cmyk", false, false, 3},
        {"4:4:4", ".jpe", "-sampling-factor 1x1 -quality 95", false, false, 1},
    });
}

TEST_F(LibraryReference, ReadsJpeg2000FromAnotherEncoder) {
    checkReading({
        {"jp2 lossless", ".jp2", "-quality 0", false, false, 0},
        {"j2k code stream", ".j2k", "-quality 0", false, false, 0},
        {"jp2 lossy", ".jp2", "-quality 40", false, false, 1},
        {"jp2 grey", ".jp2", "-colorspace gray -quality 0", false, false, 0},
        {"jp2 rgba", ".jp2", "-quality 0", true, false, 0},
        {"jp2 16-bit", ".jp2", "-depth 16 -quality 0", false, false, 1},
    });
}

TEST_F(LibraryReference, ReadsSubsampledJpeg2000ComponentsOnThePictureGrid) {
    // Needs OpenJPEG's opj_compress, since -s 2,2 asks it for components sampled every second grid
    // point.
    if (std::system("command -v opj_compress >/dev/null 2>&1") != 0) GTEST_SKIP() << "opj_compress missing";
    // Every component sampled at every second grid point: the picture grid
    // is twice the component size, each sample covering a 2 x 2 block.
    const std::string path = file("sub.j2k");
    run("opj_compress -i '" + srcPath_ + "' -o '" + path + "' -s 2,2 >/dev/null");
    const TImageBuffer ours = decodeAs(".j2k", readFile(path));
    // 37 samples at every second point span 2 * 37 - 1 = 73 grid columns, and likewise 45 rows.
    ASSERT_EQ(ours.width(), 2 * src_.width() - 1);
    ASSERT_EQ(ours.height(), 2 * src_.height() - 1);
    int worst = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width() * 3; ++x)
            worst = std::max(worst, std::abs(ours.scanline(y)[x] - src_.scanline(y / 2)[(x / 3) / 2 * 3 + x % 3]));
    EXPECT_EQ(worst, 0);
}

// ImageMagick decodes what our writers make.
TEST_F(LibraryReference, OurFilesDecodeElsewhere) {
    // A 300 x 200 picture: every seventh byte comes from a linear congruential generator and the
    // rest from the smooth pattern (x + y) & 0xFF.
    TImageBuffer noise(300, 200, PixelFormat::Rgb24);
    std::uint32_t seed = 5;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 900; ++x) {
            // The generator's top byte is used, as its low bits repeat in short cycles.
            seed = seed * 1664525u + 1013904223u;
            noise.scanline(y)[x] = static_cast<std::uint8_t>((x % 7 == 0) ? seed >> 24 : (x + y) & 0xFF);
        }
    const TImageBuffer bw = makeBw(45, 19);
    const TImageBuffer rgba = withAlpha(makeRgb());
    struct Case {
        const char* name;
        std::string ext;
        TiffCompression tiff;
        // Points at pictures that live in this test body.
        const TImageBuffer* picture;
    };
    const Case cases[] = {
        {"tiff lzw noise (table restarts)", ".tif", TiffCompression::Lzw, &noise},
        {"tiff lzw", ".tif", TiffCompression::Lzw, &src_},
        {"tiff deflate", ".tif", TiffCompression::Deflate, &src_},
        {"tiff packbits", ".tif", TiffCompression::PackBits, &src_},
        {"tiff lzw bilevel", ".tif", TiffCompression::Lzw, &bw},
        {"tiff g3 bilevel", ".tif", TiffCompression::G3, &bw},
        {"tiff g4 bilevel", ".tif", TiffCompression::G4, &bw},
        {"tiff lzw rgba", ".tif", TiffCompression::Lzw, &rgba},
        {"png", ".png", TiffCompression::None, &src_},
        {"png bilevel", ".png", TiffCompression::None, &bw},
        {"png rgba", ".png", TiffCompression::None, &rgba},
        {"jp2", ".jp2", TiffCompression::None, &src_},
        {"j2k", ".j2k", TiffCompression::None, &src_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveParams p;
        p.tiffCompression = c.tiff;
        const std::string path = file(std::string("ours") + c.ext);
        writeFile(path, encodeAs(c.ext, *c.picture, p));
        const TImageBuffer expected = c.picture->format() == PixelFormat::Bw1 ? asRgb(*c.picture) : *c.picture;
        // Every file here must come back exactly as the source picture, bilevel ones after
        // expansion to RGB.
        EXPECT_EQ(maxDifference(referenceDecode(path), expected), 0);
        if (c.picture->hasAlpha()) {
            const TImageBuffer a = referenceAlpha(path);
            int worst = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    worst = std::max(worst, std::abs(a.scanline(y)[3 * x] - c.picture->alphaChannel()->scanline(y)[x]));
            EXPECT_EQ(worst, 0);
        }
    }
    // JPEG is lossy: ImageMagick must see what we see.
    const std::string jpg = file("ours.jpg");
    writeFile(jpg, encodeAs(".jpg", src_));
    // The reference is our own decoding of the same file, not the source, and the two may differ
    // by at most 1.
    EXPECT_LE(maxDifference(referenceDecode(jpg), decodeAs(".jpg", readFile(jpg))), 1);
}

}  // namespace
}  // namespace vtl
