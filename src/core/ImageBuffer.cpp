/*
 * Manages a picture's pixel block. It checks sizes against fixed limits, pads rows as a DIB does,
 * and allocates in a way that releases the old block before taking the new one. Copies are deep
 * and include the palette, resolution and any alpha picture. An opaque alpha channel is made on
 * first use, and two pictures can be compared pixel for pixel.
 */
#include "core/ImageBuffer.h"

#include "core/ImageError.h"

#include <cstring>
#include <string>

namespace vtl {

int bitsPerPixel(PixelFormat f) {
    switch (f) {
    case PixelFormat::Rgb24: return 24;
    case PixelFormat::Bw1: return 1;
    case PixelFormat::Pal8:
    case PixelFormat::Gray8: return 8;
    case PixelFormat::Gray16: return 16;
    }
    // Reached only for a value outside the enumerators, which is then treated as 24-bit.
    return 24;
}

std::size_t TImageBuffer::rowBytesFor(std::int64_t width, int bits) {
    // Rows are padded to whole 32-bit words: width 5 at 24 bits gives (120 + 31) / 32 = 4 words,
    // so 16 bytes.
    return static_cast<std::size_t>(((width * bits + 31) / 32) * 4);
}

TImageBuffer::TImageBuffer(std::int32_t width, std::int32_t height, PixelFormat format) {
    allocate(width, height, format);
}

// Construction reuses the assignment, so both paths deep-copy pixels, palette, resolution and
// alpha.
TImageBuffer::TImageBuffer(const TImageBuffer& o) { *this = o; }

TImageBuffer& TImageBuffer::operator=(const TImageBuffer& o) {
    if (this == &o) return *this;
    // allocate drops this picture's own alpha first, so afterwards an alpha exists only if the
    // source has one.
    allocate(o.width_, o.height_, o.format_);
    if (o.storage_.size()) std::memcpy(storage_.data(), o.storage_.data(), o.storage_.size());
    palette = o.palette;
    dpiX = o.dpiX;
    dpiY = o.dpiY;
    if (o.alpha_) alpha_ = std::make_unique<TImageBuffer>(*o.alpha_);
    return *this;
}

void TImageBuffer::checkSize(std::int64_t width, std::int64_t height, PixelFormat format) {
    if (width < 0 || height < 0)
        throw ImageError("negative picture size " + std::to_string(width) + " x " + std::to_string(height));
    if (width > kMaxImageDimension || height > kMaxImageDimension)
        throw ImageError("picture too large: " + std::to_string(width) + " x " + std::to_string(height));
    // The dimension limit keeps this product far inside 64 bits: a row of 2^20 pixels at 24 bits
    // is 3 MiB, so 2^20 rows stay near 3 TiB before the byte limit applies.
    const std::size_t row = rowBytesFor(width, vtl::bitsPerPixel(format));
    const std::uint64_t total = static_cast<std::uint64_t>(row) * static_cast<std::uint64_t>(height);
    if (total > kMaxImageBytes)
        throw ImageError("picture too large: " + std::to_string(width) + " x " + std::to_string(height));
}

void TImageBuffer::allocate(std::int32_t width, std::int32_t height, PixelFormat format) {
    // Validation comes before anything is freed, so a rejected size throws and leaves the picture
    // as it was.
    checkSize(width, height, format);
    const std::size_t row = rowBytesFor(width, vtl::bitsPerPixel(format));
    const std::uint64_t total = static_cast<std::uint64_t>(row) * static_cast<std::uint64_t>(height);
    // Drop the old block first so that two huge pictures never coexist.
    storage_ = PixelStorage();
    alpha_.reset();
    // With the sizes zeroed before the new block is requested, a throwing allocation leaves an
    // empty picture rather than one describing a freed block.
    width_ = 0;
    height_ = 0;
    rowBytes_ = 0;
    storage_ = PixelStorage(static_cast<std::size_t>(total));
    width_ = width;
    height_ = height;
    format_ = format;
    rowBytes_ = row;
    // A palette survives only an allocation that stays Pal8.
    if (format != PixelFormat::Pal8) palette.clear();
}

TImageBuffer& TImageBuffer::alpha() {
    if (!alpha_) {
        // Made at the picture's present size; a later allocate drops it again.
        alpha_ = std::make_unique<TImageBuffer>(width_, height_, PixelFormat::Gray8);
        // The fill is skipped for an empty picture, whose block has no bytes.
        if (alpha_->byteSize()) std::memset(alpha_->bits(), 255, alpha_->byteSize());
    }
    return *alpha_;
}

void TImageBuffer::setAlpha(TImageBuffer a) {
    // Any alpha set here is 8-bit grey at exactly the picture's size, so the pictures never
    // disagree on size.
    if (a.format() != PixelFormat::Gray8 || a.width() != width_ || a.height() != height_)
        throw ImageError("alpha channel does not match the picture");
    alpha_ = std::make_unique<TImageBuffer>(std::move(a));
}

bool TImageBuffer::samePixels(const TImageBuffer& o) const {
    if (width_ != o.width_ || height_ != o.height_ || format_ != o.format_) return false;
    if (storage_.size() != o.storage_.size()) return false;
    if (storage_.size() && std::memcmp(storage_.data(), o.storage_.data(), storage_.size()) != 0) return false;
    // A missing alpha differs from a present one even when that one is fully opaque, so this test
    // is stricter than visual equality.
    if (hasAlpha() != o.hasAlpha()) return false;
    return !alpha_ || alpha_->samePixels(*o.alpha_);
}

}  // namespace vtl
