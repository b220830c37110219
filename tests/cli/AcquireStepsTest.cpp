/*
 * Drives the command-line tool against the SANE test device and checks three things: a sane: input
 * with comma-separated KEY=VALUE options acquires a picture whose size and depth follow the chosen
 * mode and resolution, the saved file carries the device's resolution, and malformed or failing
 * inputs end with a status and a message. The fixture calls sanetest::useSaneConfig(true) before
 * each test, so every runCli call here runs after that set-up.
 */
#include "CliRun.h"
#include "cli/CliContext.h"
#include "imagefiles/ImageIO.h"
#include "support/SaneTestConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace vtl;
namespace fs = std::filesystem;

using vtl::test::CliRun;
using vtl::test::runCli;

namespace {

class AcquireStepsTest : public ::testing::Test {
protected:
    // Runs before every test, so each sane: input below starts from the same configuration.
    void SetUp() override { sanetest::useSaneConfig(true); }
};

TEST_F(AcquireStepsTest, AcquiresInEachModeFromTheTestDevice) {
    const struct {
        const char* input;
        const char* info;
    } cases[] = {
        {"sane:test:0,mode=Color,resolution=10,test-picture=Color pattern", "39x19x24bit"},
        {"sane:test:0,mode=gray,resolution=20", "78x39x24bit"},
        {"sane:test:1,mode=Gray,depth=1,resolution=10", "39x19x1bit"},
    };
    for (const auto& c : cases) {
        // With --info as the only step, the tool prints WIDTHxHEIGHTxDEPTH and a newline, so the
        // whole output is compared.
        const CliRun r = runCli({c.input, "--info"});
        EXPECT_EQ(r.status, 0) << c.input << ": " << r.err;
        EXPECT_EQ(r.out, std::string(c.info) + "\n") << c.input;
    }
}

TEST_F(AcquireStepsTest, TheScanIsSavedWithTheDevicesResolution) {
    const fs::path dir = fs::path(VTL_TEST_TMP) / "cli-acquire";
    fs::create_directories(dir);
    const std::string png = (dir / "scan.png").string();
    const CliRun r = runCli({"sane:test:0,mode=Color,resolution=30,test-picture=Grid", "-o", png});
    ASSERT_EQ(r.status, 0) << r.err;
    TImageBuffer back;
    TImageIO io;
    ASSERT_TRUE(io.LoadFromFile(png, back));
    // The width follows the resolution the device uses: 10 gives 39 and 20 gives 78 above, so 30
    // gives 118.
    EXPECT_EQ(back.width(), 118);
    EXPECT_EQ(back.scanline(0)[0], 255);
    // The stored resolution is compared within half a dot per inch rather than exactly.
    EXPECT_NEAR(back.dpiX, 30, 0.5);
}

// Status 1 covers options that are malformed or rejected; status 2 covers a device or backend that
// cannot be opened and a scan that fails while reading.
TEST_F(AcquireStepsTest, ErrorsGiveTheirStatus) {
    const struct {
        const char* input;
        int status;
        const char* says;
    } cases[] = {
        {"sane:", 1, "no device"},
        {"sane:test:0,mode", 1, "KEY=VALUE"},
        {"sane:test:0,=Gray", 1, "KEY=VALUE"},
        {"sane:test:0,no-such-option=1", 1, "no-such-option"},
        {"sane:test:0,mode=Lineart", 1, "Gray"},
        {"sane:test:0,resolution=abc", 1, "number"},
        {"sane:test:0,resolution=99999", 1, "resolution"},
        {"sane:test:7", 2, "test:7"},
        {"sane:nosuchbackend:0", 2, "nosuchbackend"},
        {"sane:test:0,read-return-value=SANE_STATUS_JAMMED", 2, "scan failed"},
    };
    for (const auto& c : cases) {
        const CliRun r = runCli({c.input, "--info"});
        EXPECT_EQ(r.status, c.status) << c.input << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.input << ": " << r.err;
        // A failure prints nothing on standard output, not even a partial --info line.
        EXPECT_TRUE(r.out.empty()) << c.input;
    }
}

}  // namespace
