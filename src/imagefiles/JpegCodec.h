#pragma once
#include <string>

#include "imagefiles/Codec.h"

namespace vtl {

// JPEG (JFIF) through libjpeg-turbo: baseline and progressive, grey, colour,
// CMYK and YCCK; written with SaveParams::jpegQuality. The JFIF density
// carries the dpi.
TImageBuffer readJpeg(ByteView data, const ProgressFn& progress);
void writeJpeg(const TImageBuffer& image, const SaveParams& params, const std::string& extension, Bytes& out,
               const ProgressFn& progress);

}  // namespace vtl
