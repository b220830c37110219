// Red, green and blue shifts.
#include "imageproc/EffectDetail.h"
#include "imageproc/Effects.h"

namespace vtl {
namespace {

detail::ChannelTable shiftTable(int shift) {
    detail::ChannelTable t{};
    for (int v = 0; v < 256; ++v) t[static_cast<std::size_t>(v)] = detail::clampByte(v + shift);
    return t;
}

}  // namespace

void effectRgb(TImageBuffer& image, int red, int green, int blue, const ProgressFn& progress) {
    // Empty pictures and formats other than 24-bit are returned unchanged, before any table is
    // built.
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    // Each channel gets its own 256-entry table, passed in blue, green, red order.
    detail::mapChannels(image, shiftTable(blue), shiftTable(green), shiftTable(red), progress);
}

}  // namespace vtl
