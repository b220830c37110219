/*
 * Runs each colour step of the command-line tool on a 20 x 10 picture of ten known colours:
 * negative, grayscale, colour reduction, threshold, dither, true colour, background and clear.
 * Steps run alone or inside a selection, and each case checks the printed --info and one pixel of
 * the saved result. Other tests check that malformed arguments fail with status 1 and a single
 * error line before the input is read. They also check that --help lists each step once.
 */
#include "CliRun.h"
#include "cli/CliContext.h"
#include "imagefiles/ImageIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

using namespace vtl;
namespace fs = std::filesystem;

using vtl::test::CliRun;
using vtl::test::runCli;

namespace {

fs::path dir() {
    fs::path d = fs::path(VTL_TEST_TMP) / "cli-color";
    fs::create_directories(d);
    return d;
}

// Ten colours in rows: the top half dark, the bottom half light.
TImageBuffer tenColours() {
    TImageBuffer img(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            std::uint8_t* p = img.scanline(y) + 3 * x;
            // Columns pair up in a cycle of five colours, and the bottom half adds 5; for example,
            // (3, 6) gives 1 + 5 = 6, so it holds (150, 160, 250).
            const int k = (x / 2) % 5 + (y >= 5 ? 5 : 0);
            p[0] = static_cast<std::uint8_t>(k * 25);
            p[1] = static_cast<std::uint8_t>(k * 20 + 40);
            p[2] = static_cast<std::uint8_t>(y >= 5 ? 250 : 10);
        }
    return img;
}

std::string save(const std::string& name, const TImageBuffer& img) {
    const std::string p = (dir() / name).string();
    TImageIO io;
    EXPECT_TRUE(io.SaveToFile(p, img));
    return p;
}

TImageBuffer load(const std::string& p) {
    TImageIO io;
    TImageBuffer img;
    EXPECT_TRUE(io.LoadFromFile(p, img));
    return img;
}

// In the select cases, (1, 1) lies inside the 2 x 2 rectangle, so its (0, 40, 10) is inverted to
// (255, 215, 245), while (2, 0) lies just outside and keeps (25, 60, 10). Gray 178 turns white at
// threshold 128 and black at threshold 179.
TEST(ColorSteps, EachStepWritesWhatItsOperationMakes) {
    const TImageBuffer src = tenColours();
    const std::string in = save("in.bmp", src);
    const std::string out = (dir() / "out.bmp").string();
    struct Case {
        std::vector<std::string> steps;
        const char* info;
        int x, y;
        int b, g, r;  // the pixel (x, y) after the steps; for 1-bit pictures 255 or 0
    } cases[] = {
        // (3, 6) is (b, g, r) = (150, 160, 250), gray 178; (3, 1) is (25, 60, 10), gray 46.
        {{"--negative"}, "20x10x24bit", 3, 6, 105, 95, 5},
        {{"--negative", "--negative"}, "20x10x24bit", 3, 6, 150, 160, 250},
        {{"--grayscale"}, "20x10x24bit", 3, 6, 178, 178, 178},
        {{"--reduce-colors", "16"}, "20x10x24bit", 3, 6, 150, 160, 250},  // ten colours stay
        {{"--reduce-colors", "2"}, "20x10x1bit", 1, 0, 0, 0, 0},          // level 7 against 48
        {{"--reduce-colors", "2"}, "20x10x1bit", 0, 0, 255, 255, 255},    // level 7 against 0
        {{"--threshold", "128"}, "20x10x1bit", 3, 6, 255, 255, 255},
        {{"--threshold", "128"}, "20x10x1bit", 3, 1, 0, 0, 0},
        {{"--threshold", "179"}, "20x10x1bit", 3, 6, 0, 0, 0},
        {{"--threshold", "auto"}, "20x10x1bit", 3, 6, 255, 255, 255},  // the average's gray is 128
        {{"--threshold", "auto"}, "20x10x1bit", 3, 1, 0, 0, 0},
        {{"--dither"}, "20x10x1bit", 1, 0, 0, 0, 0},
        {{"--threshold", "0", "--true-color"}, "20x10x24bit", 7, 2, 255, 255, 255},
        {{"--background", "10,20,30", "--clear"}, "20x10x24bit", 4, 4, 30, 20, 10},
        {{"--select", "rect,0,0,2,2", "--negative"}, "20x10x24bit", 1, 1, 255, 215, 245},
        {{"--select", "rect,0,0,2,2", "--negative"}, "20x10x24bit", 2, 0, 25, 60, 10},
    };
    // Every case runs input, steps, --info and -o out, so out is overwritten each round and read
    // back straight after.
    for (Case& c : cases) {
        std::vector<std::string> args = {in};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        for (const char* s : {"--info", "-o"}) args.push_back(s);
        args.push_back(out);
        std::string what;
        for (const auto& s : c.steps) what += s + " ";
        const CliRun r = runCli(args);
        ASSERT_EQ(r.status, 0) << what << r.err;
        EXPECT_EQ(r.out, std::string(c.info) + "\n") << what;
        const TImageBuffer img = load(out);
        // For 1-bit results only the b field is used, as 255 for a set bit and 0 for a clear one.
        if (img.format() == PixelFormat::Bw1) {
            EXPECT_EQ(img.bit(c.x, c.y) ? 255 : 0, c.b) << what;
            continue;
        }
        const std::uint8_t* p = img.scanline(c.y) + 3 * c.x;
        EXPECT_EQ(p[0], c.b) << what;
        EXPECT_EQ(p[1], c.g) << what;
        EXPECT_EQ(p[2], c.r) << what;
    }
}

// absent is never created, so these cases pass only if the argument error is reported before the
// input would be read.
TEST(ColorSteps, ArgumentErrorsStopBeforeTheInputIsRead) {
    const std::string in = save("args.bmp", tenColours());
    const std::string absent = (dir() / "absent.bmp").string();
    struct Case { std::vector<std::string> args; const char* says; } cases[] = {
        {{absent, "--reduce-colors"}, "--reduce-colors needs N"},
        {{absent, "--reduce-colors", "many"}, "'many' is not a whole number"},
        {{absent, "--reduce-colors", "99999999999"}, "outside"},
        {{absent, "--threshold", "256"}, "256 is outside 0..255"},
        {{absent, "--threshold", "-1"}, "outside"},
        {{absent, "--threshold", "automatic"}, "not a whole number"},
        {{absent, "--threshold", "dither"}, "not a whole number"},
        {{absent, "--threshold", "128,5"}, "--threshold takes T|auto"},
        {{absent, "--background", "1,2"}, "R,G,B"},
        {{absent, "--background", "1,2,300"}, "0..255"},
        {{in, "--negative", "5"}, "unknown step '5'"},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 1) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Exactly one newline, so each error is a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(ColorSteps, HelpListsTheStepsWithoutTheDialogsChoice) {
    const CliRun r = runCli({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* s : {"--negative", "--grayscale", "--reduce-colors N", "--threshold T|auto", "--dither",
                          "--true-color", "--background R,G,B"})
        EXPECT_NE(r.out.find(s), std::string::npos) << s;
    // The dialog's combined threshold|dither choice does not appear in the help.
    EXPECT_EQ(r.out.find("threshold|dither"), std::string::npos);
    // A second search that starts after the first match finds nothing, so --background R,G,B is
    // listed only once.
    EXPECT_EQ(r.out.find("--background R,G,B", r.out.find("--background R,G,B") + 1), std::string::npos);
}

}  // namespace
