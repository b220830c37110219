// The Image menu's colour conversions and the background colour.
#include <climits>
#include <string>

#include "imageproc/ColorConversions.h"
#include "imageproc/Operation.h"

namespace vtl {
namespace {

// Negative leaves formats at its default; InvertColors itself acts only on 24-bit and 1-bit
// pictures.
void negativeRun(OperationRun& r) { InvertColors(r.image, r.progress); }

void grayscaleRun(OperationRun& r) { MakeGray(r.image, r.progress); }

// The count is passed on unchecked, and QuantizeColors picks the path: below 3 it dithers, from 3
// to kMaxQuantizeColors it quantizes, and above that it leaves the picture as it is. The caption
// carries the number, e.g. 16 gives "ConvertTo 16".
void reduceColorsRun(OperationRun& r) {
    const auto n = static_cast<int>(r.params.integer("colors"));
    r.undoCaption = "ConvertTo " + std::to_string(n);
    QuantizeColors(r.image, n, r.progress);
}

void ditherRun(OperationRun& r) { DitherBW(r.image, r.progress); }

void blackAndWhiteRun(OperationRun& r) {
    // Index 1 of the choices is "dither"; the caption then names the ordered method instead of a
    // threshold.
    if (r.params.choice("method") == 1) {
        r.undoCaption = "ConvertToBWOrdered";
        DitherBW(r.image, r.progress);
        return;
    }
    // The alias "auto" arrives here as -1, which ThresholdBW takes as the average colour's gray;
    // the caption then reads "ConvertToBWThreshold -1".
    const auto t = static_cast<int>(r.params.integer("threshold"));
    r.undoCaption = "ConvertToBWThreshold " + std::to_string(t);
    ThresholdBW(r.image, t, r.progress);
}

void trueColorRun(OperationRun& r) { PromoteTo24Bit(r.image, r.progress); }

void backgroundRun(OperationRun& r) {
    const TColor c = r.params.color("color");
    // The pixels stay; only what later fills and the view's surround use changes.
    r.changed = r.document->background != c;
    r.document->background = c;
}

// Policy shared by the pixel conversions: an undo state is kept and progress is reset after the
// run.
constexpr unsigned kConversion = kSavesUndo | kResetsProgress;

}  // namespace

// Adds each operation with its id, command-line step, help text and undo caption; run is the
// function called with the picture and the parameters.
void registerColorOperations(OperationRegistry& reg) {
    {
        Operation op;
        op.id = "Negative1";
        op.step = "--negative";
        op.help = "Negative, within the selection";
        op.undoCaption = "Negative";
        // Only the selection's box is processed. The rows hook gives the same negative row by row
        // for a RowSource pipeline, and it ignores the parameters and the background.
        op.policy = kConversion | kSelectionLimited;
        op.run = negativeRun;
        op.rows = [](std::unique_ptr<RowSource> src, const ParamValues&, TColor) { return invertRows(std::move(src)); };
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "Grayscale1";
        op.step = "--grayscale";
        op.help = "Grayscale, within the selection (24-bit pictures)";
        op.undoCaption = "ConvertToGray";
        op.formats = kAcceptsRgb24;
        op.policy = kConversion | kSelectionLimited;
        op.run = grayscaleRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "Reducecolors1";
        op.step = "--reduce-colors";
        op.help = "Reduce colours to N (24-bit pictures): below 3 dithered black and white, above " +
                  std::to_string(kMaxQuantizeColors) + " unchanged";
        op.undoCaption = "ConvertTo";
        op.formats = kAcceptsRgb24;
        // Not selection-limited: the whole picture is reduced.
        op.policy = kConversion | kRunsLong;
        ParamSpec colors;
        colors.key = "colors";
        colors.label = "N";
        colors.type = ParamType::Integer;
        // Any int is accepted, since the range rules live in QuantizeColors.
        colors.min = INT_MIN;
        colors.max = INT_MAX;
        colors.defaultValue = "0";  // what the query's empty text counts as
        op.params = {colors};
        op.run = reduceColorsRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "ConverttoBW1";
        op.step = "--threshold";
        op.help = "black and white by threshold T (0..255) or by the average colour's gray (auto) (24-bit pictures)";
        op.undoCaption = "ConvertToBWThreshold";
        op.formats = kAcceptsRgb24;
        // Not selection-limited: the whole picture becomes 1-bit.
        op.policy = kConversion;
        ParamSpec method;
        method.key = "method";
        method.type = ParamType::Choice;
        method.choices = {"threshold", "dither"};
        method.defaultValue = "threshold";
        method.guiOnly = true;  // the command line has --dither of its own
        ParamSpec threshold;
        threshold.key = "threshold";
        threshold.label = "T";
        threshold.type = ParamType::Integer;
        threshold.min = 0;
        threshold.max = 255;
        threshold.defaultValue = "0";  // an empty threshold counts as 0
        // The word "auto" stands for -1 where a number would go.
        threshold.alias = "auto";
        threshold.aliasValue = -1;
        op.params = {method, threshold};
        op.run = blackAndWhiteRun;
        reg.add(std::move(op));
    }
    {
        // Reached from the black-and-white dialog's second choice; no menu item of its own.
        Operation op;
        op.id = "DitherBW";
        op.step = "--dither";
        op.help = "black and white by ordered dithering (24-bit pictures)";
        op.undoCaption = "ConvertToBWOrdered";
        op.formats = kAcceptsRgb24;
        op.policy = kConversion;
        op.commands = {};
        op.run = ditherRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "ConverttoTruecolor1";
        op.step = "--true-color";
        op.help = "black and white to true colour (1-bit pictures)";
        op.undoCaption = "ConvertTo24Bit";
        op.formats = kAcceptsBw1;
        op.policy = kConversion;
        op.run = trueColorRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "Background1";
        op.step = "--background";
        op.help = "set the background colour (what Cut, Clear, Resize and Rotate leave)";
        op.formats = kAcceptsAny;
        // No policy flags: no undo state is kept and progress is not reset, since the pixels are
        // not touched.
        op.policy = 0;
        op.kind = OperationKind::DocumentCommand;
        ParamSpec color;
        color.key = "color";
        color.label = "R,G,B";
        color.type = ParamType::Color;
        color.defaultValue = "255,255,255";
        op.params = {color};
        op.run = backgroundRun;
        reg.add(std::move(op));
    }
}

}  // namespace vtl
