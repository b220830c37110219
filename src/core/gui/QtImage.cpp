/*
 * Converts pictures to and from QImage. toQImage clips the requested part, picks RGB32 or ARGB32
 * and translates each row by pixel format. fromQImage reads any QImage as ARGB32 and adds an alpha
 * channel only when it is needed.
 */
#include "core/gui/QtImage.h"

namespace vtl::qt {

QImage toQImage(const TImageBuffer& image, QRect part, Alpha alpha) {
    // A null rectangle stands for the whole picture; any other is clipped, so a part wholly
    // outside gives a null image.
    if (part.isNull()) part = QRect(0, 0, image.width(), image.height());
    part = part.intersected(QRect(0, 0, image.width(), image.height()));
    if (part.isEmpty()) return {};
    // ARGB32 only when alpha is kept and the picture has an alpha channel; otherwise every pixel
    // gets alpha 255.
    const TImageBuffer* alphaChannel = alpha == Alpha::Keep ? image.alphaChannel() : nullptr;
    QImage out(part.size(), alphaChannel ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Qt returns a null image when the allocation fails.
    if (out.isNull()) return out;
    for (int y = 0; y < part.height(); ++y) {
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        const int sy = part.top() + y;
        const std::uint8_t* s = image.scanline(sy);
        // Offset by left so that a[x] matches output column x, as the put lambda indexes it.
        const std::uint8_t* a = alphaChannel ? alphaChannel->scanline(sy) + part.left() : nullptr;
        const int left = part.left(), w = part.width();
        auto put = [&](int x, int r, int g, int b) { d[x] = qRgba(r, g, b, a ? a[x] : 255); };
        switch (image.format()) {
        case PixelFormat::Rgb24:
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* px = s + 3 * (left + x);
                // Rgb24 bytes run blue, green, red, so they are swapped into qRgba's red, green,
                // blue order.
                put(x, px[2], px[1], px[0]);
            }
            break;
        case PixelFormat::Bw1:
            for (int x = 0; x < w; ++x) {
                const int v = image.bit(left + x, sy) ? 255 : 0;
                put(x, v, v, v);
            }
            break;
        case PixelFormat::Gray8:
            for (int x = 0; x < w; ++x) put(x, s[left + x], s[left + x], s[left + x]);
            break;
        case PixelFormat::Gray16:
            for (int x = 0; x < w; ++x) {
                const int v = s[2 * (left + x) + 1];  // little-endian samples: the high byte
                put(x, v, v, v);
            }
            break;
        case PixelFormat::Pal8:
            for (int x = 0; x < w; ++x) {
                const std::uint8_t i = s[left + x];
                // Palette words hold red in the low byte; an index beyond the palette gives black.
                const std::uint32_t c = i < image.palette.size() ? image.palette[i] : 0;  // 00BBGGRR
                put(x, static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
            }
            break;
        }
    }
    return out;
}

TImageBuffer fromQImage(const QImage& src) {
    // Converting first lets every source format be read as 32-bit ARGB words.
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
    // The alpha channel is written only when some pixel is translucent, so opaque images stay
    // plain 24-bit.
    if (!opaque) {
        TImageBuffer& a = out.alpha();
        for (int y = 0; y < img.height(); ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x) a.scanline(y)[x] = static_cast<std::uint8_t>(qAlpha(s[x]));
        }
    }
    // There are 0.0254 metres per inch: 3780 dots per metre gives about 96 dpi.
    out.dpiX = img.dotsPerMeterX() * 0.0254;
    out.dpiY = img.dotsPerMeterY() * 0.0254;
    return out;
}

}  // namespace vtl::qt
