#pragma once
#include <cstdint>

#include "core/ImageBuffer.h"
#include "core/Selection.h"

namespace vtl {

// The number of distinct colours in the selection's bounding box (the whole
// picture without a selection). A 1-bit picture reports 2 whatever it holds,
// formats other than 24-bit and 1-bit report 0.
std::int64_t CountColors(const TImageBuffer& image, const TSelection* selection);

}  // namespace vtl
