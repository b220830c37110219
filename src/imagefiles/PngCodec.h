#pragma once
#include <string>

#include "imagefiles/Codec.h"

namespace vtl {

// PNG through libpng: every bit depth and colour type; 1-bit grey stays
// 1-bit, transparency goes to the alpha channel, pHYs carries the dpi.
TImageBuffer readPng(ByteView data, const ProgressFn& progress);
void writePng(const TImageBuffer& image, const SaveParams& params, const std::string& extension, ByteSink& out,
              const ProgressFn& progress);
// The same over rows (no alpha channel).
void writePngRows(RowSource& rows, const SaveParams& params, const std::string& extension, ByteSink& out,
                  const ProgressFn& progress);

}  // namespace vtl
