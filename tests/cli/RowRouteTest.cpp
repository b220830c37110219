// Commands that read, turn and write a picture go a row at a time; they must
// write the bytes, and fail with the status and message, of the picture route.
#include "cli/CliContext.h"
#include "imagefiles/ImageIO.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

using namespace vtl;
using namespace vtl::cli;
namespace fs = std::filesystem;

namespace {

using vtl::test::slurp;
using vtl::test::spit;

// Each test's folder comes from freshDir under the cli-rows name.
fs::path dirFor(const std::string& test) { return vtl::test::freshDir("cli-rows", test); }

// A fixed seed makes every call give the same picture. Each byte is a gradient plus the top three
// bits of a linear congruential generator (0..7); sums past 255 wrap in the cast.
TImageBuffer noise(int w, int h) {
    TImageBuffer b(w, h);
    std::uint32_t s = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) {
            s = s * 1664525u + 1013904223u;
            // Smooth enough for JPEG to keep detail, noisy enough for every weight to show.
            b.scanline(y)[x] = static_cast<std::uint8_t>((x * 2 + y * 3) / 3 + (s >> 29));
        }
    return b;
}

// A zero code with an empty message is success; a failure carries the CliError's code and text.
struct Outcome {
    int code = 0;
    std::string message;
};

// One command by either route; the row route must take it when `rows`.
Outcome run(bool rows, const std::string& input, const std::vector<std::string>& args) {
    // A fresh step table and context for each run, with captured streams, so nothing carries over
    // between the two routes.
    const StepTable t = buildStepTable();
    Context ctx;
    std::ostringstream out, err;
    ctx.out = &out;
    ctx.err = &err;
    ctx.rowsAllowed = rows;
    try {
        const std::vector<StepCall> calls = parseSteps(t, args, 0);
        if (rows) {
            // The row route reports whether it took the command; a false return here fails the
            // test, since the comparison would then be between two picture-route runs.
            EXPECT_TRUE(runAsRows(ctx, t, input, calls)) << "not taken by the row route";
        } else {
            runOnInput(ctx, t, input, calls);
        }
    } catch (const CliError& e) {
        // Both routes report failure only through CliError, so code and message can be compared
        // case by case.
        return {e.code, e.what()};
    }
    return {};
}

// Runs the command on the row route with the context's default settings and returns whether it was
// taken; when taken it really writes the output.
bool takesRowRoute(const std::string& input, const std::vector<std::string>& args) {
    const StepTable t = buildStepTable();
    Context ctx;
    std::ostringstream out, err;
    ctx.out = &out;
    ctx.err = &err;
    return runAsRows(ctx, t, input, parseSteps(t, args, 0));
}

}  // namespace

// Every input, step list and output type is run by both routes, and the written files must match
// byte for byte.
TEST(CliRowRoute, WritesTheBytesOfThePictureRoute) {
    const fs::path d = dirFor("bytes");
    TImageIO io;
    const TImageBuffer colour = noise(97, 61);
    io.SaveToFile((d / "in.ppm").string(), colour);
    io.SaveToFile((d / "in.jpg").string(), colour);
    io.SaveToFile((d / "in.pbm").string(), colour);  // thresholded: a 1-bit picture
    // A plain pixmap with a maximum value of its own: read with scaling.
    spit(d / "plain.ppm", "P3\n# plain\n3 2\n1000\n0 500 1000  10 20 30  999 1 0\n1 2 3  4 5 6  7 8 9\n");

    // Step lists cover rotations with and without interpolation, quarter turns, jobs, background,
    // writer parameters, progress, flips, negatives and resampling with several filters and sizes.
    const std::vector<std::vector<std::string>> steps = {
        {},
        {"--rotate", "20"},
        {"--rotate", "-33.5,interpolate"},
        {"--rotate", "135,interpolate"},
        {"--rotate", "90"},
        {"--jobs", "2", "--background", "0,0,255", "--rotate", "10,interpolate"},
        {"--rotate", "10", "--background", "0,0,0"},  // too late to fill the corners
        {"--param", "jpeg.quality=40", "--param", "tiff.compression=lzw", "--progress", "--rotate", "-3"},
        {"--param", "tiff.compression=g4", "--param", "png.compression=1"},
        {"--negative"},
        {"--flip", "h"},
        {"--flip", "v"},
        {"--negative", "--rotate", "7,interpolate", "--flip", "h"},
        {"--resample", "50,-1,Lanczos3"},
        {"--resample", "140,0,Mitchell", "--rotate", "-12"},
        {"--resample", "33,77"},
        {"--resample", "-1,-1,Bicubic"},
    };
    for (const char* in : {"in.ppm", "in.jpg", "in.pbm", "plain.ppm"})
        for (const auto& s : steps)
            for (const char* ext : {".ppm", ".pgm", ".pbm", ".jpg", ".tif", ".png"}) {
                std::string what = std::string(in) + " ->" + ext;
                for (const auto& a : s) what += " " + a;
                SCOPED_TRACE(what);
                std::vector<std::string> a = s;
                a.insert(a.end(), {"-o", (d / (std::string("rows") + ext)).string()});
                // Same arguments for both routes; only the output name differs (rows or whole plus
                // the extension).
                const Outcome r = run(true, (d / in).string(), a);
                // The last argument is the output path, swapped for the picture route's file.
                a.back() = (d / (std::string("whole") + ext)).string();
                const Outcome w = run(false, (d / in).string(), a);
                ASSERT_EQ(r.code, 0) << r.message;
                ASSERT_EQ(w.code, 0) << w.message;
                const std::string rows = slurp(d / (std::string("rows") + ext));
                // A non-empty check stops two empty files from passing as equal.
                ASSERT_FALSE(rows.empty());
                // Compared as one bool so a mismatch does not print both files' bytes.
                EXPECT_TRUE(rows == slurp(d / (std::string("whole") + ext)));
            }
}

