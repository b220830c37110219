/*
 * Drives TImageProc's edit commands (undo, cut, copy, paste, paste into selection, clear and crop)
 * on a small document whose picture, selection and in-memory clipboard the proc works on directly.
 * Doc wires these together and counts onChanged calls, so each test can check pixels, undo
 * captions, clipboard contents and change notifications after a command. Clipboard input is built
 * with writeClipboardDib and clipboard output is decoded with readClipboardDib, so both directions
 * of the block format are exercised. Selections come from the shared test helpers, or are built by
 * hand with an 8-bit mask.
 */
#include "imageproc/ClipboardDib.h"
#include "core/ImageError.h"
#include "imageproc/ImageProc.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

using namespace vtl;
using vtl::test::Px;
using vtl::test::px;
using vtl::test::setPx;

namespace {

// Fetches the raw clipboard block and decodes it back into a picture. A missing block or failed
// decode is recorded as a test failure, but an empty picture is still returned so the caller's
// later checks report too.
TImageBuffer clipboardPicture(TMemoryClipboard& cb) {
    std::vector<std::uint8_t> block;
    EXPECT_TRUE(cb.getDib(block));
    TImageBuffer img;
    EXPECT_EQ(readClipboardDib(block.data(), block.size(), img), DibReadResult::Ok);
    return img;
}

// The members are declared in this order so that image and selection already exist when proc is
// built with references to them. Reordering would hand proc an unconstructed member.
struct Doc {
    TImageBuffer image;
    TSelection selection;
    TMemoryClipboard clip;
    TImageProc proc{image, &selection};
    int changes = 0;
    explicit Doc(TImageBuffer img) : image(std::move(img)) {
        selection.mask.allocate(image.width(), image.height());
        proc.clipboard = &clip;
        // The lambda captures this, so the count lives in this Doc object. Tests compare changes
        // before and after a command to see whether it reported a picture change.
        proc.onChanged = [this] { ++changes; };
    }
};

// The resize is saved first and the rotate replaces it, so one Undo lands on the resized picture,
// not the original. After DiscardUndo, a further Undo must neither touch pixels nor fire
// onChanged.
TEST(EditCommands, UndoAfterTwoOperationsKeepsOneLevel) {
    for (PixelFormat fmt : {PixelFormat::Rgb24, PixelFormat::Bw1}) {
        Doc d(fmt == PixelFormat::Bw1 ? vtl::test::checker(20, 10) : vtl::test::gradient(20, 10));
        d.proc.ResizeCanvas(25, 12);
        const TImageBuffer afterFirst = d.image;
        d.proc.RotateImage(90, false);
        EXPECT_EQ(d.proc.undoCaptions().size(), 1u);
        EXPECT_EQ(d.proc.undoCaptions().back(), "Rotate 90");
        d.proc.Undo();
        d.proc.DiscardUndo();
        EXPECT_TRUE(d.image.samePixels(afterFirst));
        EXPECT_FALSE(d.proc.CanUndo());
        const int changes = d.changes;
        d.proc.Undo();
        EXPECT_TRUE(d.image.samePixels(afterFirst));
        EXPECT_EQ(d.changes, changes);
    }
    // The alpha channel is part of the saved state.
    Doc d(vtl::test::gradient(4, 4));
    // The alpha value is set before Clear saves undo state and the channel is then removed. The
    // assertions after Undo show the saved state carried the channel and its value 7.
    d.image.alpha().scanline(0)[0] = 7;
    d.proc.ClearToBackground();
    d.image.removeAlpha();
    d.proc.Undo();
    ASSERT_TRUE(d.image.hasAlpha());
    EXPECT_EQ(d.image.alphaChannel()->scanline(0)[0], 7);
}

TEST(EditCommands, CutWithoutASelectionDoesNothing) {
    Doc d(vtl::test::gradient(10, 8));
    const TImageBuffer before = d.image;
    // The clipboard is pre-filled with three marker bytes so the test can tell that Cut left it
    // alone.
    d.clip.setDib({1, 2, 3});
    d.proc.CutToClipboard();
    EXPECT_TRUE(d.image.samePixels(before));
    EXPECT_FALSE(d.proc.CanUndo());
    std::vector<std::uint8_t> block;
    ASSERT_TRUE(d.clip.getDib(block));
    EXPECT_EQ(block, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(d.changes, 0);
}

TEST(EditCommands, EllipticCopyAndCut) {
    Doc d(vtl::test::gradient(40, 30));
    const TImageBuffer src = d.image;
    // The ellipse's box is 10..30 by 9..21 inclusive, so the copy is 21 x 13. Pixels inside the
    // box but outside the mask are written as black, which is why the corner (0, 0) of the copy is
    // black.
    d.selection = vtl::test::ellipseSelection(40, 30, 20, 15, 10, 6);
    const TSelectionMask mask = d.selection.mask;
    ASSERT_EQ(mask.x1, 10);
    ASSERT_EQ(mask.x2, 30);
    ASSERT_EQ(mask.y1, 9);
    ASSERT_EQ(mask.y2, 21);

    d.proc.CopyToClipboard();
    EXPECT_FALSE(d.proc.CanUndo());
    const TImageBuffer copy = clipboardPicture(d.clip);
    ASSERT_EQ(copy.width(), 21);
    ASSERT_EQ(copy.height(), 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 21; ++x) {
            const Px expect = mask.isSet(10 + x, 9 + y) ? px(src, 10 + x, 9 + y) : Px{0, 0, 0};
            ASSERT_EQ(px(copy, x, y), expect) << x << "," << y;
        }
    EXPECT_EQ(px(copy, 0, 0), (Px{0, 0, 0}));

    // The clipboard is emptied first, so the matching picture after Cut proves Cut wrote it. With
    // the default background, the cut pixels come out white.
    d.clip.empty();
    d.proc.CutToClipboard();
    EXPECT_EQ(d.proc.undoCaptions().back(), "SelCutToClip");
    EXPECT_TRUE(clipboardPicture(d.clip).samePixels(copy));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const Px expect = mask.isSet(x, y) ? Px{255, 255, 255} : px(src, x, y);
            ASSERT_EQ(px(d.image, x, y), expect) << x << "," << y;
        }
    // Only the cut counts: the earlier copy left the picture alone and did not call onChanged.
    EXPECT_EQ(d.changes, 1);

    // An 8-bit mask blends the cut towards the background.
    Doc e(vtl::test::gradient(4, 2));
    // A mask value of 128 blends partway. For example, a green of 100 becomes 100 + 155 * 128 /
    // 256 = 100 + 77 = 177, dividing by 256 with truncation. recomputeBox is called after set so
    // the box covers the pixel.
    e.selection.mask.allocate(4, 2, 8);
    e.selection.mask.set(1, 1, 128);
    e.selection.mask.recomputeBox();
    e.selection.selected = true;
    const Px before = px(e.image, 1, 1);
    e.proc.CutToClipboard();
    EXPECT_EQ(px(e.image, 1, 1).g, before.g + (255 - before.g) * 128 / 256);
}

TEST(EditCommands, CopyOfAWholeBlackAndWhitePicture) {
    // A width of 17 is not a multiple of 8, so a 1-bit row ends in a partly used byte, and the
    // round trip through the clipboard must keep it.
    Doc d(vtl::test::checker(17, 5));
    d.selection.selected = true;  // a selection with an empty mask: the whole picture
    d.proc.CopyToClipboard();
    EXPECT_TRUE(clipboardPicture(d.clip).samePixels(d.image));
}

// The pasted picture brings its own size and format and drops the old alpha channel, but dpiX
// stays at the document's 300. The clipboard must be closed again afterwards.
TEST(EditCommands, PasteReplacesThePicture) {
    Doc d(vtl::test::gradient(400, 300));
    d.image.alpha();
    d.image.dpiX = 300;
    const TImageBuffer clip = vtl::test::checker(100, 50);
    d.clip.setDib(writeClipboardDib(clip));
    d.proc.PasteFromClipboard();
    EXPECT_EQ(d.image.width(), 100);
    EXPECT_EQ(d.image.height(), 50);
    EXPECT_EQ(d.image.format(), PixelFormat::Bw1);
    EXPECT_FALSE(d.image.hasAlpha());
    EXPECT_EQ(d.image.dpiX, 300);
    EXPECT_EQ(d.proc.undoCaptions().back(), "PastFromClipboard");
    EXPECT_FALSE(d.clip.isOpen());
    d.proc.Undo();
    EXPECT_EQ(d.image.width(), 400);
}

// With an empty or locked clipboard, paste, paste into selection and copy change nothing, save no
// undo and send no notification.
TEST(EditCommands, PasteDoesNothingWithoutAUsableClipboard) {
    Doc d(vtl::test::gradient(6, 6));
    const TImageBuffer before = d.image;
    d.proc.PasteFromClipboard();  // empty clipboard
    d.clip.setDib(writeClipboardDib(vtl::test::gradient(2, 2)));
    d.clip.locked = true;  // another program holds it
    d.proc.PasteFromClipboard();
    d.proc.PasteIntoSelection();
    d.proc.CopyToClipboard();
    EXPECT_TRUE(d.image.samePixels(before));
    EXPECT_FALSE(d.proc.CanUndo());
    EXPECT_EQ(d.changes, 0);
    // Cut still fills the selection when the clipboard is busy.
    d.selection = vtl::test::rectSelection(6, 6, 1, 1, 2, 2);
    d.proc.CutToClipboard();
    EXPECT_EQ(px(d.image, 1, 1), (Px{255, 255, 255}));
    EXPECT_TRUE(d.proc.CanUndo());
    // A damaged block is reported and changes nothing.
    Doc e(vtl::test::gradient(6, 6));
    // Cutting the block to 60 bytes makes the read fail with ImageError, yet the clipboard is
    // still closed afterwards and no undo is left.
    auto block = writeClipboardDib(vtl::test::gradient(8, 8));
    block.resize(60);
    e.clip.setDib(block);
    EXPECT_THROW(e.proc.PasteFromClipboard(), ImageError);
    EXPECT_FALSE(e.clip.isOpen());
    EXPECT_FALSE(e.proc.CanUndo());
    // A depth we do not read is ignored quietly.
    block = writeClipboardDib(vtl::test::gradient(2, 2));
    block[16] = 1;  // run-length 24-bit
    e.clip.setDib(block);
    // Unlike the truncated block, this one neither throws nor saves undo.
    e.proc.PasteFromClipboard();
    EXPECT_FALSE(e.proc.CanUndo());
}

TEST(EditCommands, PasteIntoSelectionStretchesIntoTheBox) {
    Doc d(vtl::test::gradient(60, 40));
    const TImageBuffer before = d.image;
    const TImageBuffer clip = vtl::test::gradient(16, 16);
    d.clip.setDib(writeClipboardDib(clip));
    // The box starts at 5, 7 and is 40 wide and 20 tall, as the bounds check below shows. A
    // 16-pixel picture spread over it picks source columns by truncation; for example, x = 44
    // gives 39 * 0.4 = 15.6, so column 15.
    d.selection = vtl::test::rectSelection(60, 40, 5, 7, 40, 20);
    d.proc.PasteIntoSelection();
    EXPECT_EQ(d.proc.undoCaptions().back(), "SelPasteFromClipStretch");
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool in = x >= 5 && x < 45 && y >= 7 && y < 27;
            // Columns trunc(x * 16/40) = trunc(x * 0.4), rows trunc(y * 0.8).
            const Px expect = in ? px(clip, static_cast<int>((x - 5) * 0.4), static_cast<int>((y - 7) * 0.8))
                                 : px(before, x, y);
            ASSERT_EQ(px(d.image, x, y), expect) << x << "," << y;
        }
    // Black and white into black and white, clipped by a box at the edge.
    Doc b(vtl::test::checker(10, 10));
    TImageBuffer ones(2, 2, PixelFormat::Bw1);
    for (int i = 0; i < 4; ++i) ones.setBit(i % 2, i / 2, true);
    b.clip.setDib(writeClipboardDib(ones));
    // The 3 x 2 box at 7, 8 ends exactly at the picture's right and bottom edges. Every bit of the
    // all-set 2 x 2 picture stretched into it stays set.
    b.selection = vtl::test::rectSelection(10, 10, 7, 8, 3, 2);
    b.proc.PasteIntoSelection();
    for (int y = 8; y < 10; ++y)
        for (int x = 7; x < 10; ++x) EXPECT_TRUE(b.image.bit(x, y));
    // A black-and-white clipboard picture into a colour one: unchanged, undo saved.
    Doc c(vtl::test::gradient(10, 10));
    const TImageBuffer cBefore = c.image;
    c.clip.setDib(writeClipboardDib(ones));
    c.selection = vtl::test::rectSelection(10, 10, 2, 2, 4, 4);
    // The pixels stay the same, yet undo is saved, so CanUndo alone does not show that a paste
    // changed anything.
    c.proc.PasteIntoSelection();
    EXPECT_TRUE(c.image.samePixels(cBefore));
    EXPECT_TRUE(c.proc.CanUndo());
    // Without a selection it is a plain paste.
    Doc p(vtl::test::gradient(10, 10));
    p.clip.setDib(writeClipboardDib(ones));
    // With no selection, the result takes the clipboard picture's size and the plain paste's undo
    // caption.
    p.proc.PasteIntoSelection();
    EXPECT_EQ(p.image.width(), 2);
    EXPECT_EQ(p.proc.undoCaptions().back(), "PastFromClipboard");
}

