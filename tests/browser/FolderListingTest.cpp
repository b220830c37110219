/*
 * Checks listPictureFiles on real scratch folders: which entries it returns, that it returns full
 * paths joined to the folder, and that folders it cannot read give an empty list.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "BrowserTestSupport.h"
#include "browser/FolderListing.h"

using namespace vtl;

// Only a.JPG and b.gif count. An upper-case extension is accepted. A .txt file, a .dicom file, a
// name with no extension, a name starting with a dot and a directory ending in .png are all left
// out. The results are sorted because no order is promised.
TEST(FolderListing, ListsKnownPictureFilesOnly) {
    const auto dir = test::freshFolder("listing");
    for (const char* name : {"a.JPG", "b.gif", "notes.txt", ".hidden.png", "c.dicom", "noext"})
        test::writeBytes(dir / name, Bytes{1, 2, 3});
    std::filesystem::create_directory(dir / "folder.png");  // a folder named like a picture
    std::vector<std::string> got = listPictureFiles(dir.string());
    std::sort(got.begin(), got.end());
    const std::vector<std::string> want{(dir / "a.JPG").string(), (dir / "b.gif").string()};
    EXPECT_EQ(got, want);
    // A trailing delimiter does not double in the names.
    std::vector<std::string> slash = listPictureFiles(dir.string() + "/");
    std::sort(slash.begin(), slash.end());
    EXPECT_EQ(slash, want);
}

// An empty path, a folder that does not exist and a path to a plain file each give an empty list
// rather than a throw.
TEST(FolderListing, UnreadableFolderIsEmpty) {
    EXPECT_TRUE(listPictureFiles("").empty());
    EXPECT_TRUE(listPictureFiles((test::freshFolder("gone") / "missing").string()).empty());
    const auto dir = test::freshFolder("file-not-folder");
    test::writeBytes(dir / "x.png", Bytes{1});
    EXPECT_TRUE(listPictureFiles((dir / "x.png").string()).empty());
}
