#include "imagefiles/ImageIO.h"

#include "core/ImageError.h"
#include "core/PixelStorage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vtl {
namespace {

std::string errnoText() { return std::strerror(errno); }

// Picture files beyond this are refused before reading: no supported format
// needs more, and it stops a stray multi-gigabyte file from filling memory.
constexpr std::uint64_t kMaxFileBytes = 8ull << 30;

// Files are read in pieces of this size (a large one's pieces can then leave
// memory as they come).
constexpr std::size_t kReadChunkBytes = 16u << 20;

// From this size a file being opened is read into the file-mapped store, which
// lets what the decoder has passed leave memory: the file and the picture are
// then not both held whole (for a PPM, twice the picture's memory). Smaller
// files are not worth the page faults.
constexpr std::size_t kMappedInputBytes = 8u << 20;

// Copies between files go through a buffer of this size.
constexpr std::uint64_t kCopyChunkBytes = 1u << 20;

// The kernel's own limit on a chain of symbolic links.
constexpr int kMaxSymlinkHops = 40;

}  // namespace

namespace {

// What has been read into a file-mapped buffer leaves the process's memory:
// the pages stay in the file and come back when the decoder reads them.
void dropRead(Bytes&, std::size_t, std::size_t) {}
void dropRead(PixelStorage& data, std::size_t from, std::size_t to) { data.dropResident(from, to); }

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
        const ssize_t n = ::read(fd, data.data() + done, std::min<std::size_t>(size - done, kReadChunkBytes));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string e = errnoText();
            ::close(fd);
            throw ImageError("cannot read " + path + ": " + e);
        }
        if (n == 0) break;
        dropRead(data, done, done + static_cast<std::size_t>(n));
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

// Opens a new temporary for writing (and reading back: it may be copied from). `mode` goes through the process's umask,
// which the kernel applies: reading the umask would mean changing it, and that
// races with every other thread creating files.
int createScratch(const std::string& dir, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        name = scratchName(dir);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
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

// Copies `size` bytes from the start of one file over the start of another.
bool copyContents(int from, int to, std::uint64_t size) {
    std::vector<std::uint8_t> chunk(std::min<std::uint64_t>(size, kCopyChunkBytes));
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - at));
        const ssize_t n = ::pread(from, chunk.data(), want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;  // the file shrank under us
            return false;
        }
        if (!writeFully(to, chunk.data(), static_cast<std::size_t>(n), static_cast<std::int64_t>(at))) return false;
        at += static_cast<std::uint64_t>(n);
    }
    return true;
}

// For a file we cannot replace by a new one without losing something (its
// other hard links, or an owner we may not give a new file): the new contents,
// complete in the scratch file, are copied over it in place, with a copy of
// the old contents beside it until the new ones are on disk, so that a failure
// puts the old contents back.
void overwriteInPlace(const std::string& shown, const std::string& target, const struct stat& st, int newFd,
                      std::uint64_t newSize) {
    const std::string dir = folderOf(target);
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw ImageError("cannot write " + shown + ": " + errnoText());
    const auto oldSize = static_cast<std::uint64_t>(st.st_size);
    std::string backup;
    const int bfd = createScratch(dir, 0600, backup);
    if (bfd < 0 || !copyContents(fd, bfd, oldSize) || ::fsync(bfd) != 0) {
        const std::string e = errnoText();
        if (bfd >= 0) {
            ::close(bfd);
            ::unlink(backup.c_str());
        }
        ::close(fd);
        throw ImageError("cannot write " + shown + ": " + e);
    }
    // Reserve the room first, so that a full disk is found before a byte of
    // the old picture is overwritten (file systems without it just write).
    if (newSize > oldSize) {
        const int r = ::posix_fallocate(fd, 0, static_cast<off_t>(newSize));
        if (r != 0 && r != EOPNOTSUPP && r != EINVAL) {
            ::close(fd);
            ::close(bfd);
            ::unlink(backup.c_str());
            throw ImageError("cannot write " + shown + ": " + std::strerror(r));
        }
    }
    const bool ok = copyContents(newFd, fd, newSize) && ::ftruncate(fd, static_cast<off_t>(newSize)) == 0 &&
                    ::fsync(fd) == 0;
    if (ok) {
        ::close(fd);
        ::close(bfd);
        ::unlink(backup.c_str());
        return;
    }
    const std::string e = errnoText();
    const bool restored =
        copyContents(bfd, fd, oldSize) && ::ftruncate(fd, static_cast<off_t>(oldSize)) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    ::close(bfd);
    if (restored) {
        ::unlink(backup.c_str());
        throw ImageError("cannot write " + shown + ": " + e);
    }
    throw ImageError("cannot write " + shown + ": " + e + "; the earlier contents are kept in " + backup);
}

}  // namespace

