#pragma once
#include "core/Document.h"
#include "core/ImageError.h"
#include "dicom/DicomDataSet.h"

#include <memory>
#include <string>

namespace vtl {

// What the pixel reader found in a file's header (our own walk over the data
// elements: explicit or implicit VR, little endian, sequences stepped over).
struct DicomPixelInfo {
    std::string transferSyntax;
    std::string modality;
    std::string photometric;  // trimmed, upper case
    int rows = 0, columns = 0;
    int samplesPerPixel = 1;
    int planar = 0;           // Planar Configuration
    int frames = 1;           // Number of Frames
    int bitsAllocated = 0, bitsStored = 0, highBit = -1;
    int pixelRepresentation = 0;
    double slope = 1, intercept = 0;
    bool hasRescale = false;
    std::string rescaleType;  // (0028,1054)
    double rowSpacing = 0, columnSpacing = 0;
    std::vector<double> windowCenters, windowWidths;
    std::vector<std::string> windowNames;
    bool encapsulated = false;   // pixel data of undefined length (compressed)
    std::size_t pixelOffset = 0; // native: where the samples begin; encapsulated: the first item
    std::size_t pixelLength = 0; // native: the element's length (clipped to the file)
    bool hasPixelData = false;
};

// Compressed pixel data that cannot be decoded (the codec module missing or
// failing, a damaged fragment). Unlike native data there is no raw picture to
// fall back on: the file opens as no document.
class DicomDecodeError : public ImageError {
public:
    using ImageError::ImageError;
};

// Walks the header of a whole file. False when it is no DICOM file we can walk
// (`why` says what is missing).
bool readDicomPixelInfo(DicomBytes file, DicomPixelInfo& info, std::string& why);

// The stored samples of every frame: native pixel data is read by us,
// compressed transfer syntaxes go to the codec library (DicomCodec.h). Null
// when the file has no picture the reader understands (`why` says why); the
// grey picture of the listing's pass is then all there is. Throws
// ImageError when the picture is larger than limits.maxPixels, and
// DicomDecodeError when the pixel data is compressed and gives no samples.
std::shared_ptr<StoredSamples> readStoredSamples(DicomBytes file, std::string& why, const DicomLimits& limits = {});

}  // namespace vtl
