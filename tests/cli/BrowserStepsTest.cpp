/*
 * Tests the --thumbnail N step, which shrinks a picture to fit an N x N box while keeping its
 * aspect ratio, as the --info output shows. Bad sizes are usage errors that stop the run before
 * the output file is written. writePicture fills a w x h 24-bit picture with x + y in each byte
 * and saves it in the format its extension selects.
 */
#include "CliRun.h"
#include "cli/CliContext.h"
#include "imagefiles/ImageIO.h"
#include "imagefiles/JpegCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace vtl;
namespace fs = std::filesystem;

using vtl::test::CliRun;
using vtl::test::runCli;

namespace {

fs::path dirFor(const std::string& test) {
    fs::path d = fs::path(VTL_TEST_TMP) / "cli-browser" / test;
    fs::create_directories(d);
    return d;
}

std::string writePicture(const fs::path& p, int w, int h) {
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) img.scanline(y)[x] = static_cast<std::uint8_t>(x + y);
    TImageIO().SaveToFile(p.string(), img);
    return p.string();
}

}  // namespace

TEST(CliBrowserSteps, ThumbnailFitsTheBoxAsTheBrowserMakesIt) {
    const fs::path d = dirFor("fit");
    struct Case {
        std::string file;
        int w, h;
        std::string size, info;
    };
    // 1600 x 1200 into 100 scales by 1/16 to 100 x 75; 90 x 300 into 150 scales by 1/2 to 45 x
    // 150.
    const Case cases[] = {
        {"wide.jpg", 1600, 1200, "100", "100x75x24bit\n"},
        {"tall.png", 90, 300, "150", "45x150x24bit\n"},
        {"small.bmp", 30, 20, "100", "30x20x24bit\n"},  // never enlarged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string in = writePicture(d / c.file, c.w, c.h);
        // Each run writes its own t-NAME.bmp, so a case cannot read an earlier case's result.
        const CliRun r = runCli({in, "--thumbnail", c.size, "--info", "-o", (d / ("t-" + c.file + ".bmp")).string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.info);
    }
}

TEST(CliBrowserSteps, BadSizesAreUsageErrorsBeforeAnyFileIsTouched) {
    const fs::path d = dirFor("bad");
    const std::string in = writePicture(d / "in.bmp", 10, 10);
    // Zero, negative, non-numeric, too large and empty sizes are all rejected.
    for (const char* n : {"0", "-5", "abc", "100000", ""}) {
        SCOPED_TRACE(n);
        const CliRun r = runCli({in, "--thumbnail", n, "-o", (d / "never.bmp").string()});
        EXPECT_EQ(r.status, cli::kUsage);
        // The message names the step that failed.
        EXPECT_NE(r.err.find("--thumbnail"), std::string::npos) << r.err;
        // The check for a missing output file shows that the size was rejected before anything was
        // written.
        EXPECT_FALSE(fs::exists(d / "never.bmp"));
    }
}
