#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "imageproc/Clipboard.h"
#include "core/Color.h"
#include "core/ImageBuffer.h"
#include "core/Progress.h"
#include "imageproc/Resample.h"
#include "core/Selection.h"

namespace vtl {

// The image processor of one picture view: every picture operation of the
// program runs through it, with the view's picture, selection, background
// colour and progress. One level of undo (a full copy) is kept.
class TImageProc {
public:
    explicit TImageProc(TImageBuffer& image, TSelection* selection = nullptr);

    TImageBuffer& image() { return *image_; }
    const TImageBuffer& image() const { return *image_; }
    TSelection* selection() const { return selection_; }
    void setSelection(TSelection* s) { selection_ = s; }

    // The view's background colour: what Cut, Clear and canvas growth leave.
    TColor Background = clWhite;
    ProgressFn progress;
    // Raised after an operation changed the pixels (the view refreshes and
    // tells its document).
    std::function<void()> onChanged;

    // Undo store.
    bool AutoUndo = true;
    int UndoLimit = 1;
    void SaveUndo(const std::string& caption);
    void Undo();
    void DiscardUndo();
    bool CanUndo() const { return !undo_.empty(); }
    const std::deque<std::string>& undoCaptions() const { return captions_; }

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

    void notifyChanged() {
        if (onChanged) onChanged();
    }

private:
    TImageBuffer* image_;
    TSelection* selection_;
    std::deque<TImageBuffer> undo_;
    std::deque<std::string> captions_;
};

// Fills every pixel of `image` with `c` (1-bit: white when c > 0, else black).
void fillImage(TImageBuffer& image, TColor c);

}  // namespace vtl
