/*
 * Checks the analysis steps of the command-line tool: colour counting, the histogram, the RGB and
 * HSV channel splits and edge detection. Each step runs on small pictures that are written to a
 * temporary folder and fed back through runCli. twoColours builds a 6 x 4 picture with two known
 * colours, so every count and histogram bucket can be worked out by hand. save writes a picture
 * and load reads a result, and each records a test failure if the image I/O refuses. A --select
 * before a step limits what that step looks at.
 */
#include "CliRun.h"
#include "cli/CliContext.h"
#include "imagefiles/ImageIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace vtl;
namespace fs = std::filesystem;

using vtl::test::CliRun;
using vtl::test::runCli;

namespace {

// The folder is created on every call, so any test can be the first to use it.
fs::path dir() {
    fs::path d = fs::path(VTL_TEST_TMP) / "cli-analysis";
    fs::create_directories(d);
    return d;
}

// 6 x 4: the left half (200, 100, 50), the right half pure red.
TImageBuffer twoColours() {
    TImageBuffer img(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // Bytes are stored blue, green, red, so the left half's (R, G, B) = (200, 100, 50) is
            // written as 50, 100, 200.
            std::uint8_t* p = img.scanline(y) + 3 * x;
            const bool left = x < 3;
            p[0] = left ? 50 : 0;
            p[1] = left ? 100 : 0;
            p[2] = left ? 200 : 255;
        }
    return img;
}

std::string save(const std::string& name, const TImageBuffer& img) {
    const std::string p = (dir() / name).string();
    EXPECT_TRUE(TImageIO().SaveToFile(p, img));
    return p;
}

TImageBuffer load(const std::string& p) {
    TImageBuffer img;
    EXPECT_TRUE(TImageIO().LoadFromFile(p, img)) << p;
    return img;
}

// Splits output at newlines; a trailing newline gives no empty last entry, so 256 printed lines
// give 256 entries.
std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

TEST(AnalysisSteps, CountColorsPrintsTheNumber) {
    const std::string in = save("two.bmp", twoColours());
    struct Case {
        std::vector<std::string> steps;
        const char* printed;
    } cases[] = {
        {{"--count-colors"}, "2\n"},
        {{"--select", "rect,0,0,3,4", "--count-colors"}, "1\n"},
        {{"--select", "ellipse,2,2,2,1", "--count-colors"}, "2\n"},  // its box reaches the red half
        {{"--threshold", "128", "--count-colors"}, "2\n"},          // black and white
    };
    for (const Case& c : cases) {
        // The input path comes first and the steps follow in the order given.
        std::vector<std::string> args = {in};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        const CliRun r = runCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.printed) << c.steps.front();
    }
}

