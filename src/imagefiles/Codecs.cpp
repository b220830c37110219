/*
 * Keeps the single program-wide codec table and answers lookups by extension. The built-in entries
 * are filled in when the registry is first touched, outside entries may be appended under the
 * mutex, and the first read of the table freezes it for good. Lookups walk the table in order and
 * return the first entry with both a matching function and extension, so an earlier entry wins
 * over a later one for a shared extension. Helpers for file names, dimension checks and in-memory
 * encoding sit beside it.
 */
#include "imagefiles/Codec.h"

#include "core/ImageError.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <stdexcept>

#include "imagefiles/CodecEntries.h"

namespace vtl {

namespace {

// The built-in codecs from the start; entries from outside join under the
// mutex until `frozen` is set. Once it is, nothing writes the table again, so
// readers that see it set (acquire) need no lock.
struct Registry {
    // Own codecs go in before the library ones, so on a shared extension the own coder is found
    // first.
    Registry() {
        appendOwnCodecEntries(table);
        appendLibraryCodecEntries(table);
    }
    std::mutex mutex;
    std::vector<CodecEntry> table;
    std::atomic<bool> frozen{false};
};

Registry& registry() {
    static Registry r;  // initialised once, thread-safely
    return r;
}

}  // namespace

void freezeCodecTable() {
    Registry& r = registry();
    // This is the fast path once frozen; otherwise taking the mutex waits for an addCodecs still
    // running, so its entries are complete before the flag is set.
    if (r.frozen.load(std::memory_order_acquire)) return;
    // Under the mutex: every registration made before is complete and visible.
    const std::lock_guard lock(r.mutex);
    r.frozen.store(true, std::memory_order_release);
}

bool codecTableFrozen() { return registry().frozen.load(std::memory_order_acquire); }

const std::vector<CodecEntry>& codecTable() {
    freezeCodecTable();
    return registry().table;
}

void addCodecs(std::vector<CodecEntry> entries) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    // Relaxed is enough here because the flag is only ever set while this same mutex is held.
    if (r.frozen.load(std::memory_order_relaxed)) {
        std::string names;
        for (const CodecEntry& e : entries) names += std::string(names.empty() ? "" : ", ") + e.name;
        // A programming error: the call belongs before the first picture is read or written.
        throw std::logic_error("codec table: " + names + " registered after the table was first read");
    }
    // Reserving first means a failed allocation throws before any entry is added, and the pushes
    // after it cannot reallocate, which keeps the all-or-none rule.
    r.table.reserve(r.table.size() + entries.size());
    for (CodecEntry& e : entries) r.table.push_back(std::move(e));
}

void addCodec(CodecEntry entry) {
    std::vector<CodecEntry> one;
    one.push_back(std::move(entry));
    addCodecs(std::move(one));
}

const CodecEntry* codecForRead(const std::string& extension) {
    for (const auto& c : codecTable())
        if (c.read && std::find(c.readExts.begin(), c.readExts.end(), extension) != c.readExts.end()) return &c;
    return nullptr;
}

const CodecEntry* codecForWrite(const std::string& extension) {
    for (const auto& c : codecTable())
        if (c.write && std::find(c.writeExts.begin(), c.writeExts.end(), extension) != c.writeExts.end()) return &c;
    return nullptr;
}

std::string lowerExtension(const std::string& path) {
    // Only '/' separates path elements, so "a.d/file" gives an empty extension and "x.TAR.GZ"
    // gives ".gz".
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool isKnownPictureFile(const std::string& path) {
    // The fourteen registered formats; DICOM and AVI are deliberately absent.
    static const char* const known[] = {"tif", "tiff", "fax", "g3n", "g3f", "gif", "jpg",   "jpeg", "jpe", "pcx",
                                        "bmp", "dib",  "rle", "ico", "cur", "png", "wmf",   "emf",  "tga", "targa",
                                        "vda", "icb",  "vst", "pix", "pxm", "ppm", "pgm",   "pbm",  "jp2", "j2k",
                                        "jpc", "j2c"};
    const std::string ext = lowerExtension(path);
    // An empty extension or a bare '.' matches nothing; the comparison drops the dot.
    if (ext.size() < 2) return false;
    return std::any_of(std::begin(known), std::end(known), [&](const char* k) { return ext.substr(1) == k; });
}

void checkedDimensions(std::int64_t width, std::int64_t height, const char* format) {
    if (width <= 0 || height <= 0)
        throw ImageError(std::string(format) + ": picture has no pixels (" + std::to_string(width) + " x " +
                         std::to_string(height) + ")");
    if (width > kMaxImageDimension || height > kMaxImageDimension)
        throw ImageError(std::string(format) + ": picture too large (" + std::to_string(width) + " x " +
                         std::to_string(height) + ")");
}

Bytes encodeToBytes(const CodecEntry& codec, const TImageBuffer& image, const SaveParams& params,
                    const std::string& extension, const ProgressFn& progress) {
    Bytes out;
    MemorySink sink(out);
    // A memory sink's drain does nothing, so no finish() is needed before the bytes are returned.
    codec.write(image, params, extension, sink, progress);
    return out;
}

}  // namespace vtl