void writeFileAtomically(const std::string& path, const std::function<void(ByteSink&)>& produce) {
    const std::string target = resolveLinks(path);
    const std::string dir = folderOf(target);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) throw ImageError("cannot write " + path + ": not a regular file");
    // The new contents go to a temporary beside the target, then a rename
    // puts them in its place: the old file survives any failure.
    std::string tmp;
    const int fd = createScratch(dir, exists ? 0600 : 0666, tmp);
    if (fd < 0) throw ImageError("cannot write " + path + ": " + errnoText());
    auto discard = [&] {
        ::close(fd);
        ::unlink(tmp.c_str());
    };
    std::uint64_t size = 0;
    try {
        FileSink sink(fd);
        produce(sink);
        sink.finish();
        size = sink.position();
    } catch (const SinkError& e) {
        discard();
        throw ImageError("cannot write " + path + ": " + e.what());
    } catch (...) {
        discard();
        throw;
    }
    auto fail = [&](const std::string& why) {
        discard();
        throw ImageError("cannot write " + path + ": " + why);
    };
    // A file with other hard links keeps them, and one whose owner or group
    // we may not give a new file keeps those: it is overwritten in place.
    const bool keepInode = exists && (st.st_nlink > 1 || ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
                                                          ::fchown(fd, st.st_uid, st.st_gid) != 0));
    if (keepInode) {
        try {
            overwriteInPlace(path, target, st, fd, size);
        } catch (...) {
            discard();
            throw;
        }
        discard();
        return;
    }
    // Set-user-ID and set-group-ID bits are not carried onto a picture.
    if (exists && ::fchmod(fd, st.st_mode & 0777) != 0) fail(errnoText());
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

void writeFileAtomically(const std::string& path, const Bytes& data) {
    writeFileAtomically(path, [&](ByteSink& sink) { sink.append(data); });
}

namespace {

// A picture file's bytes as its decoder reads them: a large file in the
// file-mapped store (unless the temporary folder has no room for it), where
// what the decoder has passed leaves memory; what it reads again comes back
// from the store's file.
class InputBytes {
public:
    explicit InputBytes(const std::string& path) {
        // Picture memory for the file's bytes: a small file then costs a few
        // huge page faults and no zero-fill before the read.
        size_ = readWholeInto(path, data_, [](std::size_t size) {
            if (size >= kMappedInputBytes) {
                try {
                    return PixelStorage::mapped(size);
                } catch (const ImageError&) {
                }
            }
            return PixelStorage(size);
        });
    }
    ByteView bytes() const { return {data_.data(), size_}; }
    // The decoder is `percent` through the file: what lies more than a few
    // percent behind it leaves memory (readers look back a little).
    void passed(int percent) {
        if (data_.kind() != PixelStorage::Kind::Mapped) return;
        constexpr int kKeptPercent = 5;
        const std::size_t upTo = percent > kKeptPercent ? size_ / 100 * static_cast<std::size_t>(percent - kKeptPercent) : 0;
        if (upTo > dropped_) {
            data_.dropResident(dropped_, upTo);
            dropped_ = upTo;
        }
    }

private:
    PixelStorage data_;
    std::size_t size_ = 0;
    std::size_t dropped_ = 0;
};

// A file's rows, its bytes leaving memory behind the decoder.
class FileRows final : public RowSource {
public:
    FileRows(std::unique_ptr<InputBytes> bytes, std::unique_ptr<RowSource> rows)
        : RowSource(rows->layout()), bytes_(std::move(bytes)), rows_(std::move(rows)) {}
    const std::uint8_t* row(std::int32_t y) override {
        const std::uint8_t* r = rows_->row(y);
        passed(y);
        return r;
    }
    void readRow(std::int32_t y, std::uint8_t* dst) override {
        rows_->readRow(y, dst);
        passed(y);
    }

private:
    void passed(std::int32_t y) {
        bytes_->passed(static_cast<int>(static_cast<std::int64_t>(y) * 100 / std::max(1, layout_.height)));
    }

    std::unique_ptr<InputBytes> bytes_;  // outlives rows_, which reads it
    std::unique_ptr<RowSource> rows_;
};

}  // namespace

bool TImageIO::LoadFromFile(const std::string& path, TImageBuffer& image) const {
    const CodecEntry* codec = codecForRead(lowerExtension(path));
    if (!codec) return false;
    InputBytes data(path);
    const ProgressFn readProgress = [&](int percent) {
        data.passed(percent);
        if (progress) progress(percent);
    };
    TImageBuffer decoded = codec->read(data.bytes(), readProgress);
    image = std::move(decoded);
    return true;
}

bool TImageIO::CanOpenRows(const std::string& path) {
    const CodecEntry* codec = codecForRead(lowerExtension(path));
    return codec && codec->openRows;
}

bool TImageIO::CanSaveRows(const std::string& path) {
    const CodecEntry* codec = codecForWrite(lowerExtension(path));
    return codec && codec->writeRows;
}

std::unique_ptr<RowSource> TImageIO::OpenRows(const std::string& path) const {
    const CodecEntry* codec = codecForRead(lowerExtension(path));
    if (!codec || !codec->openRows) return nullptr;
    auto data = std::make_unique<InputBytes>(path);
    std::unique_ptr<RowSource> rows = codec->openRows(data->bytes());
    return std::make_unique<FileRows>(std::move(data), std::move(rows));
}

bool TImageIO::SaveRowsToFile(const std::string& path, RowSource& rows) const {
    const std::string ext = lowerExtension(path);
    const CodecEntry* codec = codecForWrite(ext);
    if (!codec || !codec->writeRows) return false;
    if (rows.width() <= 0 || rows.height() <= 0) throw ImageError("cannot write " + path + ": the picture is empty");
    writeFileAtomically(path, [&](ByteSink& sink) { codec->writeRows(rows, params, ext, sink, progress); });
    return true;
}

bool TImageIO::SaveToFile(const std::string& path, const TImageBuffer& image) const {
    const std::string ext = lowerExtension(path);
    const CodecEntry* codec = codecForWrite(ext);
    if (!codec) return false;
    if (image.empty()) throw ImageError("cannot write " + path + ": the picture is empty");
    writeFileAtomically(path, [&](ByteSink& sink) { codec->write(image, params, ext, sink, progress); });
    return true;
}

}  // namespace vtl
