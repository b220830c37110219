// The Tools and Image menus' geometry operations.
#include "core/ImageError.h"
#include "imageproc/Fill.h"
#include "imageproc/Operation.h"
#include "imageproc/Resample.h"
#include "imageproc/Rotate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vtl {
namespace {

// Beyond this the thousandths of a degree no longer fit a double exactly.
constexpr double kMaxAngle = 1e12;

// An angle of 0 or an empty picture marks the run unchanged and sets no undo caption. A non-finite
// angle throws. The fill is the run's background, and no pixel-format check is made here.
void rotateRun(OperationRun& r) {
    TImageBuffer& img = r.image;
    const double angle = r.params.number("angle");
    if (angle == 0 || img.empty()) {
        r.changed = false;
        return;
    }
    if (!std::isfinite(angle)) throw ImageError("rotate: the angle is not a finite number");
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, angle, std::chars_format::general);
    r.undoCaption = "Rotate " + std::string(buf, res.ptr);
    img = rotatePicture(img, angle, r.params.flag("interpolate"), r.background, r.progress);
}

// Choice index 0 is "h", the horizontal flip.
void flipRun(OperationRun& r) {
    if (r.image.empty()) {
        r.changed = false;
        return;
    }
    flipPicture(r.image, r.params.choice("direction") == 0);
}

// A width or height of 0 or less leaves the picture unchanged. Otherwise a new canvas of the given
// size is filled with the background, keeps the old resolution, and receives the top-left overlap.
// For example, resizing 400 x 300 to 500 x 200 copies 400 x 200 pixels; columns 400..499 are
// background and rows 200..299 are dropped.
void resizeCanvasRun(OperationRun& r) {
    const auto width = static_cast<std::int32_t>(r.params.integer("width"));
    const auto height = static_cast<std::int32_t>(r.params.integer("height"));
    TImageBuffer& img = r.image;
    if (width <= 0 || height <= 0) {
        r.changed = false;
        return;
    }
    r.undoCaption = "ImageResize " + std::to_string(width) + "," + std::to_string(height);
    TImageBuffer out(width, height, img.format());
    fillImage(out, r.background);
    out.dpiX = img.dpiX;
    out.dpiY = img.dpiY;
    const std::int32_t cw = std::min(width, img.width());
    const std::int32_t ch = std::min(height, img.height());
    for (std::int32_t y = 0; y < ch; ++y) {
        // Bw1 rows are packed bits, so they are copied pixel by pixel; every other format is
        // copied as 3 bytes per pixel.
        if (img.format() == PixelFormat::Bw1) {
            for (std::int32_t x = 0; x < cw; ++x) out.setBit(x, y, img.bit(x, y));
        } else {
            std::memcpy(out.scanline(y), img.scanline(y), static_cast<std::size_t>(cw) * 3);
        }
    }
    if (img.hasAlpha()) {
        const TImageBuffer& a = *img.alphaChannel();
        TImageBuffer& na = out.alpha();  // new area opaque
        // The alpha plane is copied over the same overlap, one byte per pixel.
        for (std::int32_t y = 0; y < ch; ++y) std::memcpy(na.scanline(y), a.scanline(y), static_cast<std::size_t>(cw));
    }
    img = std::move(out);
}

// The size a resampling to the step's width and height gives a w x h picture:
// -1 keeps the aspect, 0 the current size. False when neither is given.
bool resampledSize(std::int64_t w, std::int64_t h, long long width, long long height, std::int32_t& nw,
                   std::int32_t& nh) {
    // Both sizes negative, for example (-1, -1) or (-5, -7), means no target size and returns
    // false with nw and nh untouched. The arithmetic matches TImageProc::ResampleImage.
    if (width < 0 && height < 0) return false;
    // A height of 0 means the current height here too, so (-1, 0) keeps the
    // picture's own width instead of collapsing it to one column.
    const std::int64_t hForAspect = height == 0 ? h : std::llabs(height);
    // For 400 x 300, (-1, 150) gives w2 = 200 and h2 = 150, and (200, -1) gives 200 x 150. Any
    // other negative value is taken as its absolute size, and a result truncated to 0 is raised to
    // 1.
    std::int64_t w2 = width == -1 ? w * hForAspect / h : (width == 0 ? w : std::llabs(width));
    w2 = std::max<std::int64_t>(w2, 1);
    std::int64_t h2 = height == -1 ? w2 * h / w : (height == 0 ? h : std::llabs(height));
    h2 = std::max<std::int64_t>(h2, 1);
    // The size is checked before the narrowing casts below.
    if (w2 > kMaxImageDimension || h2 > kMaxImageDimension)
        throw ImageError("resample: " + std::to_string(w2) + " x " + std::to_string(h2) + " is too large");
    nw = static_cast<std::int32_t>(w2);
    nh = static_cast<std::int32_t>(h2);
    return true;
}

