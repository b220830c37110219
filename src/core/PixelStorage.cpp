#include "core/PixelStorage.h"

#include "core/ImageError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace vtl {
namespace {

std::atomic<std::size_t> g_thresholdOverride{0};
constexpr std::size_t kFallbackThreshold = 32u << 20;
constexpr std::uint64_t kAlwaysMapBytes = 4ull << 30;
// From this size ordinary memory comes straight from the kernel in huge pages
// where it can: a 6000 x 4000 picture is then about 35 page faults instead of
// 17500, and the kernel's zeroed pages need no zero-fill of our own.
constexpr std::size_t kHugePageBytes = 4u << 20;

std::uint8_t* mapTempFile(std::size_t bytes) {
    const char* dir = std::getenv("TMPDIR");
    std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/vistranel-XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw ImageError("cannot create a temporary file for a large picture: " + std::string(std::strerror(errno)));
    ::unlink(tmpl.c_str());  // the mapping keeps the file alive; nothing is left behind
    // The blocks are reserved now: a sparse file would let the disk fill up
    // later, and the first write to a page without a block kills the program.
    if (const int e = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes)); e != 0) {
        ::close(fd);
        const std::string folder = dir && *dir ? dir : "/tmp";
        if (e == ENOSPC)
            throw ImageError("not enough disk space in " + folder + " for a large picture (" +
                             std::to_string(bytes >> 20) + " MiB)");
        throw ImageError("cannot reserve a temporary file for a large picture in " + folder + ": " + std::strerror(e));
    }
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    int e = errno;
    ::close(fd);
    if (p == MAP_FAILED)
        throw ImageError("cannot map a temporary file for a large picture: " + std::string(std::strerror(e)));
    return static_cast<std::uint8_t*>(p);
}

// A setting in MiB from the environment, 0 when absent or not a number.
std::size_t thresholdFromEnvironment() {
    const char* text = std::getenv("VTL_MAP_ABOVE_MIB");
    if (!text || !*text) return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long mib = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || mib == 0 || mib > (std::numeric_limits<std::size_t>::max() >> 20)) return 0;
    return static_cast<std::size_t>(mib) << 20;
}

}  // namespace

std::size_t PixelStorage::threshold() {
    if (std::size_t o = g_thresholdOverride.load()) return o;
    if (std::size_t e = thresholdFromEnvironment()) return e;
    long pages = ::sysconf(_SC_AVPHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return kFallbackThreshold;
    std::uint64_t avail = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    if (avail == 0) return kFallbackThreshold;
    return static_cast<std::size_t>(avail / 2);
}

void PixelStorage::setThresholdOverride(std::size_t bytes) { g_thresholdOverride.store(bytes); }

PixelStorage::PixelStorage(std::size_t bytes) {
    if (bytes == 0) return;
    if (bytes >= threshold() || bytes >= kAlwaysMapBytes) {
        data_ = mapTempFile(bytes);  // a fresh file reads as zeros
        kind_ = Kind::Mapped;
    } else if (bytes >= kHugePageBytes) {
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        ::madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without huge pages it is ordinary memory
#endif
        data_ = static_cast<std::uint8_t*>(p);
        anonymous_ = true;
        kind_ = Kind::Heap;
    } else {
        data_ = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
        if (!data_) throw std::bad_alloc();
        kind_ = Kind::Heap;
    }
    size_ = bytes;
}

PixelStorage PixelStorage::mapped(std::size_t bytes) {
    PixelStorage s;
    if (bytes == 0) return s;
    s.data_ = mapTempFile(bytes);
    s.kind_ = Kind::Mapped;
    s.size_ = bytes;
    return s;
}

PixelStorage::~PixelStorage() { release(); }

void PixelStorage::dropResident(std::size_t from, std::size_t to) noexcept {
    if (kind_ != Kind::Mapped) return;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    to = std::min(to, size_);
    // Whole pages only, the mapping's last one included.
    from = (from + page - 1) / page * page;
    if (to != size_) to = to / page * page;
    if (from >= to) return;
    ::madvise(data_ + from, to - from, MADV_DONTNEED);
}

PixelStorage::PixelStorage(PixelStorage&& o) noexcept
    : data_(o.data_), size_(o.size_), kind_(o.kind_), anonymous_(o.anonymous_) {
    o.data_ = nullptr;
    o.size_ = 0;
    o.kind_ = Kind::None;
    o.anonymous_ = false;
}

PixelStorage& PixelStorage::operator=(PixelStorage&& o) noexcept {
    if (this != &o) {
        release();
        data_ = o.data_;
        size_ = o.size_;
        kind_ = o.kind_;
        anonymous_ = o.anonymous_;
        o.data_ = nullptr;
        o.size_ = 0;
        o.kind_ = Kind::None;
        o.anonymous_ = false;
    }
    return *this;
}

void PixelStorage::release() noexcept {
    if (kind_ == Kind::Mapped || anonymous_) ::munmap(data_, size_);
    else if (kind_ == Kind::Heap) std::free(data_);
    data_ = nullptr;
    anonymous_ = false;
    size_ = 0;
    kind_ = Kind::None;
}

}  // namespace vtl
