#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vtl {

using DicomBytes = std::span<const std::uint8_t>;

// Largest picture the reader converts: 16384 x 16384 pixels. The file, the
// samples, the bitmap and the document's 24-bit copy are held at once (a few
// GiB at this size); no single frame we know comes near it.
constexpr std::uint64_t kMaxDicomPixels = std::uint64_t{1} << 28;

// Longest tag listing: real headers list in well under a megabyte; the cap
// keeps the text box usable and a file of millions of tiny elements from
// filling memory.
constexpr std::size_t kMaxDicomListingBytes = std::size_t{16} << 20;

struct DicomLimits {
    std::uint64_t maxPixels = kMaxDicomPixels;
    std::size_t maxListingBytes = kMaxDicomListingBytes;
};

// What the reader keeps of a DICOM file. Columns, rows and bytes per pixel
// belong to the reader, not to one file: a file that lacks an image-size
// element is read with the value the file before it left.
struct TDicomDataSet {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t bytesPerPixel = 1;

    // Of the last file: the samples (top row first, 16-bit ones little-endian)
    // and the bytes per sample they hold now: 0 when the file gave no pixel
    // data, 2 until they are scaled, 1 after.
    std::vector<std::uint8_t> pixels;
    int sampleBytes = 0;

    // The tag listing, written to "text.txt" byte for byte. Only printable
    // ASCII and line feeds: file bytes outside letters, digits and blanks are
    // listed as '.'.
    std::string listing;

    // True when there are rows x columns 8-bit levels to make a picture of.
    bool hasPicture() const {
        return sampleBytes == 1 && rows > 0 && columns > 0 &&
               pixels.size() == static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    }
};

}  // namespace vtl
