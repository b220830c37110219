/*
 * Builds the 8-bit levels of a DICOM data set into a complete 8-bit bitmap file held in memory, or
 * into a 24-bit grey buffer for display. The file is a zero-filled vector into which the 14-byte
 * file header, the 40-byte info header, the 256-entry grey palette and the bottom-up padded rows
 * are written at fixed offsets; fields left unwritten stay zero.
 */
#include "dicom/GreyPicture.h"

#include "core/ImageError.h"

#include <cstring>
#include <limits>

namespace vtl {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::size_t kPaletteBytes = 256 * 4;
// 14 + 40 + 1024 puts the pixels at byte 1078.
constexpr std::size_t kPixelOffset = kFileHeaderBytes + kInfoHeaderBytes + kPaletteBytes;

// Bitmap fields are little-endian; put32 writes the low half first.
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> greyBmpFile(const TDicomDataSet& ds) {
    if (!ds.hasPicture()) throw ImageError("the DICOM file has no picture to save");
    const std::size_t width = static_cast<std::size_t>(ds.columns);
    const std::size_t height = static_cast<std::size_t>(ds.rows);
    // Rows are padded to a multiple of 4 bytes: width 5 takes 8.
    const std::size_t rowBytes = (width + 3) & ~std::size_t{3};
    const std::uint64_t total = kPixelOffset + static_cast<std::uint64_t>(rowBytes) * height;
    // The bitmap format records its file size in 32 bits.
    if (total > std::numeric_limits<std::uint32_t>::max())
        throw ImageError("the DICOM picture is too large for a bitmap file");

    // Zero-filling leaves the padding, the reserved palette bytes and the compression field (0,
    // uncompressed) without further writes.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(total), 0);
    std::uint8_t* h = out.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, static_cast<std::uint32_t>(total));
    put32(h + 10, static_cast<std::uint32_t>(kPixelOffset));
    std::uint8_t* info = h + kFileHeaderBytes;
    put32(info + 0, kInfoHeaderBytes);
    put32(info + 4, static_cast<std::uint32_t>(width));
    put32(info + 8, static_cast<std::uint32_t>(height));  // positive: bottom-up rows
    put16(info + 12, 1);                                   // planes
    put16(info + 14, 8);                                   // bits per pixel
    put32(info + 20, static_cast<std::uint32_t>(rowBytes * height));
    put32(info + 32, 256);  // colours used, stated rather than implied
    std::uint8_t* pal = info + kInfoHeaderBytes;
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Entries are blue, green, red, reserved; equal values make each one grey.
        pal[4 * i + 0] = pal[4 * i + 1] = pal[4 * i + 2] = static_cast<std::uint8_t>(i);
    }
    std::uint8_t* pixels = h + kPixelOffset;
    for (std::size_t y = 0; y < height; ++y)
        std::memcpy(pixels + (height - 1 - y) * rowBytes, ds.pixels.data() + y * width, width);
    return out;
}

TImageBuffer greyPicture(const TDicomDataSet& ds) {
    TImageBuffer img;
    if (!ds.hasPicture()) return img;
    // Each level is copied into all three channels of the matching pixel.
    img.allocate(ds.columns, ds.rows, PixelFormat::Rgb24);
    const std::size_t width = static_cast<std::size_t>(ds.columns);
    for (std::int32_t y = 0; y < ds.rows; ++y) {
        const std::uint8_t* src = ds.pixels.data() + static_cast<std::size_t>(y) * width;
        std::uint8_t* dst = img.scanline(y);
        for (std::size_t x = 0; x < width; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = src[x];
    }
    return img;
}

}  // namespace vtl
