/*
 * Loads a DICOM file into memory, turns it into listing and picture data, and writes both to a
 * scratch folder. convertDicomFile reads the file through readDicomFile, hands it to ParseDICOM,
 * then optionally swaps 16-bit bytes and scales to 8 bits. dicomScratchDir picks the program
 * folder or a private per-user cache folder, testing that each can be written.
 * writeDicomScratchFiles then writes the listing and picture, each through a temporary file
 * renamed into place.
 */
#include "dicom/DicomReader.h"

#include "dicom/DicomParser.h"
#include "dicom/GreyPicture.h"
#include "core/ImageError.h"
#include "dicom/PixelScale.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vtl {
namespace {

// Reads errno, so it must be called before any other call that can change it.
std::string errnoText() { return std::strerror(errno); }

// Owns one descriptor and closes it on scope exit, including when an exception is thrown.
// release() hands it over so a close error can be checked.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

// Appends a slash unless the string is empty or already ends in one.
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// Whether we can create a file in dir: the only sure test, since permission
// bits say nothing about read-only mounts or a process running as root.
bool canCreateFilesIn(const std::string& dir) {
    // Probes by creating and deleting a uniquely named temporary file.
    if (dir.empty()) return false;
    std::string probe = withSlash(dir) + ".vistranel-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// Absolute XDG_CACHE_HOME, else HOME/.cache, else the password entry's home directory plus
// /.cache. Empty when none of them gives an absolute path.
std::string userCacheDir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // Relative values are invalid in the XDG rules and are ignored.
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return {};
    return std::string(home) + "/.cache";
}

}  // namespace

std::vector<std::uint8_t> readDicomFile(const std::string& path) {
    // Non-blocking open: a FIFO named like a DICOM file would otherwise block here.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // The open, a failed fstat or a non-regular file all throw before any data is read.
    if (fd.get() < 0) throw ImageError("cannot open " + path + ": " + errnoText());
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw ImageError("cannot read " + path + ": " + errnoText());
    if (!S_ISREG(st.st_mode)) throw ImageError("cannot read " + path + ": not a regular file");
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    if (static_cast<std::uint64_t>(st.st_size) > kMaxDicomFileBytes)
        throw ImageError("cannot read " + path + ": the file is larger than " +
                         std::to_string(kMaxDicomFileBytes >> 30) + " GiB");
    // Reads at most the size fstat reported. A file that grows meanwhile is cut at that size, and
    // one that shrinks returns what was read.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd.get(), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ImageError("cannot read " + path + ": " + errnoText());
        if (n == 0) break;  // the file shrank while we read it
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    return data;
}

// Returns the folder with a trailing slash, or throws ImageError when no candidate can be written.
std::string dicomScratchDir(const std::string& programDir) {
    if (canCreateFilesIn(programDir)) return withSlash(programDir);
    const std::string cacheBase = userCacheDir();
    if (!cacheBase.empty()) {
        const std::string cache = cacheBase + "/vistranel";
        std::error_code ec;
        // Errors from create_directories are ignored. The probe below decides.
        std::filesystem::create_directories(cacheBase, ec);
        // The listing names the patient: the folder is the user's alone, also
        // when an earlier version made it open to others.
        if (::mkdir(cache.c_str(), 0700) != 0 && errno == EEXIST) ::chmod(cache.c_str(), 0700);
        if (canCreateFilesIn(cache)) return cache + "/";
    }
    throw ImageError("no folder to write the DICOM listing and picture: neither " +
                     (programDir.empty() ? std::string("the program folder") : programDir) + " nor " +
                     (cacheBase.empty() ? std::string("the user's cache folder") : cacheBase + "/vistranel") +
                     " can be written");
}

void convertDicomFile(const std::string& path, TDicomDataSet& ds, bool flip16, const DicomLimits& limits) {
    const std::vector<std::uint8_t> file = readDicomFile(path);
    try {
        ParseDICOM(file, ds, limits);
    } catch (const ImageError& e) {
        throw ImageError(path + ": " + e.what());
    }
    // The byte swap comes first, so the 8-bit scaling sees the swapped 16-bit values.
    if (flip16) SwapBytes16(ds);
    Scale16To8(ds);
}

void writeScratchFile(const std::string& path, std::span<const std::uint8_t> data) {
    const auto slash = path.find_last_of('/');
    // The temporary file goes in the target's own folder, so rename replaces the target in one
    // step. For example, "/x" gives "/", "x" gives ".", and "a/b/x" gives "a/b".
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    std::string tmp = dir + "/.vistranel-dicom-XXXXXX";
    Fd fd(::mkstemp(tmp.data()));
    if (fd.get() < 0) throw ImageError("cannot write " + path + ": " + errnoText());
    // Removes the temporary file and throws. A still-open descriptor is closed by Fd while the
    // exception unwinds.
    auto fail = [&](const std::string& why) {
        ::unlink(tmp.c_str());
        throw ImageError("cannot write " + path + ": " + why);
    };
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (n <= 0) fail(n < 0 ? errnoText() : std::string("short write"));
        done += static_cast<std::size_t>(n);
    }
    // mkstemp makes 0600, which the listing (patient name and IDs) and the
    // picture keep: they are readable by the user alone.
    if (::close(fd.release()) != 0) fail(errnoText());
    if (::rename(tmp.c_str(), path.c_str()) != 0) fail(errnoText());
}

// Always replaces the listing. Without a picture, an earlier picture file is removed (one already
// gone is fine) and the result is false. With a picture, the BMP is written and the result is
// true.
bool writeDicomScratchFiles(const TDicomDataSet& ds, const std::string& dir) {
    const std::string base = withSlash(dir);
    writeScratchFile(base + kDicomListingFile,
                     std::span(reinterpret_cast<const std::uint8_t*>(ds.listing.data()), ds.listing.size()));
    const std::string picture = base + kDicomPictureFile;
    if (!ds.hasPicture()) {
        if (::unlink(picture.c_str()) != 0 && errno != ENOENT)
            throw ImageError("cannot remove the earlier " + picture + ": " + errnoText());
        return false;
    }
    const std::vector<std::uint8_t> bmp = greyBmpFile(ds);
    writeScratchFile(picture, bmp);
    return true;
}

}  // namespace vtl
