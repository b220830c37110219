/*
 * Runs the command-line program on solid-colour BMPs for the steps that combine pictures or carry
 * text in them. --merge blends a partner file into the picture by a percentage. --hide-text,
 * --reveal-text and --capacity store and read text in the pixels. The tests check saved results,
 * the exit status and message of each bad input, and that --undo takes back a hide.
 */
#include "CliRun.h"
#include "cli/CliContext.h"
#include "imagefiles/ImageIO.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace vtl;
using namespace vtl::cli;
using vtl::test::CliRun;
using vtl::test::runCli;

namespace {

// Files sit directly in VTL_TEST_TMP with a merge-steps- prefix; no folder is created.
std::string tmpPath(const std::string& name) { return std::string(VTL_TEST_TMP) + "/merge-steps-" + name; }

// Every byte of every row is v, so all three channels of each pixel are equal.
TImageBuffer solid(int w, int h, std::uint8_t v) {
    TImageBuffer b(w, h, PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y) std::fill(b.scanline(y), b.scanline(y) + 3 * w, v);
    return b;
}

std::string writePicture(const std::string& name, const TImageBuffer& img) {
    const std::string path = tmpPath(name);
    EXPECT_TRUE(TImageIO().SaveToFile(path, img));
    return path;
}

}  // namespace

TEST(MergeSteps, MergeBlendsTheFilesPicture) {
    const std::string black = writePicture("black.bmp", solid(20, 10, 0));
    const std::string white = writePicture("white.bmp", solid(5, 5, 255));
    const std::string out = tmpPath("merged.bmp");
    // The partner is given as FILE,P with P a percentage.
    const CliRun r = runCli({black, "--merge", white + ",50", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    TImageBuffer img;
    ASSERT_TRUE(TImageIO().LoadFromFile(out, img));
    // The last pixel and the first both come out 128, so the 5 x 5 partner reaches the whole 20 x
    // 10 picture; half of 0 and 255 is 127.5, rounded to 128.
    EXPECT_EQ(img.scanline(9)[3 * 19 + 2], 128);
    EXPECT_EQ(img.scanline(0)[0], 128);
}

// A partner that cannot be read or is 1-bit gives status 2; a malformed or out-of-range argument
// gives status 1.
TEST(MergeSteps, BadPartnersStopTheRunWithTheInputStatus) {
    const std::string base = writePicture("base.bmp", solid(8, 8, 40));
    TImageBuffer bw(8, 8, PixelFormat::Bw1);
    const std::string bwFile = writePicture("bw.bmp", bw);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string inError;
    } cases[] = {
        {{base, "--merge", tmpPath("missing.bmp") + ",50"}, 2, "missing.bmp"},
        {{base, "--merge", bwFile + ",50"}, 2, "black-and-white"},
        {{base, "--merge", base}, 1, "--merge takes FILE,P"},
        {{base, "--merge", base + ",101"}, 1, "0..100"},
    };
    for (const auto& c : cases) {
        const CliRun r = runCli(c.args);
        // args[2] is the --merge argument, shown to tell the cases apart.
        EXPECT_EQ(r.status, c.code) << c.args[2];
        EXPECT_NE(r.err.find(c.inError), std::string::npos) << r.err;
    }
}

TEST(MergeSteps, HiddenTextIsWrittenSavedAndReadBack) {
    const std::string base = writePicture("plain.bmp", solid(100, 100, 200));
    const std::string out = tmpPath("hidden.png");
    // --capacity runs first and prints the room in the plain picture; the text's comma and newline
    // are kept whole in one argument.
    const CliRun w = runCli({base, "--capacity", "--hide-text", "第一行, with a comma\nzwei", "-o", out});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.out, "3742\n");
    const CliRun r = runCli({out, "--reveal-text"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "第一行, with a comma\nzwei\n");
    // Hiding "x" and undoing it must leave the text already hidden in the file.
    const CliRun undone = runCli({out, "--hide-text", "x", "--undo", "--reveal-text"});
    EXPECT_EQ(undone.out, r.out);
}

TEST(MergeSteps, TextThatDoesNotFitFailsAndWritesNothing) {
    const std::string base = writePicture("small.bmp", solid(10, 10, 7));  // room for 29 bytes
    const std::string out = tmpPath("small-out.bmp");
    // 28 bytes of text do not fit in room for 29, so the stored form needs more than the text
    // itself; the run fails with status 2 and the output is never written.
    const CliRun r = runCli({base, "--hide-text", std::string(28, 'x'), "-o", out});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("29"), std::string::npos) << r.err;
    EXPECT_FALSE(std::ifstream(out).good());
    // Text with a character that has no GBK form fails the same way, naming GBK.
    const CliRun emoji = runCli({base, "--hide-text", "\xF0\x9F\x98\x80"});
    EXPECT_EQ(emoji.status, 2);
    EXPECT_NE(emoji.err.find("GBK"), std::string::npos) << emoji.err;
}

TEST(MergeSteps, BlackAndWhitePicturesHoldNothing) {
    TImageBuffer bw(40, 40, PixelFormat::Bw1);
    const std::string base = writePicture("bwtext.bmp", bw);
    // A 1-bit picture reports no room; hiding and revealing still succeed and print nothing, so
    // the output holds only the capacity line.
    const CliRun r = runCli({base, "--capacity", "--hide-text", "abc", "--reveal-text"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0\n");
}
