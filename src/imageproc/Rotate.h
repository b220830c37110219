#pragma once
#include <cstdint>

#include "core/Color.h"
#include "core/ImageBuffer.h"
#include "core/Progress.h"
#include "core/RowSource.h"

#include <memory>

namespace vtl {

// Sizes of the three-shear rotation by c degrees (-45..45, not 0) of a W x H
// picture: first shear width m, second shear height t, final width A, and
// the offsets u and Q that centre the later shears.
struct ShearSizes {
    std::int32_t m, P, u, t, Q, A;
};
ShearSizes shearSizes(std::int32_t w, std::int32_t h, double c);

// Rotates a 24-bit or 1-bit picture by `angle` degrees counter-clockwise into
// a new picture whose canvas holds the whole result; uncovered corners get
// `fill` (already resolved, not -1). An alpha channel turns with the picture,
// its corners transparent. Other formats are returned unchanged.
TImageBuffer rotatePicture(const TImageBuffer& src, double angle, bool interpolate, TColor fill,
                           const ProgressFn& progress = {});

// The same rotation a row at a time: the result's rows as a writer takes
// them, made from the source's rows in order. A 24-bit picture turned by at
// most 45 degrees (after whole turns of 360) never needs the source or the
// result whole; quarter turns and 1-bit pictures read the source whole first.
// The source has no alpha channel. The rows are those rotatePicture gives.
std::unique_ptr<RowSource> rotateRows(std::unique_ptr<RowSource> src, double angle, bool interpolate, TColor fill);

// Mirrors the picture in place: left-right when `horizontal`, else upside
// down. The alpha channel is mirrored with it.
void flipPicture(TImageBuffer& image, bool horizontal);
// The same a row at a time (no alpha channel); upside down reads the source whole first.
std::unique_ptr<RowSource> flipRows(std::unique_ptr<RowSource> src, bool horizontal);

}  // namespace vtl
