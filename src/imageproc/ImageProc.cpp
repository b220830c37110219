/*
 * Offers the picture operations as named calls on a Document: either one passed in, or one the
 * processor builds and owns around a bare picture and selection. Each call goes through apply,
 * which first copies the public settings into the document with sync and then runs the registered
 * operation of that id. Each constructor registers a watcher that turns pixel changes into
 * onChanged, and the destructor removes it.
 */
#include "imageproc/ImageProc.h"


namespace vtl {

TImageProc::TImageProc(Document& doc) : doc_(&doc) {
    // Bound to a document, the processor starts from the document's own settings.
    Background = doc.background;
    progress = doc.progress;
    AutoUndo = doc.undo().enabled;
    UndoLimit = doc.undo().limit;
    watcher_ = doc_->watch([this](DocumentChange c) {
        if (c == DocumentChange::Pixels && onChanged) onChanged();
    });
}

TImageProc::TImageProc(TImageBuffer& image, TSelection* selection)
    : owned_(std::make_unique<Document>(image, selection ? *selection : ownSelection_)), doc_(owned_.get()) {
    watcher_ = doc_->watch([this](DocumentChange c) {
        if (c == DocumentChange::Pixels && onChanged) onChanged();
    });
}

TImageProc::~TImageProc() { doc_->unwatch(watcher_); }

void TImageProc::sync() {
    doc_->background = Background;
    doc_->undo().enabled = AutoUndo;
    doc_->undo().limit = UndoLimit;
    doc_->progress = progress;
    // Runs last, after the settings have been copied into the document.
    doc_->rememberSize();
}

ApplyResult TImageProc::apply(const std::string& id, const ParamValues& params) {
    sync();
    const Operation* op = operations().find(id);
    return applyOperation(*doc_, *op, params, clipboard);
}

void TImageProc::SaveUndo(const std::string& caption) {
    sync();
    // sync runs first so that the current AutoUndo and UndoLimit apply to this push.
    doc_->undo().push(doc_->image(), caption);
}

void TImageProc::Undo() { doc_->undoLast(true); }

void TImageProc::DiscardUndo() { doc_->undo().discardNewest(); }

void TImageProc::ResizeCanvas(std::int32_t width, std::int32_t height) {
    ParamValues p;
    p.set("width", width);
    p.set("height", height);
    apply("Resize1", p);
}

void TImageProc::CopyToClipboard() { apply("CopyItem", {}); }
void TImageProc::CutToClipboard() { apply("CutItem", {}); }
void TImageProc::PasteFromClipboard() { apply("PasteItem", {}); }
void TImageProc::PasteIntoSelection() { apply("PastetoRect1", {}); }
void TImageProc::ClearToBackground() { apply("Clear1", {}); }

bool TImageProc::CopySelectionTo(TImageBuffer& target) {
    ApplyResult a = apply("Crop1", {});
    if (a.outputs.empty()) return false;
    target = std::move(a.outputs.front());
    return true;
}

void TImageProc::RotateImage(double angle, bool interpolate, TColor fill) {
    ParamValues p;
    p.set("angle", angle);
    p.set("interpolate", interpolate ? 1 : 0);
    const TColor keep = Background;
    // The fill colour only stands in as Background for this rotation. It is put back whether apply
    // returns or throws.
    if (fill != kUseBackground) Background = fill;
    try {
        apply("Rotate1", p);
    } catch (...) {
        Background = keep;
        throw;
    }
    Background = keep;
}

void TImageProc::FlipImage(int direction) {
    // Any direction other than 0 or 1 does nothing.
    if (direction != 0 && direction != 1) return;
    ParamValues p;
    p.set("direction", direction);
    apply("Flip", p);
}

void TImageProc::ResampleImage(std::int32_t width, std::int32_t height, TResampleFilter filter) {
    ParamValues p;
    p.set("width", width);
    p.set("height", height);
    p.set("filter", static_cast<int>(filter));
    apply("Resample1", p);
}

}  // namespace vtl
