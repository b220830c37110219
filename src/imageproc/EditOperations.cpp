// The Edit menu's operations: undo, clipboard, clear and crop.
#include "core/ImageError.h"
#include "imageproc/ClipboardDib.h"
#include "imageproc/Fill.h"
#include "imageproc/Operation.h"
#include "imageproc/Resample.h"

#include <algorithm>
#include <cstring>

namespace vtl {
namespace {

// Only 24-bit and 1-bit pictures pass; pasteIntoRun and cropRun depend on this check.
bool editable(const TImageBuffer& img) {
    return img.format() == PixelFormat::Rgb24 || img.format() == PixelFormat::Bw1;
}

struct Box {
    std::int32_t left, top, width, height;
};

// The selection's bounding box clipped to the picture; the whole picture for
// an empty mask.
Box selectionBox(const TImageBuffer& img, const TSelection* sel) {
    // The mask's x1..x2 and y1..y2 are inclusive. A mask with x1 = -5 and x2 = 20 on a 10-wide
    // picture gives left 0 and width 10. One with x1 = 15 gives r - l + 1 = -5, clamped to width
    // 0, which callers test before use.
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
        // Rows and columns past the mask's own extent end the loops early and stay as the new
        // buffer was created.
        if (sy >= mask.height()) break;
        const std::uint8_t* s = src.scanline(sy);
        std::uint8_t* d = out.scanline(y);
        for (std::int32_t x = 0; x < box.width; ++x) {
            const std::int32_t sx = box.left + x;
            if (sx >= mask.width()) break;
            // A zero mask value means the pixel is not selected and is skipped.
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
    // The copy keeps the source's resolution.
    out.dpiX = src.dpiX;
    out.dpiY = src.dpiY;
    return out;
}

// The picture Copy and Cut put on the clipboard.
TImageBuffer clipboardPicture(const TImageBuffer& img, const TSelection* sel) {
    // Without an active, non-empty selection, a full copy of the picture goes to the clipboard.
    if (!sel || !sel->selected || sel->mask.empty()) return img;
    return maskedCopy(img, sel->mask, selectionBox(img, sel));
}

void putOnClipboard(TClipboard* cb, const TImageBuffer& pic) {
    // A missing clipboard, or one that fails to open, silently drops the copy.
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
    // The catch closes the clipboard before rethrowing, so an exception from the decoder never
    // leaves it open.
    try {
        r = readClipboardDib(block.data(), block.size(), out, &why);
    } catch (...) {
        cb->close();
        throw;
    }
    if (r == DibReadResult::Damaged) {
        cb->close();
        // A damaged block becomes an ImageError carrying the reason readClipboardDib wrote into
        // `why`.
        throw ImageError(why);
    }
    if (r != DibReadResult::Ok) {
        cb->close();
        return false;
    }
    // On success the clipboard is left open; pasteRun and pasteIntoRun close it once they have
    // used the picture.
    return true;
}

void copyRun(OperationRun& r) {
    // The picture is marked unchanged even when the clipboard is written.
    r.changed = false;  // the picture stays as it is
    if (r.image.empty()) return;
    putOnClipboard(r.clipboard, clipboardPicture(r.image, r.selection));
}

void cutRun(OperationRun& r) {
    TImageBuffer& img = r.image;
    // Cut needs a selection that is marked selected; otherwise the run reports no change.
    if (!r.selection || !r.selection->selected || img.empty()) {
        r.changed = false;
        return;
    }
    // The clipboard is filled before the background fill, so it receives the original pixels.
    putOnClipboard(r.clipboard, clipboardPicture(img, r.selection));
    const TColor bg = r.background;
    processThroughSelection(img, r.selection, [bg](TImageBuffer& part) { fillImage(part, bg); });
}

void pasteRun(OperationRun& r) {
    TImageBuffer pic;
    if (!takeFromClipboard(r.clipboard, pic)) {
        r.changed = false;
        return;
    }
    // pasteIntoRun falls back to this function when there is no selection, so the caption becomes
    // PastFromClipboard in that case too.
    r.undoCaption = "PastFromClipboard";
    // Resolution belongs to the view and stays; the old alpha channel goes.
    pic.dpiX = r.image.dpiX;
    pic.dpiY = r.image.dpiY;
    // The whole picture is replaced, so its size and format become those of the clipboard's
    // bitmap.
    r.image = std::move(pic);
    r.clipboard->close();
}

void pasteIntoRun(OperationRun& r) {
    if (!r.selection || !r.selection->selected) {
        pasteRun(r);
        return;
    }
    TImageBuffer& img = r.image;
    TImageBuffer pic;
    if (!takeFromClipboard(r.clipboard, pic)) {
        r.changed = false;
        return;
    }
    const Box box = selectionBox(img, r.selection);
    // A picture of another format changes nothing (the undo state stays saved).
    if (box.width > 0 && box.height > 0 && pic.format() == img.format() && editable(img)) {
        TImageBuffer stretched(box.width, box.height, pic.format());
        // The clipboard picture is resized by nearest neighbour to exactly the box's size before
        // being written.
        stretchNearest(pic, stretched);
        const bool bw = img.format() == PixelFormat::Bw1;
        // 24-bit rows are copied as 3 * width bytes starting at byte 3 * left (15 for left = 5).
        // 1-bit rows go bit by bit, because box.left need not fall on a byte boundary.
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
    // The clipboard is closed even when a format mismatch left the picture untouched.
    r.clipboard->close();
}

// Fills the entire picture without looking at r.selection.
void clearRun(OperationRun& r) { fillImage(r.image, r.background); }

void cropRun(OperationRun& r) {
    const TImageBuffer& img = r.image;
    TSelection* sel = r.selection;
    // Without an active, non-empty selection, crop outputs a copy of the whole picture.
    if (!sel || !sel->selected || sel->mask.empty()) {
        r.outputs.push_back(img);
        return;
    }
    if (sel->inProgress) {
        // An outline still being drawn is dropped rather than copied.
        *sel = TSelection{};
        // The reset selection gets a fresh mask of the picture's size, and no output is produced.
        sel->mask.allocate(img.width(), img.height());
        return;
    }
    if (!editable(img)) return;
    const Box box = selectionBox(img, sel);
    // A box clipped to nothing produces no output.
    if (box.width <= 0 || box.height <= 0) return;
    r.outputs.push_back(maskedCopy(img, sel->mask, box));
}

void undoRun(OperationRun& r) {
    // changed records whether undo was possible before undoLast runs.
    r.changed = r.document->undo().canUndo();
    r.document->undoLast();
}

// Key "file" with label "FILE", the name used in the paste operations' help text.
ParamSpec clipboardFile() {
    ParamSpec p;
    p.key = "file";
    p.label = "FILE";
    p.type = ParamType::ClipboardPicture;
    return p;
}

}  // namespace

void fillImage(TImageBuffer& image, TColor c) {
    if (image.empty()) return;
    if (image.format() == PixelFormat::Bw1) {
        // Compared as a signed value: a system colour (high bit) clears to black.
        std::memset(image.bits(), static_cast<std::int32_t>(c) > 0 ? 0xFF : 0x00, image.byteSize());
        return;
    }
    if (image.format() != PixelFormat::Rgb24) return;
    // Only row 0 is filled pixel by pixel, in B, G, R byte order; every later row is a memcpy of
    // it, rowBytes long.
    const Rgb rgb = resolveColor(c);
    std::uint8_t* row0 = image.scanline(0);
    for (std::int32_t x = 0; x < image.width(); ++x) {
        row0[3 * x] = rgb.b;
        row0[3 * x + 1] = rgb.g;
        row0[3 * x + 2] = rgb.r;
    }
    for (std::int32_t y = 1; y < image.height(); ++y) std::memcpy(image.scanline(y), row0, image.rowBytes());
}

void registerEditOperations(OperationRegistry& reg) {
    {
        Operation op;
        op.id = "Undo1";
        op.step = "--undo";
        op.help = "Undo";
        op.formats = kAcceptsAny;
        // Undo is a document command with no policy flags and accepts any format.
        op.policy = 0;
        op.kind = OperationKind::DocumentCommand;
        op.run = undoRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "CopyItem";
        op.help = "Copy the picture or the selection to the clipboard";
        // CopyItem sets no step, no undo caption and no formats, so those keep their defaults.
        op.policy = kUsesClipboard;
        op.run = copyRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "CutItem";
        op.step = "--cut";
        op.help = "Cut, without the clipboard (fills the selection with the background colour)";
        op.undoCaption = "SelCutToClip";
        op.policy = kSavesUndo | kUsesClipboard;
        op.run = cutRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "PasteItem";
        op.step = "--paste";
        op.help = "Paste of FILE's picture as if it were on the clipboard";
        op.undoCaption = "PastFromClipboard";
        op.formats = kAcceptsAny;
        op.policy = kSavesUndo | kUsesClipboard;
        op.params = {clipboardFile()};
        op.run = pasteRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "PastetoRect1";
        op.step = "--paste-into";
        op.help = "Paste into selection of FILE's picture";
        op.undoCaption = "SelPasteFromClipStretch";
        op.formats = kAcceptsAny;
        op.policy = kSavesUndo | kUsesClipboard;
        op.params = {clipboardFile()};
        op.run = pasteIntoRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "Clear1";
        op.step = "--clear";
        op.help = "Clear";
        op.undoCaption = "Clear";
        op.run = clearRun;
        reg.add(std::move(op));
    }
    {
        Operation op;
        op.id = "Crop1";
        op.step = "--crop";
        op.help = "the picture becomes what Crop would put into the new document";
        op.formats = kAcceptsAny;
        op.policy = 0;
        // MakesDocuments matches cropRun, which reports its result through r.outputs rather than
        // changing r.image.
        op.kind = OperationKind::MakesDocuments;
        op.run = cropRun;
        reg.add(std::move(op));
    }
}

}  // namespace vtl
