/*
 * Runs the whole command-line program through runCli on generated BMP files to check file-level
 * steps. It covers --info lines printed around a save, the exit status of each kind of failure (1
 * usage, 2 input, 3 output) and that such failures print one prefixed line. It also checks that
 * --progress draws a text bar on standard error.
 */
#include "CliRun.h"
#include "cli/CliContext.h"
#include "imagefiles/ImageIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vtl;
namespace fs = std::filesystem;

using vtl::test::CliRun;
using vtl::test::runCli;

namespace {

// Each test gets its own folder under VTL_TEST_TMP/cli-file, created if missing.
fs::path dirFor(const std::string& test) {
    fs::path d = fs::path(VTL_TEST_TMP) / "cli-file" / test;
    fs::create_directories(d);
    return d;
}

// Each byte is x + y over the row's bytes, cast to 8 bits, so a wide picture wraps past 255; the
// save result is not checked.
std::string writeBmp(const fs::path& p, int w, int h) {
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) img.scanline(y)[x] = static_cast<std::uint8_t>(x + y);
    TImageIO io;
    io.SaveToFile(p.string(), img);
    return p.string();
}

}  // namespace

TEST(CliFileSteps, InfoPrintsSizeAndDepthAndSaveConverts) {
    const fs::path d = dirFor("info");
    const std::string in = writeBmp(d / "in.bmp", 30, 20);
    // Steps run in order, so --info prints once before and once after the PNG save, and the
    // conversion keeps 24-bit depth.
    const CliRun r = runCli({in, "--info", "--param", "png.compression=9", "-o", (d / "out.png").string(), "--info"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "30x20x24bit\n30x20x24bit\n");
    const CliRun back = runCli({(d / "out.png").string(), "--info"});
    EXPECT_EQ(back.out, "30x20x24bit\n");
}

TEST(CliFileSteps, ErrorsGiveOneLineAndTheirStatus) {
    const fs::path d = dirFor("errors");
    const std::string in = writeBmp(d / "in.bmp", 4, 4);
    // A file that starts like a BMP but holds nothing valid, so it is found and then fails to read
    // (status 2) rather than being missing.
    std::ofstream(d / "bad.bmp") << "BM garbage";
    struct Case { std::vector<std::string> args; int status; const char* says; };
    // Each case gives the arguments, the expected status and text the error must contain; a .dicom
    // output is refused with the message shown.
    const Case cases[] = {
        {{}, 1, "usage"},
        {{in, "--no-such-step"}, 1, "unknown step"},
        {{in, "-o"}, 1, "-o needs FILE"},
        {{in, "--param", "jpeg.quality=500"}, 1, "jpeg.quality"},
        {{in, "--param", "novalue"}, 1, "KEY=VALUE"},
        {{in, "--background", "1,2"}, 1, "R,G,B"},
        {{(d / "absent.bmp").string(), "--info"}, 2, "no such file"},
        {{(d / "bad.bmp").string(), "--info"}, 2, "vistranel-cli: "},
        {{in, "-o", (d / "x.xyz").string()}, 3, "no writer"},
        {{in, "-o", (d / "nodir" / "x.bmp").string()}, 3, "cannot write"},
        {{in, "-o", (d / "x.dicom").string()}, 3, "本版不支持DICOM的保存.请用其他格式保存."},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // With no arguments the program prints its usage text, which is not a single prefixed
        // line, so the remaining checks are skipped.
        if (c.args.empty()) continue;  // the usage text
        // rfind from position 0 tests that standard error starts with the program prefix.
        EXPECT_EQ(r.err.rfind("vistranel-cli: ", 0), 0u) << r.err;
        // Exactly one newline: the error is a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Failed writes must not leave a partial output file behind.
    EXPECT_FALSE(fs::exists(d / "x.dicom"));
    EXPECT_FALSE(fs::exists(d / "x.xyz"));
}

TEST(CliFileSteps, ProgressDrawsABarOnStandardError) {
    const fs::path d = dirFor("progress");
    const std::string in = writeBmp(d / "in.bmp", 8, 50);
    // A 50-row picture gives the progress bar several updates; the test only checks for its
    // bracket and percent sign.
    const CliRun r = runCli({in, "--progress", "-o", (d / "out.bmp").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find('['), std::string::npos);
    EXPECT_NE(r.err.find('%'), std::string::npos);
}
