#pragma once
#include "dicom/DicomDataSet.h"
#include "core/ImageBuffer.h"

#include <cstdint>
#include <vector>

namespace vtl {

// The 8-bit levels as a Windows bitmap file: 8 bits per pixel with the grey
// palette (entry i = grey i), rows bottom-up, so every level reaches a reader
// unchanged. Throws ImageError when the data set has no picture.
std::vector<std::uint8_t> greyBmpFile(const TDicomDataSet& ds);

// The same picture as a 24-bit buffer with red = green = blue = level: what a
// document holds after loading the bitmap file. 0 x 0 when there is no picture.
TImageBuffer greyPicture(const TDicomDataSet& ds);

}  // namespace vtl
