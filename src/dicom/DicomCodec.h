#pragma once
// Our one door to the codec library (GDCM): the compressed transfer syntaxes
// of DICOM. Nothing of the library shows in this header.
#include "dicom/DicomDataSet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vtl {

struct DecodedPixels {
    int columns = 0, rows = 0, frames = 0;
    int samplesPerPixel = 1;
    int bitsAllocated = 8, bitsStored = 8;
    bool isSigned = false;
    int planar = 0;
    std::string photometric;         // after decoding (a JPEG decoder may turn YBR into RGB)
    std::vector<std::uint8_t> bytes; // every frame, little-endian samples
};

// Decodes the pixel data of a whole DICOM file held in memory. False, with
// `why`, when the library cannot decode it. Never prints anything.
bool decodeCompressedPixels(DicomBytes file, DecodedPixels& out, std::string& why);

// Whether the transfer syntax is one we hand to the library.
bool isCompressedSyntax(const std::string& uid);

}  // namespace vtl