TEST(EditCommands, ClearFillsWithTheBackground) {
    struct Case {
        PixelFormat fmt;
        TColor bg;
        // Only compared with 0xFF; the -1 on the colour rows is never read.
        int byte;  // expected fill of a 1-bit picture's bytes
    } cases[] = {{PixelFormat::Bw1, clWhite, 0xFF},       {PixelFormat::Bw1, clBtnFace, 0x00},
                 {PixelFormat::Bw1, clBlack, 0x00},       {PixelFormat::Bw1, makeColor(1, 0, 0), 0xFF},
                 {PixelFormat::Rgb24, makeColor(10, 20, 30), -1}, {PixelFormat::Rgb24, clBtnFace, -1}};
    for (const auto& c : cases) {
        Doc d(c.fmt == PixelFormat::Bw1 ? vtl::test::checker(13, 3) : vtl::test::gradient(13, 3));
        // The selection is set only to show that Clear fills the whole picture regardless of it.
        d.selection = vtl::test::rectSelection(13, 3, 0, 0, 2, 2);  // ignored
        d.proc.Background = c.bg;
        d.proc.ClearToBackground();
        EXPECT_EQ(d.proc.undoCaptions().back(), "Clear");
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 13; ++x) {
                // On the 1-bit cases, white and makeColor(1, 0, 0) both leave every bit set, while
                // clBtnFace and black clear them all.
                if (c.fmt == PixelFormat::Bw1) {
                    ASSERT_EQ(d.image.bit(x, y), c.byte == 0xFF);
                } else {
                    const Rgb rgb = resolveColor(c.bg);
                    // The named background is resolved to RGB first, so a system colour like
                    // clBtnFace is compared by its resolved value, stored in blue, green, red
                    // order.
                    ASSERT_EQ(px(d.image, x, y), (Px{rgb.b, rgb.g, rgb.r}));
                }
            }
    }
}

