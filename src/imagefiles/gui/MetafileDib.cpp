// Device-independent bitmaps embedded in metafile records: the shared DIB
// decoder under the metafile's own limits, drawn through a QImage.
#include <cstdint>

#include "imagefiles/Dib.h"
#include "imagefiles/gui/MetafilePlayer.h"
#include "core/gui/QtImage.h"

namespace vtl::metafile {

namespace {

// An embedded bitmap is drawn through a 32-bit QImage: 64 Mpixel is 256 MiB,
// more than any picture a metafile carries in practice.
constexpr std::int64_t kMaxDibPixels = std::int64_t{64} << 20;
constexpr std::int64_t kMaxDibSide = 65535;

dib::Header readHeader(ByteView info, bool paletteIndices, const char* format) {
    dib::Header h = dib::readHeader(info, 0, format);
    if (h.width > kMaxDibSide || h.height > kMaxDibSide || h.width * h.height > kMaxDibPixels)
        Reader(info, format).fail("embedded bitmap too large (" + std::to_string(h.width) + " x " +
                                  std::to_string(h.height) + ")");
    dib::readTables(h, info, 0, dib::kMetafileRules, format, paletteIndices);
    return h;
}

// What we draw: uncompressed pictures and bit fields at 16 and 32 bits, with
// real colours (palette-index colour tables point into a logical palette we
// do not track). Anything else is passed over.
bool drawable(const dib::Header& h, bool paletteIndices) {
    if (h.width <= 0 || h.height <= 0) return false;
    if (paletteIndices && h.bits <= 8) return false;
    if (h.compression == dib::kRgb) return true;
    return (h.compression == dib::kBitfields || h.compression == dib::kAlphaBitfields) && (h.bits == 16 || h.bits == 32);
}

QImage decodePixels(const dib::Header& h, ByteView bits, bool paletteIndices, const char* format) {
    if (!drawable(h, paletteIndices)) return QImage();
    const QImage img = qt::toQImage(dib::decode(h, bits, 0, dib::kMetafileRules, nullptr, format));
    if (img.isNull()) Reader(bits, format).fail("not enough memory for an embedded bitmap");
    return img;
}

}  // namespace

QImage decodeDib(ByteView info, ByteView bits, bool paletteIndices, const char* format) {
    return decodePixels(readHeader(info, paletteIndices, format), bits, paletteIndices, format);
}

QImage decodePackedDib(ByteView dib, bool paletteIndices, const char* format) {
    const dib::Header h = readHeader(dib, paletteIndices, format);
    if (h.tablesEnd > dib.size()) Reader(dib, format).fail("embedded bitmap shorter than its colour table");
    return decodePixels(h, dib.subspan(static_cast<std::size_t>(h.tablesEnd)), paletteIndices, format);
}

}  // namespace vtl::metafile
