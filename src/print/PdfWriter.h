#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/ImageBuffer.h"
#include "print/Placement.h"
#include "print/PrintPicture.h"

namespace vtl {

// One PDF page of widthPt x heightPt points holding `image` (24-bit as RGB,
// 1-bit as 1-bit gray; Flate-compressed) drawn into the rectangle x, y, w, h,
// in points from the page's top left. A null or empty image gives a blank page.
std::vector<std::uint8_t> pdfPageBytes(double widthPt, double heightPt, const TImageBuffer* image, double x, double y,
                                       double w, double h);

// Writes the bytes beside `path` and renames them over it: a failed write
// leaves an existing file as it was. Throws ImageError.
void writeFileReplacing(const std::string& path, const std::vector<std::uint8_t>& data);

// The page that printing gives, as a PDF: a printer whose printable area is
// the whole paper (paperWidth x paperHeight inches) at `dpi` dots per inch.
// The picture is placed and gamma-corrected as on a printer; where it would
// be shrunk it is resampled to its device pixels through `shrink`, otherwise
// it goes in at its own size and the page scales it up unsmoothed, which is
// what pixel repetition would give. Returns the placement. Throws ImageError.
TPrintPlacement printPdfPage(const std::string& path, const TImageBuffer& picture, const TPrintSettings& settings,
                             double paperWidth, double paperHeight, double dpi, const TShrinkFn& shrink);

}  // namespace vtl
