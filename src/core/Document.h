#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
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

// The samples a picture was derived from (a DICOM file's pixel data) and how
// they are shown now. The picture a document shows is always 8 bits per
// channel; these keep the stored values (up to 16 bits) beside it, so that a
// new window or another frame can be derived again without loss. Qt-free and
// format-free: src/dicom fills and renders it.
struct StoredSamples {
    std::int32_t width = 0, height = 0;
    std::int32_t frames = 0;
    int channels = 1;            // 1: grey; 3: colour, red green blue per pixel
    int bitsAllocated = 16;      // 8 or 16
    int bitsStored = 16;
    bool isSigned = false;       // Pixel Representation 1
    bool monochrome1 = false;    // grey with the lowest value white
    std::string photometric;     // as the file names it ("MONOCHROME2", "RGB", ...)
    // frames x height x width x channels values, sign-extended from bitsStored
    // into 16 bits; signed ones are read back as std::int16_t.
    std::vector<std::uint16_t> samples;
    double slope = 1, intercept = 0;  // modality value = slope x stored + intercept
    std::string unit;                 // of the modality values: "HU" for CT, else empty
    double rowSpacing = 0, columnSpacing = 0;  // Pixel Spacing in mm; 0 when the file has none
    struct Window {
        double center = 0, width = 0;
        std::string name;
    };
    std::vector<Window> fileWindows;  // the file's own Window Center / Width pairs

    // Display state.
    std::int32_t frame = 0;   // the frame shown, 0-based
    bool windowed = false;    // false: the first display (minimum-to-maximum stretch)
    double windowCenter = 0, windowWidth = 0;
    // Set once a picture operation changed the shown pixels: the samples no
    // longer match the picture, and windowing is off for the document.
    bool stale = false;
    std::string staleReason;

    std::size_t frameSize() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels);
    }
    // The stored value of channel c at (x, y) in frame f.
    std::int32_t value(std::int32_t x, std::int32_t y, int c = 0, std::int32_t f = -1) const {
        const std::size_t i = static_cast<std::size_t>(f < 0 ? frame : f) * frameSize() +
                              (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)) * static_cast<std::size_t>(channels) +
                              static_cast<std::size_t>(c);
        const std::uint16_t v = samples[i];
        return isSigned ? static_cast<std::int32_t>(static_cast<std::int16_t>(v)) : static_cast<std::int32_t>(v);
    }
    double modality(std::int32_t stored) const { return slope * stored + intercept; }
    bool canWindow() const { return !stale && channels == 1 && !samples.empty(); }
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
    // The stored samples of a DICOM document; null for every other picture.
    std::shared_ptr<StoredSamples> stored;
    // A picture operation changed the pixels: the stored samples no longer
    // match them (see StoredSamples::stale). `what` names the operation.
    void samplesOutOfDate(const std::string& what);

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
