#pragma once
#include <string>

#include "imagefiles/Codec.h"

namespace vtl {

// JPEG 2000 through OpenJPEG: .jp2 files and bare code streams, told apart
// by their signature when reading and by the extension when writing.
// SaveParams::jp2Quality 100 is lossless; lower values trade size for detail.
TImageBuffer readJpeg2000(ByteView data, const ProgressFn& progress);
void writeJpeg2000(const TImageBuffer& image, const SaveParams& params, const std::string& extension, ByteSink& out,
                   const ProgressFn& progress);

// The compression ratio a quality below 100 asks for (quality 100: 0, lossless).
float jpeg2000RateForQuality(int quality);

}  // namespace vtl
