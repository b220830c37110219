#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "core/Color.h"
#include "core/Document.h"
#include "core/ImageBuffer.h"
#include "core/Progress.h"
#include "core/Selection.h"
#include "imageproc/Apply.h"
#include "imageproc/Clipboard.h"
#include "imageproc/Fill.h"
#include "imageproc/Resample.h"

namespace vtl {

// The image processor: the picture operations as named calls on one document
// (or on a bare picture and selection), each going through the operation
// registry's apply like the menus and the command line do.
class TImageProc {
public:
    explicit TImageProc(Document& doc);
    explicit TImageProc(TImageBuffer& image, TSelection* selection = nullptr);
    ~TImageProc();
    TImageProc(const TImageProc&) = delete;
    TImageProc& operator=(const TImageProc&) = delete;

    TImageBuffer& image() { return doc_->image(); }
    const TImageBuffer& image() const { return doc_->image(); }
    Document& document() { return *doc_; }

    // The background colour: what Cut, Clear and canvas growth leave.
    TColor Background = clWhite;
    ProgressFn progress;
    // Raised after an operation changed the pixels.
    std::function<void()> onChanged;

    // Undo store.
    bool AutoUndo = true;
    int UndoLimit = 1;
    void SaveUndo(const std::string& caption);
    void Undo();  // restores the newest state and keeps it
    void DiscardUndo();
    bool CanUndo() const { return doc_->undo().canUndo(); }
    const std::deque<std::string>& undoCaptions() const { return doc_->undo().captions(); }

    // Canvas size change, picture anchored at the top-left corner.
    void ResizeCanvas(std::int32_t width, std::int32_t height);

    // Edit commands. Without a clipboard (nullptr) the clipboard steps are
    // skipped as if it could not be opened.
    TClipboard* clipboard = nullptr;
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void PasteIntoSelection();
    void ClearToBackground();
    // Crop: the picture a new document gets. False when nothing was copied
    // (a selection still being drawn is discarded instead).
    bool CopySelectionTo(TImageBuffer& target);

    // Geometry. A fill of kUseBackground means the Background colour.
    static constexpr TColor kUseBackground = 0xFFFFFFFFu;
    void RotateImage(double angle, bool interpolate, TColor fill = kUseBackground);
    void FlipImage(int direction);  // 0 = left-right, 1 = upside down
    // -1 keeps the aspect ratio, 0 the current size of that side.
    void ResampleImage(std::int32_t width, std::int32_t height, TResampleFilter filter);

private:
    ApplyResult apply(const std::string& id, const ParamValues& params);
    void sync();

    TSelection ownSelection_;
    std::unique_ptr<Document> owned_;
    Document* doc_;
    int watcher_ = 0;
};

}  // namespace vtl