// Broken inputs must fail on both routes with the same code and message, leave an existing output
// as it was, and leave no scratch file.
TEST(CliRowRoute, FailsAsThePictureRouteAndKeepsTheOldFile) {
    const fs::path d = dirFor("errors");
    TImageIO io;
    io.SaveToFile((d / "in.jpg").string(), noise(200, 160));
    const std::string jpeg = slurp(d / "in.jpg");
    // Half of the JPEG's bytes: it starts well but breaks partway.
    spit(d / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    // The header promises 4 x 4 x 3 = 48 bytes but only 20 follow.
    spit(d / "short.ppm", "P6\n4 4\n255\n" + std::string(20, 'x'));
    // The last row's sample is over the maximum: found only when that row is read.
    spit(d / "late.ppm", "P3\n2 2\n100\n1 2 3 4 5 6\n7 8 9 10 11 101\n");
    struct Case {
        const char* input;
        std::vector<std::string> steps;
        const char* output;
        int code;
    } cases[] = {
        {"cut.jpg", {}, "out.ppm", kInput},
        {"cut.jpg", {"--rotate", "20,interpolate"}, "out.ppm", kInput},
        {"cut.jpg", {"--rotate", "100"}, "out.ppm", kInput},  // read whole for the quarter turn
        {"cut.jpg", {"--flip", "h", "--rotate", "3"}, "out.ppm", kInput},
        {"cut.jpg", {"--resample", "50,50,Lanczos3"}, "out.ppm", kInput},
        {"in.jpg", {"--resample", "1000000,1000000,Lanczos3"}, "out.ppm", kInput},  // too large a picture
        {"short.ppm", {"--rotate", "5"}, "out.jpg", kInput},
        {"late.ppm", {"--rotate", "5"}, "out.ppm", kInput},
        {"late.ppm", {}, "out.pgm", kInput},
        {"in.jpg", {"--rotate", "5"}, "no-such-folder/out.ppm", kOutput},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
        std::vector<std::string> a = c.steps;
        a.insert(a.end(), {"-o", (d / c.output).string()});
        // Where the output's folder exists, a marker file is put there first so the test can see
        // it survives the failure.
        if (fs::exists((d / c.output).parent_path())) spit(d / c.output, "the old file");
        const Outcome r = run(true, (d / c.input).string(), a);
        const Outcome w = run(false, (d / c.input).string(), a);
        // Every case fails with kInput except the missing folder, which is kOutput.
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.code, w.code);
        EXPECT_EQ(r.message, w.message);
        if (fs::exists((d / c.output).parent_path())) {
            EXPECT_EQ(slurp(d / c.output), "the old file");
        }
    }
    // No scratch file is left beside the outputs.
    std::set<std::string> names;
    // The folder must hold just the inputs and the three marker outputs, so neither route leaves a
    // temporary file.
    for (const auto& e : fs::directory_iterator(d)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"in.jpg", "cut.jpg", "short.ppm", "late.ppm", "out.ppm", "out.jpg", "out.pgm"}));
}

// Decides, without comparing output, which commands the row route takes. --grayscale has no row
// form, BMP has no row reader and a bottom-up writer, and --info or no -o at all keep the picture
// route.
TEST(CliRowRoute, OtherCommandsKeepThePictureRoute) {
    const fs::path d = dirFor("routes");
    TImageIO io;
    io.SaveToFile((d / "in.ppm").string(), noise(20, 10));
    io.SaveToFile((d / "in.bmp").string(), noise(20, 10));
    const std::string in = (d / "in.ppm").string(), out = (d / "out.ppm").string();
    struct Case {
        std::string input;
        std::vector<std::string> args;
        bool rows;
    } cases[] = {
        {in, {"--rotate", "20", "-o", out}, true},
        {in, {"--param", "jpeg.quality=5", "-o", (d / "out.jpg").string()}, true},
        {in, {"--rotate", "20", "--flip", "v", "--negative", "-o", out}, true},
        {in, {"--rotate", "20", "--grayscale", "-o", out}, false},
        {in, {"--resample", "10,10,Lanczos3", "-o", out}, true},
        {in, {"--negative", "-o", out}, true},
        {in, {"--grayscale", "-o", out}, false},                       // no row form
        {in, {"--rotate", "20", "-o", (d / "out.bmp").string()}, false},  // bottom-up writer
        {(d / "in.bmp").string(), {"--rotate", "20", "-o", out}, false},  // no row reader
        {in, {"--info", "-o", out}, false},
        {in, {"-o", out, "--info"}, false},
        {in, {"--rotate", "20"}, false},
    };
    for (const auto& c : cases) {
        std::string what = c.input;
        for (const auto& a : c.args) what += " " + a;
        SCOPED_TRACE(what);
        EXPECT_EQ(takesRowRoute(c.input, c.args), c.rows);
    }
}
