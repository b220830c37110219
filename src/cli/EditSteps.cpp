// Edit and geometry steps.
#include "cli/CliContext.h"

#include "imageproc/ClipboardDib.h"
#include "core/ImageError.h"
#include "imageproc/Resample.h"

namespace vtl::cli {
namespace {

// Splits W,H and requires both whole numbers within lo..hi inclusive; with lo 0, "640,480" gives
// {640, 480} and "640,-1" is a usage error.
std::pair<long long, long long> parsePair(const std::string& arg, const std::string& step, long long lo, long long hi) {
    const auto parts = splitList(arg);
    if (parts.size() != 2) throw CliError(kUsage, step + " takes W,H, got '" + arg + "'");
    const long long w = parseInteger(parts[0], step + " width");
    const long long h = parseInteger(parts[1], step + " height");
    if (w < lo || w > hi || h < lo || h > hi)
        throw CliError(kUsage, step + ": " + arg + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return {w, h};
}

// Runs a clipboard command with FILE's picture on an in-memory clipboard.
void withPictureOnClipboard(Context& c, const std::string& path, const std::string& step, void (TImageProc::*op)()) {
    TImageBuffer pic;
    try {
        // FILE is read through the image input/output only; an unknown extension and an ImageError
        // both become kInput errors led by the step name.
        if (!c.io.LoadFromFile(path, pic))
            throw CliError(kInput, step + ": " + path + ": no reader for the extension '" + lowerExtension(path) + "'");
    } catch (const ImageError& e) {
        throw CliError(kInput, step + ": " + path + ": " + e.what());
    }
    TMemoryClipboard clip;
    clip.setDib(writeClipboardDib(pic));
    // The command sees the temporary clipboard, and the previous pointer is put back on both the
    // normal and the exception path, so the context never keeps pointing at the destroyed local
    // clipboard.
    TClipboard* old = c.proc.clipboard;
    c.proc.clipboard = &clip;
    try {
        (c.proc.*op)();
    } catch (...) {
        c.proc.clipboard = old;
        throw;
    }
    c.proc.clipboard = old;
}

// Joins every filter name in index order with ", ", for the help text and the unknown-filter
// message.
std::string filterList() {
    std::string s;
    for (int i = 0; i < kResampleFilterCount; ++i)
        s += (i ? ", " : "") + std::string(resampleFilterName(static_cast<TResampleFilter>(i)));
    return s;
}

}  // namespace

void registerEditSteps(StepTable& t) {
    t.add({{"--undo"}, 0, "", "Undo", [](Context& c, const std::string&) {
               c.proc.Undo();
               c.proc.DiscardUndo();
           }});
    t.add({{"--cut"}, 0, "", "Cut, without the clipboard (fills the selection with the background colour)",
           [](Context& c, const std::string&) {
               TClipboard* old = c.proc.clipboard;
               // With the clipboard pointer null during the call, the cut only fills the
               // selection; the previous pointer is restored afterwards.
               c.proc.clipboard = nullptr;
               c.proc.CutToClipboard();
               c.proc.clipboard = old;
           }});
    t.add({{"--crop"}, 0, "", "the picture becomes what Crop would put into the new document",
           [](Context& c, const std::string&) {
               TImageBuffer target;
               // A false return leaves the picture and the undo store untouched.
               if (!c.proc.CopySelectionTo(target)) return;
               c.image = std::move(target);
               // A cropped document starts with an empty undo store.
               while (c.proc.CanUndo()) c.proc.DiscardUndo();
           }});
    t.add({{"--paste"}, 1, "FILE", "Paste of FILE's picture as if it were on the clipboard",
           [](Context& c, const std::string& f) { withPictureOnClipboard(c, f, "--paste", &TImageProc::PasteFromClipboard); }});
    t.add({{"--paste-into"}, 1, "FILE", "Paste into selection of FILE's picture",
           [](Context& c, const std::string& f) {
               withPictureOnClipboard(c, f, "--paste-into", &TImageProc::PasteIntoSelection);
           }});
    t.add({{"--clear"}, 0, "", "Clear", [](Context& c, const std::string&) { c.proc.ClearToBackground(); }});
    t.add({{"--rotate"}, 1, "ANGLE[,interpolate]", "Rotate by ANGLE degrees counter-clockwise",
           [](Context& c, const std::string& a) {
               const auto parts = splitList(a);
               // Accepts one or two parts, the second only as the exact word interpolate: "30"
               // rotates plainly, "30,interpolate" with interpolation, and "30,x" fails.
               if (parts.size() > 2 || (parts.size() == 2 && parts[1] != "interpolate"))
                   throw CliError(kUsage, "--rotate takes ANGLE[,interpolate], got '" + a + "'");
               const double angle = parseNumber(parts[0], "--rotate angle");
               // Beyond this the thousandths of a degree no longer fit a double exactly.
               constexpr double kMaxAngle = 1e12;
               // Angles within plus or minus 1e12 pass, so 1e13 is a usage error.
               if (angle < -kMaxAngle || angle > kMaxAngle) throw CliError(kUsage, "--rotate: angle '" + parts[0] + "' is too large");
               c.proc.RotateImage(angle, parts.size() == 2);
           }});
    t.add({{"--flip"}, 1, "h|v", "horizontal (h) or vertical (v) flip", [](Context& c, const std::string& a) {
               if (a != "h" && a != "v") throw CliError(kUsage, "--flip takes h or v, got '" + a + "'");
               // h becomes direction 0 and v direction 1.
               c.proc.FlipImage(a == "h" ? 0 : 1);
           }});
    t.add({{"--resize-canvas"}, 1, "W,H", "Resize the canvas, picture at the top-left corner",
           [](Context& c, const std::string& a) {
               // Both sizes are checked against 0..kMaxImageDimension before the processor sees
               // them.
               const auto [w, h] = parsePair(a, "--resize-canvas", 0, kMaxImageDimension);
               c.proc.ResizeCanvas(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
           }});
    t.add({{"--resample"}, 1, "W,H[,FILTER]",
           "Resample; FILTER is one of " + filterList() + " (None when left out); -1 keeps the aspect, 0 the size",
           [](Context& c, const std::string& a) {
               auto parts = splitList(a);
               // Two or three parts are allowed; without a third, the filter stays rfNone.
               if (parts.size() < 2 || parts.size() > 3)
                   throw CliError(kUsage, "--resample takes W,H[,FILTER], got '" + a + "'");
               TResampleFilter f = rfNone;
               // The name is matched by resampleFilterFromName; an unknown one gets an error that
               // lists every valid name.
               if (parts.size() == 3 && !resampleFilterFromName(parts[2].c_str(), f))
                   throw CliError(kUsage, "--resample: unknown filter '" + parts[2] + "' (one of " + filterList() + ")");
               // W and H are rejoined so that parsePair checks them, here over a range symmetric
               // about 0 so that -1 and 0 pass: "800,-1,NAME" gives width 800 with the aspect
               // kept.
               const auto [w, h] = parsePair(parts[0] + "," + parts[1], "--resample", -kMaxImageDimension, kMaxImageDimension);
               c.proc.ResampleImage(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), f);
           }});
}

}  // namespace vtl::cli
