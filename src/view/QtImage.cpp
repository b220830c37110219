/*
 * Converts between the program's picture buffer and Qt's QImage in both directions. toQImage
 * copies a clipped rectangle, turning each stored pixel format into 32-bit RGB and taking alpha
 * from the picture's alpha channel when it has one. fromQImage always builds a 24-bit buffer, adds
 * alpha only for pictures that are not fully opaque, and carries the resolution across.
 */
#include "view/QtImage.h"

namespace vtl::qt {

QImage toQImage(const TImageBuffer& image, QRect part) {
    // A null rectangle becomes the whole picture; any other rectangle is clipped to the picture,
    // so a part lying fully outside gives an empty, null QImage.
    if (part.isNull()) part = QRect(0, 0, image.width(), image.height());
    part = part.intersected(QRect(0, 0, image.width(), image.height()));
    if (part.isEmpty()) return {};
    const bool alpha = image.hasAlpha();
    QImage out(part.size(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < part.height(); ++y) {
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        const int sy = part.top() + y;
        const std::uint8_t* a = alpha ? image.alphaChannel()->scanline(sy) : nullptr;
        switch (image.format()) {
        // Rgb24 pixels are stored blue, green, red, so px[2] is the red byte given to qRgba.
        case PixelFormat::Rgb24: {
            const std::uint8_t* s = image.scanline(sy);
            for (int x = 0; x < part.width(); ++x) {
                const std::uint8_t* px = s + 3 * (part.left() + x);
                d[x] = qRgba(px[2], px[1], px[0], a ? a[part.left() + x] : 255);
            }
            break;
        }
        case PixelFormat::Bw1:
            for (int x = 0; x < part.width(); ++x) {
                const int v = image.bit(part.left() + x, sy) ? 255 : 0;
                d[x] = qRgba(v, v, v, a ? a[part.left() + x] : 255);
            }
            break;
        case PixelFormat::Gray8:
        case PixelFormat::Pal8: {
            const std::uint8_t* s = image.scanline(sy);
            for (int x = 0; x < part.width(); ++x) {
                const std::uint8_t i = s[part.left() + x];
                QRgb c = qRgb(i, i, i);
                // Palette entries pack red in the low byte and blue in bits 16 to 23; an index
                // past the palette's end falls back to a grey of that index.
                if (image.format() == PixelFormat::Pal8 && i < image.palette.size()) {
                    const auto v = image.palette[i];
                    c = qRgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
                }
                d[x] = (c & 0x00FFFFFFu) | (static_cast<QRgb>(a ? a[part.left() + x] : 255) << 24);
            }
            break;
        }
        case PixelFormat::Gray16: {
            const std::uint8_t* s = image.scanline(sy);
            for (int x = 0; x < part.width(); ++x) {
                const int v = s[2 * (part.left() + x) + 1];  // little-endian: high byte
                d[x] = qRgba(v, v, v, a ? a[part.left() + x] : 255);
            }
            break;
        }
        }
    }
    return out;
}

TImageBuffer fromQImage(const QImage& src) {
    // Converting to ARGB32 first lets one loop read any source format as unpremultiplied QRgb
    // values.
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    TImageBuffer out(img.width(), img.height());
    bool opaque = true;
    for (int y = 0; y < img.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        std::uint8_t* d = out.scanline(y);
        for (int x = 0; x < img.width(); ++x) {
            d[3 * x] = static_cast<std::uint8_t>(qBlue(s[x]));
            d[3 * x + 1] = static_cast<std::uint8_t>(qGreen(s[x]));
            d[3 * x + 2] = static_cast<std::uint8_t>(qRed(s[x]));
            if (qAlpha(s[x]) != 255) opaque = false;
        }
    }
    // The alpha channel is filled in a second pass only when some pixel's alpha was below 255.
    if (!opaque) {
        TImageBuffer& a = out.alpha();
        for (int y = 0; y < img.height(); ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x) a.scanline(y)[x] = static_cast<std::uint8_t>(qAlpha(s[x]));
        }
    }
    // Qt keeps dots per metre; multiplying by 0.0254 metres per inch gives dpi, so 3780 becomes
    // 96.012.
    out.dpiX = img.dotsPerMeterX() * 0.0254;
    out.dpiY = img.dotsPerMeterY() * 0.0254;
    return out;
}

}  // namespace vtl::qt
