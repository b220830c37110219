// Saving never loses the file that was there: links, owner, mode and the old
// contents survive a save, and a failed one leaves everything as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "core/ImageError.h"
#include "imagefiles/ImageIO.h"
#include "imagefiles/LzwSlots.h"
#include "TestFiles.h"

namespace fs = std::filesystem;
using vtl::Bytes;

namespace {

using vtl::test::slurp;
using vtl::test::spit;

// Every scratch folder of these tests is made under the safe-save group, one per test name.
fs::path freshDir(const std::string& name) { return vtl::test::freshDir("safe-save", name); }

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Only the target (and what the test made) is left: no scratch files.
std::size_t entries(const fs::path& dir) {
    std::size_t n = 0;
    // Counts every entry alike, whether file, link or folder.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

// Runs `save` in a child whose files may not grow beyond `limit` bytes (a disk
// that fills up mid-write); returns what the child reported: 0 refused with an
// error, 1 claimed success, 2 anything else.
// With `killed`, the child is not told but killed (SIGXFSZ) at the write that
// goes past the limit: a program ended in the middle of a save.
int saveWithFileSizeLimit(rlim_t limit, const std::function<void()>& save, bool killed = false) {
    // The limit is set only in the forked child, so the test process itself keeps writing freely.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Ignoring SIGXFSZ turns a write past the limit into an error the saver can report. The
        // default action kills the process instead.
        std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
        // The soft and hard limits are both set, so the child cannot raise its limit again.
        const rlimit lim{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        try {
            save();
            ::_exit(1);
        } catch (const vtl::ImageError&) {
            ::_exit(0);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 3 means the child did not exit normally, as when SIGXFSZ has killed it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

}  // namespace

TEST(SafeSave, SymbolicLinkStaysALinkAndItsTargetGetsTheContents) {
    const fs::path dir = freshDir("symlink");
    fs::create_directories(dir / "real");
    spit(dir / "real/picture.bmp", "old");
    fs::create_symlink("real/picture.bmp", dir / "link.bmp");
    // Saving through the link must write the file the link points to.
    vtl::writeFileAtomically((dir / "link.bmp").string(), bytesOf("new"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.bmp"));
    EXPECT_EQ(slurp(dir / "real/picture.bmp"), "new");
    // One entry means no scratch file was left beside the target.
    EXPECT_EQ(entries(dir / "real"), 1u);
}

TEST(SafeSave, HardLinksKeepSharingTheFile) {
    const fs::path dir = freshDir("hardlink");
    spit(dir / "a.bmp", "old contents");
    fs::create_hard_link(dir / "a.bmp", dir / "b.bmp");
    vtl::writeFileAtomically((dir / "a.bmp").string(), bytesOf("new"));
    EXPECT_EQ(slurp(dir / "a.bmp"), "new");
    EXPECT_EQ(slurp(dir / "b.bmp"), "new");
    // A link count of 2 shows that a.bmp and b.bmp are still one file.
    EXPECT_EQ(fs::hard_link_count(dir / "a.bmp"), 2u);
    EXPECT_EQ(entries(dir), 2u);
}

TEST(SafeSave, ModeKeptWithoutSetIdBitsAndNewFilesFollowTheUmask) {
    const fs::path dir = freshDir("mode");
    const fs::path old = dir / "old.bmp";
    spit(old, "x");
    // Sets the set-user-ID and set-group-ID bits on top of 0750.
    ASSERT_EQ(::chmod(old.c_str(), 06750), 0);
    vtl::writeFileAtomically(old.string(), bytesOf("y"));
    struct stat st {};
    ASSERT_EQ(::stat(old.c_str(), &st), 0);
    // Both set-ID bits are dropped, so 06750 becomes 0750.
    EXPECT_EQ(st.st_mode & 07777, 0750u);

    const mode_t before = ::umask(027);
    vtl::writeFileAtomically((dir / "new.bmp").string(), bytesOf("z"));
    ::umask(before);
    ASSERT_EQ(::stat((dir / "new.bmp").c_str(), &st), 0);
    // A new file gets 0666 less the umask: 0666 & ~027 = 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SafeSave, OwnerAndGroupKept) {
    // Only root can give a file another owner, so other runs skip this test.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
    const fs::path dir = freshDir("owner");
    const fs::path p = dir / "p.bmp";
    spit(p, "x");
    ASSERT_EQ(::chown(p.c_str(), 4321, 4322), 0);
    vtl::writeFileAtomically(p.string(), bytesOf("y"));
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(slurp(p), "y");
}

TEST(SafeSave, DiskFillingUpMidWriteKeepsTheOldFileAndItsLinks) {
    const std::string old(50, 'o');
    const Bytes big(4000, 'n');
    struct Case {
        const char* name;
        bool hardLink;
    };
    // The two cases, named after the way each save is expected to go, differ only in an extra hard
    // link.
    for (const Case c : {Case{"replaced by rename", false}, Case{"written in place", true}}) {
        const fs::path dir = freshDir(std::string("full-") + (c.hardLink ? "inplace" : "rename"));
        const fs::path p = dir / "p.bmp";
        spit(p, old);
        if (c.hardLink) fs::create_hard_link(p, dir / "other.bmp");
        // Saving 4000 bytes against a 1000-byte limit must fail with ImageError, which the child
        // reports as 0. The 50-byte old file was written by the parent, outside the limit.
        EXPECT_EQ(saveWithFileSizeLimit(1000, [&] { vtl::writeFileAtomically(p.string(), big); }), 0) << c.name;
        EXPECT_EQ(slurp(p), old) << c.name;
        if (c.hardLink) {
            EXPECT_EQ(fs::hard_link_count(p), 2u) << c.name;
        }
        // With the hard link the folder holds two names. Any further entry is a leftover.
        EXPECT_EQ(entries(dir), c.hardLink ? 2u : 1u) << c.name << ": a scratch file was left";
    }
}

TEST(SafeSave, ReadOnlyFolderIsAnErrorAndTheFileStays) {
    // A private read-only mount (where the machine allows one): permission
    // bits would not stop a test running as root.
    const fs::path dir = freshDir("readonly");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A new mount namespace with / made recursively private keeps the tmpfs mount out of the
        // parent's view of dir. Exit code 77 tells the parent that this cannot be done on this
        // machine.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(77);
        spit(dir / "p.bmp", "old");
        // The folder becomes read-only only after the old file has been written into it.
        if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) ::_exit(77);
        bool refused = false;
        try {
            vtl::writeFileAtomically((dir / "p.bmp").string(), bytesOf("new"));
        } catch (const vtl::ImageError&) {
            refused = true;
        }
        ::_exit(refused && slurp(dir / "p.bmp") == "old" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 77 means the private mount could not be made, so the test is skipped rather than failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mounts here";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SafeSave, ProgramKilledMidWriteLeavesTheOldFile) {
    const fs::path dir = freshDir("killed");
    const fs::path p = dir / "p.bmp";
    spit(p, "old contents");
    // With killed set, the child dies at the write that passes 1000 bytes instead of getting an
    // error.
    const int status = saveWithFileSizeLimit(1000, [&] { vtl::writeFileAtomically(p.string(), Bytes(4000, 'n')); }, true);
    EXPECT_EQ(status, 3) << "the child was to die in the middle of its write";
    EXPECT_EQ(slurp(p), "old contents");
}

TEST(SafeSave, MissingFolderIsAnErrorAndNothingIsMade) {
    const fs::path dir = freshDir("missing");
    EXPECT_THROW(vtl::writeFileAtomically((dir / "gone/p.bmp").string(), bytesOf("x")), vtl::ImageError);
    // The save must not create the missing folder.
    EXPECT_FALSE(fs::exists(dir / "gone"));
}

TEST(SafeSave, FifoNamedLikeAPictureIsRefusedWithoutBlocking) {
    const fs::path dir = freshDir("fifo");
    const fs::path fifo = dir / "pipe.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody writes to it: a blocking open would wait forever.
    EXPECT_THROW(vtl::readWholeFile(fifo.string()), vtl::ImageError);
    EXPECT_THROW(vtl::writeFileAtomically(fifo.string(), bytesOf("x")), vtl::ImageError);
    // The fifo is neither replaced nor removed.
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

namespace {

// Noise: its files are megabytes in every format, so a writer hands the file
// to the disk several times before it ends.
vtl::TImageBuffer noise(int w, int h) {
    // The fixed seed 7 makes every run write the same bytes. 1600 x 1400 pixels give 6,720,000
    // sample bytes.
    vtl::TImageBuffer img(w, h);
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i) img.scanline(y)[i] = static_cast<std::uint8_t>(rng());
    return img;
}

struct Format {
    const char* ext;
    // Only the .tif entries set this. The other entries keep None.
    vtl::TiffCompression tiff = vtl::TiffCompression::None;
};
// TIFF appears three times: uncompressed, LZW and Deflate.
const Format kStreamedFormats[] = {{".ppm"}, {".pgm"}, {".bmp"}, {".tga"}, {".pcx"}, {".tif"},
                                   {".tif", vtl::TiffCompression::Lzw}, {".tif", vtl::TiffCompression::Deflate},
                                   {".jpg"}, {".png"}};

}  // namespace

TEST(SafeSave, FilesWrittenStraightToDiskEqualTheFilesMadeInMemory) {
    vtl::installLzwCoders();
    const vtl::TImageBuffer img = noise(1600, 1400);
    const fs::path dir = freshDir("streamed");
    for (const Format& f : kStreamedFormats) {
        vtl::TImageIO io;
        io.params.tiffCompression = f.tiff;
        const fs::path p = dir / (std::string("p") + f.ext);
        ASSERT_TRUE(io.SaveToFile(p.string(), img)) << f.ext;
        const vtl::CodecEntry& codec = *vtl::codecForWrite(f.ext);
        const Bytes inMemory = vtl::encodeToBytes(codec, img, io.params, f.ext);
        // 5u << 18 is 1,310,720 bytes.
        EXPECT_GT(inMemory.size(), 5u << 18) << f.ext << ": too small to reach the disk in pieces";
        // The file on disk must equal the encoder's in-memory bytes.
        EXPECT_TRUE(vtl::readWholeFile(p.string()) == inMemory) << f.ext << " (TIFF " << int(f.tiff) << ")";
        // After bytes already in the vector: the file's own offsets still count from its start.
        Bytes after = {1, 2, 3};
        vtl::MemorySink sink(after);
        codec.write(img, io.params, f.ext, sink, {});
        // Only the bytes after the three the vector already held must equal the in-memory file.
        EXPECT_TRUE(Bytes(after.begin() + 3, after.end()) == inMemory) << f.ext;
    }
}

TEST(SafeSave, DiskFillingUpWhileTheFileIsWrittenKeepsTheOldOne) {
    vtl::installLzwCoders();
    const vtl::TImageBuffer img = noise(1600, 1400);
    for (const Format& f : kStreamedFormats) {
        const fs::path dir = freshDir("streamed-full");
        const fs::path p = dir / (std::string("p") + f.ext);
        spit(p, "old contents");
        vtl::TImageIO io;
        io.params.tiffCompression = f.tiff;
        // The 512 << 10 = 524,288-byte limit is below the 1,310,720 bytes required above, so every
        // save runs out of room part way and must throw ImageError.
        EXPECT_EQ(saveWithFileSizeLimit(512 << 10, [&] { io.SaveToFile(p.string(), img); }), 0) << f.ext;
        EXPECT_EQ(slurp(p), "old contents") << f.ext;
        // One entry means the old file, with no scratch file left.
        EXPECT_EQ(entries(dir), 1u) << f.ext << ": a scratch file was left";
    }
}

TEST(SafeSave, AWriterThatGivesUpHalfWayLeavesTheOldFile) {
    const fs::path dir = freshDir("gives-up");
    const fs::path p = dir / "p.bmp";
    spit(p, "old contents");
    try {
        // The callback gets the sink and writes straight into it.
        vtl::writeFileAtomically(p.string(), [](vtl::ByteSink& sink) {
            sink.append(Bytes(3u << 20, 'n'));  // on disk already
            throw vtl::ImageError("BMP: the encoder gave up");
        });
        ADD_FAILURE() << "the writer's error was swallowed";
    } catch (const vtl::ImageError& e) {
        // The writer's own error comes out unchanged, not replaced by another message.
        EXPECT_STREQ(e.what(), "BMP: the encoder gave up");
    }
    EXPECT_EQ(slurp(p), "old contents");
    EXPECT_EQ(entries(dir), 1u);
}
