// The rotate page: the flips, then the interpolated rotation.
#include "imageproc/Effects.h"
#include "imageproc/Rotate.h"

namespace vtl {

void effectRotate(TImageBuffer& image, double angle, bool flipH, bool flipV, TColor fill, const ProgressFn& progress) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return;
    if (flipH) flipPicture(image, true);
    if (flipV) flipPicture(image, false);
    if (angle != 0) image = rotatePicture(image, angle, true, fill, progress);
}

}  // namespace vtl
