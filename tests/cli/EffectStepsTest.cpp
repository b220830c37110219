/*
 * Runs the command-line program on a small uniform 4 x 3 BMP to check the --effect step. It checks
 * that bad page arguments are refused as usage errors before any output is written. It checks the
 * arithmetic of a few pages on the saved pixels, that --select limits an effect to the selected
 * pixels, and that the rotate page can change the picture's size.
 */
#include "cli/CliContext.h"
#include "imagefiles/ImageIO.h"
#include "imageproc/Rotate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace vtl;
namespace fs = std::filesystem;

namespace {

// Runs the program with captured streams and returns its exit status; standard output is dropped
// and standard error is copied out only when err is given.
int runCli(const std::vector<std::string>& args, std::string* err = nullptr) {
    std::ostringstream out, e;
    const int rc = cli::run(args, out, e);
    if (err) *err = e.str();
    return rc;
}

// Each call creates VTL_TEST_TMP/cli-effect if needed, so the tests share one folder and overwrite
// each other's files by name.
std::string path(const std::string& name) {
    const fs::path d = fs::path(VTL_TEST_TMP) / "cli-effect";
    fs::create_directories(d);
    return (d / name).string();
}

// 4 x 3, every pixel (10, 100, 200) in red, green, blue.
std::string input() {
    TImageBuffer img(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Pixels are three bytes stored blue first, so p[2] is red and p[0] is blue, matching
            // the comment above.
            std::uint8_t* p = img.scanline(y) + 3 * x;
            p[0] = 200;
            p[1] = 100;
            p[2] = 10;
        }
    const std::string in = path("in.bmp");
    EXPECT_TRUE(TImageIO().SaveToFile(in, img));
    return in;
}

TImageBuffer load(const std::string& p) {
    TImageBuffer img;
    EXPECT_TRUE(TImageIO().LoadFromFile(p, img));
    return img;
}

}  // namespace

// Each argument must end with status 1, put a message on standard error and leave no output file,
// so the failure is found before saving.
TEST(EffectSteps, BadArgumentsAreUsageErrors) {
    const std::string in = input();
    const std::string out = path("never.bmp");
    for (const char* arg : {"nope", "", ",red=1", "rgb,purple=3", "rgb,red=999", "rgb,red=x", "rgb,red", "contrast,mean-r=4",
                            "filter,matrix=1:2", "filter,preset=Sharpen", "equalize,low=1:2", "equalize,high=0:0:256",
                            "morph,filter=median", "morph,size=0", "rotate,angle=200"}) {
        std::string err;
        EXPECT_EQ(runCli({in, "--effect", arg, "-o", out}, &err), 1) << arg;
        EXPECT_FALSE(err.empty()) << arg;
        EXPECT_FALSE(fs::exists(out)) << arg;
    }
}

TEST(EffectSteps, PagesRunOnTheFile) {
    const std::string in = input();
    const std::string out = path("out.bmp");
    ASSERT_EQ(runCli({in, "--effect", "rgb,red=10,blue=-250", "-o", out}), 0);
    TImageBuffer img = load(out);
    // Row 2, byte 9 is the last pixel (x = 3). Red 10 + 10 = 20, green is untouched at 100, and
    // blue 200 - 250 is clamped to 0.
    const std::uint8_t* p = img.scanline(2) + 9;
    EXPECT_EQ(p[2], 20);
    EXPECT_EQ(p[1], 100);
    EXPECT_EQ(p[0], 0);

    // An edge filter on a picture with no edges gives zero in all 12 bytes (4 pixels x 3) of every
    // row.
    ASSERT_EQ(runCli({in, "--effect", "filter,preset=Edges", "-o", out}), 0);
    img = load(out);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 12; ++i) ASSERT_EQ(img.scanline(y)[i], 0);

    // Within a selection only, with the page's defaults for the keys left out.
    ASSERT_EQ(runCli({in, "--select", "rect,1,1,2,1", "--effect", "hsv,value=-100", "-o", out}), 0);
    // rect,1,1,2,1 covers columns 1 and 2 of row 1; only there is red (byte 3x+2) driven from 10
    // to 0 by value=-100.
    img = load(out);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = y == 1 && (x == 1 || x == 2);
            EXPECT_EQ(img.scanline(y)[3 * x + 2], inside ? 0 : 10) << x << "," << y;
        }

    // The rotate page may change the picture's size.
    std::ostringstream o, e;
    // --info reports the size of the effect's result; it is compared with rotatePicture called
    // directly with the same angle and flip.
    ASSERT_EQ(cli::run({in, "--effect", "rotate,flip-v=1,angle=-90", "--info"}, o, e), 0);
    const TImageBuffer turned = rotatePicture(load(in), -90, true, clWhite);
    EXPECT_EQ(o.str(), std::to_string(turned.width()) + "x" + std::to_string(turned.height()) + "x24bit\n");
    // Guards against a rotation that leaves 4 x 3 unchanged, so the check above really covers a
    // size change.
    EXPECT_NE(turned.width(), 4);
}
