#pragma once
// JPEG lossless (process 14) grey pictures, decoded straight from the
// fragments with the 16-bit build of the IJG library that GDCM ships
// (libgdcmjpeg16), without GDCM itself: GDCM reads its whole data dictionary
// when it is loaded, which costs more than the decoding of a CT slice.
#include "dicom/DicomCodec.h"
#include "dicom/DicomPixels.h"

#include <string>

namespace vtl {

enum class DirectDecode {
    Done,
    NotHandled,  // another layout (colour, an odd precision): the codec module's job
    Failed,      // damaged data: `why` says what
};

// Whether the transfer syntax is one of the two JPEG lossless ones.
bool isJpegLosslessSyntax(const std::string& uid);

// Decodes the frames of a JPEG lossless file whose header `info` describes:
// all of them, or as many as make twice limits.maxPixels (the caller has
// checked one frame against the limit).
DirectDecode decodeJpegLossless(DicomBytes file, const DicomPixelInfo& info, const DicomLimits& limits,
                                DecodedPixels& out, std::string& why);

}  // namespace vtl
