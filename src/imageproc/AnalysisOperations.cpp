// The Image menu's analysing commands: histogram, colour count, channel
// documents and edge detection.
#include <string>

#include "imageproc/ComputeHistogram.h"
#include "imageproc/CountColors.h"
#include "imageproc/DetectEdges.h"
#include "imageproc/Operation.h"
#include "imageproc/SplitChannels.h"

namespace vtl {
namespace {

void histogramRun(OperationRun& r) {
    THistogram h;
    ComputeHistogram(r.image, r.selection, h);
    std::string text;
    // Reserves about 32 characters per line, so most reports fit without the string regrowing.
    text.reserve(256 * 32);
    for (std::size_t v = 0; v < 256; ++v)
        text += std::to_string(v) + ' ' + std::to_string(h.red[v]) + ' ' + std::to_string(h.green[v]) + ' ' +
                std::to_string(h.blue[v]) + ' ' + std::to_string(h.gray[v]) + '\n';
    r.report = std::move(text);
}

// The report is the count alone on one line.
void countColorsRun(OperationRun& r) { r.report = std::to_string(CountColors(r.image, r.selection)) + "\n"; }

// A black-and-white picture still gives three documents, empty.
void splitRun(OperationRun& r, void (*split)(const TImageBuffer&, TImageBuffer&, TImageBuffer&, TImageBuffer&,
                                              const ProgressFn&),
              std::vector<std::string> names) {
    // Three empty buffers are made first so the split function has a target for each channel;
    // outputNames pairs with them by index.
    r.outputs.resize(3);
    split(r.image, r.outputs[0], r.outputs[1], r.outputs[2], r.progress);
    r.outputNames = std::move(names);
}

void splitRgbRun(OperationRun& r) { splitRun(r, SplitRGB, {" Red", " Green", " Blue"}); }
void splitHsvRun(OperationRun& r) { splitRun(r, SplitHSV, {" Hue", " Saturation", " Value"}); }

// Uses default EdgeSettings; it takes no values from the run's parameters.
void edgesRun(OperationRun& r) { DetectEdges(r.image, EdgeSettings{}, r.progress); }

// Where the command line writes the three pictures: BASE-Red.EXT and so on.
// The menu commands open documents instead and leave it empty.
ParamSpec basePath() {
    ParamSpec p;
    p.key = "base";
    // A free-text parameter under the key base, with no default value set.
    p.label = "BASE.EXT";
    p.type = ParamType::Text;
    return p;
}

}  // namespace

void registerAnalysisOperations(OperationRegistry& reg) {
    {
        Operation op;
        op.id = "Histogram1";
        op.step = "--histogram";
        op.help = "print 256 lines VALUE RED GREEN BLUE GRAY over the selection's box (24-bit pictures)";
        op.formats = kAcceptsRgb24;
        // Reports use no policy flags, so they keep no undo and, lacking kRunsLong, run in the
        // calling thread.
        op.policy = 0;
        op.kind = OperationKind::Reports;
        op.run = histogramRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "Calccolornumber1";
        op.step = "--count-colors";
        op.help = "print the number of colours in the selection's box (1-bit pictures: 2, other formats: 0)";
        op.formats = kAcceptsAny;
        op.policy = 0;
        op.kind = OperationKind::Reports;
        op.run = countColorsRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "GetHSVchannels1";
        op.step = "--split-hsv";
        op.help = "write hue, saturation and value as BASE-Hue.EXT, BASE-Saturation.EXT, BASE-Value.EXT "
                  "(24-bit pictures)";
        // 1-bit pictures are accepted as well, and splitRun still gives them three documents.
        op.formats = kAcceptsRgb24 | kAcceptsBw1;
        // kRunsLong lets OperationJob run the split off the calling thread, because it neither
        // uses the clipboard nor is a document command; kResetsProgress puts the bar back to 0
        // afterwards.
        op.policy = kResetsProgress | kRunsLong;
        op.kind = OperationKind::MakesDocuments;
        op.params = {basePath()};
        op.run = splitHsvRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "GetRGBchannels1";
        op.step = "--split-rgb";
        op.help = "write red, green and blue as BASE-Red.EXT, BASE-Green.EXT, BASE-Blue.EXT (24-bit pictures)";
        op.formats = kAcceptsRgb24 | kAcceptsBw1;
        op.policy = kResetsProgress | kRunsLong;
        op.kind = OperationKind::MakesDocuments;
        op.params = {basePath()};
        op.run = splitRgbRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "Edgedetection1";
        op.step = "--edges";
        op.help = "Edge detection: a black-and-white edge map (24-bit pictures)";
        op.undoCaption = "EdgeDetect";
        op.formats = kAcceptsRgb24;
        // With kSavesUndo, applyOperation copies the picture before the run, provided the
        // document's undo store is enabled with a limit of at least one.
        op.policy = kSavesUndo | kResetsProgress | kRunsLong;
        op.run = edgesRun;
        reg.add(std::move(op));
    }
}

}  // namespace vtl
