/*
 * Prints red BMPs to PDF with --print-pdf under different print.* settings and checks where the
 * picture lands on the page. Each PDF is rendered with pdftoppm at 72 dpi, so one raster pixel is
 * one point, and the red box found in it is compared with the expected page size, position and
 * size in points. Bad settings must be usage errors found before any file is written, and
 * unwritable targets output errors.
 */
#include "CliRun.h"
#include "cli/CliContext.h"
#include "imagefiles/ImageIO.h"
#include "support/PdfRender.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vtl;
namespace fs = std::filesystem;

using vtl::test::CliRun;
using vtl::test::runCli;

namespace {

// Each test gets its own folder under VTL_TEST_TMP/cli-print, created if missing.
fs::path dirFor(const std::string& test) {
    fs::path d = fs::path(VTL_TEST_TMP) / "cli-print" / test;
    fs::create_directories(d);
    return d;
}

// A red picture of 300 dpi.
std::string writeRedBmp(const fs::path& p, int w, int h) {
    // The buffer starts black; setting byte 2 (red, as bytes are blue first) of each pixel makes
    // it pure red for isRed to find.
    TImageBuffer img(w, h);
    img.dpiX = img.dpiY = 300;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.scanline(y)[x * 3 + 2] = 255;
    TImageIO io;
    io.SaveToFile(p.string(), img);
    return p.string();
}

}  // namespace

TEST(CliPrintSteps, PrintPdfPlacesThePictureAsTheSettingsSay) {
    // Rendering needs the external pdftoppm tool, so the test is skipped rather than failed
    // without it.
    if (!test::havePdftoppm()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const fs::path d = dirFor("place");
    const std::string in = writeRedBmp(d / "in.bmp", 600, 400);
    struct Case {
        std::vector<std::string> params;
        double pageW, pageH;         // points
        double left, top, w, h;      // points, expected
    };
    // Defaults worked out: letter paper 8.5 x 11 in leaves 6.5 x 9 in inside 1-inch margins. A 3:2
    // picture fits to 468 x 312 pt, and centring puts its top at 72 x (1 + (9 - 4.333) / 2) = 240
    // pt. In the third case, left is 72 x 3.5 = 252 and top is 72 x 8.5 = 612. In the stretch case
    // the height is 792 - 144 - 72 = 576 pt.
    const Case cases[] = {
        // Defaults: letter, 1-inch margins, fit, centre: 6.5 x 4.333 inches.
        {{}, 612, 792, 72, 72 * (1 + (9 - 6.5 * 400 / 600) / 2), 468, 72 * 6.5 * 400 / 600},
        // 600 pixels at 300 dpi print 2 inches wide.
        {{"print.size=normal", "print.position=top-left", "print.paper=a4", "print.margins=0.5", "print.dpi=600"},
         595.28, 841.89, 36, 36, 144, 96},
        {{"print.size=specified", "print.width=3", "print.height=1", "print.position=bottom-right", "print.right=2",
          "print.bottom=1.5"},
         612, 792, 72 * (8.5 - 2 - 3), 72 * (11 - 1.5 - 1), 216, 72},
        {{"print.size=stretch", "print.top=2", "print.gamma=2"}, 612, 792, 72, 144, 468, 576},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string pdf = (d / ("out" + std::to_string(i++) + ".pdf")).string();
        // Every run starts with print.dpi=300 before the case's own settings; in the second case
        // print.dpi=600 leaves the 2-inch size from the picture's own dpi.
        std::vector<std::string> args{in, "--param", "print.dpi=300"};
        for (const auto& p : c.params) {
            args.push_back("--param");
            args.push_back(p);
        }
        args.push_back("--print-pdf");
        args.push_back(pdf);
        SCOPED_TRACE(pdf);
        const CliRun r = runCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // At 72 dpi the raster's pixels equal PDF points, so page and box sizes compare directly
        // with the table.
        const test::RgbRaster page = test::renderPdf(pdf, 72);
        ASSERT_GT(page.width, 0);
        EXPECT_NEAR(page.width, c.pageW, 1);
        EXPECT_NEAR(page.height, c.pageH, 1);
        const test::Box b = test::findBox(page, test::isRed);
        EXPECT_NEAR(b.left, c.left, 1);
        EXPECT_NEAR(b.top, c.top, 1);
        // Size gets a wider tolerance than position because both edges of the box can round.
        EXPECT_NEAR(b.width(), c.w, 1.5);
        EXPECT_NEAR(b.height(), c.h, 1.5);
    }
}

// Setting errors give status 1, a missing input 2 and an unwritable PDF 3; every message starts
// with the program prefix.
TEST(CliPrintSteps, BadSettingsAreUsageErrorsAndUnwritablePdfsOutputErrors) {
    const fs::path d = dirFor("errors");
    const std::string in = writeRedBmp(d / "in.bmp", 8, 8);
    const std::string pdf = (d / "out.pdf").string();
    // Removed first so the existence check after the loop really shows that no case wrote the PDF.
    fs::remove(pdf);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{in, "--param", "print.colour=red", "--print-pdf", pdf}, 1, "unknown print setting"},
        {{in, "--param", "print.position=middle", "--print-pdf", pdf}, 1, "print.position"},
        {{in, "--param", "print.size=huge", "--print-pdf", pdf}, 1, "print.size"},
        {{in, "--param", "print.gamma=abc", "--print-pdf", pdf}, 1, "print.gamma"},
        {{in, "--param", "print.top=-1", "--print-pdf", pdf}, 1, "print.top"},
        {{in, "--param", "print.width=1e400", "--print-pdf", pdf}, 1, "print.width"},
        {{in, "--param", "print.paper=napkin", "--print-pdf", pdf}, 1, "a4"},
        {{in, "--param", "print.dpi=0", "--print-pdf", pdf}, 1, "print.dpi"},
        {{in, "--print-pdf"}, 1, "FILE"},
        {{in, "--print-pdf", (d / "missing" / "out.pdf").string()}, 3, "cannot write"},
        {{(d / "absent.bmp").string(), "--param", "print.size=normal", "--print-pdf", pdf}, 2, "absent.bmp"},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("vistranel-cli: ", 0), 0u) << r.err;
    }
    // A usage error is found before any file is touched.
    EXPECT_FALSE(fs::exists(pdf));
    // A failed print keeps the file it would have replaced.
    std::ofstream(pdf) << "old";
    // A folder named dir.pdf cannot be replaced by a file, so printing to it fails with status 3.
    fs::create_directories(d / "dir.pdf");
    EXPECT_EQ(runCli({in, "--print-pdf", (d / "dir.pdf").string()}).status, 3);
    // A good print replaces the old content; the first token of the new file is the PDF header.
    ASSERT_EQ(runCli({in, "--print-pdf", pdf}).status, 0);
    std::ifstream back(pdf);
    std::string head;
    back >> head;
    EXPECT_EQ(head, "%PDF-1.4");
}
