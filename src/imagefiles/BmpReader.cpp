// BMP files: the 14-byte file header, then a device-independent bitmap.
#include "imagefiles/Dib.h"
#include "imagefiles/OwnCodecs.h"

namespace vtl {

TImageBuffer readBmp(ByteView data, const ProgressFn& progress) {
    static const char* const kFormat = "BMP";
    own::ByteCursor c(data, kFormat);
    const std::uint8_t* magic = c.take(2, "file header");
    if (magic[0] != 'B' || magic[1] != 'M') own::fail(kFormat, "not a Windows or OS/2 bitmap (no BM signature)");
    c.skip(8, "file header");
    const std::uint32_t offBits = c.le32("file header");
    if (offBits > data.size()) own::fail(kFormat, "pixel data offset lies beyond the end of the file");
    const std::size_t hint = offBits >= 14 + 12 ? offBits : 0;
    dib::Header h = dib::readHeader(data, 14, kFormat);
    dib::checkDecodable(h, kFormat);
    dib::readTables(h, data, hint, dib::kFileRules, kFormat);
    if (hint && hint < h.tablesEnd) own::fail(kFormat, "pixel data offset points into the header");
    // Some writers leave the offset at 0; the pixels then follow the palette.
    const std::uint64_t pixelOffset = hint ? hint : h.tablesEnd;
    return dib::decode(h, data, pixelOffset, dib::kFileRules, progress, kFormat);
}

}  // namespace vtl
