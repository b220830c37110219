/*
 * Tests the --batch form: --batch OUT [--jobs N] INPUTS... -- STEPS, which runs the same steps on
 * each input file and on each picture found in an input folder, writing every result into OUT
 * under its own name. The helpers write pictures derived from a seed, list a folder's names in
 * sorted order, and count how often a text occurs in the error output. The tests check that one
 * input's failure leaves the others done, that the job count does not change the bytes written,
 * and that printed output follows the order of the inputs. They also check that a failing step
 * discards an earlier save, that two inputs with the same result name clash, and that malformed
 * commands fail with status 1 before OUT exists.
 */
#include "CliRun.h"
#include "cli/CliContext.h"
#include "imagefiles/ImageIO.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace vtl;
namespace fs = std::filesystem;

using vtl::test::CliRun;
using vtl::test::runCli;

namespace {

using vtl::test::slurp;

fs::path freshDir(const std::string& test) { return vtl::test::freshDir("cli-batch", test); }

std::string writePicture(const fs::path& p, int w, int h, int seed = 0) {
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) img.scanline(y)[x] = static_cast<std::uint8_t>(x * 7 + y * 3 + seed * 31);
    TImageIO().SaveToFile(p.string(), img);
    return p.string();
}

std::vector<std::string> listing(const fs::path& d) {
    std::vector<std::string> names;
    // Names are sorted so the comparison does not depend on the order the directory iterator
    // gives.
    for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Counts non-overlapping occurrences of part, stepping past each match, so it counts messages
// rather than newline-ended lines.
int countLines(const std::string& text, const std::string& part) {
    int n = 0;
    std::size_t pos = 0;
    while ((pos = text.find(part, pos)) != std::string::npos) {
        ++n;
        pos += part.size();
    }
    return n;
}

}  // namespace

TEST(CliBatch, AnUnreadableInputFailsAloneAndWritesNothing) {
    const fs::path d = freshDir("unreadable");
    const std::string a = writePicture(d / "a.bmp", 40, 30, 1);
    const std::string c = writePicture(d / "c.png", 17, 9, 2);
    const fs::path bad = d / "b.bmp";
    // b.bmp holds plain text, so reading it as a picture fails.
    std::ofstream(bad) << "this is not a bitmap";
    const fs::path out = d / "out";
    // The same command must give the same result with one job and with three.
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        // Removes the previous round's results, so the listing shows only this run's files.
        fs::remove_all(out);
        // An -o value that is only an extension names each result after its input, giving
        // out/a.png and out/c.png.
        const CliRun r = runCli({"--batch", out.string(), "--jobs", jobs, a, bad.string(), c, "--", "--negative",
                                 "-o", ".png"});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(listing(out), (std::vector<std::string>{"a.png", "c.png"}));
        EXPECT_EQ(countLines(r.err, "vistranel-cli: " + bad.string() + ": "), 1) << r.err;
        // Exactly two prefixed messages appear: the one for the bad file and the closing summary.
        EXPECT_EQ(countLines(r.err, "vistranel-cli: "), 2) << r.err;  // the failure and the summary
        EXPECT_NE(r.err.find("vistranel-cli: 2 done, 1 failed, "), std::string::npos) << r.err;
        TImageBuffer pic;
        ASSERT_TRUE(TImageIO().LoadFromFile((out / "c.png").string(), pic));
        EXPECT_EQ(pic.width(), 17);
        // c.png was made with seed 2, so its first byte was 62, and after --negative it becomes
        // 193.
        EXPECT_EQ(pic.scanline(0)[0], static_cast<std::uint8_t>(255 - 62));
    }
}

