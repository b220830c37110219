/*
 * Tests the editing steps of the command-line tool: rotation, flips, canvas resize, resampling,
 * clear, cut, crop, paste and undo. The steps run through runCli on a 30 x 20 gradient and are
 * checked pixel by pixel against the source, along with argument and file errors. One test drives
 * the step table directly: registerOperationSteps fills a StepTable, and each step found there
 * runs on a Context. That test shows how cut, crop and paste-into act on the selection mask and
 * when the document's undo is available.
 */
#include "CliRun.h"
#include "cli/CliContext.h"
#include "imagefiles/ImageIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace vtl;
using namespace vtl::cli;
using vtl::test::CliRun;
using vtl::test::runCli;

namespace {

std::string tmpPath(const std::string& name) { return std::string(VTL_TEST_TMP) + "/edit-steps-" + name; }

TImageBuffer gradient(int w, int h) {
    TImageBuffer b(w, h, PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.scanline(y) + 3 * x;
            // Each byte varies differently, so a pixel shows where it came from: byte 0 is x * 8,
            // byte 1 is y * 12 and byte 2 is x + y.
            p[0] = static_cast<std::uint8_t>(x * 8);
            p[1] = static_cast<std::uint8_t>(y * 12);
            p[2] = static_cast<std::uint8_t>(x + y);
        }
    return b;
}

std::string writePicture(const std::string& name, const TImageBuffer& img) {
    const std::string path = tmpPath(name);
    TImageIO io;
    EXPECT_TRUE(io.SaveToFile(path, img));
    return path;
}

TImageBuffer readPicture(const std::string& path) {
    TImageIO io;
    TImageBuffer img;
    EXPECT_TRUE(io.LoadFromFile(path, img));
    return img;
}

// Byte c of pixel (x, y) in a 24-bit picture.
int pixel(const TImageBuffer& img, int x, int y, int c) { return img.scanline(y)[3 * x + c]; }

// Rotating by 90 gives 20 x 30 with (0, 0) taken from the top-right (29, 0), and -90 takes it from
// the bottom-left (0, 19). Rotating by 20 grows the picture to 37 x 29 with a white corner, and
// --cut and --crop without a selection leave the picture unchanged.
TEST(EditSteps, GeometryStepsWriteTheExpectedPictures) {
    const TImageBuffer src = gradient(30, 20);
    const std::string in = writePicture("in.bmp", src);
    const std::string out = tmpPath("out.bmp");
    struct Case {
        std::vector<std::string> steps;
        int w, h;
        int x, y, sx, sy;  // pixel (x, y) of the result comes from (sx, sy); sx -1: white, -2: size only
    } cases[] = {
        {{"--rotate", "90"}, 20, 30, 0, 0, 29, 0},
        {{"--rotate", "-90"}, 20, 30, 0, 0, 0, 19},
        {{"--rotate", "20,interpolate"}, 37, 29, 0, 0, -1, 0},
        {{"--flip", "h"}, 30, 20, 0, 3, 29, 3},
        {{"--flip", "v"}, 30, 20, 4, 0, 4, 19},
        {{"--resize-canvas", "40,25"}, 40, 25, 35, 22, -1, 0},
        {{"--resize-canvas", "40,25"}, 40, 25, 29, 19, 29, 19},
        {{"--resample", "60,40"}, 60, 40, 59, 39, 29, 19},
        {{"--resample", "15,-1,Triangle"}, 15, 10, 0, 0, -2, 0},
        {{"--resample", "-1,40,bicubic"}, 60, 40, 59, 0, -2, 0},
        {{"--clear"}, 30, 20, 7, 7, -1, 0},
        {{"--rotate", "90", "--undo"}, 30, 20, 5, 6, 5, 6},
        {{"--clear", "--flip", "h", "--undo"}, 30, 20, 5, 6, 5, 6},
        {{"--cut"}, 30, 20, 5, 6, 5, 6},
        {{"--crop"}, 30, 20, 5, 6, 5, 6},
        {{"--rotate", "0"}, 30, 20, 1, 2, 1, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {in};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        args.insert(args.end(), {"-o", out});
        std::string name;
        for (const auto& s : c.steps) name += s + " ";
        SCOPED_TRACE(name);
        const CliRun r = runCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const TImageBuffer img = readPicture(out);
        ASSERT_EQ(img.width(), c.w);
        ASSERT_EQ(img.height(), c.h);
        // sx -2 skips the pixel check for size-only cases; sx -1 expects white, 255 in every byte.
        for (int ch = 0; ch < 3 && c.sx != -2; ++ch) {
            const int expect = c.sx < 0 ? 255 : pixel(src, c.sx, c.sy, ch);
            EXPECT_EQ(pixel(img, c.x, c.y, ch), expect) << "channel " << ch;
        }
    }
}

TEST(EditSteps, PasteTakesTheFilesPicture) {
    const std::string in = writePicture("base.bmp", gradient(30, 20));
    TImageBuffer bw(9, 5, PixelFormat::Bw1);
    bw.setBit(2, 1, true);
    const std::string clip = writePicture("clip.bmp", bw);
    const std::string out = tmpPath("pasted.bmp");
    // With no selection, both paste steps replace the picture with the file's 9 x 5 1-bit picture,
    // as --info shows.
    for (const char* step : {"--paste", "--paste-into"}) {
        const CliRun r = runCli({in, step, clip, "--info", "-o", out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "9x5x1bit\n");
    }
    // An --undo after the paste brings back the 30 x 20 source.
    const CliRun undo = runCli({in, "--paste", clip, "--undo", "--info"});
    EXPECT_EQ(undo.out, "30x20x24bit\n");
}

TEST(EditSteps, SelectionStepsWorkThroughTheSelection) {
    StepTable t;
    registerOperationSteps(t);
    Context ctx;
    ctx.image = gradient(30, 20);
    const TImageBuffer src = ctx.image;
    // Builds a rectangular mask by hand and recomputes its box after the bits are set, so the box
    // matches the mask before a step reads it.
    auto select = [&](int x0, int y0, int w, int h) {
        ctx.selection = TSelection{};
        ctx.selection.mask.allocate(30, 20);
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) ctx.selection.mask.set(x, y);
        ctx.selection.mask.recomputeBox();
        ctx.selection.selected = true;
    };
    select(2, 3, 4, 5);
    // Cut whitens the 4 x 5 area at (2, 3): byte 0 there becomes 255, while (6, 3), just right of
    // it, keeps its source value.
    t.find("--cut")->run(ctx, "");
    EXPECT_EQ(pixel(ctx.image, 2, 3, 0), 255);
    EXPECT_EQ(pixel(ctx.image, 6, 3, 0), pixel(src, 6, 3, 0));
    EXPECT_TRUE(ctx.doc.undo().canUndo());

    t.find("--undo")->run(ctx, "");
    select(10, 4, 3, 2);
    // After the undo, crop reduces the picture to the 3 x 2 box at (10, 4), whose first pixel is
    // the source's (10, 4).
    t.find("--crop")->run(ctx, "");
    ASSERT_EQ(ctx.image.width(), 3);
    ASSERT_EQ(ctx.image.height(), 2);
    EXPECT_EQ(pixel(ctx.image, 0, 0, 0), pixel(src, 10, 4, 0));
    EXPECT_FALSE(ctx.doc.undo().canUndo());

    ctx.image = gradient(30, 20);
    select(0, 0, 10, 4);
    const std::string clip = writePicture("small.bmp", gradient(5, 2));
    // The 5 x 2 picture is stretched over the 10 x 4 box at scale 2, so (9, 3) shows pasted pixel
    // (4, 1): byte 0 is 32 and byte 1 is 12, while column 10 lies outside the box.
    t.find("--paste-into")->run(ctx, clip);
    EXPECT_EQ(ctx.image.width(), 30);
    // Column x of the box shows column trunc(x / 2) of the pasted picture.
    EXPECT_EQ(pixel(ctx.image, 9, 3, 0), 4 * 8);
    EXPECT_EQ(pixel(ctx.image, 9, 3, 1), 1 * 12);
    EXPECT_EQ(pixel(ctx.image, 10, 3, 0), pixel(src, 10, 3, 0));
}

// kUsage marks malformed arguments; kInput marks a paste file that is missing or has no reader.
TEST(EditSteps, MalformedArgumentsAndMissingFiles) {
    const std::string in = writePicture("err.bmp", gradient(4, 4));
    struct Case {
        std::vector<std::string> steps;
        int code;
        const char* says;
    } cases[] = {
        {{"--flip", "x"}, kUsage, "--flip"},
        {{"--rotate", "abc"}, kUsage, "not a number"},
        {{"--rotate", "10,fast"}, kUsage, "ANGLE[,interpolate]"},
        {{"--rotate", "1e300"}, kUsage, "too large"},
        {{"--resize-canvas", "-3,4"}, kUsage, "outside"},
        {{"--resize-canvas", "3"}, kUsage, "W,H"},
        {{"--resample", "10"}, kUsage, "W,H[,FILTER]"},
        {{"--resample", "10,10,Sharp"}, kUsage, "unknown filter 'Sharp'"},
        {{"--resample", "99999999,1"}, kUsage, "outside"},
        {{"--resample", "10,x"}, kUsage, "not a whole number"},
        {{"--paste", tmpPath("missing.bmp")}, kInput, "missing.bmp"},
        {{"--paste-into", tmpPath("clip.xyz")}, kInput, "no reader"},
        {{"--paste"}, kUsage, "FILE"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {in};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        SCOPED_TRACE(c.steps.front());
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, c.code) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Every error message starts with the tool's name prefix.
        EXPECT_EQ(r.err.rfind("vistranel-cli: ", 0), 0u);
    }
}

}  // namespace
