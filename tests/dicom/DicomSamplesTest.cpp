// Stored samples, rescale, signed data, MONOCHROME1, colour, frames,
// windows, the readout and the detection of DICOM files by name and marker.
#include "DicomStream.h"
#include "core/Document.h"
#include "core/ImageError.h"
#include "dicom/DicomDetect.h"
#include "dicom/DicomDocument.h"
#include "dicom/DicomPixels.h"
#include "dicom/DicomWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace vtl;
namespace fs = std::filesystem;

namespace {

// An implicit-VR file with the header elements of the pixel module.
struct Picture {
    // The defaults describe one unsigned 16-bit MONOCHROME2 sample, and an empty string leaves its
    // optional element out.
    std::uint16_t rows = 1, columns = 1, bits = 16, stored = 16, signedRep = 0, samplesPerPixel = 1, planar = 0;
    std::string photometric = "MONOCHROME2";
    std::string frames, slope, intercept, center, width, spacing, modality;

    // Elements go out in ascending tag order. Photometric text is padded with a space to the even
    // length DICOM requires, so MONOCHROME1's 11 characters become 12. High bit is written as bits
    // stored minus one, planar configuration is written only for three samples, and width or slope
    // is written only together with center or intercept.
    DicomStream header() const {
        DicomStream s;
        s.preamble();
        if (!modality.empty()) s.el(0x0008, 0x0060, modality);
        s.el16(0x0028, 0x0002, samplesPerPixel);
        std::string pi = photometric;
        if (pi.size() % 2) pi += ' ';
        s.el(0x0028, 0x0004, pi);
        if (samplesPerPixel == 3) s.el16(0x0028, 0x0006, planar);
        if (!frames.empty()) s.el(0x0028, 0x0008, frames);
        s.el16(0x0028, 0x0010, rows).el16(0x0028, 0x0011, columns);
        if (!spacing.empty()) s.el(0x0028, 0x0030, spacing);
        s.el16(0x0028, 0x0100, bits).el16(0x0028, 0x0101, stored).el16(0x0028, 0x0102, stored - 1);
        s.el16(0x0028, 0x0103, signedRep);
        if (!center.empty()) s.el(0x0028, 0x1050, center).el(0x0028, 0x1051, width);
        if (!intercept.empty()) s.el(0x0028, 0x1052, intercept).el(0x0028, 0x1053, slope);
        return s;
    }
    // The pixel data length is the sample count times two bytes.
    std::vector<std::uint8_t> with16(std::initializer_list<std::uint16_t> samples) const {
        DicomStream s = header();
        s.header(0x7FE0, 0x0010, std::uint32_t(samples.size() * 2)).samples16(samples);
        return s.b;
    }
    std::vector<std::uint8_t> with8(std::initializer_list<std::uint8_t> samples) const {
        DicomStream s = header();
        s.header(0x7FE0, 0x0010, std::uint32_t(samples.size())).raw(samples);
        return s.b;
    }
};

// On failure this prints the reader's reason but still returns null, so callers ASSERT before use.
std::shared_ptr<StoredSamples> read(const std::vector<std::uint8_t>& file) {
    std::string why;
    auto s = readStoredSamples(file, why);
    EXPECT_TRUE(s) << why;
    return s;
}

// Expects three bytes per pixel with equal channels, and collects one grey per pixel row by row.
std::vector<int> greys(const TImageBuffer& img) {
    std::vector<int> out;
    for (std::int32_t y = 0; y < img.height(); ++y)
        for (std::int32_t x = 0; x < img.width(); ++x) {
            const std::uint8_t* p = img.scanline(y) + 3 * x;
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[1], p[2]);
            out.push_back(p[0]);
        }
    return out;
}

}  // namespace

TEST(DicomSamples, UnsignedSixteenBitFirstDisplayIsTheMinimumToMaximumStretch) {
    Picture p;
    p.columns = 5;
    auto s = read(p.with16({0, 1000, 2048, 4094, 4095}));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->value(1, 0), 1000);
    // The stretch over 0..4095 drops fractions: 1000·255/4095 ≈ 62.3 gives 62, 2048 gives 127.5 →
    // 127, and 4094 gives 254.9 → 254.
    EXPECT_EQ(greys(renderStored(*s)), (std::vector<int>{0, 62, 127, 254, 255}));
}

