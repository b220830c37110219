#pragma once
#include "dicom/DicomDataSet.h"

namespace vtl {

// Walks the elements of one file held in memory: writes the tag listing into
// ds.listing (replacing the last file's), keeps the image-size values in ds and
// reads the pixel samples that follow the pixel data element's header into
// ds.pixels. A file that is not recognised as DICOM leaves the listing empty.
// Damaged files end the listing early; the only error thrown (ImageError) is a
// picture larger than limits.maxPixels.
void ParseDICOM(DicomBytes file, TDicomDataSet& ds, const DicomLimits& limits = {});

}  // namespace vtl
