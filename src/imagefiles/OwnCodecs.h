#pragma once
// Our own coders (BMP, GIF, PCX, Targa, PNM, ICO, CUR) and the small helpers
// they share. Private to src/imagefiles, its tests and fuzz targets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imagefiles/Codec.h"
#include "core/ImageError.h"

namespace vtl {

TImageBuffer readBmp(ByteView data, const ProgressFn& progress);
void writeBmp(const TImageBuffer& image, const SaveParams& params, const std::string& extension, ByteSink& out,
              const ProgressFn& progress);
TImageBuffer readGif(ByteView data, const ProgressFn& progress);
void writeGif(const TImageBuffer& image, const SaveParams& params, const std::string& extension, ByteSink& out,
              const ProgressFn& progress);
TImageBuffer readPcx(ByteView data, const ProgressFn& progress);
void writePcx(const TImageBuffer& image, const SaveParams& params, const std::string& extension, ByteSink& out,
              const ProgressFn& progress);
TImageBuffer readTga(ByteView data, const ProgressFn& progress);
void writeTga(const TImageBuffer& image, const SaveParams& params, const std::string& extension, ByteSink& out,
              const ProgressFn& progress);
TImageBuffer readPnm(ByteView data, const ProgressFn& progress);
std::unique_ptr<RowSource> openPnmRows(ByteView data);
void writePnm(const TImageBuffer& image, const SaveParams& params, const std::string& extension, ByteSink& out,
              const ProgressFn& progress);
void writePnmRows(RowSource& rows, const SaveParams& params, const std::string& extension, ByteSink& out,
                  const ProgressFn& progress);
// Icons and cursors share one reader: the directory layout is the same.
TImageBuffer readIco(ByteView data, const ProgressFn& progress);
void writeIco(const TImageBuffer& image, const SaveParams& params, const std::string& extension, ByteSink& out,
              const ProgressFn& progress);

namespace own {

[[noreturn]] inline void fail(const char* format, const std::string& what) {
    throw ImageError(std::string(format) + ": " + what);
}

// Bounds-checked little/big-endian reads over a file held in memory; running
// off the end is reported as a truncated file of the given format.
class ByteCursor {
public:
    ByteCursor(ByteView data, const char* format, std::size_t pos = 0) : data_(data), format_(format), pos_(pos) {}

    std::size_t pos() const { return pos_; }
    std::size_t size() const { return data_.size(); }
    std::size_t remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
    void seek(std::size_t pos, const char* what) {
        if (pos > data_.size()) truncated(what);
        pos_ = pos;
    }
    void need(std::size_t n, const char* what) const {
        if (n > remaining()) truncated(what);
    }
    void skip(std::size_t n, const char* what) {
        need(n, what);
        pos_ += n;
    }
    const std::uint8_t* take(std::size_t n, const char* what) {
        need(n, what);
        const std::uint8_t* p = data_.data() + pos_;
        pos_ += n;
        return p;
    }
    std::uint8_t u8(const char* what) { return *take(1, what); }
    std::uint16_t le16(const char* what) {
        const std::uint8_t* p = take(2, what);
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::uint32_t le32(const char* what) {
        const std::uint8_t* p = take(4, what);
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::uint32_t be32(const char* what) {
        const std::uint8_t* p = take(4, what);
        return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
               (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
    }
    [[noreturn]] void truncated(const char* what) const {
        fail(format_, std::string("file is truncated (") + what + ")");
    }

private:
    ByteView data_;
    const char* format_;
    std::size_t pos_;
};

inline void putLe16(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void putLe32(Bytes& out, std::uint32_t v) {
    putLe16(out, v & 0xFFFFu);
    putLe16(out, v >> 16);
}

// Per-row progress; the shared formula overshoots 100 on one-row pictures.
void rowProgress(const ProgressFn& progress, int row, int rows);

// Gray of a palette entry 00BBGGRR, for deciding which of two entries is lighter.
int entryGray(std::uint32_t colour);

// Drops an alpha channel that carries nothing: every value 0 (writers that
// leave the fourth byte unused) or every value 255 (fully opaque).
void dropUselessAlpha(TImageBuffer& image);

// The picture's colours as a palette of at most `maxColours` entries (00BBGGRR)
// and an index per pixel (rows top-down, width bytes each). False when the
// picture has more colours. With `skip` set, pixels whose alpha is below 128
// get index `maxColours` and do not count as colours.
bool exactPalette(const TImageBuffer& image, std::size_t maxColours, bool skipTransparent,
                  std::vector<std::uint32_t>& palette, std::vector<std::uint8_t>& indices,
                  const ProgressFn& progress);

// Bytes per stored row for `width` pixels of `bits` each, padded to `align`
// bytes, in 64-bit arithmetic so that hostile widths cannot wrap.
inline std::uint64_t paddedRowBytes(std::uint64_t width, unsigned bits, unsigned align) {
    const std::uint64_t raw = (width * bits + 7) / 8;
    return (raw + align - 1) / align * align;
}

}  // namespace own
}  // namespace vtl
