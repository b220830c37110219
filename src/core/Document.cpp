/*
 * Holds one picture, its selection, an undo store of full picture copies and a list of watchers.
 * The picture and selection are either the document's own or borrowed from the caller. Every edit
 * should end in pictureChanged, which resets the selection when the picture's size no longer
 * matches the remembered size or the mask, and then tells the watchers. undoLast copies a saved
 * state back and goes through the same path.
 */
#include "core/Document.h"

#include <algorithm>

namespace vtl {

void UndoStore::push(TImageBuffer picture, std::string caption) {
    if (!enabled || limit <= 0 || picture.empty()) return;
    // Trims from the oldest end until one slot is free: with limit 3 and three states kept, a
    // fourth push drops the first. Captions are popped in step, so both deques keep the same
    // length.
    while (!pictures_.empty() && static_cast<int>(pictures_.size()) >= limit) {
        pictures_.pop_front();
        captions_.pop_front();
    }
    pictures_.push_back(std::move(picture));  // the alpha channel travels with the copy
    captions_.push_back(std::move(caption));
}

void UndoStore::discardNewest() {
    if (pictures_.empty()) return;
    pictures_.pop_back();
    captions_.pop_back();
}

void UndoStore::clear() {
    pictures_.clear();
    captions_.clear();
}

Document::Document() { ownSelection_.mask.allocate(0, 0); }

Document::Document(TImageBuffer& image, TSelection& selection) : image_(&image), selection_(&selection) {
    rememberSize();
}

void Document::rememberSize() {
    knownWidth_ = image_->width();
    knownHeight_ = image_->height();
}

void Document::pictureChanged() {
    TImageBuffer& img = *image_;
    TSelection& sel = *selection_;
    if (img.width() != knownWidth_ || img.height() != knownHeight_ || sel.mask.width() != img.width() ||
        sel.mask.height() != img.height()) {
        // A selection belongs to one picture size.
        tell(DocumentChange::SizeChanging);
        // Watchers hear SizeChanging before the reset, while the old selection still exists.
        sel = TSelection{};
        sel.mask.allocate(img.width(), img.height());
        rememberSize();
    }
    tell(DocumentChange::Pixels);
}

void Document::samplesOutOfDate(const std::string& what) {
    // Only the first notice records its reason; later operations keep that text.
    if (!stored || stored->stale) return;
    stored->stale = true;
    stored->staleReason = "window/level is off: \"" + what + "\" changed the picture, which no longer matches the stored samples";
}

void Document::undoLast(bool keepState) {
    if (!undo_.canUndo()) return;
    *image_ = undo_.newest();
    // The state is copied rather than moved out, so that keepState can leave it in the store for
    // another preview.
    if (!keepState) undo_.discardNewest();
    pictureChanged();
}

void Document::setBusy(bool on) {
    if (busy_ == on) return;
    busy_ = on;
    tell(DocumentChange::Busy);
}

int Document::watch(Watcher w) {
    const int id = nextWatcher_++;
    watchers_.emplace_back(id, std::move(w));
    return id;
}

void Document::unwatch(int id) {
    std::erase_if(watchers_, [id](const auto& p) { return p.first == id; });
}

void Document::tell(DocumentChange c) {
    // A watcher may unwatch while being told; walk a copy.
    const auto ws = watchers_;
    for (const auto& [id, w] : ws) w(c);
}

}  // namespace vtl
