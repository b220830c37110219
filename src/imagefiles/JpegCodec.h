#pragma once
#include <string>

#include "imagefiles/Codec.h"

namespace vtl {

// JPEG (JFIF) through libjpeg-turbo: baseline and progressive, grey, colour,
// CMYK and YCCK; written with SaveParams::jpegQuality. The JFIF density
// carries the dpi.
TImageBuffer readJpeg(ByteView data, const ProgressFn& progress);
std::unique_ptr<RowSource> openJpegRows(ByteView data);
// The picture decoded at 1/1, 1/2, 1/4 or 1/8 of its size, the smallest of
// these whose longer side is still at least minLongSide (the full size when
// the picture is not larger): thumbnails without a full-size decode. The
// stored size goes to storedWidth and storedHeight.
TImageBuffer readJpegScaled(ByteView data, std::int32_t minLongSide, std::int32_t& storedWidth,
                            std::int32_t& storedHeight);
void writeJpeg(const TImageBuffer& image, const SaveParams& params, const std::string& extension, ByteSink& out,
               const ProgressFn& progress);
void writeJpegRows(RowSource& rows, const SaveParams& params, const std::string& extension, ByteSink& out,
                   const ProgressFn& progress);

}  // namespace vtl
