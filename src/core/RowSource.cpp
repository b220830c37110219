/*
 * Adapts pictures in memory and per-row changes to the one-row-at-a-time source interface, and
 * collects a source back into a whole picture. ChangedRows sends both row() and readRow() through
 * the inner source's readRow, so its change runs once per row whichever is called. Rows of any
 * format can also be expanded to blue, green, red bytes.
 */
#include "core/RowSource.h"

#include <cstring>

namespace vtl {

void RowSource::readRow(std::int32_t y, std::uint8_t* dst) { std::memcpy(dst, row(y), layout_.rowBytes()); }

RowLayout layoutOf(const TImageBuffer& picture) {
    RowLayout l;
    l.width = picture.width();
    l.height = picture.height();
    l.format = picture.format();
    l.palette = picture.palette;
    l.dpiX = picture.dpiX;
    l.dpiY = picture.dpiY;
    return l;
}

PictureRows::PictureRows(const TImageBuffer& picture) : RowSource(layoutOf(picture)), picture_(&picture) {}

// Base classes are built first, so layoutOf reads the picture before it moves into owned_; owned_
// precedes picture_, so it exists when picture_ points at it.
PictureRows::PictureRows(TImageBuffer&& picture)
    : RowSource(layoutOf(picture)), owned_(std::move(picture)), picture_(&owned_) {}

ChangedRows::ChangedRows(std::unique_ptr<RowSource> src, Change change)
    : RowSource(src->layout()), src_(std::move(src)), change_(std::move(change)), row_(layout_.rowBytes()) {}

const std::uint8_t* ChangedRows::row(std::int32_t y) {
    readRow(y, row_.data());
    return row_.data();
}

// The change runs on the caller's buffer after the source fills it, so a source that decodes
// straight into dst still can.
void ChangedRows::readRow(std::int32_t y, std::uint8_t* dst) {
    src_->readRow(y, dst);
    change_(dst);
}

TImageBuffer collectRows(RowSource& source, const ProgressFn& progress) {
    const RowLayout& l = source.layout();
    TImageBuffer out(l.width, l.height, l.format);
    out.palette = l.palette;
    out.dpiX = l.dpiX;
    out.dpiY = l.dpiY;
    for (std::int32_t y = 0; y < l.height; ++y) {
        source.readRow(y, out.scanline(y));
        reportProgress(progress, y, 0, l.height);
    }
    return out;
}

void rowToBgr(const std::uint8_t* src, std::int32_t w, PixelFormat format, const std::vector<std::uint32_t>& palette,
              std::uint8_t* bgr) {
    switch (format) {
    case PixelFormat::Rgb24:
        std::memcpy(bgr, src, static_cast<std::size_t>(w) * 3);
        return;
    case PixelFormat::Bw1:
        for (std::int32_t x = 0; x < w; ++x) {
            // Bits are packed from the most significant: pixel 10 is bit 5 of byte 1, and a set
            // bit is white.
            const std::uint8_t v = ((src[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
            bgr[3 * x] = bgr[3 * x + 1] = bgr[3 * x + 2] = v;
        }
        return;
    case PixelFormat::Gray8:
        for (std::int32_t x = 0; x < w; ++x) bgr[3 * x] = bgr[3 * x + 1] = bgr[3 * x + 2] = src[x];
        return;
    case PixelFormat::Gray16:
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint16_t v;
            std::memcpy(&v, src + 2 * x, 2);
            // Only the high byte of the native-order sample is kept: 0x1234 becomes 0x12.
            bgr[3 * x] = bgr[3 * x + 1] = bgr[3 * x + 2] = static_cast<std::uint8_t>(v >> 8);
        }
        return;
    case PixelFormat::Pal8:
        for (std::int32_t x = 0; x < w; ++x) {
            // An index past the palette's end gives black; blue sits in bits 16-23 of the entry
            // and is written first.
            const std::uint32_t c = src[x] < palette.size() ? palette[src[x]] : 0;
            bgr[3 * x] = static_cast<std::uint8_t>(c >> 16);
            bgr[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
            bgr[3 * x + 2] = static_cast<std::uint8_t>(c);
        }
        return;
    }
}

void rowToBgr(const TImageBuffer& image, std::int32_t y, std::uint8_t* bgr) {
    rowToBgr(image.scanline(y), image.width(), image.format(), image.palette, bgr);
}

}  // namespace vtl
