#include "imageproc/ImageProc.h"

#include <algorithm>
#include <cstring>

namespace vtl {

TImageProc::TImageProc(TImageBuffer& image, TSelection* selection) : image_(&image), selection_(selection) {}

void TImageProc::SaveUndo(const std::string& caption) {
    if (!AutoUndo || image_->empty()) return;
    while (!undo_.empty() && static_cast<int>(undo_.size()) >= UndoLimit) {
        undo_.pop_front();
        captions_.pop_front();
    }
    if (UndoLimit <= 0) return;
    undo_.push_back(*image_);  // alpha channel travels with the copy
    captions_.push_back(caption);
}

void TImageProc::Undo() {
    if (undo_.empty()) return;
    *image_ = undo_.back();
    notifyChanged();
}

void TImageProc::DiscardUndo() {
    if (undo_.empty()) return;
    undo_.pop_back();
    captions_.pop_back();
}

void fillImage(TImageBuffer& image, TColor c) {
    if (image.empty()) return;
    if (image.format() == PixelFormat::Bw1) {
        // Compared as a signed value: a system colour (high bit) clears to black.
        std::memset(image.bits(), static_cast<std::int32_t>(c) > 0 ? 0xFF : 0x00, image.byteSize());
        return;
    }
    if (image.format() != PixelFormat::Rgb24) return;
    const Rgb rgb = resolveColor(c);
    std::uint8_t* row0 = image.scanline(0);
    for (std::int32_t x = 0; x < image.width(); ++x) {
        row0[3 * x] = rgb.b;
        row0[3 * x + 1] = rgb.g;
        row0[3 * x + 2] = rgb.r;
    }
    for (std::int32_t y = 1; y < image.height(); ++y) std::memcpy(image.scanline(y), row0, image.rowBytes());
}

void TImageProc::ResizeCanvas(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return;
    TImageBuffer& img = *image_;
    if (img.format() != PixelFormat::Rgb24 && img.format() != PixelFormat::Bw1) return;
    SaveUndo("ImageResize " + std::to_string(width) + "," + std::to_string(height));

    TImageBuffer out(width, height, img.format());
    fillImage(out, Background);
    out.dpiX = img.dpiX;
    out.dpiY = img.dpiY;
    const std::int32_t cw = std::min(width, img.width());
    const std::int32_t ch = std::min(height, img.height());
    for (std::int32_t y = 0; y < ch; ++y) {
        if (img.format() == PixelFormat::Bw1) {
            for (std::int32_t x = 0; x < cw; ++x) out.setBit(x, y, img.bit(x, y));
        } else {
            std::memcpy(out.scanline(y), img.scanline(y), static_cast<std::size_t>(cw) * 3);
        }
    }
    if (img.hasAlpha()) {
        const TImageBuffer& a = *img.alphaChannel();
        TImageBuffer& na = out.alpha();  // new area opaque
        for (std::int32_t y = 0; y < ch; ++y) std::memcpy(na.scanline(y), a.scanline(y), static_cast<std::size_t>(cw));
    }
    img = std::move(out);
    notifyChanged();
}

}  // namespace vtl
