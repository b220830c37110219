#pragma once
#include <cstdint>

#include "imagefiles/Codec.h"

namespace vtl {

// The JPEG thumbnail a camera embeds in a JPEG file's EXIF block (APP1,
// IFD1's JPEGInterchangeFormat), as a view into `jpeg`; empty when the file
// carries none or the block is damaged. Every offset is checked against the
// segment, so a hostile block gives an empty view, never a read outside it.
ByteView findExifThumbnail(ByteView jpeg);

// The picture size in a JPEG file's frame header, read without decoding;
// false when no frame header comes before the first scan.
bool jpegFrameSize(ByteView jpeg, std::int32_t& width, std::int32_t& height);

}  // namespace vtl
