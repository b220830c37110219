#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/ImageBuffer.h"
#include "core/Progress.h"
#include "core/SaveParams.h"
#include "core/Selection.h"

namespace vtl {

// Full copies of the picture under a caption; Undo restores the newest. One
// level by default (there is no redo).
class UndoStore {
public:
    bool enabled = true;  // AutoUndo
    int limit = 1;        // UndoLimit

    // Keeps `picture` as the newest state, dropping the oldest beyond the
    // limit. An empty picture, a disabled store or a limit below 1 keep nothing.
    void push(TImageBuffer picture, std::string caption);
    bool canUndo() const { return !pictures_.empty(); }
    const std::deque<std::string>& captions() const { return captions_; }
    // The newest state; only while canUndo().
    const TImageBuffer& newest() const { return pictures_.back(); }
    void discardNewest();
    void clear();

private:
    std::deque<TImageBuffer> pictures_;
    std::deque<std::string> captions_;
};

// What a document tells those who watch it.
enum class DocumentChange {
    SizeChanging,  // the picture got a new size; the selection is about to be cleared
    Pixels,        // the picture changed (the image-changed notice)
    Busy,          // work on the picture started or ended
};

// One open picture with what travels with it: the selection, the undo store,
// the save parameters and the background colour. Qt-free: a document window
// shows one through its view, and the command-line tool works on one.
class Document {
public:
    Document();
    // A document over a picture and selection kept elsewhere (a processor
    // bound to a bare picture).
    Document(TImageBuffer& image, TSelection& selection);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    TImageBuffer& image() { return *image_; }
    const TImageBuffer& image() const { return *image_; }
    TSelection& selection() { return *selection_; }
    const TSelection& selection() const { return *selection_; }
    UndoStore& undo() { return undo_; }
    const UndoStore& undo() const { return undo_; }

    SaveParams saveParams;
    // What Cut, Clear and canvas growth leave, and what the view paints around the picture.
    TColor background = clWhite;
    // Where long work on this document reports its percentage.
    ProgressFn progress;

    // Call after the picture changed: a picture of a new size clears the
    // selection, then the watchers hear Pixels.
    void pictureChanged();
    // Restores the newest undo state and tells the watchers. Undo drops the
    // state; a preview keeps it to go back to the same picture again.
    void undoLast(bool keepState = false);
    // Takes the picture's present size as known, so that only a later change
    // of size clears the selection.
    void rememberSize();

    // Work on the picture runs elsewhere; the document's commands wait for it.
    bool busy() const { return busy_; }
    void setBusy(bool on);

    using Watcher = std::function<void(DocumentChange)>;
    int watch(Watcher w);
    void unwatch(int id);

private:
    void tell(DocumentChange c);

    TImageBuffer ownImage_;
    TSelection ownSelection_;
    TImageBuffer* image_ = &ownImage_;
    TSelection* selection_ = &ownSelection_;
    UndoStore undo_;
    std::int32_t knownWidth_ = 0, knownHeight_ = 0;
    bool busy_ = false;
    int nextWatcher_ = 1;
    std::vector<std::pair<int, Watcher>> watchers_;
};

}  // namespace vtl