TEST(DicomSamples, EightBitSamplesReachThePictureUnchanged) {
    Picture p;
    p.columns = 3;
    p.bits = p.stored = 8;
    auto s = read(p.with8({0, 17, 200}));
    ASSERT_TRUE(s);
    EXPECT_EQ(greys(renderStored(*s)), (std::vector<int>{0, 17, 200}));
}

// Over the range -1..1, 0 lands at 255/2 = 127.5, kept as 127.
TEST(DicomSamples, SignedSamplesAreReadWithTheirSign) {
    Picture p;
    p.columns = 3;
    p.signedRep = 1;
    auto s = read(p.with16({0xFFFF, 0, 1}));  // -1, 0, 1
    ASSERT_TRUE(s);
    EXPECT_EQ(s->value(0, 0), -1);
    EXPECT_EQ(s->value(2, 0), 1);
    // Negative values are the darkest now (a plain 16-bit stretch showed them brightest).
    EXPECT_EQ(greys(renderStored(*s)), (std::vector<int>{0, 127, 255}));
}

TEST(DicomSamples, BitsStoredMaskAndSignExtension) {
    Picture p;
    p.columns = 2;
    p.stored = 12;
    p.signedRep = 1;
    // 0x0FFF in 12 bits is -1; the overlay bit 0x8000 above bits stored is ignored.
    auto s = read(p.with16({0x0FFF, 0x8005}));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->value(0, 0), -1);
    EXPECT_EQ(s->value(1, 0), 5);
}

TEST(DicomSamples, RescaleGivesHounsfieldUnitsAndTheReadout) {
    Picture p;
    p.columns = 2;
    p.modality = "CT";
    p.intercept = "-1024";
    p.slope = "1";
    p.spacing = "0.5\\0.25";
    auto s = read(p.with16({0, 1064}));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->unit, "HU");
    EXPECT_DOUBLE_EQ(s->modality(s->value(1, 0)), 40);
    // 1064 plus intercept -1024 at slope 1 is 40 HU. The millimetres match pixel centres: (1 +
    // 0.5)·0.25 = 0.375 shows as 0.38, and (0 + 0.5)·0.5 = 0.25. Column 2 lies outside the two
    // columns, so its readout is empty.
    EXPECT_EQ(sampleReadout(*s, 1, 0), "x 1, y 0: stored 1064, value 40 HU (0.38 mm, 0.25 mm)");
    EXPECT_EQ(sampleReadout(*s, 2, 0), "");
}

TEST(DicomSamples, MonochromeOneIsShownInverted) {
    Picture p;
    p.columns = 3;
    p.photometric = "MONOCHROME1";
    auto s = read(p.with16({0, 50, 100}));
    ASSERT_TRUE(s);
    // 0, 50, 100 stretch to 0, 127, 255 and invert to 255, 128, 0. The 8-bit samples are only
    // inverted, so 10 becomes 245.
    EXPECT_EQ(greys(renderStored(*s)), (std::vector<int>{255, 128, 0}));
    p.bits = p.stored = 8;
    auto s8 = read(p.with8({0, 10, 255}));
    EXPECT_EQ(greys(renderStored(*s8)), (std::vector<int>{255, 245, 0}));
}

