// Selection steps: the selection tools at zoom 100, on image pixels.
#include "cli/CliContext.h"

#include <algorithm>
#include <cstdlib>

#include "core/MagicWand.h"
#include "core/SelectionShapes.h"

namespace vtl::cli {
namespace {

std::int32_t coordinate(const std::string& s, const std::string& what) {
    const long long v = parseInteger(s, what);
    // Beyond the largest picture a coordinate means nothing; keep the arithmetic in range.
    if (v < -kMaxImageDimension || v > kMaxImageDimension)
        throw CliError(kUsage, what + ": " + s + " is out of range");
    return static_cast<std::int32_t>(v);
}

// Splits the argument into a shape name and coordinates, checks the count for that shape, and
// changes c.selection through selectPolygon, clearSelection or applyMagicWand. `add` is passed
// through unchanged to choose adding or replacing.
void select(Context& c, const std::string& arg, bool add, const std::string& step) {
    const std::vector<std::string> parts = splitList(arg);
    if (parts.empty() || parts[0].empty())
        throw CliError(kUsage, step + " takes rect|ellipse|polygon|wand followed by numbers");
    const std::string& kind = parts[0];
    const std::int32_t W = c.image.width(), H = c.image.height();
    // This runs before any coordinate is parsed, so an empty picture reports kInput even when the
    // numbers are bad.
    if (c.image.empty()) throw CliError(kInput, step + ": the picture is empty");
    std::vector<std::int32_t> n;
    // Every part after the shape name is parsed here, so a non-number fails before the count
    // check.
    for (std::size_t i = 1; i < parts.size(); ++i) n.push_back(coordinate(parts[i], step + " " + kind));
    const auto expect = [&](std::size_t count, const char* form) {
        if (n.size() != count) throw CliError(kUsage, step + " " + kind + " takes " + form);
    };
    if (kind == "rect") {
        expect(4, "X,Y,W,H");
        if (n[2] < 1 || n[3] < 1) throw CliError(kUsage, step + " rect: width and height must be at least 1");
        const auto r = rectangleOfPixels(n[0], n[1], n[2], n[3], W, H);
        selectPolygon(c.selection, {r.begin(), r.end()}, add, W, H);
    } else if (kind == "ellipse") {
        expect(4, "CX,CY,RX,RY");
        // The press and the pointer are kept inside the picture as on screen.
        const std::int32_t cx = std::clamp(n[0], 0, W), cy = std::clamp(n[1], 0, H);
        // The pointer is the centre plus the radii, clamped to the picture. For example, CX = 10
        // and RX = 5 with W = 12 give px = 12 and a radius of 2. A negative RX works through
        // std::abs.
        const std::int32_t px = std::clamp(n[0] + n[2], 0, W), py = std::clamp(n[1] + n[3], 0, H);
        // This also catches radii that clamping reduces to zero, not only radii given as zero.
        if (px == cx && py == cy) {
            // A click without a drag deselects.
            clearSelection(c.selection, W, H);
            return;
        }
        selectPolygon(c.selection, ellipseVertices(cx, cy, std::abs(px - cx), std::abs(py - cy), W, H), add, W, H);
    } else if (kind == "polygon") {
        // Needs an even count of at least six numbers. Each vertex is clamped into 0..W and 0..H,
        // so a vertex outside the picture moves to its edge.
        if (n.size() < 6 || n.size() % 2) throw CliError(kUsage, step + " polygon takes at least three X,Y pairs");
        std::vector<TPoint> poly;
        for (std::size_t i = 0; i < n.size(); i += 2) poly.push_back({std::clamp(n[i], 0, W), std::clamp(n[i + 1], 0, H)});
        selectPolygon(c.selection, poly, add, W, H);
    } else if (kind == "wand") {
        expect(2, "X,Y");
        // A mask of another size is reset to W by H first, which drops the previous selection even
        // for --add-select.
        if (c.selection.mask.width() != W || c.selection.mask.height() != H) clearSelection(c.selection, W, H);
        // Other pixel formats and points outside the picture leave the selection as it is.
        applyMagicWand(c.image, c.selection, n[0], n[1], add);
    } else {
        throw CliError(kUsage, step + ": unknown shape '" + kind + "' (rect, ellipse, polygon, wand)");
    }
}

}  // namespace

void registerSelectionSteps(StepTable& t) {
    t.add({{"--select"}, 1, "SHAPE,...",
           "select rect,X,Y,W,H | ellipse,CX,CY,RX,RY | polygon,X1,Y1,... | wand,X,Y (image pixels)",
           [](Context& c, const std::string& a) { select(c, a, false, "--select"); }});
    t.add({{"--add-select"}, 1, "SHAPE,...", "as --select, adding the shape to the selection (Shift held)",
           [](Context& c, const std::string& a) { select(c, a, true, "--add-select"); }});
    // Clears to the size of the current picture.
    t.add({{"--deselect"}, 0, "", "remove the selection", [](Context& c, const std::string&) {
               clearSelection(c.selection, c.image.width(), c.image.height());
           }});
}

}  // namespace vtl::cli