TEST(CliBatch, OneAndTwoJobsGiveTheSameBytes) {
    const fs::path d = freshDir("jobs");
    const fs::path in = d / "in";
    fs::create_directories(in);
    // Three small pictures run side by side; the large one alone splits its rows.
    writePicture(in / "p1.bmp", 101, 77, 1);
    writePicture(in / "p2.bmp", 64, 33, 2);
    // A BMP of 1201 x 623 is large enough that the steps work on it alone, per the comment above.
    writePicture(in / "p3.bmp", 1201, 623, 3);
    for (const char* jobs : {"1", "2"}) {
        const CliRun r = runCli({"--batch", (d / ("out" + std::string(jobs))).string(), "--jobs", jobs, in.string(),
                                 "--", "--rotate", "17,interpolate", "--resample", "-1,0,Lanczos3", "--flip", "h",
                                 "--grayscale", "-o", ".bmp"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(listing(d / "out1"), (std::vector<std::string>{"p1.bmp", "p2.bmp", "p3.bmp"}));
    for (const char* f : {"p1.bmp", "p2.bmp", "p3.bmp"}) {
        SCOPED_TRACE(f);
        const std::string one = slurp(d / "out1" / f);
        // A BMP header alone is 54 bytes, so this shows pixel data was written before the two runs
        // are compared.
        EXPECT_GT(one.size(), 54u);
        EXPECT_EQ(one, slurp(d / "out2" / f));
    }
}

TEST(CliBatch, FoldersGiveTheirPicturesByNameAndPrintingFollowsTheInputs) {
    const fs::path d = freshDir("folders");
    const fs::path in = d / "in";
    fs::create_directories(in);
    writePicture(in / "b.png", 5, 6);
    writePicture(in / "a.bmp", 3, 4);
    writePicture(in / "c.jpg", 7, 8);
    std::ofstream(in / "notes.txt") << "not a picture";
    const std::string single = writePicture(d / "z.bmp", 9, 2);
    const CliRun r = runCli({"--batch", (d / "out").string(), "--jobs", "2", single, in.string(), "--", "--info"});
    ASSERT_EQ(r.status, 0) << r.err;
    // z.bmp comes first because it was named first; the folder's pictures follow by name, and
    // notes.txt is skipped. This holds even with two jobs.
    EXPECT_EQ(r.out, "9x2x24bit\n3x4x24bit\n5x6x24bit\n7x8x24bit\n");
    // Without -o each result keeps its input's format.
    EXPECT_EQ(listing(d / "out"), (std::vector<std::string>{"a.bmp", "b.png", "c.jpg", "z.bmp"}));
}

TEST(CliBatch, ASaveBeforeAFailingStepWritesNothing) {
    const fs::path d = freshDir("late-failure");
    const std::string a = writePicture(d / "a.bmp", 10, 10);
    // -o .png comes before a --paste of a file that does not exist; the later failure means
    // nothing is saved for this input.
    const CliRun r = runCli({"--batch", (d / "out").string(), a, "--", "-o", ".png", "--paste",
                             (d / "missing.bmp").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(listing(d / "out").empty());
    EXPECT_NE(r.err.find("0 done, 1 failed"), std::string::npos) << r.err;
}

TEST(CliBatch, SameNamesClashAndTheLaterFails) {
    const fs::path d = freshDir("clash");
    fs::create_directories(d / "x");
    const std::string a = writePicture(d / "x" / "p.bmp", 4, 4);
    const std::string b = writePicture(d / "p.png", 4, 4);
    // x/p.bmp and p.png both become out/p.bmp under -o .bmp; the first input keeps the name and
    // the second fails, naming the first.
    const CliRun r = runCli({"--batch", (d / "out").string(), a, b, "--", "-o", ".bmp"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(listing(d / "out"), (std::vector<std::string>{"p.bmp"}));
    EXPECT_NE(r.err.find("already the result of " + a), std::string::npos) << r.err;
}

TEST(CliBatch, ThumbnailsOfAFolder) {
    const fs::path d = freshDir("thumbs");
    writePicture(d / "big.jpg", 400, 300, 1);
    writePicture(d / "tall.png", 60, 200, 2);
    const CliRun r = runCli({"--batch", (d / "out").string(), d.string(), "--", "--thumbnail", "100", "--info",
                             "-o", ".jpg"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 400 x 300 fits a 100 box as 100 x 75 and 60 x 200 fits as 30 x 100, each keeping its ratio;
    // big comes before tall by name.
    EXPECT_EQ(r.out, "100x75x24bit\n30x100x24bit\n");
    EXPECT_EQ(listing(d / "out"), (std::vector<std::string>{"big.jpg", "tall.jpg"}));
}

TEST(CliBatch, MalformedCommandsAreUsageErrorsBeforeAnyWork) {
    const fs::path d = freshDir("usage");
    const std::string a = writePicture(d / "a.bmp", 4, 4);
    const std::string out = (d / "out").string();
    // The last three cases are --jobs 0, an unknown step, and --resample without its argument; all
    // are rejected as usage errors.
    const std::vector<std::vector<std::string>> cases = {
        {"--batch"},
        {"--batch", out, a},                                   // no "--"
        {"--batch", out, "--", "--negative"},                  // no input
        {"--batch", out, "--jobs", "0", a, "--", "--negative"},
        {"--batch", out, a, "--", "--no-such-step"},
        {"--batch", out, a, "--", "--resample"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.size());
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, 1) << r.err;
        // A rejected command never creates the output folder.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(CliBatch, JobsInTheSingleFormBeforeOrAfterTheInput) {
    const fs::path d = freshDir("single-jobs");
    const std::string in = writePicture(d / "in.bmp", 1203, 405, 4);
    const std::vector<std::string> steps = {"--rotate", "-21,interpolate", "--resample", "500,201,Mitchell"};
    // Each run appends the same rotate and resample steps and its own -o path, then returns the
    // written file's bytes.
    auto run = [&](std::vector<std::string> args, const std::string& name) {
        args.insert(args.end(), steps.begin(), steps.end());
        args.insert(args.end(), {"-o", (d / name).string()});
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return slurp(d / name);
    };
    const std::string plain = run({in}, "plain.bmp");
    // --jobs is accepted before or after the input in the single-picture form, and it does not
    // change the bytes written.
    EXPECT_EQ(run({"--jobs", "1", in}, "before.bmp"), plain);
    EXPECT_EQ(run({in, "--jobs", "2"}, "after.bmp"), plain);
    // --jobs 0 is rejected, and so is --jobs with no input.
    EXPECT_EQ(runCli({"--jobs", "0", in, "--negative"}).status, 1);
    EXPECT_EQ(runCli({"--jobs", "2"}).status, 1);
}
