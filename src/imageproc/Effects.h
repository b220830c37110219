#pragma once
// The pixel algorithms of the effects and colour-adjust dialog's pages. Each
// works on a 24-bit picture, leaves any other format alone, clamps its
// results to 0..255 and reports its progress once per row.
#include <array>
#include <cstdint>

#include "core/Color.h"
#include "core/ImageBuffer.h"
#include "core/Progress.h"
#include "imageproc/UserFilter.h"

namespace vtl {

// Channel means as the contrast page takes them: per row the channel's sum
// div the width, those summed div the height.
struct ChannelMeans {
    int r = 0, g = 0, b = 0;
};
ChannelMeans channelMeans(const TImageBuffer& image);

// Contrast c and brightness b (-100..100): each channel moves away from (or
// towards) its mean by the factor of c in 16.16 fixed point, then b is added.
void effectContrast(TImageBuffer& image, int contrast, int brightness, const ChannelMeans& means,
                    const ProgressFn& progress = {});

// Shifts in the integer HSV model (hue -180..180, saturation and value
// -100..100); the hue is clamped to 0..359, never wrapped.
void effectHsv(TImageBuffer& image, int hue, int saturation, int value, const ProgressFn& progress = {});

// Shifts in floating-point HSL (hue in degrees, saturation and luminosity in
// percent); each component is limited to 0..1, the hue never wraps.
void effectHsl(TImageBuffer& image, int hue, int saturation, int luminosity, const ProgressFn& progress = {});

// Adds the shifts (-255..255) to red, green and blue.
void effectRgb(TImageBuffer& image, int red, int green, int blue, const ProgressFn& progress = {});

// The 3 x 3 correlation with the filter's coefficients divided by its divisor
// (0 counting as 1); edge pixels repeat.
void effectUserFilter(TImageBuffer& image, const UserFilter& filter, const ProgressFn& progress = {});

// The equalization page: threshold, range, then (when `equalize`) the
// equalization of the gray histogram. Channels are in red, green, blue order.
struct EqualizeSettings {
    std::array<int, 3> low{0, 0, 0};
    std::array<int, 3> high{255, 255, 255};
    std::array<int, 3> rangeLow{0, 0, 0};
    std::array<int, 3> rangeHigh{255, 255, 255};
    bool equalize = false;
};
void effectEqualize(TImageBuffer& image, const EqualizeSettings& settings, const ProgressFn& progress = {});

// Gray-value morphology over a (2r + 1) x (2r + 1) window clamped to the
// picture; a pixel takes the whole colour of the window's winner.
enum class MorphFilter { Maximum, Minimum, Opening, Closing };
void effectMorph(TImageBuffer& image, MorphFilter filter, int radius, const ProgressFn& progress = {});

// Flips (horizontal first), then an interpolated rotation by `angle` degrees
// with `fill` in the uncovered corners; the picture's size may change.
void effectRotate(TImageBuffer& image, double angle, bool flipH, bool flipV, TColor fill,
                  const ProgressFn& progress = {});

}  // namespace vtl
