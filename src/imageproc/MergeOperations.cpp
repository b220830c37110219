// The Tools menu's merge and hidden text.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/ImageError.h"
#include "imageproc/HiddenText.h"
#include "imageproc/Merge.h"
#include "imageproc/Operation.h"

namespace vtl {
namespace {

void mergeRun(OperationRun& r) {
    // The partner may be missing; r.changed is then false and nothing is blended.
    const TImageBuffer* other = r.params.picture("partner");
    const int p = static_cast<int>(r.params.integer("percent"));
    // The caption carries the percentage, for example "Merge 50".
    r.undoCaption = "Merge " + std::to_string(p);
    r.changed = other && BlendWith(r.image, *other, p, r.progress);
}

void hideTextRun(OperationRun& r) {
    // This may throw ImageError for a character GBK cannot encode, before any pixel is touched.
    const std::string data = memoTextToHidden(r.params.text("text"));
    // Capped at INT32_MAX because the header stores the length as a signed 32-bit value.
    const std::int64_t capacity = std::min<std::int64_t>(HiddenCapacity(r.image), INT32_MAX);
    // Text that does not fit is refused whole rather than cut off.
    if (static_cast<std::int64_t>(data.size()) > capacity)
        throw ImageError("the text takes " + std::to_string(data.size()) + " bytes; this picture holds at most " +
                         std::to_string(capacity));
    // The size check above guarantees that HideData writes all the data, with nothing cut off.
    HideData(r.image, reinterpret_cast<const std::uint8_t*>(data.data()), static_cast<std::int32_t>(data.size()));
}

void revealTextRun(OperationRun& r) {
    r.changed = false;
    r.report = revealText(r.image);
    // The report ends with a newline so printed output finishes its line; an empty report stays
    // empty.
    if (!r.report.empty() && r.report.back() != '\n') r.report += '\n';
}

void capacityRun(OperationRun& r) {
    r.changed = false;
    r.report = std::to_string(HiddenCapacity(r.image)) + "\n";
}

}  // namespace

void registerMergeOperations(OperationRegistry& reg) {
    {
        Operation op;
        op.id = "Merge1";
        op.step = "--merge";
        op.help = "Merge with FILE's picture, P percent of the current picture";
        op.undoCaption = "Merge";
        op.formats = kAcceptsRgb24;
        // Saves undo, runs within the selection's box through its mask, and resets the progress
        // bar afterwards.
        op.policy = kSavesUndo | kSelectionLimited | kResetsProgress;
        ParamSpec file;
        file.key = "partner";
        file.label = "FILE";
        file.type = ParamType::Picture;
        ParamSpec percent;
        percent.key = "percent";
        percent.label = "P";
        percent.min = 0;
        percent.max = 100;
        percent.defaultValue = "50";
        op.params = {file, percent};
        op.run = mergeRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "Hiddentext1";
        op.step = "--hide-text";
        op.help = "write TEXT as hidden text (each line ends in CR LF, as the memo gives it)";
        op.undoCaption = "WriteHiddenData";
        op.formats = kAcceptsRgb24;
        // Not limited to the selection, because the hidden bits run over the whole picture from
        // its top row.
        op.policy = kSavesUndo | kResetsProgress;
        ParamSpec text;
        text.key = "text";
        text.label = "TEXT";
        text.type = ParamType::Text;
        op.params = {text};
        op.run = hideTextRun;
        reg.add(std::move(op));
    }
    {
        // No menu item of its own: the hidden-text dialog's read button.
        Operation op;
        op.id = "RevealData";
        op.step = "--reveal-text";
        op.help = "print the hidden text";
        // Any format is accepted: for a picture that is not 24-bit, revealText gives an empty
        // text.
        op.formats = kAcceptsAny;
        // No policy flags, so no undo state is saved for a read that changes nothing.
        op.policy = 0;
        op.kind = OperationKind::Reports;
        op.run = revealTextRun;
        reg.add(std::move(op));
    }
    {
        // No menu item of its own: the hidden-text dialog's capacity label.
        Operation op;
        op.id = "HiddenCapacity";
        op.step = "--capacity";
        op.help = "print the hidden-text capacity in bytes";
        // For a picture that is not 24-bit, the reported capacity is 0.
        op.formats = kAcceptsAny;
        op.policy = 0;
        op.kind = OperationKind::Reports;
        op.run = capacityRun;
        reg.add(std::move(op));
    }
}

}  // namespace vtl
