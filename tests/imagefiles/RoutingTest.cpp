/*
 * Checks how a path's extension is chosen and routed to a read or write codec, and how TImageIO
 * saves and loads whole files. An extension the codec table does not know makes SaveToFile and
 * LoadFromFile return false. A writer that refuses the picture, a missing folder, a missing or
 * unreadable file, and an empty picture each throw ImageError. Each test works in its own scratch
 * folder, named after the running test.
 */
#include "imagefiles/Codec.h"
#include "core/ImageError.h"
#include "imagefiles/ImageIO.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace vtl;
namespace fs = std::filesystem;

namespace {

using vtl::test::slurp;

// Gives dir/name under VTL_TEST_TMP/routing/<test name> and creates the folders on the way.
fs::path scratch(const std::string& name) {
    fs::path dir = fs::path(VTL_TEST_TMP) / "routing" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
    fs::remove(dir / name);  // a rerun starts from nothing
    return dir / name;
}

// Writes three bytes per pixel for each row. Byte 4 of row 1 is 4 * 11 + 1 * 3 = 47.
TImageBuffer smallPicture(int w = 5, int h = 4) {
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) img.scanline(y)[x] = static_cast<std::uint8_t>(x * 11 + y * 3);
    return img;
}

}  // namespace

// Dots in folder names are ignored, so "/a.b/noext" has no extension. "dir/.hidden" gives
// ".hidden", and a trailing dot gives ".".
TEST(Routing, ExtensionIsFromTheLastDotOfTheLastPathElementLowerCased) {
    struct Case { const char* path; const char* ext; };
    for (const Case c : {Case{"Photo.JPG", ".jpg"}, Case{"/a.b/scan.DICOM", ".dicom"}, Case{"/a.b/noext", ""},
                         Case{"archive.tar.GZ", ".gz"}, Case{"dir/.hidden", ".hidden"}, Case{"trailing.", "."}}) {
        EXPECT_EQ(lowerExtension(c.path), c.ext) << c.path;
    }
}

TEST(Routing, EveryTableExtensionReachesItsCodec) {
    // Read side and write side each check their own list.
    for (const char* ext : {".jpg", ".jpeg", ".jpe", ".jp2", ".j2k", ".jpc", ".j2c", ".png", ".tif", ".tiff", ".fax",
                            ".g3n", ".g3f", ".pcx", ".gif", ".bmp", ".dib", ".rle", ".cur", ".ico", ".tga", ".targa",
                            ".vda", ".icb", ".vst", ".win", ".pix", ".pxm", ".ppm", ".pgm", ".pbm"})
        EXPECT_NE(codecForRead(ext), nullptr) << ext;
    // The write list has no .cur or .pix. The next loop expects both of them to have no writer.
    for (const char* ext : {".jpg", ".jpeg", ".jpe", ".jp2", ".j2k", ".jpc", ".j2c", ".png", ".tif", ".tiff", ".fax",
                            ".g3f", ".g3n", ".pcx", ".gif", ".bmp", ".dib", ".rle", ".ico", ".tga", ".targa", ".vda",
                            ".icb", ".vst", ".win", ".pxm", ".ppm", ".pgm", ".pbm"})
        EXPECT_NE(codecForWrite(ext), nullptr) << ext;
    // Read only, or no codec at all.
    for (const char* ext : {".cur", ".pix", ".wmf", ".emf", ".avi", ".dicom", ".xyz", ""})
        EXPECT_EQ(codecForWrite(ext), nullptr) << ext;
    // .wmf and .emf are not tested for reading here, but the next test expects them to count as
    // known picture files.
    for (const char* ext : {".avi", ".dicom", ".xyz", ""}) EXPECT_EQ(codecForRead(ext), nullptr) << ext;
}

TEST(Routing, KnownPictureFilesAreTheFourteenRegisteredFormats) {
    for (const char* name : {"a.TIF", "b.fax", "c.G3N", "d.gif", "e.jpe", "f.pcx", "g.rle", "h.ico", "i.cur", "j.png",
                             "k.wmf", "l.emf", "m.targa", "n.pix", "o.pxm", "p.jp2", "q.J2C"})
        EXPECT_TRUE(isKnownPictureFile(name)) << name;
    // "x.jpgx" shows that the extension must match in full, not by prefix.
    for (const char* name : {"scan.dicom", "movie.avi", "notes.txt", "noext", "x.", "x.jpgx"})
        EXPECT_FALSE(isKnownPictureFile(name)) << name;
}

TEST(Routing, UnknownExtensionsReadAndWriteNothing) {
    const fs::path p = scratch("picture.xyz");
    TImageIO io;
    TImageBuffer img = smallPicture();
    // An unknown extension gives a false return, not an error, and no file is created.
    EXPECT_FALSE(io.SaveToFile(p.string(), img));
    EXPECT_FALSE(fs::exists(p));
    std::ofstream(p) << "data";
    TImageBuffer untouched = smallPicture(2, 2);
    // The failed load leaves the buffer as it was, still 2 pixels wide.
    EXPECT_FALSE(io.LoadFromFile(p.string(), untouched));
    EXPECT_EQ(untouched.width(), 2);
}

TEST(Routing, AFailedSaveLeavesTheExistingFileIntact) {
    const fs::path p = scratch("keep.ico");
    std::ofstream(p, std::ios::binary) << "the old file";
    TImageIO io;
    // An icon cannot hold more than 256 x 256 pixels: the writer refuses.
    EXPECT_THROW(io.SaveToFile(p.string(), smallPicture(300, 10)), ImageError);
    EXPECT_EQ(slurp(p), "the old file");
    // No temporary is left beside it.
    int files = 0;
    // Only regular files are counted, so the old file should be the only one left.
    for (const auto& e : fs::directory_iterator(p.parent_path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(Routing, SaveReplacesTheFileAndKeepsItsPermissions) {
    const fs::path p = scratch("replace.bmp");
    std::ofstream(p, std::ios::binary) << "old";
    ::chmod(p.c_str(), 0640);
    TImageIO io;
    ASSERT_TRUE(io.SaveToFile(p.string(), smallPicture()));
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The mode 0640 set before the save must survive the replacement.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    TImageBuffer back;
    ASSERT_TRUE(io.LoadFromFile(p.string(), back));
    // The bytes read back must equal the picture that was saved.
    EXPECT_TRUE(back.samePixels(smallPicture()));
}

TEST(Routing, WritingIntoAMissingFolderFailsClearly) {
    const fs::path p = scratch("x") / "no" / "such" / "dir.bmp";
    TImageIO io;
    try {
        io.SaveToFile(p.string(), smallPicture());
        FAIL() << "expected an error";
    } catch (const ImageError& e) {
        // The error message must name the path that could not be written.
        EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos);
    }
}

TEST(Routing, ReadingAMissingOrUnreadableFileFailsClearly) {
    TImageIO io;
    TImageBuffer img;
    // Unlike an unknown extension, a missing file is an ImageError, and so is a folder given as
    // the file.
    EXPECT_THROW(io.LoadFromFile(scratch("absent.bmp").string(), img), ImageError);
    const fs::path d = scratch("folder.bmp");
    fs::create_directories(d);
    EXPECT_THROW(io.LoadFromFile(d.string(), img), ImageError);
}

TEST(Routing, EmptyPictureIsNotWritten) {
    TImageIO io;
    // A default-constructed TImageBuffer counts as empty and is refused.
    EXPECT_THROW(io.SaveToFile(scratch("empty.bmp").string(), TImageBuffer()), ImageError);
}
