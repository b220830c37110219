// The Tools and Image menus' geometry operations.
#include "core/ImageError.h"
#include "imageproc/ImageProc.h"
#include "imageproc/Resample.h"
#include "imageproc/Rotate.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vtl {

// Returns before saving undo when the angle is 0 or the picture is empty, and throws on a
// non-finite angle before any undo is saved. Only Rgb24 and Bw1 pictures are rotated; any other
// format is left as it is, with no undo entry.
void TImageProc::RotateImage(double angle, bool interpolate, TColor fill) {
    TImageBuffer& img = *image_;
    if (angle == 0 || img.empty()) return;
    if (!std::isfinite(angle)) throw ImageError("rotate: the angle is not a finite number");
    if (img.format() != PixelFormat::Rgb24 && img.format() != PixelFormat::Bw1) return;
    char buf[64];
    // The general form writes the shortest text that reads back as the same double, so 90 gives
    // "Rotate 90" and 12.5 gives "Rotate 12.5".
    const auto r = std::to_chars(buf, buf + sizeof buf, angle, std::chars_format::general);
    SaveUndo("Rotate " + std::string(buf, r.ptr));
    if (fill == kUseBackground) fill = Background;
    img = rotatePicture(img, angle, interpolate, fill, progress);
    notifyChanged();
}

// Direction 0 flips horizontally and 1 vertically; any other value, or an empty picture, does
// nothing. No undo state is saved.
void TImageProc::FlipImage(int direction) {
    TImageBuffer& img = *image_;
    if (img.empty() || (direction != 0 && direction != 1)) return;
    if (img.format() != PixelFormat::Rgb24 && img.format() != PixelFormat::Bw1) return;
    flipPicture(img, direction == 0);
    notifyChanged();
}

void TImageProc::ResampleImage(std::int32_t width, std::int32_t height, TResampleFilter filter) {
    TImageBuffer& img = *image_;
    if (img.empty()) return;
    if (img.format() != PixelFormat::Rgb24 && img.format() != PixelFormat::Bw1) return;
    // Undo is saved before the both-negative check, so a request such as (-1, -1) still records an
    // undo entry but leaves the picture unchanged.
    SaveUndo("Resample " + std::to_string(width) + "," + std::to_string(height));
    if (width < 0 && height < 0) return;
    const std::int64_t w = img.width(), h = img.height();
    // A height of 0 means the current height here too, so (-1, 0) keeps the
    // picture's own width instead of collapsing it to one column.
    const std::int64_t hForAspect = height == 0 ? h : std::llabs(height);
    // For a 400 x 300 picture, (-1, 150) gives 400 * 150 / 300 = 200 x 150, (200, -1) gives 200 x
    // 200 * 300 / 400 = 150, and (-1, 0) gives 400 x 300. Any other negative value counts as its
    // absolute size.
    std::int64_t nw = width == -1 ? w * hForAspect / h : (width == 0 ? w : std::llabs(width));
    // Truncating division can reach 0: a 3 x 1000 picture at (-1, 100) gives 3 * 100 / 1000 = 0,
    // raised here to 1.
    nw = std::max<std::int64_t>(nw, 1);
    std::int64_t nh = height == -1 ? nw * h / w : (height == 0 ? h : std::llabs(height));
    nh = std::max<std::int64_t>(nh, 1);
    // The size is checked in 64 bits before it is narrowed to int32.
    if (nw > kMaxImageDimension || nh > kMaxImageDimension)
        throw ImageError("resample: " + std::to_string(nw) + " x " + std::to_string(nh) + " is too large");
    img = resamplePicture(img, static_cast<std::int32_t>(nw), static_cast<std::int32_t>(nh), filter, progress);
    notifyChanged();
}

}  // namespace vtl
