#include "core/ImageBuffer.h"
#include "core/ImageError.h"
#include "core/Progress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vtl;

TEST(ImageBuffer, RowsArePaddedToFourBytesAndStoredBottomUp) {
    struct Case { int w; PixelFormat f; std::size_t row; };
    for (const Case c : {Case{1, PixelFormat::Rgb24, 4}, Case{3, PixelFormat::Rgb24, 12}, Case{5, PixelFormat::Rgb24, 16},
                         Case{1, PixelFormat::Bw1, 4}, Case{32, PixelFormat::Bw1, 4}, Case{33, PixelFormat::Bw1, 8},
                         Case{5, PixelFormat::Gray8, 8}}) {
        TImageBuffer img(c.w, 3, c.f);
        EXPECT_EQ(img.rowBytes(), c.row) << c.w;
        EXPECT_EQ(img.byteSize(), c.row * 3);
        // Row 0 (the top) is the last stored row.
        EXPECT_EQ(img.scanline(0), img.bits() + 2 * c.row);
        EXPECT_EQ(img.scanline(2), img.bits());
    }
}

TEST(ImageBuffer, OneBitPicturesKeepTheLeftmostPixelInTheHighBit) {
    TImageBuffer img(10, 2, PixelFormat::Bw1);
    img.setBit(0, 1, true);
    img.setBit(9, 1, true);
    EXPECT_EQ(img.scanline(1)[0], 0x80);
    EXPECT_EQ(img.scanline(1)[1], 0x40);
    EXPECT_TRUE(img.bit(9, 1));
    EXPECT_FALSE(img.bit(8, 1));
    img.setBit(0, 1, false);
    EXPECT_EQ(img.scanline(1)[0], 0x00);
}

TEST(ImageBuffer, AlphaIsMadeOnFirstUseOpaqueAndTravelsWithCopies) {
    TImageBuffer img(4, 3);
    EXPECT_FALSE(img.hasAlpha());
    TImageBuffer& a = img.alpha();
    EXPECT_EQ(a.format(), PixelFormat::Gray8);
    EXPECT_EQ(a.scanline(2)[3], 255);
    a.scanline(1)[1] = 7;
    TImageBuffer copy = img;
    ASSERT_TRUE(copy.hasAlpha());
    EXPECT_EQ(copy.alphaChannel()->scanline(1)[1], 7);
    EXPECT_TRUE(copy.samePixels(img));
}

TEST(ImageBuffer, StorageSwitchesToAFileMappingAboveTheThreshold) {
    PixelStorage::setThresholdOverride(1000);
    TImageBuffer small(10, 10);   // 320 bytes
    TImageBuffer large(100, 100); // 30000 bytes
    PixelStorage::setThresholdOverride(0);
    EXPECT_EQ(small.storageKind(), PixelStorage::Kind::Heap);
    EXPECT_EQ(large.storageKind(), PixelStorage::Kind::Mapped);
    // A mapping reads as zeros and is writable over its whole length.
    EXPECT_EQ(large.scanline(99)[299], 0);
    large.scanline(0)[0] = 1;
    large.scanline(99)[299] = 2;
    TImageBuffer copy = large;
    EXPECT_EQ(copy.scanline(99)[299], 2);
}

TEST(ImageBuffer, FullTemporaryFolderIsAnErrorNotACrash) {
    // A 1 MiB temporary folder of our own (a private mount, where that is
    // allowed) and a 12 MB picture in a file mapping: the allocation must
    // fail with a message; a sparse file would let the first writes die of
    // SIGBUS. The child reports: 0 refused with the message, 1 allocated,
    // 2 other error, 77 no private mount here.
    const std::string dir = std::string(VTL_TEST_TMP) + "/full-tmp";
    std::filesystem::create_directories(dir);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(77);
        ::setenv("TMPDIR", dir.c_str(), 1);
        PixelStorage::setThresholdOverride(1);
        try {
            TImageBuffer big(2000, 2000);
            for (int y = 0; y < big.height(); ++y) std::memset(big.scanline(y), 7, 6000);
            ::_exit(1);
        } catch (const ImageError& e) {
            ::_exit(std::strstr(e.what(), "not enough disk space") ? 0 : 2);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mounts here";
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ImageBuffer, ThresholdIsHalfTheAvailableMemoryOrAFallbackOrTheSetting) {
    ::unsetenv("VTL_MAP_ABOVE_MIB");
    const std::size_t system = PixelStorage::threshold();
    EXPECT_GE(system, std::size_t{1} << 20);
    ::setenv("VTL_MAP_ABOVE_MIB", "3", 1);
    EXPECT_EQ(PixelStorage::threshold(), std::size_t{3} << 20);
    for (const char* ignored : {"", "0", "3x", "-1", "99999999999999999999999"}) {
        ::setenv("VTL_MAP_ABOVE_MIB", ignored, 1);
        EXPECT_EQ(PixelStorage::threshold(), system) << '"' << ignored << '"';
    }
    ::unsetenv("VTL_MAP_ABOVE_MIB");
}

TEST(ImageBuffer, PagesLeavingMemoryKeepTheirContents) {
    // Mapped pages come back from the file; heap pages are never dropped,
    // since their contents would be lost.
    for (const std::size_t threshold : {std::size_t{1}, std::size_t{1} << 30}) {
        PixelStorage::setThresholdOverride(threshold);
        PixelStorage s(3u << 20);
        PixelStorage::setThresholdOverride(0);
        for (std::size_t i = 0; i < s.size(); ++i) s.data()[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
        s.dropResident(0, s.size() / 2);
        s.dropResident(12345, s.size());  // ragged ends
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < s.size(); ++i) wrong += s.data()[i] != static_cast<std::uint8_t>(i * 7 + (i >> 12));
        EXPECT_EQ(wrong, 0u) << (s.kind() == PixelStorage::Kind::Mapped ? "mapped" : "heap");
    }
}

TEST(ImageBuffer, RefusesNegativeAndAbsurdSizes) {
    EXPECT_THROW(TImageBuffer(-1, 5), ImageError);
    EXPECT_THROW(TImageBuffer(5, -1), ImageError);
    EXPECT_THROW(TImageBuffer(2000000, 2000000), ImageError);
    TImageBuffer empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.format(), PixelFormat::Rgb24);
}

TEST(Progress, DefaultFormula) {
    // trunc((row - first + 1) * (100 / (rows - 1 + 0.5)))
    EXPECT_EQ(progressPercent(0, 0, 10), 10);   // 1 * 100/9.5 = 10.5
    EXPECT_EQ(progressPercent(9, 0, 10), 105);  // the formula overshoots on the last row
    EXPECT_EQ(progressPercent(4, 0, 1), 1000);
    EXPECT_EQ(progressPercent(0, 0, 201), 0);
}
