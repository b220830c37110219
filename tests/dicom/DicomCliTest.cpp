#include "cli/CliContext.h"
#include "DicomStream.h"
#include "dicom/GreyPicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string writeInput(const std::string& name, const std::vector<std::uint8_t>& b) {
    const fs::path dir = fs::path(VTL_TEST_TMP) / "dicom-cli";
    fs::create_directories(dir);
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return p.string();
}

struct CliRun {
    int status;
    std::string out, err;
};

CliRun cli(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = vtl::cli::run(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace

TEST(DicomCli, OpensThroughTheReaderAndPrintsTheListing) {
    const std::string path = writeInput(
        "ct.DICOM", DicomStream().el(0x0008, 0x0060, "CT").picture(1, 3, 16, {}).samples16({0, 2048, 4095}).b);
    const CliRun r = cli({path, "--info", "--dicom-listing"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "3x1x24bit");
    std::getline(lines, line);
    EXPECT_EQ(line, "0000: (0008,0060) modality: 2 CT");
    EXPECT_NE(r.out.find("\nPixel value range: min= 0, max= 4095\n\n\nScaled 16-bit data to 8-bit data.\n\n"),
              std::string::npos)
        << r.out;
}

TEST(DicomCli, FilesWithoutAPictureOpenEmptyAndHugeOnesAreRefused) {
    const CliRun notDicom = cli({writeInput("plain.dicom", {'h', 'e', 'l', 'l', 'o'}), "--info", "--dicom-listing"});
    EXPECT_EQ(notDicom.status, 0) << notDicom.err;
    EXPECT_EQ(notDicom.out, "0x0x24bit\n");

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
    EXPECT_EQ(r.out, "2x1x24bit\n");
    EXPECT_NE(r.err.find("--dicom-listing"), std::string::npos) << r.err;
}