TEST(AnalysisSteps, HistogramPrintsValueRedGreenBlueGray) {
    const std::string in = save("hist.bmp", twoColours());
    const CliRun r = runCli({in, "--histogram"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto ls = lines(r.out);
    ASSERT_EQ(ls.size(), 256u);
    // Columns are value, red, green, blue and gray counts over 24 pixels; at value 0 green and
    // blue count 12 each because the red half has neither.
    EXPECT_EQ(ls[0], "0 0 12 12 0");
    EXPECT_EQ(ls[50], "50 0 0 12 0");
    EXPECT_EQ(ls[53], "53 0 0 0 12");  // red's gray
    EXPECT_EQ(ls[117], "117 0 0 0 12");
    // Value 200 holds the 12 left-half pixels for red, and value 255 holds the 12 right-half
    // pixels.
    EXPECT_EQ(ls[200], "200 12 0 0 0");
    EXPECT_EQ(ls[255], "255 12 0 0 0");
    // The 2 x 2 rectangle at (4, 1) lies wholly in the red half, so only its four pixels are
    // counted.
    const CliRun sel = runCli({in, "--select", "rect,4,1,2,2", "--histogram"});
    EXPECT_EQ(lines(sel.out)[255], "255 4 0 0 0");
}

TEST(AnalysisSteps, SplitsWriteThreePicturesAndKeepThePicture) {
    const std::string in = save("split.bmp", twoColours());
    const std::string base = (dir() / "out.png").string();
    const std::string kept = (dir() / "kept.bmp").string();
    // Both splits take the base name out.png and write out-Red.png, out-Hue.png and so on, placing
    // the channel name before the extension; -o still saves the working picture.
    const CliRun r = runCli({in, "--split-rgb", base, "--split-hsv", base, "-o", kept});
    ASSERT_EQ(r.status, 0) << r.err;
    struct Case {
        const char* name;
        int left, right;  // gray levels of the two halves
    } cases[] = {
        {"Red", 200, 255}, {"Green", 100, 0}, {"Blue", 50, 0},
        // (200, 100, 50) scales to (78, 39, 19): hue (39 - 19) * 60 / 59 = 20, saturation 74, value 78.
        {"Hue", 20 * 255 / 359, 0}, {"Saturation", 74 * 255 / 99, 255}, {"Value", 78 * 255 / 99, 255},
    };
    // With integer division the expected hue is 5100 / 359 = 14, saturation 18870 / 99 = 190 and
    // value 19890 / 99 = 200.
    for (const Case& c : cases) {
        const TImageBuffer img = load((dir() / ("out-" + std::string(c.name) + ".png")).string());
        ASSERT_EQ(img.width(), 6) << c.name;
        // Byte 1 of pixel (1, 2) is read for the left half and of pixel (4, 2) for the right half.
        EXPECT_EQ(img.scanline(2)[3 * 1 + 1], c.left) << c.name;
        EXPECT_EQ(img.scanline(2)[3 * 4 + 1], c.right) << c.name;
    }
    // The splits leave the working picture unchanged, so the kept file matches the source pixel
    // for pixel.
    EXPECT_TRUE(load(kept).samePixels(twoColours()));
}

TEST(AnalysisSteps, SplitErrors) {
    const std::string in = save("errors.bmp", twoColours());
    // An extension with no writer fails with status 3, and the message names the first channel
    // file tried, x-Red.nothing.
    const CliRun noWriter = runCli({in, "--split-rgb", (dir() / "x.nothing").string()});
    EXPECT_EQ(noWriter.status, 3) << noWriter.err;
    EXPECT_NE(noWriter.err.find("x-Red.nothing"), std::string::npos) << noWriter.err;
    const CliRun dicom = runCli({in, "--split-hsv", (dir() / "x.dicom").string()});
    EXPECT_EQ(dicom.status, 3) << dicom.err;
    // Without its base name the step is a usage error, status 1.
    const CliRun missing = runCli({in, "--split-rgb"});
    EXPECT_EQ(missing.status, 1) << missing.err;
}

TEST(AnalysisSteps, EdgesOfASquare) {
    TImageBuffer img(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // A black 10 x 10 square covering columns and rows 10 to 19 on a white 30 x 30 ground.
            const std::uint8_t v = x >= 10 && x < 20 && y >= 10 && y < 20 ? 0 : 255;
            std::fill_n(img.scanline(y) + 3 * x, 3, v);
        }
    const std::string in = save("square.bmp", img);
    const std::string out = (dir() / "edges.bmp").string();
    const CliRun r = runCli({in, "--edges", "--info", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    // The edge step turns the picture into a 1-bit picture.
    EXPECT_EQ(r.out, "30x30x1bit\n");
    const TImageBuffer e = load(out);
    // The square's boundary pixels read false, while a pixel inside it at (15, 15) and one just
    // outside at (9, 10) read true.
    EXPECT_FALSE(e.bit(10, 10));
    EXPECT_FALSE(e.bit(19, 15));
    EXPECT_TRUE(e.bit(15, 15));
    EXPECT_TRUE(e.bit(9, 10));
}
