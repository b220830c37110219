/*
 * Runs the command-line tool in its own process on DICOM inputs that are written to a scratch
 * folder, and checks the exit status, standard output and error text. Inputs are built byte by
 * byte with DicomStream or taken from compressed fixtures, which damagedFixture can break, and
 * writeInput puts them on disk. cli hands the arguments to vtl::cli::run with string streams in
 * place of the console. savedGreys adds an -o output, loads the saved bitmap back and returns the
 * first row's levels, so window and frame options can be checked by value. Options act in the
 * order given: an --info line printed before a failing option still appears.
 */
#include "cli/CliContext.h"
#include "DamagedFixture.h"
#include "DicomStream.h"
#include "dicom/GreyPicture.h"
#include "imagefiles/ImageIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Writes the bytes under the build's scratch folder and creates the folder when needed. The output
// stream is a temporary, so it is flushed and closed before the path is returned and the tool can
// read the whole file.
std::string writeInput(const std::string& name, const std::vector<std::uint8_t>& b) {
    const fs::path dir = fs::path(VTL_TEST_TMP) / "dicom-cli";
    fs::create_directories(dir);
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return p.string();
}

// The exit status and everything the tool wrote to each stream during one run.
struct CliRun {
    int status;
    std::string out, err;
};

// Calls the tool's entry point directly instead of starting a process, so the status and both
// texts come back to the test at once.
CliRun cli(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = vtl::cli::run(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace

TEST(DicomCli, OpensThroughTheReaderAndPrintsTheListing) {
    // One CT row of three 16-bit samples. picture(1, 3, ...) gives one row and three columns,
    // which --info reports as 3x1.
    const std::string path = writeInput(
        "ct.DICOM", DicomStream().el(0x0008, 0x0060, "CT").picture(1, 3, 16, {}).samples16({0, 2048, 4095}).b);
    const CliRun r = cli({path, "--info", "--dicom-listing"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "3x1x24bit");
    std::getline(lines, line);
    // A listing line gives the element's offset, tag, label, value length and value. This file has
    // no marker, so its first element is at offset 0000.
    EXPECT_EQ(line, "0000: (0008,0060) modality: 2 CT");
    // The 16-bit samples 0..4095 are stretched to 8 bits for display, and the notes about that
    // come after the listing.
    EXPECT_NE(r.out.find("\nPixel value range: min= 0, max= 4095\n\n\nScaled 16-bit data to 8-bit data.\n\n"),
              std::string::npos)
        << r.out;
}

TEST(DicomCli, FilesWithoutAPictureOpenEmptyAndHugeOnesAreRefused) {
    // The .dicom name sends even five text bytes to the DICOM reader. The reader finds no element
    // and opens an empty 0x0 picture without an error.
    const CliRun notDicom = cli({writeInput("plain.dicom", {'h', 'e', 'l', 'l', 'o'}), "--info", "--dicom-listing"});
    EXPECT_EQ(notDicom.status, 0) << notDicom.err;
    EXPECT_EQ(notDicom.out, "0x0x24bit\n");

    // 65535 x 65535 samples exceed the reader's size limit, so the open fails as an input error
    // before any --info line is printed.
    const CliRun huge = cli({writeInput("huge.dicom", DicomStream().str("DICM").picture(65535, 65535, 16, {}).b), "--info"});
    EXPECT_EQ(huge.status, vtl::cli::kInput);
    EXPECT_NE(huge.err.find("too large"), std::string::npos) << huge.err;
    EXPECT_EQ(huge.out, "");
}

TEST(DicomCli, ListingOfAnInputThatIsNoDicomFileIsAUsageError) {
    vtl::TDicomDataSet ds;
    ds.columns = 2;
    ds.rows = 1;
    ds.sampleBytes = 1;
    ds.pixels = {0, 255};
    const CliRun r = cli({writeInput("grey.bmp", vtl::greyBmpFile(ds)), "--info", "--dicom-listing"});
    EXPECT_EQ(r.status, vtl::cli::kUsage);
    // --info runs before --dicom-listing is reached, so its line is printed even though the run
    // ends as a usage error.
    EXPECT_EQ(r.out, "2x1x24bit\n");
    EXPECT_NE(r.err.find("--dicom-listing"), std::string::npos) << r.err;
}

// ---- other names, stored samples, frames and windows ----------------------------

namespace {

// A 3-sample CT row with rescale -1024 (stored 0, 1024, 1064 = -1024, 0, 40 HU)
// and two frames when asked.
std::vector<std::uint8_t> ctFile(bool twoFrames) {
    DicomStream s;
    s.preamble().el(0x0008, 0x0060, "CT");
    // The frame count is text, padded with a space to an even length.
    if (twoFrames) s.el(0x0028, 0x0008, "2 ");
    // Rows 1, columns 3, and 16 bits both allocated and stored.
    s.el16(0x0028, 0x0010, 1).el16(0x0028, 0x0011, 3).el16(0x0028, 0x0100, 16).el16(0x0028, 0x0101, 16);
    // Rescale intercept -1024 and slope 1 turn the stored values into HU.
    s.el(0x0028, 0x1052, "-1024 ").el(0x0028, 0x1053, "1 ");
    // The pixel element's length is 3 samples of 2 bytes per frame: 6, or 12 when the second
    // frame's samples follow the first.
    s.header(0x7FE0, 0x0010, twoFrames ? 12 : 6).samples16({0, 1024, 1064});
    if (twoFrames) s.samples16({1064, 1064, 0});
    return s.b;
}

std::vector<int> savedGreys(const std::vector<std::string>& args) {
    // Every call writes the same out.bmp, so each result reflects only the run that has just
    // finished.
    const std::string out = (fs::path(VTL_TEST_TMP) / "dicom-cli" / "out.bmp").string();
    std::vector<std::string> all = args;
    all.push_back("-o");
    all.push_back(out);
    const CliRun r = cli(all);
    EXPECT_EQ(r.status, 0) << r.err;
    vtl::TImageBuffer img;
    EXPECT_TRUE(vtl::TImageIO().LoadFromFile(out, img));
    std::vector<int> g;
    // Takes the first byte of each RGB triple in row 0 as that pixel's grey level.
    for (std::int32_t x = 0; x < img.width(); ++x) g.push_back(img.scanline(0)[3 * x]);
    return g;
}

}  // namespace

TEST(DicomCli, DcmDicAndMarkedFilesWithoutExtensionOpenAsDicom) {
    // IM0001 has no extension. It opens as DICOM through the marker behind the preamble that
    // ctFile writes.
    for (const char* name : {"ct.dcm", "ct.DIC", "IM0001"}) {
        const std::string path = writeInput(name, ctFile(false));
        const CliRun r = cli({path, "--info", "--dicom-listing"});
        EXPECT_EQ(r.status, 0) << name << r.err;
        EXPECT_EQ(r.out.rfind("3x1x24bit\n", 0), 0u) << name;
        EXPECT_NE(r.out.find("(0008,0060) modality"), std::string::npos) << name;
    }
    // No extension and no marker: as before, no reader.
    const CliRun plain = cli({writeInput("README", {'h', 'i'}), "--info"});
    EXPECT_EQ(plain.status, vtl::cli::kInput);
    // The error quotes the empty extension.
    EXPECT_NE(plain.err.find("no reader for the extension ''"), std::string::npos) << plain.err;
}

TEST(DicomCli, WindowAndFrame) {
    const std::string one = writeInput("w.dcm", ctFile(false));
    // The default display stretches stored 0..1064 over 0..255. Stored 1024 maps to 1024 x 255 /
    // 1064 = 245.4, shown as 245.
    EXPECT_EQ(savedGreys({one}), (std::vector<int>{0, 245, 255}));
    // Window 40,400 covers -160..240 HU. 0 HU gives 160 / 400 x 255 = 102, 40 HU gives 127.5,
    // shown as 128, and -1024 lies below the window and is black.
    EXPECT_EQ(savedGreys({one, "--window", "40,400"}), (std::vector<int>{0, 102, 128}));
    const std::string two = writeInput("two.dcm", ctFile(true));
    // Frame 2 holds stored 1064, 1064, 0 and is stretched on its own.
    EXPECT_EQ(savedGreys({two, "--frame", "2"}), (std::vector<int>{255, 255, 0}));
    // Window 0,50 covers -25..25 HU, so 40 HU is white and -1024 HU is black. These are the same
    // levels as the frame's own stretch.
    EXPECT_EQ(savedGreys({two, "--frame", "2", "--window", "0,50"}), (std::vector<int>{255, 255, 0}));

    const CliRun noFrame = cli({two, "--frame", "3"});
    EXPECT_EQ(noFrame.status, vtl::cli::kUsage);
    // The message states how many frames the file has.
    EXPECT_NE(noFrame.err.find("2 frame(s)"), std::string::npos) << noFrame.err;
    // A window needs both a centre and a width, and a width of 0 is refused as well.
    const CliRun badWindow = cli({two, "--window", "40"});
    EXPECT_EQ(badWindow.status, vtl::cli::kUsage);
    const CliRun zeroWidth = cli({two, "--window", "40,0"});
    EXPECT_EQ(zeroWidth.status, vtl::cli::kUsage);
}

TEST(DicomCli, AnOperationTurnsWindowingOff) {
    const std::string one = writeInput("op.dcm", ctFile(false));
    // After --negative the picture's levels differ from the stored samples, so a later --window is
    // refused.
    const CliRun r = cli({one, "--negative", "--window", "40,400"});
    EXPECT_EQ(r.status, vtl::cli::kUsage);
    EXPECT_NE(r.err.find("no longer matches the stored samples"), std::string::npos) << r.err;
    // A window before the operation is fine.
    EXPECT_EQ(cli({one, "--window", "40,400", "--negative", "--info"}).status, 0);
}

TEST(DicomCli, WindowOnAPictureWithoutSamplesIsAUsageError) {
    vtl::TDicomDataSet ds;
    ds.columns = 2;
    ds.rows = 1;
    ds.sampleBytes = 1;
    ds.pixels = {0, 255};
    // A BMP input has grey levels but no stored samples for a window to act on.
    const CliRun r = cli({writeInput("grey2.bmp", vtl::greyBmpFile(ds)), "--window", "1,2"});
    EXPECT_EQ(r.status, vtl::cli::kUsage);
    EXPECT_NE(r.err.find("no stored samples"), std::string::npos) << r.err;
}

TEST(DicomCli, CompressedFixtureOpens) {
    // The window between the two --info options leaves the size at 64x64 and writes nothing to
    // standard error.
    const CliRun r = cli({VTL_TEST_DATA "/fixtures/ct16_jpeg_sv1.dcm", "--info", "--window", "40,400", "--info"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "64x64x24bit\n64x64x24bit\n");
    EXPECT_EQ(r.err, "");
}

TEST(DicomCli, UndecodableCompressedInputIsAnInputError) {
    const std::string path =
        writeInput("broken_jpeg.dcm", vtl::test::damagedFixture("ct16_jpeg_sv1.dcm", vtl::test::Damage::WipedJpegStart));
    // The open fails before --info or -o can run. Nothing reaches standard output, no file is
    // written, and a single error line names the syntax.
    const CliRun r = cli({path, "--info", "-o", (fs::path(VTL_TEST_TMP) / "dicom-cli" / "never.bmp").string()});
    EXPECT_EQ(r.status, vtl::cli::kInput);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("vistranel-cli: " + path + ": the compressed pixel data (JPEG lossless", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("cannot be decoded"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(fs::path(VTL_TEST_TMP) / "dicom-cli" / "never.bmp"));
}

// --paste, --paste-into and --merge read their file as INPUT is read.
TEST(DicomCli, SecondFilesAreReadLikeTheInput) {
    vtl::TImageBuffer white(3, 1, vtl::PixelFormat::Rgb24);
    std::fill_n(white.scanline(0), 9, 0xFF);
    const std::string base = (fs::path(VTL_TEST_TMP) / "dicom-cli" / "base.bmp").string();
    ASSERT_TRUE(vtl::TImageIO().SaveToFile(base, white));
    const std::vector<int> ct = {0, 245, 255};  // the CT row's first display
    for (const char* name : {"second.dicom", "second.dcm", "second.DIC", "IM0002"}) {
        SCOPED_TRACE(name);
        const std::string dcm = writeInput(name, ctFile(false));
        // Each second file covers the whole 3x1 white base, so the saved row equals the CT row's
        // own display.
        EXPECT_EQ(savedGreys({base, "--paste", dcm}), ct);
        EXPECT_EQ(savedGreys({base, "--select", "rect,0,0,3,1", "--paste-into", dcm}), ct);
        EXPECT_EQ(savedGreys({base, "--merge", dcm + ",0"}), ct);
    }
    // A compressed second file is decoded like a compressed input.
    const std::vector<int> fixture = savedGreys({VTL_TEST_DATA "/fixtures/ct16_rle.dcm"});
    // Opening the RLE fixture alone gives the levels expected from pasting it.
    EXPECT_EQ(savedGreys({base, "--paste", VTL_TEST_DATA "/fixtures/ct16_rle.dcm"}), fixture);

    const std::string broken =
        writeInput("broken2.dcm", vtl::test::damagedFixture("ct16_rle.dcm", vtl::test::Damage::BadRleHeader));
    // The error names --merge before the file, and the --info after it never runs.
    const CliRun r = cli({base, "--merge", broken + ",50", "--info"});
    EXPECT_EQ(r.status, vtl::cli::kInput);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("vistranel-cli: --merge: " + broken + ": the compressed pixel data (RLE", 0), 0u) << r.err;
}
