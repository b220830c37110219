#pragma once
#include <cstdint>
#include <string>

#include "core/ImageBuffer.h"

namespace vtl {

// The browser keeps of each picture only its thumbnail and the few figures
// its info text shows: a folder of camera pictures at full size would not fit
// in memory.
struct Thumbnail {
    enum class Source : std::uint8_t { None, Exif, ScaledJpeg, Full };

    TImageBuffer picture;    // fits in size x size; empty when loading failed
    std::int32_t width = 0;  // of the picture in the file
    std::int32_t height = 0;
    int bitsPerPixel = 0;    // of the picture as a document would hold it
    // What the decoder produced before shrinking: never the full size of a
    // large JPEG.
    std::int32_t decodedWidth = 0;
    std::int32_t decodedHeight = 0;
    Source source = Source::None;
    std::string error;  // why loading failed

    bool loaded() const { return !picture.empty(); }
};

// The size of a width x height picture shrunk to fit in size x size, aspect
// kept, never enlarged, at least 1 x 1.
void fitSize(std::int32_t width, std::int32_t height, std::int32_t size, std::int32_t& outWidth,
             std::int32_t& outHeight);

// The picture shrunk to fit in size x size with the triangle filter (a copy
// when it already fits); 24-bit, or 1-bit pictures as 24-bit grey.
TImageBuffer shrinkToFit(const TImageBuffer& picture, std::int32_t size);

// Loads the thumbnail of a picture file fitting in size x size. A JPEG gives
// its embedded EXIF thumbnail when that is at least `size` on its longer side
// and of the picture's proportions, else a decode at 1/2 to 1/8 scale; other
// formats are decoded through the codec table and shrunk. Never throws: a file
// that cannot be read gives a Thumbnail with `error` set.
Thumbnail loadThumbnail(const std::string& path, std::int32_t size);

}  // namespace vtl
