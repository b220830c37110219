#include <cstring>
#include <optional>
#include <vector>

#include "imagefiles/Dib.h"
#include "imagefiles/OwnCodecs.h"

namespace vtl {
namespace {

constexpr const char* kFormat = "ICO";
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct Entry {
    ByteView bytes;
    bool png = false;
    std::int64_t width = 0, height = 0;
    unsigned bits = 0;
};

bool isPng(ByteView b) { return b.size() >= 8 && std::memcmp(b.data(), kPngSignature, 8) == 0; }

// Sizes come from the entry's own header, not the directory, which cursors
// partly reuse for the hot spot and some writers fill carelessly.
Entry describe(ByteView bytes) {
    Entry e;
    e.bytes = bytes;
    if (isPng(bytes)) {
        own::ByteCursor c(bytes, kFormat, 8);
        c.skip(8, "PNG header");  // IHDR length and type
        e.png = true;
        e.width = c.be32("PNG header");
        e.height = c.be32("PNG header");
        const unsigned depth = c.u8("PNG header"), colourType = c.u8("PNG header");
        static const unsigned channels[7] = {1, 0, 3, 1, 2, 0, 4};
        e.bits = depth * (colourType < 7 ? channels[colourType] : 0);
        checkedDimensions(e.width, e.height, kFormat);
        return e;
    }
    dib::Header h = dib::readHeader(bytes, 0, kFormat);
    dib::checkDecodable(h, kFormat);
    dib::readTables(h, bytes, 0, dib::kIconRules, kFormat);  // a damaged table passes the entry over
    e.width = h.width;
    e.height = h.height / 2;  // the colour picture and its AND mask, stacked
    e.bits = h.bits;
    checkedDimensions(e.width, e.height, kFormat);
    return e;
}

TImageBuffer decodeDibEntry(const Entry& e, const ProgressFn& progress) {
    dib::Header h = dib::readHeader(e.bytes, 0, kFormat);
    h.height = e.height;
    dib::readTables(h, e.bytes, 0, dib::kIconRules, kFormat);
    TImageBuffer img = dib::decode(h, e.bytes, h.tablesEnd, dib::kIconRules, progress, kFormat);
    img.dpiX = img.dpiY = 0;
    if (img.hasAlpha() || h.compression != dib::kRgb) return img;  // 32-bit entries carry their own alpha
    const std::uint64_t xorBytes =
        own::paddedRowBytes(static_cast<std::uint64_t>(h.width), h.bits, 4) * static_cast<std::uint64_t>(h.height);
    const std::uint64_t maskStride = own::paddedRowBytes(static_cast<std::uint64_t>(h.width), 1, 4);
    const std::uint64_t maskAt = h.tablesEnd + xorBytes;
    // Some 32-bit icons leave the mask out; without it the picture is opaque.
    if (maskAt > e.bytes.size() || maskStride * static_cast<std::uint64_t>(h.height) > e.bytes.size() - maskAt)
        return img;
    TImageBuffer& alpha = img.alpha();
    const int w = img.width(), hh = img.height();
    for (int y = 0; y < hh; ++y) {
        const std::uint8_t* m = e.bytes.data() + maskAt + static_cast<std::uint64_t>(hh - 1 - y) * maskStride;
        std::uint8_t* a = alpha.scanline(y);
        for (int x = 0; x < w; ++x) a[x] = ((m[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;  // 1 = transparent
    }
    own::dropUselessAlpha(img);
    return img;
}

}  // namespace

// Every directory entry is looked at; the largest picture (by width x height,
// then by bit depth) is the one read.
TImageBuffer readIco(ByteView data, const ProgressFn& progress) {
    own::ByteCursor c(data, kFormat);
    const unsigned reserved = c.le16("directory"), type = c.le16("directory"), count = c.le16("directory");
    if (reserved != 0 || (type != 1 && type != 2)) own::fail(kFormat, "not an icon or cursor file");
    if (count == 0) own::fail(kFormat, "icon directory is empty");
    std::optional<Entry> best;
    std::string firstError;
    for (unsigned i = 0; i < count; ++i) {
        c.skip(8, "directory entry");
        const std::uint64_t size = c.le32("directory entry"), offset = c.le32("directory entry");
        try {
            if (offset > data.size() || size > data.size() - offset)
                own::fail(kFormat, "entry " + std::to_string(i) + " lies beyond the end of the file");
            const Entry e = describe(data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size)));
            if (!best || e.width * e.height > best->width * best->height ||
                (e.width * e.height == best->width * best->height && e.bits > best->bits))
                best = e;
        } catch (const ImageError& err) {
            // A damaged entry is passed over while another one can be read.
            if (firstError.empty()) firstError = err.what();
        }
    }
    if (!best) throw ImageError(firstError);
    if (!best->png) return decodeDibEntry(*best, progress);
    const CodecEntry* png = codecForRead(".png");
    if (!png || !png->read) own::fail(kFormat, "the picture is PNG-compressed and no PNG reader is available");
    TImageBuffer img = png->read(best->bytes, progress);
    return img;
}

}  // namespace vtl
