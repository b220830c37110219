// The Edit menu's operations: clipboard, clear and crop.
#include "imageproc/ClipboardDib.h"
#include "core/ImageError.h"
#include "imageproc/ImageProc.h"
#include "imageproc/Resample.h"

#include <algorithm>
#include <cstring>

namespace vtl {
namespace {

bool editable(const TImageBuffer& img) {
    return img.format() == PixelFormat::Rgb24 || img.format() == PixelFormat::Bw1;
}

struct Box {
    std::int32_t left, top, width, height;
};

// The selection's bounding box clipped to the picture; the whole picture for
// an empty mask.
Box selectionBox(const TImageBuffer& img, const TSelection* sel) {
    if (!sel || sel->mask.empty()) return {0, 0, img.width(), img.height()};
    const TSelectionMask& m = sel->mask;
    const std::int32_t l = std::max(0, m.x1), t = std::max(0, m.y1);
    const std::int32_t r = std::min(img.width() - 1, m.x2), b = std::min(img.height() - 1, m.y2);
    return {l, t, std::max(0, r - l + 1), std::max(0, b - t + 1)};
}

// The pixels of `src` inside the mask over a black picture of the box's size.
TImageBuffer maskedCopy(const TImageBuffer& src, const TSelectionMask& mask, const Box& box) {
    TImageBuffer out(box.width, box.height, src.format());
    const bool bw = src.format() == PixelFormat::Bw1;
    for (std::int32_t y = 0; y < box.height; ++y) {
        const std::int32_t sy = box.top + y;
        if (sy >= mask.height()) break;
        const std::uint8_t* s = src.scanline(sy);
        std::uint8_t* d = out.scanline(y);
        for (std::int32_t x = 0; x < box.width; ++x) {
            const std::int32_t sx = box.left + x;
            if (sx >= mask.width()) break;
            const int m = mask.value(sx, sy);
            if (!m) continue;
            if (bw) {
                out.setBit(x, y, src.bit(sx, sy));
            } else if (mask.bits() == 1) {
                std::memcpy(d + 3 * x, s + 3 * sx, 3);
            } else {
                // Blended towards the black background: 0 + floor(s * m / 256).
                for (int c = 0; c < 3; ++c) d[3 * x + c] = static_cast<std::uint8_t>(s[3 * sx + c] * m / 256);
            }
        }
    }
    out.dpiX = src.dpiX;
    out.dpiY = src.dpiY;
    return out;
}

// The picture Copy and Cut put on the clipboard.
TImageBuffer clipboardPicture(const TImageBuffer& img, const TSelection* sel) {
    if (!sel || !sel->selected || sel->mask.empty()) return img;
    return maskedCopy(img, sel->mask, selectionBox(img, sel));
}

void putOnClipboard(TClipboard* cb, const TImageBuffer& pic) {
    if (!cb || !cb->open()) return;
    cb->empty();
    cb->setDib(writeClipboardDib(pic));
    cb->close();
}

// Opens the clipboard and decodes its bitmap. False (clipboard closed again)
// when there is none or it is in a form we do not read; a damaged block
// throws after closing the clipboard.
bool takeFromClipboard(TClipboard* cb, TImageBuffer& out) {
    if (!cb || !cb->open()) return false;
    std::vector<std::uint8_t> block;
    if (!cb->hasDib() || !cb->getDib(block)) {
        cb->close();
        return false;
    }
    std::string why;
    DibReadResult r;
    try {
        r = readClipboardDib(block.data(), block.size(), out, &why);
    } catch (...) {
        cb->close();
        throw;
    }
    if (r == DibReadResult::Damaged) {
        cb->close();
        throw ImageError(why);
    }
    if (r != DibReadResult::Ok) {
        cb->close();
        return false;
    }
    return true;
}

}  // namespace

void TImageProc::CopyToClipboard() {
    TImageBuffer& img = *image_;
    if (img.empty() || !editable(img)) return;
    putOnClipboard(clipboard, clipboardPicture(img, selection_));
}

void TImageProc::CutToClipboard() {
    TImageBuffer& img = *image_;
    if (!selection_ || !selection_->selected || img.empty() || !editable(img)) return;
    SaveUndo("SelCutToClip");
    putOnClipboard(clipboard, clipboardPicture(img, selection_));
    const TColor bg = Background;
    processThroughSelection(img, selection_, [bg](TImageBuffer& part) { fillImage(part, bg); });
    notifyChanged();
}

void TImageProc::PasteFromClipboard() {
    TImageBuffer pic;
    if (!takeFromClipboard(clipboard, pic)) return;
    SaveUndo("PastFromClipboard");
    // Resolution belongs to the view and stays; the old alpha channel goes.
    pic.dpiX = image_->dpiX;
    pic.dpiY = image_->dpiY;
    *image_ = std::move(pic);
    clipboard->close();
    notifyChanged();
}

void TImageProc::PasteIntoSelection() {
    if (!selection_ || !selection_->selected) {
        PasteFromClipboard();
        return;
    }
    TImageBuffer& img = *image_;
    TImageBuffer pic;
    if (!takeFromClipboard(clipboard, pic)) return;
    SaveUndo("SelPasteFromClipStretch");
    const Box box = selectionBox(img, selection_);
    // A picture of another format changes nothing (the undo state stays saved).
    if (box.width > 0 && box.height > 0 && pic.format() == img.format() && editable(img)) {
        TImageBuffer stretched(box.width, box.height, pic.format());
        stretchNearest(pic, stretched);
        const bool bw = img.format() == PixelFormat::Bw1;
        for (std::int32_t y = 0; y < box.height; ++y) {
            if (bw) {
                for (std::int32_t x = 0; x < box.width; ++x)
                    img.setBit(box.left + x, box.top + y, stretched.bit(x, y));
            } else {
                std::memcpy(img.scanline(box.top + y) + 3 * static_cast<std::size_t>(box.left), stretched.scanline(y),
                            3 * static_cast<std::size_t>(box.width));
            }
        }
    }
    clipboard->close();
    notifyChanged();
}

void TImageProc::ClearToBackground() {
    TImageBuffer& img = *image_;
    if (!editable(img)) return;
    SaveUndo("Clear");
    fillImage(img, Background);
    notifyChanged();
}

bool TImageProc::CopySelectionTo(TImageBuffer& target) {
    const TImageBuffer& img = *image_;
    if (!selection_ || !selection_->selected || selection_->mask.empty()) {
        target = img;
        return true;
    }
    if (selection_->inProgress) {
        // An outline still being drawn is dropped rather than copied.
        *selection_ = TSelection{};
        selection_->mask.allocate(img.width(), img.height());
        return false;
    }
    if (!editable(img)) return false;
    const Box box = selectionBox(img, selection_);
    if (box.width <= 0 || box.height <= 0) return false;
    target = maskedCopy(img, selection_->mask, box);
    return true;
}

}  // namespace vtl