// An empty picture marks the run unchanged. The caption is set before the size check, so a
// both-negative request still saves undo but sends no change notice. The filter choice index is
// cast straight to TResampleFilter.
void resampleRun(OperationRun& r) {
    TImageBuffer& img = r.image;
    const auto width = r.params.integer("width");
    const auto height = r.params.integer("height");
    if (img.empty()) {
        r.changed = false;
        return;
    }
    r.undoCaption = "Resample " + std::to_string(width) + "," + std::to_string(height);
    std::int32_t nw = 0, nh = 0;
    if (!resampledSize(img.width(), img.height(), width, height, nw, nh)) {
        // Nothing to scale to; the undo state is saved all the same.
        r.notify = false;
        return;
    }
    img = resamplePicture(img, nw, nh, static_cast<TResampleFilter>(r.params.choice("filter")), r.progress);
}

// Builds an Integer parameter limited to [lo, hi] with the default value "0".
ParamSpec integer(const char* key, const char* label, double lo, double hi) {
    ParamSpec p;
    p.key = key;
    p.label = label;
    p.type = ParamType::Integer;
    p.min = lo;
    p.max = hi;
    p.defaultValue = "0";
    return p;
}

}  // namespace

// Registers four operations. Each has an id, a command-line step, help text and a run function.
// Rotate, Flip and Resample also get a rows function that wraps a row source for streaming;
// Resize1 has none.
void registerGeometryOperations(OperationRegistry& reg) {
    {
        Operation op;
        op.id = "Rotate1";
        op.step = "--rotate";
        op.help = "Rotate by ANGLE degrees counter-clockwise";
        op.undoCaption = "Rotate";
        // Rotation saves undo, resets progress and is marked as long-running.
        op.policy = kSavesUndo | kResetsProgress | kRunsLong;
        ParamSpec angle;
        angle.key = "angle";
        angle.label = "ANGLE";
        angle.type = ParamType::Number;
        // The angle range is limited to ±kMaxAngle so the thousandths of a degree stay exact.
        angle.min = -kMaxAngle;
        angle.max = kMaxAngle;
        angle.defaultValue = "0";
        ParamSpec interpolate;
        interpolate.key = "interpolate";
        interpolate.type = ParamType::Flag;
        // The optional flag is set by the single word "interpolate".
        interpolate.choices = {"interpolate"};
        interpolate.optional = true;
        op.params = {angle, interpolate};
        op.run = rotateRun;
        op.rows = [](std::unique_ptr<RowSource> src, const ParamValues& p, TColor background) {
            // The streaming rotation reads the same parameters and uses the given background as
            // its fill.
            return rotateRows(std::move(src), p.number("angle"), p.flag("interpolate"), background);
        };
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "Flip";
        op.step = "--flip";
        op.help = "horizontal (h) or vertical (v) flip";
        // Policy 0 means no undo is saved, as in FlipImage.
        op.policy = 0;
        ParamSpec direction;
        direction.key = "direction";
        direction.type = ParamType::Choice;
        direction.choices = {"h", "v"};
        direction.defaultValue = "h";
        op.params = {direction};
        // Each menu command runs this operation with its direction fixed.
        op.commands = {{"Horizontalflip1", {{"direction", "h"}}}, {"Verticalflip1", {{"direction", "v"}}}};
        op.run = flipRun;
        op.rows = [](std::unique_ptr<RowSource> src, const ParamValues& p, TColor) {
            return flipRows(std::move(src), p.choice("direction") == 0);
        };
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "Resize1";
        op.step = "--resize-canvas";
        op.help = "Resize the canvas, picture at the top-left corner";
        op.undoCaption = "ImageResize";
        // The specification admits 0, but resizeCanvasRun treats 0 as a no-change request.
        op.params = {integer("width", "W", 0, kMaxImageDimension), integer("height", "H", 0, kMaxImageDimension)};
        op.run = resizeCanvasRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "Resample1";
        op.step = "--resample";
        op.policy = kSavesUndo | kResetsProgress | kRunsLong;
        op.undoCaption = "Resample";
        ParamSpec filter;
        filter.key = "filter";
        filter.label = "FILTER";
        filter.type = ParamType::Choice;
        // The choices follow enum order, so a choice index casts back to its TResampleFilter.
        for (int i = 0; i < kResampleFilterCount; ++i)
            filter.choices.emplace_back(resampleFilterName(static_cast<TResampleFilter>(i)));
        filter.defaultValue = "None";
        filter.optional = true;
        std::string names;
        // Joins the filter names with ", " for the help text.
        for (const auto& c : filter.choices) names += (names.empty() ? "" : ", ") + c;
        op.help = "Resample; FILTER is one of " + names + " (None when left out); -1 keeps the aspect, 0 the size";
        // Negative values are allowed: -1 keeps the aspect ratio.
        op.params = {integer("width", "W", -kMaxImageDimension, kMaxImageDimension),
                     integer("height", "H", -kMaxImageDimension, kMaxImageDimension), filter};
        op.run = resampleRun;
        op.rows = [](std::unique_ptr<RowSource> src, const ParamValues& p, TColor) {
            std::int32_t nw = 0, nh = 0;
            // An empty source, or a both-negative size, returns the source unchanged.
            if (src->width() <= 0 || src->height() <= 0 ||
                !resampledSize(src->width(), src->height(), p.integer("width"), p.integer("height"), nw, nh))
                return src;
            return resampleRows(std::move(src), nw, nh, static_cast<TResampleFilter>(p.choice("filter")));
        };
        reg.add(std::move(op));
    }
}

}  // namespace vtl
