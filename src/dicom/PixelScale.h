#pragma once
#include "dicom/DicomDataSet.h"

namespace vtl {

// Swaps the two bytes of every 16-bit sample (for files written big-endian)
// and notes it in the listing. Does nothing to 8-bit samples.
void SwapBytes16(TDicomDataSet& ds);

// Stretches 16-bit samples onto 256 levels by their own minimum and maximum:
// level = trunc((s - min) * 255 / (max - min)); samples that are all equal
// become 0. Writes the range and a closing note into the listing. Does nothing
// to 8-bit samples.
void Scale16To8(TDicomDataSet& ds);

}  // namespace vtl
