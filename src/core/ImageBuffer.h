#pragma once
#include "core/PixelStorage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vtl {

// Bw1: 1 = white, leftmost pixel in the high bit. Rgb24: blue, green, red.
// Pal8, Gray8 and Gray16 exist for codecs and masks; operations act only on
// Rgb24 and Bw1 and leave the other formats alone.
enum class PixelFormat : std::uint8_t { Rgb24, Bw1, Pal8, Gray8, Gray16 };

int bitsPerPixel(PixelFormat f);

// Largest picture we agree to hold. Far beyond any scanner or microscope
// frame we know, small enough that a size computation cannot overflow and a
// hostile header cannot make us map terabytes.
constexpr std::int64_t kMaxImageDimension = 1 << 20;
constexpr std::uint64_t kMaxImageBytes = 16ull << 30;

// The pixel buffer of a picture, laid out as an uncompressed device-independent
// bitmap: rows stored bottom-up, each padded to a multiple of 4 bytes. Row 0 is
// the top row; scanline() hides the storage order.
class TImageBuffer {
public:
    TImageBuffer() = default;  // 0 x 0, 24-bit
    TImageBuffer(std::int32_t width, std::int32_t height, PixelFormat format = PixelFormat::Rgb24);
    TImageBuffer(const TImageBuffer& o);
    TImageBuffer& operator=(const TImageBuffer& o);
    TImageBuffer(TImageBuffer&&) noexcept = default;
    TImageBuffer& operator=(TImageBuffer&&) noexcept = default;
    ~TImageBuffer() = default;

    // Reallocates as zero-filled (black) pixels; drops the alpha channel.
    void allocate(std::int32_t width, std::int32_t height, PixelFormat format);
    void clear() { allocate(0, 0, PixelFormat::Rgb24); }

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    PixelFormat format() const { return format_; }
    int bitsPerPixel() const { return vtl::bitsPerPixel(format_); }
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    static std::size_t rowBytesFor(std::int64_t width, int bits);
    // Throws ImageError, as allocate does, for a size no picture may have.
    static void checkSize(std::int64_t width, std::int64_t height, PixelFormat format);
    std::size_t rowBytes() const { return rowBytes_; }
    std::size_t byteSize() const { return storage_.size(); }
    PixelStorage::Kind storageKind() const { return storage_.kind(); }

    // Row y counted from the top.
    std::uint8_t* scanline(std::int32_t y) { return storage_.data() + rowOffset(y); }
    const std::uint8_t* scanline(std::int32_t y) const { return storage_.data() + rowOffset(y); }
    // The raw block, bottom row first, as a DIB stores it.
    std::uint8_t* bits() { return storage_.data(); }
    const std::uint8_t* bits() const { return storage_.data(); }

    bool bit(std::int32_t x, std::int32_t y) const {
        return (scanline(y)[x >> 3] >> (7 - (x & 7))) & 1;
    }
    void setBit(std::int32_t x, std::int32_t y, bool white) {
        std::uint8_t& b = scanline(y)[x >> 3];
        const std::uint8_t m = static_cast<std::uint8_t>(0x80u >> (x & 7));
        b = white ? static_cast<std::uint8_t>(b | m) : static_cast<std::uint8_t>(b & ~m);
    }

    // Alpha channel: an 8-bit grey picture of the same size, made on first use
    // with every value 255 (opaque).
    bool hasAlpha() const { return alpha_ != nullptr; }
    TImageBuffer& alpha();
    const TImageBuffer* alphaChannel() const { return alpha_.get(); }
    void removeAlpha() { alpha_.reset(); }
    void setAlpha(TImageBuffer a);  // must be Gray8 of the same size

    // Palette of a Pal8 picture, entries 00BBGGRR.
    std::vector<std::uint32_t> palette;
    // Dots per inch; they travel with the picture when a view is copied.
    double dpiX = 0;
    double dpiY = 0;

    bool samePixels(const TImageBuffer& o) const;  // size, format, pixels, alpha

private:
    std::size_t rowOffset(std::int32_t y) const {
        return static_cast<std::size_t>(height_ - 1 - y) * rowBytes_;
    }

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    PixelFormat format_ = PixelFormat::Rgb24;
    std::size_t rowBytes_ = 0;
    PixelStorage storage_;
    std::unique_ptr<TImageBuffer> alpha_;
};

}  // namespace vtl
