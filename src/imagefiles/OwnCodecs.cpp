/*
 * Helpers shared by the program's own coders, plus the registration of their table entries.
 * exactPalette maps a picture onto an exact palette with a small open-addressing hash and a
 * one-entry cache of the last colour. dropUselessAlpha scans an alpha channel and removes it when
 * it is all 0 or all 255. entryGray and rowProgress serve the readers and writers directly.
 */
#include "imagefiles/CodecEntries.h"
#include "imagefiles/OwnCodecs.h"

#include <algorithm>
#include <cstring>

#include "core/Color.h"

namespace vtl {
namespace own {

void rowProgress(const ProgressFn& progress, int row, int rows) {
    // Nothing is reported when no callback is set.
    if (progress) progress(std::clamp(progressPercent(row, 0, rows), 0, 100));
}

int entryGray(std::uint32_t c) {
    // The low byte is red, then green, then blue, passed to grayValue in that order.
    return grayValue(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

void dropUselessAlpha(TImageBuffer& image) {
    const TImageBuffer* a = image.alphaChannel();
    if (!a) return;
    bool all0 = true, all255 = true;
    // The row loop stops once both flags are false; a zero-height channel leaves both true and is
    // removed.
    for (int y = 0; y < a->height() && (all0 || all255); ++y) {
        const std::uint8_t* row = a->scanline(y);
        for (int x = 0; x < a->width(); ++x) {
            all0 &= row[x] == 0;
            all255 &= row[x] == 255;
        }
    }
    if (all0 || all255) image.removeAlpha();
}

bool exactPalette(const TImageBuffer& image, std::size_t maxColours, bool skipTransparent,
                  std::vector<std::uint32_t>& palette, std::vector<std::uint8_t>& indices,
                  const ProgressFn& progress) {
    // Open addressing over 1024 slots: at most 256 colours ever live in it.
    constexpr std::size_t kSlots = 1024;
    // keys is zeroed below; values is read only at slots whose key has been set, so it needs no
    // filling.
    std::uint32_t keys[kSlots];
    std::uint8_t values[kSlots];
    std::fill(std::begin(keys), std::end(keys), 0u);
    palette.clear();
    const int w = image.width(), h = image.height();
    indices.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(w) * 3);
    const TImageBuffer* alpha = skipTransparent ? image.alphaChannel() : nullptr;
    // A real key always has bit 24 set, so lastKey 0 never matches and the first pixel goes
    // through the table.
    std::uint32_t lastKey = 0;
    std::uint8_t lastIndex = 0;
    for (int y = 0; y < h; ++y) {
        rowToBgr(image, y, bgr.data());
        const std::uint8_t* arow = alpha ? alpha->scanline(y) : nullptr;
        std::uint8_t* irow = indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x) {
            if (arow && arow[x] < 128) {
                // Transparent pixels skip the table and add no palette entry.
                irow[x] = static_cast<std::uint8_t>(maxColours);
                continue;
            }
            // Packs the BGR bytes as 00BBGGRR, red in the low byte.
            const std::uint32_t colour = static_cast<std::uint32_t>(bgr[3 * x + 2]) |
                                         (static_cast<std::uint32_t>(bgr[3 * x + 1]) << 8) |
                                         (static_cast<std::uint32_t>(bgr[3 * x]) << 16);
            const std::uint32_t key = colour | 0x1000000u;  // 0 marks a free slot
            // Runs of one colour reuse the last lookup without hashing.
            if (key == lastKey) {
                irow[x] = lastIndex;
                continue;
            }
            // Multiplying by 2654435761 mixes the bits; bits 22 to 31 of the wrapped 32-bit
            // product pick one of the 1024 slots, and collisions probe linearly to the next slot.
            std::size_t slot = ((colour * 2654435761u) >> 22) & (kSlots - 1);
            while (keys[slot] != 0 && keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
            if (keys[slot] == 0) {
                // On the first colour beyond maxColours it returns false at once, leaving palette
                // and indices only partly filled.
                if (palette.size() == maxColours) return false;
                keys[slot] = key;
                // Indices follow the order in which colours first appear.
                values[slot] = static_cast<std::uint8_t>(palette.size());
                palette.push_back(colour);
            }
            lastKey = key;
            lastIndex = values[slot];
            irow[x] = lastIndex;
        }
        rowProgress(progress, y, h);
    }
    return true;
}

}  // namespace own

// BMP, GIF, PCX, Targa, PNM, ICO and CUR.
void appendOwnCodecEntries(std::vector<CodecEntry>& t) {
    // Each entry gives the name, the extensions read, the extensions written, the reader and the
    // writer; PNM alone adds a row opener and a row writer.
    t.push_back({"Windows Bitmap", {".bmp", ".dib", ".rle"}, {".bmp", ".dib", ".rle"}, readBmp, writeBmp});
    t.push_back({"CompuServe Bitmap", {".gif"}, {".gif"}, readGif, writeGif});
    t.push_back({"PaintBrush", {".pcx"}, {".pcx"}, readPcx, writePcx});
    // .pix is read as Targa but is not offered for writing.
    t.push_back({"Targa Bitmap",
                 {".tga", ".targa", ".vda", ".icb", ".vst", ".win", ".pix"},
                 {".tga", ".targa", ".vda", ".icb", ".vst", ".win"},
                 readTga,
                 writeTga});
    t.push_back({"Portable Pixmap, GreyMap, BitMap",
                 {".pxm", ".ppm", ".pgm", ".pbm"},
                 {".pxm", ".ppm", ".pgm", ".pbm"},
                 readPnm,
                 writePnm,
                 openPnmRows,
                 writePnmRows});
    t.push_back({"Windows Icon", {".ico"}, {".ico"}, readIco, writeIco});
    // Cursors are read through the icon reader and have no write extensions and no writer.
    t.push_back({"Windows Cursor", {".cur"}, {}, readIco, nullptr});
}

}  // namespace vtl
