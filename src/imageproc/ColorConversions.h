#pragma once
#include "core/ImageBuffer.h"
#include "core/Progress.h"
#include "core/RowSource.h"

#include <memory>

namespace vtl {

// The colour conversions of the image processor. Each acts on the formats
// named and leaves any other picture alone; the alpha channel stays.

// 24-bit: every byte becomes 255 minus itself. 1-bit: every pixel flips.
void InvertColors(TImageBuffer& image, const ProgressFn& progress = {});
// One row of a 24-bit or 1-bit picture made negative in place.
void invertRow(std::uint8_t* row, std::int32_t width, PixelFormat format);
// The negative a row at a time.
std::unique_ptr<RowSource> invertRows(std::unique_ptr<RowSource> src);

// 24-bit: every pixel becomes its gray value in all three channels.
void MakeGray(TImageBuffer& image, const ProgressFn& progress = {});

// Most colours Reduce colours builds a palette for; above it the picture stays.
constexpr int kMaxQuantizeColors = 1024;

// 24-bit: below 3 colours the picture is dithered to black and white
// (DitherBW); from 3 to kMaxQuantizeColors every pixel becomes its entry of a
// palette of at most n colours (TColorQuantizer); above, nothing changes.
void QuantizeColors(TImageBuffer& image, int n, const ProgressFn& progress = {});

// The threshold chosen for -1: the gray of the picture's average colour.
int averageGrayThreshold(const TImageBuffer& image);

// 24-bit to 1-bit: white where a pixel's gray is at least the threshold; -1
// chooses it from the average colour.
void ThresholdBW(TImageBuffer& image, int threshold, const ProgressFn& progress = {});

// 24-bit to 1-bit by an 8 x 8 ordered-dither matrix.
void DitherBW(TImageBuffer& image, const ProgressFn& progress = {});

// 1-bit to 24-bit: white pixels (255, 255, 255), black (0, 0, 0).
void PromoteTo24Bit(TImageBuffer& image, const ProgressFn& progress = {});

}  // namespace vtl