TEST(EditCommands, CropCopiesTheSelection) {
    Doc d(vtl::test::gradient(30, 20));
    d.image.dpiX = 150;
    d.image.dpiY = 75;
    TImageBuffer target;
    // With no selection, the whole picture is copied along with its resolution.
    ASSERT_TRUE(d.proc.CopySelectionTo(target));
    EXPECT_TRUE(target.samePixels(d.image));
    EXPECT_EQ(target.dpiX, 150);

    d.selection = vtl::test::ellipseSelection(30, 20, 15, 10, 6, 4);
    const TSelectionMask mask = d.selection.mask;
    // The target takes the ellipse's bounding box. Corners outside the mask are black, and the
    // centre pixel at 15, 10 lands at its offset within the box.
    ASSERT_TRUE(d.proc.CopySelectionTo(target));
    EXPECT_EQ(target.width(), mask.x2 - mask.x1 + 1);
    EXPECT_EQ(target.height(), mask.y2 - mask.y1 + 1);
    EXPECT_EQ(px(target, 0, 0), (Px{0, 0, 0}));
    const int cx = 15 - mask.x1, cy = 10 - mask.y1;
    EXPECT_EQ(px(target, cx, cy), px(d.image, 15, 10));
    EXPECT_EQ(target.dpiY, 75);
    EXPECT_FALSE(d.proc.CanUndo());
    EXPECT_EQ(d.changes, 0);

    Doc b(vtl::test::checker(12, 9));
    b.selection = vtl::test::rectSelection(12, 9, 3, 2, 5, 4);
    // The 1-bit format is kept, and bits are copied from the box at 3, 2.
    ASSERT_TRUE(b.proc.CopySelectionTo(target));
    ASSERT_EQ(target.format(), PixelFormat::Bw1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(target.bit(x, y), b.image.bit(3 + x, 2 + y));

    // An outline still being drawn is dropped, nothing copied.
    d.selection.inProgress = true;
    TImageBuffer untouched(3, 3, PixelFormat::Rgb24);
    // When the outline is still in progress, the call returns false, leaves the target as it was,
    // and clears the selection and its mask.
    EXPECT_FALSE(d.proc.CopySelectionTo(untouched));
    EXPECT_EQ(untouched.width(), 3);
    EXPECT_FALSE(d.selection.selected);
    EXPECT_TRUE(d.selection.mask.empty());
}

}  // namespace
