/*
 * Tests the file side of the DICOM reader: choosing a scratch folder, writing the listing and the
 * grey bitmap into it, refusing unreadable inputs, and checking that the saved bitmap loads back
 * to the levels greyPicture gives. dicomScratchDir is driven through HOME and XDG_CACHE_HOME,
 * which EnvVar sets and restores around each case. convertDicomFile fills a TDicomDataSet from a
 * file built with DicomStream. writeDicomScratchFiles then writes text.txt and temp.bmp from that
 * data set and reports whether a picture was written.
 */
#include "dicom/DicomReader.h"
#include "DicomStream.h"
#include "dicom/GreyPicture.h"
#include "core/ImageError.h"
#include "imagefiles/ImageIO.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace vtl;
namespace fs = std::filesystem;

namespace {

using vtl::test::slurp;

// Wraps the shared helper with this suite's group name.
fs::path freshDir(const std::string& name) { return vtl::test::freshDir("dicom", name); }

// A fresh folder for one test, under the build tree's scratch folder.
std::string lastLine(const std::string& listing) {
    // Returns the last non-empty line. For "a\n12\n", the last character that is not a newline is
    // at index 3 and the newline before it is at index 1, so the result is substr(2, 2) = "12". A
    // text without newlines is returned whole, minus its trailing newlines.
    const auto end = listing.find_last_not_of('\n');
    const auto start = listing.find_last_of('\n', end);
    return listing.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Writes the bytes over p. The temporary stream closes before the caller reads the file.
void spit(const fs::path& p, const std::vector<std::uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Sets or clears an environment variable for the life of the object.
class EnvVar {
public:
    // Keeps any earlier value so the destructor can put it back. A null value unsets the variable.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // Restores the earlier state, unsetting the variable if it had no value before, so later cases
    // and tests see the environment unchanged.
    ~EnvVar() {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as string literals do.
    const char* name_;
    std::string old_;
    // Tells an unset variable apart from one that was set to an empty value.
    bool had_ = false;
};

}  // namespace

TEST(DicomScratchDir, ProgramFolderWhenWritableElseTheUserCache) {
    const fs::path base = freshDir("scratch");
    const fs::path program = base / "program";
    fs::create_directories(program);
    const fs::path xdg = base / "xdg";
    const fs::path home = base / "home";
    fs::create_directories(home);
    const std::string notAFolder = (base / "file").string();
    std::ofstream(notAFolder) << "x";

    struct Case {
        const char* name;
        std::string programDir;
        const char* xdgValue;  // nullptr: unset
        std::string expected;
    };
    const Case cases[] = {
        {"writable program folder", program.string() + "/", xdg.c_str(), program.string() + "/"},
        {"without trailing slash", program.string(), xdg.c_str(), program.string() + "/"},
        {"missing program folder", (base / "gone/").string(), xdg.c_str(), xdg.string() + "/vistranel/"},
        {"program path is a file", notAFolder, xdg.c_str(), xdg.string() + "/vistranel/"},
        {"no program folder", "", xdg.c_str(), xdg.string() + "/vistranel/"},
        {"no XDG_CACHE_HOME", (base / "gone/").string(), nullptr, home.string() + "/.cache/vistranel/"},
        {"relative XDG_CACHE_HOME is ignored", (base / "gone/").string(), "rel/cache",
         home.string() + "/.cache/vistranel/"},
    };
    // HOME stays the same for every case. Only XDG_CACHE_HOME changes per iteration, and it is
    // restored at the end of each one.
    EnvVar homeVar("HOME", home.c_str());
    for (const Case& c : cases) {
        EnvVar xdgVar("XDG_CACHE_HOME", c.xdgValue);
        // In every case the result ends with a slash, even for a program folder given without one.
        EXPECT_EQ(dicomScratchDir(c.programDir), c.expected) << c.name;
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.name;
        // The cache folder holds patient names: the user's alone.
        if (c.expected.find("/vistranel/") != std::string::npos) {
            // Cache folders must have mode 0700, with no access for group or others.
            EXPECT_EQ(fs::status(c.expected).permissions() & fs::perms::all, fs::perms::owner_all) << c.name;
        }
    }
    // Only the chosen folders were touched: no probe files left behind.
    EXPECT_TRUE(fs::is_empty(program));
}

TEST(DicomScratchDir, FailsClearlyWhenNothingIsWritable) {
    const fs::path base = freshDir("scratch-none");
    const std::string file = (base / "file").string();
    std::ofstream(file) << "x";
    EnvVar homeVar("HOME", file.c_str());  // ~/.cache cannot be made under a file
    EnvVar xdgVar("XDG_CACHE_HOME", nullptr);
    try {
        // The program folder is missing, XDG_CACHE_HOME is unset and HOME is a file, so no
        // candidate folder can be made.
        dicomScratchDir((base / "gone").string());
        ADD_FAILURE() << "no error";
    } catch (const ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("no folder to write the DICOM listing and picture"), std::string::npos) << e.what();
    }
}

TEST(DicomScratchFiles, ListingByteForByteAndThePictureOrNoStalePicture) {
    const fs::path dir = freshDir("files");
    TDicomDataSet ds;
    const fs::path input = dir / "in.dicom";
    spit(input, DicomStream().el(0x0008, 0x0060, "MR").picture(2, 2, 16, {}).samples16({0, 10, 20, 30}).b);
    convertDicomFile(input.string(), ds, false);
    ASSERT_TRUE(ds.hasPicture());
    // Returns true here because the data set has a picture.
    EXPECT_TRUE(writeDicomScratchFiles(ds, dir.string()));
    // text.txt holds exactly the listing string.
    EXPECT_EQ(slurp(dir / "text.txt"), ds.listing);
    for (const char* name : {"text.txt", "temp.bmp"})
        EXPECT_EQ(fs::status(dir / name).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << name;
    const auto bmp = greyBmpFile(ds);
    // temp.bmp holds exactly the bytes greyBmpFile makes from the same data set.
    EXPECT_EQ(slurp(dir / "temp.bmp"), std::string(bmp.begin(), bmp.end()));

    // A file without a picture: its listing, and no picture of the file before.
    spit(input, DicomStream().el(0x0008, 0x0060, "CT").picture(2, 2, 12, {}).b);
    convertDicomFile(input.string(), ds, false);
    // Returns false because there is no picture. The listing is still written, and the temp.bmp
    // from the earlier file is removed.
    EXPECT_FALSE(writeDicomScratchFiles(ds, dir.string()));
    EXPECT_EQ(slurp(dir / "text.txt"), ds.listing);
    EXPECT_EQ(lastLine(ds.listing), "12");
    EXPECT_FALSE(fs::exists(dir / "temp.bmp"));
    EXPECT_FALSE(writeDicomScratchFiles(ds, dir.string())) << "no earlier picture is fine too";
}

TEST(DicomScratchFiles, AFailedWriteLeavesNoTemporaryBehind) {
    const fs::path dir = freshDir("failed-write");
    // A folder named text.txt makes the write of the listing fail.
    fs::create_directories(dir / "text.txt");  // a folder where the file should go
    TDicomDataSet ds;
    ds.listing = "x\n";
    EXPECT_THROW(writeDicomScratchFiles(ds, dir.string()), ImageError);
    EXPECT_TRUE(fs::is_directory(dir / "text.txt"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    // Only that folder remains, so nothing written before the failure is left over.
    EXPECT_EQ(entries, 1u);
}

TEST(DicomFiles, UnreadableInputsAreRefusedWithTheirName) {
    const fs::path dir = freshDir("unreadable");
    TDicomDataSet ds;
    // A missing file and a folder are each refused with an ImageError that names the path.
    for (const fs::path& p : {dir / "missing.dicom", dir}) {
        try {
            convertDicomFile(p.string(), ds, false);
            ADD_FAILURE() << p;
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
        }
    }
}

TEST(DicomScratchFiles, TheDocumentLoadsExactlyTheLevelsTheCommandLineToolShows) {
    const fs::path dir = freshDir("roundtrip");
    // 17 x 16: odd rows exercise the bitmap's row padding; samples span all 256 levels.
    DicomStream s;
    s.str("DICM").picture(16, 17, 16, {});
    // The 272 samples of i x 241 rise from 0 to 65311, which stays within 16 bits. After
    // stretching, the first sample is 0 and the last is 255.
    for (std::uint32_t i = 0; i < 16 * 17; ++i) s.u16(std::uint16_t(i * 241));
    const fs::path input = dir / "ramp.dicom";
    spit(input, s.b);
    TDicomDataSet ds;
    convertDicomFile(input.string(), ds, false);
    ASSERT_TRUE(writeDicomScratchFiles(ds, dir.string()));

    TImageBuffer loaded;
    ASSERT_TRUE(TImageIO().LoadFromFile((dir / "temp.bmp").string(), loaded));
    const TImageBuffer expected = greyPicture(ds);
    ASSERT_EQ(loaded.format(), PixelFormat::Rgb24);
    ASSERT_EQ(loaded.width(), 17);
    ASSERT_EQ(loaded.height(), 16);
    for (int y = 0; y < 16; ++y)
        ASSERT_EQ(std::memcmp(loaded.scanline(y), expected.scanline(y), 17 * 3), 0) << "row " << y;
    // The last pixel of the last row holds the largest sample and is shown white.
    EXPECT_EQ(expected.scanline(15)[3 * 16], 255);
    EXPECT_EQ(expected.scanline(0)[0], 0);
}
