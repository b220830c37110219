// The compressed transfer syntaxes, on fixture files made once with
// Debian's DICOM tools from the uncompressed sources beside them
// (fixtures/make.sh). Each decodes to the samples of its source; the lossy
// ones within a tolerance.
#include "DamagedFixture.h"
#include "dicom/DicomDocument.h"
#include "dicom/DicomParser.h"
#include "dicom/DicomPixels.h"
#include "dicom/DicomReader.h"
#include "dicom/DicomWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace vtl;

namespace {

std::shared_ptr<StoredSamples> load(const std::string& name) {
    const std::vector<std::uint8_t> file = readDicomFile(std::string(VTL_TEST_DATA "/fixtures/") + name);
    std::string why;
    auto s = readStoredSamples(file, why);
    EXPECT_TRUE(s) << name << ": " << why;
    return s;
}

// The largest difference between two sample sets of the same shape.
int maxDifference(const StoredSamples& a, const StoredSamples& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.isSigned, b.isSigned);
    if (a.samples.size() != b.samples.size()) return 1 << 20;
    int worst = 0;
    for (std::int32_t y = 0; y < a.height; ++y)
        for (std::int32_t x = 0; x < a.width; ++x)
            for (int c = 0; c < a.channels; ++c)
                worst = std::max(worst, std::abs(a.value(x, y, c) - b.value(x, y, c)));
    return worst;
}

struct Case {
    const char* source;
    const char* compressed;
    int tolerance;
};

class CompressedSyntax : public testing::TestWithParam<Case> {};

}  // namespace

TEST_P(CompressedSyntax, DecodesToTheSamplesOfTheUncompressedOriginal) {
    const Case& c = GetParam();
    auto original = load(c.source);
    auto decoded = load(c.compressed);
    ASSERT_TRUE(original && decoded);
    EXPECT_LE(maxDifference(*original, *decoded), c.tolerance) << c.compressed;
    // The header values come along: rescale and the file's windows.
    EXPECT_EQ(decoded->slope, original->slope);
    EXPECT_EQ(decoded->intercept, original->intercept);
    EXPECT_EQ(decoded->fileWindows.size(), original->fileWindows.size());
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CompressedSyntax,
    testing::Values(Case{"ct16.dcm", "ct16_jpeg_sv1.dcm", 0},     // JPEG lossless, process 14, SV1
                    Case{"ct16.dcm", "ct16_jpegls.dcm", 0},       // JPEG-LS lossless
                    Case{"ct16.dcm", "ct16_j2k.dcm", 0},          // JPEG 2000 lossless
                    Case{"ct16.dcm", "ct16_rle.dcm", 0},          // RLE
                    Case{"ct16s.dcm", "ct16s_rle.dcm", 0},        // RLE, signed samples
                    Case{"rgb8.dcm", "rgb8_rle.dcm", 0},          // RLE, colour
                    Case{"ct16.dcm", "ct16_jpeg_ext.dcm", 96},    // JPEG extended, 12 bits, lossy
                    Case{"ct16.dcm", "ct16_jpegls_near.dcm", 2},  // JPEG-LS near-lossless
                    Case{"ct16.dcm", "ct16_j2k_lossy.dcm", 400},  // JPEG 2000 lossy
                    Case{"grey8.dcm", "grey8_jpeg_base.dcm", 48}, // JPEG baseline, lossy
                    Case{"rgb8.dcm", "rgb8_jpeg_base.dcm", 48}),  // JPEG baseline colour (YBR), lossy
    [](const testing::TestParamInfo<Case>& i) {
        std::string n = i.param.compressed;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(CompressedSyntax, TheCtFixtureIsReadWithItsHeader) {
    auto s = load("ct16_jpeg_sv1.dcm");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width, 64);
    EXPECT_EQ(s->height, 64);
    EXPECT_EQ(s->unit, "HU");
    EXPECT_DOUBLE_EQ(s->intercept, -1024);
    EXPECT_DOUBLE_EQ(s->rowSpacing, 0.5);
    EXPECT_DOUBLE_EQ(s->columnSpacing, 0.75);
    ASSERT_EQ(s->fileWindows.size(), 2u);
    EXPECT_DOUBLE_EQ(s->fileWindows[1].center, -600);
}

TEST(CompressedSyntax, TheLibraryPrintsNothing) {
    // A 12-bit JPEG makes the JPEG library inside GDCM complain on the
    // standard error stream unless we keep it quiet.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    std::FILE* capture = std::tmpfile();
    ASSERT_TRUE(capture);
    ::dup2(::fileno(capture), STDERR_FILENO);
    for (const char* name : {"ct16_jpeg_ext.dcm", "ct16_j2k_lossy.dcm", "rgb8_jpeg_base.dcm"}) load(name);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    struct stat st {};
    ::fstat(::fileno(capture), &st);
    EXPECT_EQ(st.st_size, 0);
    std::fclose(capture);
}

// Compressed data that does not decode has no raw picture to fall back on: the
// open fails with the syntax and the reason, instead of showing the
// compressed bytes as grey levels.
TEST(CompressedSyntax, DamagedPixelDataIsAnErrorThatNamesTheSyntax) {
    using test::Damage;
    struct Case {
        const char* fixture;
        Damage how;
        const char* syntax;
    } cases[] = {
        {"ct16_jpeg_sv1.dcm", Damage::WipedJpegStart, "JPEG lossless, selection value 1"},
        {"ct16_jpeg_sv1.dcm", Damage::CutInFragment, "JPEG lossless, selection value 1"},
        {"ct16_jpegls.dcm", Damage::WipedJpegStart, "JPEG-LS lossless"},
        {"ct16_j2k.dcm", Damage::WipedJpegStart, "JPEG 2000 lossless"},
        {"grey8_jpeg_base.dcm", Damage::CutInFragment, "JPEG baseline"},
        {"rgb8_jpeg_base.dcm", Damage::WipedJpegStart, "JPEG baseline"},
        {"rgb8_rle.dcm", Damage::CutInFragment, "RLE"},
        {"ct16_rle.dcm", Damage::BadRleHeader, "RLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(static_cast<int>(c.how)));
        const std::vector<std::uint8_t> file = test::damagedFixture(c.fixture, c.how);
        ASSERT_FALSE(file.empty());
        std::string why;
        try {
            readStoredSamples(file, why);
            ADD_FAILURE() << "no error";
        } catch (const DicomDecodeError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("(") + c.syntax + ", 1.2.840.10008."), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("cannot be decoded: "), std::string::npos) << e.what();
        }
        // The document's route says the same; the listing pass alone still works.
        TDicomDataSet ds;
        ParseDICOM(file, ds);
        EXPECT_THROW(dicomPicture(file, ds), DicomDecodeError);
    }
}
