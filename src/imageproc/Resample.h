#pragma once
#include <cstdint>

#include "core/ImageBuffer.h"
#include "core/Progress.h"
#include "core/RowSource.h"

#include <memory>

namespace vtl {

// The twelve resampling filters, numbered as the Resample dialog lists them.
enum TResampleFilter {
    rfNone = 0,
    rfTriangle,
    rfHermite,
    rfBell,
    rfBSpline,
    rfLanczos3,
    rfMitchell,
    rfNearest,
    rfLinear,
    rfFastLinear,
    rfBilinear,
    rfBicubic
};

constexpr int kResampleFilterCount = 12;

// "None", "Triangle", ... as the filter list shows them; "" for a value out of range.
const char* resampleFilterName(TResampleFilter f);
// The filter of that name (compared case-insensitively); false when unknown.
bool resampleFilterFromName(const char* name, TResampleFilter& out);

// Scales `src` to newWidth x newHeight into a new picture. rfNone keeps the
// pixel format (nearest-neighbour stretch); the other filters give a 24-bit
// picture, a 1-bit source becoming 24-bit gray. An alpha channel is resampled
// with the picture (kernel filters use their kernel, the others FastLinear).
// Formats other than 24-bit and 1-bit are returned unchanged. Sizes must be
// positive; an ImageError is thrown otherwise.
TImageBuffer resamplePicture(const TImageBuffer& src, std::int32_t newWidth, std::int32_t newHeight,
                             TResampleFilter filter, const ProgressFn& progress = {});

// The same a row at a time (no alpha channel): the kernel filters on a 24-bit
// picture make the result from the source's rows in order, keeping only the
// rows a band of the result needs; the other filters and 1-bit pictures read
// the source whole first. The rows are those resamplePicture gives.
std::unique_ptr<RowSource> resampleRows(std::unique_ptr<RowSource> src, std::int32_t newWidth, std::int32_t newHeight,
                                        TResampleFilter filter);

// Nearest-neighbour stretch of a 24-bit or 1-bit picture into `dst`, whose
// size and format (the same as the source's) the caller has set.
void stretchNearest(const TImageBuffer& src, TImageBuffer& dst);

}  // namespace vtl
