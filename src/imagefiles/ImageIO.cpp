#include "imagefiles/ImageIO.h"

#include "core/ImageError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vtl {
namespace {

std::string errnoText() { return std::strerror(errno); }

// Picture files beyond this are refused before reading: no supported format
// needs more, and it stops a stray multi-gigabyte file from filling memory.
constexpr std::uint64_t kMaxFileBytes = 8ull << 30;

}  // namespace

Bytes readWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ImageError("cannot open " + path + ": " + errnoText());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ImageError("cannot read " + path + ": not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        throw ImageError("cannot read " + path + ": file too large");
    }
    Bytes data(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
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
    data.resize(done);
    return data;
}

void writeFileAtomically(const std::string& path, const Bytes& data) {
    // A temporary beside the target, then rename: the old file survives any failure.
    const auto slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    std::string tmpl = dir + "/.vistranel-save-XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) throw ImageError("cannot write " + path + ": " + errnoText());
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string e = n < 0 ? errnoText() : std::string("short write");
            ::close(fd);
            ::unlink(tmpl.c_str());
            throw ImageError("cannot write " + path + ": " + e);
        }
        done += static_cast<std::size_t>(n);
    }
    // Keep the permissions an existing file had; a new one gets the usual 0666 & ~umask.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const std::string e = errnoText();
        ::unlink(tmpl.c_str());
        throw ImageError("cannot write " + path + ": " + e);
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        const std::string e = errnoText();
        ::unlink(tmpl.c_str());
        throw ImageError("cannot write " + path + ": " + e);
    }
}

bool TImageIO::LoadFromFile(const std::string& path, TImageBuffer& image) const {
    const CodecEntry* codec = codecForRead(lowerExtension(path));
    if (!codec) return false;
    const Bytes data = readWholeFile(path);
    TImageBuffer decoded = codec->read(ByteView(data.data(), data.size()), progress);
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
