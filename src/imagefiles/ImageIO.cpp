#include "imagefiles/ImageIO.h"

#include "core/ImageError.h"
#include "core/PixelStorage.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vtl {
namespace {

std::string errnoText() { return std::strerror(errno); }

// Picture files beyond this are refused before reading: no supported format
// needs more, and it stops a stray multi-gigabyte file from filling memory.
constexpr std::uint64_t kMaxFileBytes = 8ull << 30;

// The kernel's own limit on a chain of symbolic links.
constexpr int kMaxSymlinkHops = 40;

}  // namespace

namespace {

// Reads a regular file whole into the buffer that makeBuffer(size) gives;
// returns the number of bytes read (fewer when the file shrank meanwhile).
template <class Buffer, class Make>
std::size_t readWholeInto(const std::string& path, Buffer& data, Make makeBuffer) {
    // Non-blocking open: a FIFO or a device named like a picture would otherwise
    // block here until some other program writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw ImageError("cannot open " + path + ": " + errnoText());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ImageError("cannot read " + path + ": not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        throw ImageError("cannot read " + path + ": file too large");
    }
    try {
        data = makeBuffer(static_cast<std::size_t>(st.st_size));
    } catch (...) {
        ::close(fd);
        throw;
    }
    std::size_t done = 0;
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    while (done < size) {
        const ssize_t n = ::read(fd, data.data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string e = errnoText();
            ::close(fd);
            throw ImageError("cannot read " + path + ": " + e);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done;
}

}  // namespace

Bytes readWholeFile(const std::string& path) {
    Bytes data;
    const std::size_t n = readWholeInto(path, data, [](std::size_t size) { return Bytes(size); });
    data.resize(n);
    return data;
}

namespace {

// A name for a temporary beside the target; created with O_EXCL, so a clash
// only costs another try.
std::string scratchName(const std::string& dir) {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08x%04x", seed ^ static_cast<unsigned>(::getpid()), counter++ & 0xffffu);
    return dir + "/.vistranel-save-" + buf;
}

// Opens a new temporary for writing. `mode` goes through the process's umask,
// which the kernel applies: reading the umask would mean changing it, and that
// races with every other thread creating files.
int createScratch(const std::string& dir, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        name = scratchName(dir);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// The file a save really replaces: a symbolic link is followed so that the
// link stays a link and the file it names gets the picture.
std::string resolveLinks(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < kMaxSymlinkHops; ++hops) {
        struct stat ls {};
        if (::lstat(p.c_str(), &ls) != 0 || !S_ISLNK(ls.st_mode)) return p;
        std::string to(4096, '\0');
        const ssize_t n = ::readlink(p.c_str(), to.data(), to.size());
        if (n < 0) throw ImageError("cannot write " + path + ": " + errnoText());
        to.resize(static_cast<std::size_t>(n));
        p = to.front() == '/' ? to : folderOf(p) + "/" + to;
    }
    throw ImageError("cannot write " + path + ": too many levels of symbolic links");
}

// The rename is only durable once the folder's entry is on disk.
void syncFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// For a file we cannot replace by a new one without losing something (its
// other hard links, or an owner we may not give a new file): overwrite it in
// place, with a copy of the old contents beside it until the new ones are on
// disk, so that a failure puts the old contents back.
void overwriteInPlace(const std::string& shown, const std::string& target, const struct stat& st, const Bytes& data) {
    const std::string dir = folderOf(target);
    const Bytes old = readWholeFile(target);
    std::string backup;
    const int bfd = createScratch(dir, 0600, backup);
    if (bfd < 0) throw ImageError("cannot write " + shown + ": " + errnoText());
    if (!writeAll(bfd, old.data(), old.size()) || ::fsync(bfd) != 0) {
        const std::string e = errnoText();
        ::close(bfd);
        ::unlink(backup.c_str());
        throw ImageError("cannot write " + shown + ": " + e);
    }
    ::close(bfd);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        const std::string e = errnoText();
        ::unlink(backup.c_str());
        throw ImageError("cannot write " + shown + ": " + e);
    }
    // Reserve the room first, so that a full disk is found before a byte of
    // the old picture is overwritten (file systems without it just write).
    if (data.size() > static_cast<std::size_t>(st.st_size)) {
        const int r = ::posix_fallocate(fd, 0, static_cast<off_t>(data.size()));
        if (r != 0 && r != EOPNOTSUPP && r != EINVAL) {
            ::close(fd);
            ::unlink(backup.c_str());
            throw ImageError("cannot write " + shown + ": " + std::strerror(r));
        }
    }
    const bool ok = writeAll(fd, data.data(), data.size()) &&
                    ::ftruncate(fd, static_cast<off_t>(data.size())) == 0 && ::fsync(fd) == 0;
    if (ok) {
        ::close(fd);
        ::unlink(backup.c_str());
        return;
    }
    const std::string e = errnoText();
    const bool restored = ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, old.data(), old.size()) &&
                          ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (restored) {
        ::unlink(backup.c_str());
        throw ImageError("cannot write " + shown + ": " + e);
    }
    throw ImageError("cannot write " + shown + ": " + e + "; the earlier contents are kept in " + backup);
}

}  // namespace

void writeFileAtomically(const std::string& path, const Bytes& data) {
    const std::string target = resolveLinks(path);
    const std::string dir = folderOf(target);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) throw ImageError("cannot write " + path + ": not a regular file");
    if (exists && st.st_nlink > 1) {
        overwriteInPlace(path, target, st, data);
        return;
    }
    // A temporary beside the target, then rename: the old file survives any failure.
    std::string tmp;
    const int fd = createScratch(dir, exists ? 0600 : 0666, tmp);
    if (fd < 0) throw ImageError("cannot write " + path + ": " + errnoText());
    auto fail = [&](const std::string& why) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw ImageError("cannot write " + path + ": " + why);
    };
    if (exists) {
        // The new file takes the old one's owner and group; where we may not
        // give them, it is written in place so that they stay.
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            overwriteInPlace(path, target, st, data);
            return;
        }
        // Set-user-ID and set-group-ID bits are not carried onto a picture.
        if (::fchmod(fd, st.st_mode & 0777) != 0) fail(errnoText());
    }
    if (!writeAll(fd, data.data(), data.size())) fail(errnoText());
    if (::fsync(fd) != 0) fail(errnoText());
    if (::close(fd) != 0) {
        const std::string e = errnoText();
        ::unlink(tmp.c_str());
        throw ImageError("cannot write " + path + ": " + e);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const std::string e = errnoText();
        ::unlink(tmp.c_str());
        throw ImageError("cannot write " + path + ": " + e);
    }
    syncFolder(dir);
}

bool TImageIO::LoadFromFile(const std::string& path, TImageBuffer& image) const {
    const CodecEntry* codec = codecForRead(lowerExtension(path));
    if (!codec) return false;
    // Picture memory for the file's bytes: a large file then costs a few huge
    // page faults and no zero-fill before the read.
    PixelStorage data;
    const std::size_t n = readWholeInto(path, data, [](std::size_t size) { return PixelStorage(size); });
    TImageBuffer decoded = codec->read(ByteView(data.data(), n), progress);
    image = std::move(decoded);
    return true;
}

bool TImageIO::SaveToFile(const std::string& path, const TImageBuffer& image) const {
    const std::string ext = lowerExtension(path);
    const CodecEntry* codec = codecForWrite(ext);
    if (!codec) return false;
    if (image.empty()) throw ImageError("cannot write " + path + ": the picture is empty");
    Bytes out;
    codec->write(image, params, ext, out, progress);
    writeFileAtomically(path, out);
    return true;
}

}  // namespace vtl
