#include "imagefiles/Codec.h"

#include "core/ImageError.h"

#include <algorithm>
#include <cctype>

#include "imagefiles/CodecEntries.h"

namespace vtl {

namespace {

std::vector<CodecEntry>& mutableTable() {
    static std::vector<CodecEntry> table = [] {
        std::vector<CodecEntry> t;
        appendOwnCodecEntries(t);
        appendLibraryCodecEntries(t);
        return t;
    }();
    return table;
}

}  // namespace

const std::vector<CodecEntry>& codecTable() { return mutableTable(); }

void addCodec(CodecEntry entry) { mutableTable().push_back(std::move(entry)); }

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

}  // namespace vtl