TEST(DicomSamples, TheFilesOwnWindowsComeFirst) {
    Picture p;
    p.columns = 4;
    p.modality = "CT";
    p.intercept = "-1024";
    p.slope = "1";
    p.center = "40\\-600";
    p.width = "400\\1500";
    auto s = read(p.with16({0, 1024, 1064, 1500}));
    ASSERT_TRUE(s);
    // Backslash-separated centers and widths pair up into one window each.
    ASSERT_EQ(s->fileWindows.size(), 2u);
    EXPECT_DOUBLE_EQ(s->fileWindows[0].center, 40);
    EXPECT_DOUBLE_EQ(s->fileWindows[0].width, 400);
    EXPECT_DOUBLE_EQ(s->fileWindows[1].center, -600);

    Document doc;
    doc.image() = renderStored(*s);
    doc.stored = s;
    std::string why;
    // With c 40 and w 400, 0 HU gives ((0 − 39.5)/399 + 0.5)·255 ≈ 102.2, shown as 102.
    ASSERT_TRUE(applyDicomWindow(doc, 40, 400, why)) << why;
    // -1024 HU black, 0 HU just below the middle, 40 HU the middle, 476 HU white.
    EXPECT_EQ(greys(doc.image()), (std::vector<int>{0, 102, 128, 255}));
    // Windowing leaves no undo step.
    EXPECT_FALSE(doc.undo().canUndo());
    EXPECT_EQ(windowText(*s), "Window C 40 W 400 HU");
    // Back to the first display.
    ASSERT_TRUE(resetDicomWindow(doc));
    // Reset returns to the stretch over stored 0..1500: 1024·255/1500 ≈ 174.1 gives 174, and 1064
    // gives 180.9 → 180.
    EXPECT_EQ(greys(doc.image()), (std::vector<int>{0, 174, 180, 255}));
}

TEST(DicomSamples, WindowFunctionFollowsTheStandard) {
    EXPECT_EQ(windowLevel(-1000, 40, 400), 0);
    EXPECT_EQ(windowLevel(1000, 40, 400), 255);
    // 40 lies just above c − 0.5 = 39.5, giving about 127.8, rounded to 128.
    EXPECT_EQ(windowLevel(40, 40, 400), 128);
    EXPECT_EQ(windowLevel(-160, 40, 400), 0);    // c - 0.5 - (w - 1) / 2 = -160
    EXPECT_EQ(windowLevel(240, 40, 400), 255);   // above c - 0.5 + (w - 1) / 2 = 239
    EXPECT_EQ(windowLevel(5, 5, 0.2), 255);      // a width below 1 counts as 1
    EXPECT_EQ(windowLevel(4, 5, 1), 0);
}

TEST(DicomSamples, TwoFramesAndTheirChoice) {
    Picture p;
    p.columns = 2;
    p.bits = p.stored = 8;
    // The trailing space pads the frame count to even length.
    p.frames = "2 ";
    auto s = read(p.with8({10, 20, 30, 40}));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->frames, 2);
    Document doc;
    doc.image() = renderStored(*s);
    doc.stored = s;
    EXPECT_EQ(greys(doc.image()), (std::vector<int>{10, 20}));
    // Frame 1 starts two samples in, and value() then reads from the shown frame. Frame 2 does not
    // exist in a two-frame file.
    ASSERT_TRUE(showDicomFrame(doc, 1));
    EXPECT_EQ(greys(doc.image()), (std::vector<int>{30, 40}));
    EXPECT_EQ(s->value(0, 0), 30);
    EXPECT_FALSE(showDicomFrame(doc, 2));
}

TEST(DicomSamples, AFrameCountBeyondThePixelDataKeepsTheWholeFrames) {
    Picture p;
    p.columns = 2;
    p.bits = p.stored = 8;
    p.frames = "9 ";
    auto s = read(p.with8({10, 20, 30}));
    ASSERT_TRUE(s);
    // Three bytes hold one whole two-sample frame, so the count of 9 drops to 1 and the odd byte
    // is unused.
    EXPECT_EQ(s->frames, 1);
}

