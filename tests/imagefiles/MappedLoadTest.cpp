// Files too large for memory are read into the file-mapped store and leave
// memory behind the decoder: the pictures must come out as from memory, for
// readers that go front to back and for those that look back (TIFF's
// directory at the end, PNG's and JPEG's library buffers).
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "core/PixelStorage.h"
#include "imagefiles/ImageIO.h"
#include "imagefiles/LzwSlots.h"

namespace fs = std::filesystem;

TEST(MappedLoad, PicturesReadThroughTheMappedStoreEqualThoseReadFromMemory) {
    vtl::installLzwCoders();
    vtl::TImageBuffer img(700, 500);
    std::mt19937 rng(3);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < 3 * img.width(); ++x)
            img.scanline(y)[x] = static_cast<std::uint8_t>((x / 3 + y) % 251 + (rng() & 3));  // gradient and grain
    const fs::path dir = fs::path(VTL_TEST_TMP) / "mapped-load";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* ext : {".ppm", ".bmp", ".tif", ".png", ".jpg", ".tga", ".pcx"}) {
        const fs::path p = dir / (std::string("p") + ext);
        vtl::TImageIO io;
        ASSERT_TRUE(io.SaveToFile(p.string(), img));
        const vtl::Bytes file = vtl::readWholeFile(p.string());
        const vtl::TImageBuffer fromMemory = vtl::codecForRead(ext)->read(vtl::ByteView(file.data(), file.size()), {});
        int calls = 0;
        io.progress = [&](int) { ++calls; };
        vtl::PixelStorage::setThresholdOverride(4096);  // the file and the picture both mapped
        vtl::TImageBuffer mapped;
        io.LoadFromFile(p.string(), mapped);
        vtl::PixelStorage::setThresholdOverride(0);
        EXPECT_EQ(mapped.storageKind(), vtl::PixelStorage::Kind::Mapped) << ext;
        EXPECT_TRUE(mapped.samePixels(fromMemory)) << ext;
        EXPECT_GT(calls, 0) << ext << ": the progress no longer reaches the caller";
    }
}
