#pragma once
#include <string>

#include "imagefiles/Codec.h"

namespace vtl {

// TIFF through libtiff: the first page of a file, bilevel pictures as 1-bit,
// everything else as 24-bit with extra samples as alpha. LZW strips go
// through the TIFF LZW slots rather than libtiff's own coder.
TImageBuffer readTiff(ByteView data, const ProgressFn& progress);
void writeTiff(const TImageBuffer& image, const SaveParams& params, const std::string& extension, ByteSink& out,
               const ProgressFn& progress);
// The same over rows (no alpha channel).
void writeTiffRows(RowSource& rows, const SaveParams& params, const std::string& extension, ByteSink& out,
                  const ProgressFn& progress);

}  // namespace vtl