TEST(DicomSamples, ColourPlanarConfigurationZeroAndOne) {
    Picture p;
    p.columns = 2;
    p.bits = p.stored = 8;
    p.samplesPerPixel = 3;
    p.photometric = "RGB";
    p.planar = 0;
    auto interleaved = read(p.with8({1, 2, 3, 4, 5, 6}));
    p.planar = 1;
    // With planar configuration 1, the red plane 1, 4 comes first, then green 2, 5 and blue 3, 6,
    // so both layouts describe the same two pixels.
    auto planes = read(p.with8({1, 4, 2, 5, 3, 6}));
    ASSERT_TRUE(interleaved && planes);
    for (auto& s : {interleaved, planes}) {
        const TImageBuffer img = renderStored(*s);
        const std::uint8_t* row = img.scanline(0);
        // Blue, green, red as the picture keeps them.
        EXPECT_EQ(std::vector<int>(row, row + 6), (std::vector<int>{3, 2, 1, 6, 5, 4}));
        EXPECT_EQ(sampleReadout(*s, 1, 0), "x 1, y 0: R 4, G 5, B 6");
    }
    Document doc;
    doc.stored = planes;
    std::string why;
    // Windowing is refused for colour samples, with a reason naming colour.
    EXPECT_FALSE(applyDicomWindow(doc, 10, 10, why));
    EXPECT_NE(why.find("colour"), std::string::npos);
}

TEST(DicomSamples, YbrFullBecomesRgb) {
    Picture p;
    p.columns = 1;
    p.bits = p.stored = 8;
    p.samplesPerPixel = 3;
    p.photometric = "YBR_FULL";
    auto s = read(p.with8({128, 128, 128}));
    ASSERT_TRUE(s);
    const TImageBuffer img = renderStored(*s);
    const std::uint8_t* px = img.scanline(0);
    // Y 128 with neutral chroma 128 is plain mid-grey.
    EXPECT_EQ(std::vector<int>(px, px + 3), (std::vector<int>{128, 128, 128}));
    // A saturated red: Y 76, Cb 85, Cr 255 is about (254, 0, 0); kept blue, green, red.
    auto red = read(p.with8({76, 85, 255}));
    const TImageBuffer r = renderStored(*red);
    EXPECT_NEAR(r.scanline(0)[2], 254, 2);
    EXPECT_NEAR(r.scanline(0)[1], 0, 2);
    EXPECT_NEAR(r.scanline(0)[0], 0, 2);
}

TEST(DicomSamples, WhatTheReaderDoesNotKnowFallsBackToTheListingPassPicture) {
    std::string why;
    // Palette colour: the listing pass's grey picture of the indices remains.
    Picture p;
    p.photometric = "PALETTE COLOR";
    EXPECT_FALSE(readStoredSamples(p.with16({1}), why));
    EXPECT_NE(why.find("PALETTE COLOR"), std::string::npos);
    // No pixel data.
    EXPECT_FALSE(readStoredSamples(DicomStream().preamble().el16(0x0028, 0x0010, 1).b, why));
}

TEST(DicomSamples, StaleSamplesTurnWindowingOff) {
    Picture p;
    p.columns = 2;
    Document doc;
    doc.stored = read(p.with16({0, 100}));
    doc.image() = renderStored(*doc.stored);
    // Marks the stored samples as no longer matching the picture after the named edit. Windowing
    // and frame changes are then refused, and the reason names that edit.
    doc.samplesOutOfDate("Rotate");
    std::string why;
    EXPECT_FALSE(applyDicomWindow(doc, 50, 100, why));
    EXPECT_NE(why.find("Rotate"), std::string::npos) << why;
    EXPECT_FALSE(showDicomFrame(doc, 0));
}

TEST(DicomDetect, NamesAndTheMarker) {
    const fs::path dir = fs::path(VTL_TEST_TMP) / "dicom-detect";
    fs::create_directories(dir);
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& b) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return (dir / name).string();
    };
    const auto marked = DicomStream().preamble().b;
    // Extensions match in any case and need no content. A name without an extension needs the
    // marker written by preamble. A .bmp name is refused even with the marker, and a missing file
    // is refused.
    EXPECT_TRUE(opensAsDicom(write("a.dcm", {})));
    EXPECT_TRUE(opensAsDicom(write("a.DIC", {})));
    EXPECT_TRUE(opensAsDicom(write("a.Dicom", {})));
    EXPECT_TRUE(opensAsDicom(write("IM000001", marked)));
    EXPECT_FALSE(opensAsDicom(write("README", {'h', 'i'})));
    EXPECT_FALSE(opensAsDicom(write("x.bmp", marked)));
    EXPECT_FALSE(opensAsDicom((dir / "missing").string()));
}
