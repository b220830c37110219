#include "imageproc/Apply.h"

#include <algorithm>

namespace vtl {
namespace {

// Puts the progress bar back to 0 however the operation ends.
struct ProgressReset {
    const Operation& op;
    const ProgressFn& progress;
    ~ProgressReset() {
        if ((op.policy & kResetsProgress) && progress) progress(0);
    }
};

// The selection's box within the picture when the operation is limited to an
// active selection; false when it processes the whole picture.
bool limitedBox(const Operation& op, const TImageBuffer& img, const TSelection& sel, std::int32_t& l, std::int32_t& t,
                std::int32_t& w, std::int32_t& h) {
    if (!(op.policy & kSelectionLimited) || !sel.selected || sel.mask.empty()) return false;
    const TSelectionMask& m = sel.mask;
    l = std::max(0, m.x1);
    t = std::max(0, m.y1);
    w = std::min(img.width() - 1, m.x2) - l + 1;
    h = std::min(img.height() - 1, m.y2) - t + 1;
    return true;
}

// Writes the processed box back through the mask. A result of another size
// (a rotation) is written only where it overlaps the box, from its top-left.
void writeBack(TImageBuffer& img, const TImageBuffer& box, const TSelectionMask& mask, std::int32_t l, std::int32_t t,
               std::int32_t w, std::int32_t h) {
    if (box.format() != img.format()) return;
    if (box.width() <= w && box.height() <= h) {
        writeThroughMask(img, box, mask, l, t);
        return;
    }
    const std::int32_t cw = std::min(w, box.width()), ch = std::min(h, box.height());
    if (cw > 0 && ch > 0) writeThroughMask(img, copyRect(box, 0, 0, cw, ch), mask, l, t);
}

std::string captionOf(const Operation& op, const OperationRun& r) {
    return r.undoCaption.empty() ? op.undoCaption : r.undoCaption;
}

}  // namespace

ApplyResult applyOperation(Document& doc, const Operation& op, const ParamValues& params, TClipboard* clipboard) {
    ApplyResult result;
    const ProgressFn progress = doc.progress;
    ProgressReset reset{op, progress};
    if (op.kind == OperationKind::DocumentCommand) {
        OperationRun r{doc.image(), &doc.selection(), doc.background, params, progress, clipboard, &doc};
        op.run(r);
        result.ran = true;
        result.changed = r.changed;
        if (r.changed && r.notify) doc.samplesOutOfDate(captionOf(op, r));
        return result;
    }
    TImageBuffer& img = doc.image();
    if (!acceptsFormat(op.formats, img.format())) return result;
    result.ran = true;

    // A store that keeps nothing (the command line without an Undo step) is
    // spared the full copy; a failure then leaves the run to discard the picture.
    const bool savesUndo = (op.policy & kSavesUndo) && op.kind == OperationKind::ChangesPicture &&
                           doc.undo().enabled && doc.undo().limit >= 1;
    TImageBuffer before;
    if (savesUndo) before = img;

    std::int32_t l = 0, t = 0, w = 0, h = 0;
    const bool limited = limitedBox(op, img, doc.selection(), l, t, w, h);
    if (limited && (w <= 0 || h <= 0)) return result;
    TImageBuffer box;
    if (limited) box = copyRect(img, l, t, w, h);
    OperationRun r{limited ? box : img, &doc.selection(), doc.background, params, progress, clipboard, nullptr};
    try {
        op.run(r);
    } catch (...) {
        if (savesUndo) img = std::move(before);
        throw;
    }
    result.outputs = std::move(r.outputs);
    result.outputNames = std::move(r.outputNames);
    result.report = std::move(r.report);
    if (op.kind != OperationKind::ChangesPicture || !r.changed) return result;
    if (limited) writeBack(img, box, doc.selection().mask, l, t, w, h);
    if (savesUndo) doc.undo().push(std::move(before), captionOf(op, r));
    result.changed = true;
    // The one place every picture operation passes: from here on the shown
    // picture is no longer derived from a DICOM file's stored samples.
    if (r.notify) doc.samplesOutOfDate(captionOf(op, r));
    if (r.notify) doc.pictureChanged();
    return result;
}

bool OperationJob::runsOffThread(const Operation& op) {
    return (op.policy & kRunsLong) && !(op.policy & kUsesClipboard) && op.kind != OperationKind::DocumentCommand;
}

std::unique_ptr<OperationJob> OperationJob::prepare(const Document& doc, const Operation& op, ParamValues params) {
    if (!runsOffThread(op) || !acceptsFormat(op.formats, doc.image().format())) return nullptr;
    std::unique_ptr<OperationJob> job(new OperationJob(op, std::move(params)));
    const TImageBuffer& img = doc.image();
    job->selection_ = doc.selection();
    job->background_ = doc.background;
    std::int32_t& w = job->width_;
    std::int32_t& h = job->height_;
    job->limited_ = limitedBox(op, img, job->selection_, job->left_, job->top_, w, h);
    if (job->limited_) {
        if (w <= 0 || h <= 0) return nullptr;
        job->work_ = copyRect(img, job->left_, job->top_, w, h);
    } else {
        job->work_ = img;
    }
    return job;
}

void OperationJob::run(const ProgressFn& progress) {
    try {
        OperationRun r{work_, &selection_, background_, params_, progress, nullptr, nullptr};
        op_.run(r);
        changed_ = r.changed;
        notify_ = r.notify;
        caption_ = captionOf(op_, r);
        outputs_ = std::move(r.outputs);
        outputNames_ = std::move(r.outputNames);
        report_ = std::move(r.report);
    } catch (...) {
        failure_ = std::current_exception();
    }
}

ApplyResult OperationJob::commit(Document& doc) {
    if (failure_) std::rethrow_exception(failure_);
    ApplyResult result;
    result.ran = true;
    result.outputs = std::move(outputs_);
    result.outputNames = std::move(outputNames_);
    result.report = std::move(report_);
    if (op_.kind != OperationKind::ChangesPicture || !changed_) return result;
    TImageBuffer& img = doc.image();
    const bool savesUndo = op_.policy & kSavesUndo;
    if (limited_) {
        if (savesUndo) doc.undo().push(img, caption_);
        writeBack(img, work_, selection_.mask, left_, top_, width_, height_);
    } else {
        if (savesUndo) doc.undo().push(std::move(img), caption_);
        img = std::move(work_);
    }
    result.changed = true;
    if (notify_) doc.samplesOutOfDate(caption_);
    if (notify_) doc.pictureChanged();
    return result;
}

}  // namespace vtl
