/*
 * Turns a picture and print settings into pixels on a Qt paint device, for both real printing and
 * the preview. printerPage reads the printable area and its dpi. paintPlacedPicture asks
 * placePicture where the picture goes on that page. It then either lets the painter enlarge the
 * picture, or has printedPicture shrink and gamma-correct it and draws the result band by band.
 * printPicture wraps this in one printer document; previewPage scales the page into the preview
 * area, paints on a white RGB32 image and adds the margin rectangle.
 */
#include "ui/PrintRender.h"

#include "core/gui/QtImage.h"
#include "imageproc/Resample.h"
#include "print/PrintPicture.h"

#include <QPainter>
#include <QPen>
#include <QPrinter>

namespace vtl {
namespace {

TImageBuffer shrinkFast(const TImageBuffer& src, std::int32_t width, std::int32_t height) {
    return resamplePicture(src, width, height, rfFastLinear);
}

}  // namespace

TPrintPage printerPage(const QPrinter& printer) {
    const QRectF r = printer.pageRect(QPrinter::DevicePixel);
    TPrintPage page;
    // Sizes are truncated to whole device pixels: an area 4960.7 pixels wide counts as 4960.
    page.width = static_cast<std::int64_t>(r.width());
    page.height = static_cast<std::int64_t>(r.height());
    page.dpiX = printer.logicalDpiX();
    page.dpiY = printer.logicalDpiY();
    return page;
}

void paintPlacedPicture(QPainter& painter, const TPrintPage& page, const TImageBuffer& picture,
                        const TPrintSettings& settings, double screenDpi) {
    // Only 24-bit RGB and 1-bit pictures are drawn; any other format leaves the page blank.
    if (picture.format() != PixelFormat::Rgb24 && picture.format() != PixelFormat::Bw1) return;
    const TPrintPlacement place =
        placePicture(settings, page, {picture.width(), picture.height(), picture.dpiX, picture.dpiY}, screenDpi);
    if (place.empty()) return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);  // a straight copy
    // Enlarging means both placed sides are at least the picture's own; a picture shrunk on either
    // side takes the banded path below.
    if (place.width >= picture.width() && place.height >= picture.height()) {
        // Enlarging: the painter repeats the pixels itself (no smoothing), so
        // the page gets the picture at its own size instead of a copy blown
        // up to the printer's resolution.
        TImageBuffer own = picture;
        own.removeAlpha();
        // Gamma is applied to the copy only when it changes the pixels.
        if (!isGammaIdentity(settings.gamma)) applyGamma(own, gammaTable(settings.gamma));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(static_cast<double>(place.left), static_cast<double>(place.top),
                                 static_cast<double>(place.width), static_cast<double>(place.height)),
                          qt::toQImage(own, QRect(), qt::Alpha::Drop));
        painter.restore();
        return;
    }
    const TImageBuffer sent = printedPicture(picture, static_cast<std::int32_t>(place.width),
                                             static_cast<std::int32_t>(place.height), settings.gamma, shrinkFast);
    // Bands are sized from a row of width x 4 bytes, the 32-bit row the painter receives. Each
    // band is converted and drawn on its own, at its row offset below the placed top.
    for (const TPrintBand& band : printBands(sent.height(), static_cast<std::size_t>(sent.width()) * 4)) {
        const QImage part = qt::toQImage(sent, QRect(0, band.firstRow, sent.width(), band.rows), qt::Alpha::Drop);
        // A band that could not be converted is skipped, which leaves that strip blank.
        if (part.isNull()) continue;
        painter.drawImage(QPointF(static_cast<double>(place.left), static_cast<double>(place.top + band.firstRow)),
                          part);
    }
    painter.restore();
}

bool printPicture(QPrinter& printer, const TImageBuffer& picture, const TPrintSettings& settings, double screenDpi,
                  const QString& title) {
    printer.setDocName(title);
    QPainter painter;
    // begin fails when the printer cannot start a document; end's result then tells whether the
    // page was finished.
    if (!painter.begin(&printer)) return false;
    paintPlacedPicture(painter, printerPage(printer), picture, settings, screenDpi);
    return painter.end();
}

QImage previewPage(QSize area, const TPrintPage& page, const TImageBuffer& picture, const TPrintSettings& settings,
                   double screenDpi) {
    TPrintPage scaled;
    previewScale(area.width(), area.height(), page, scaled);
    // previewScale can give a zero side for a tiny area, and that yields the null image that the
    // preview shows as empty.
    if (scaled.width <= 0 || scaled.height <= 0) return {};
    QImage img(static_cast<int>(scaled.width), static_cast<int>(scaled.height), QImage::Format_RGB32);
    if (img.isNull()) return {};
    img.fill(Qt::white);
    QPainter p(&img);
    paintPlacedPicture(p, scaled, picture, settings, screenDpi);
    const TMarginRect m = marginRect(settings, scaled);
    // XOR keeps the dashed margin line visible over both white paper and dark picture pixels.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white, 0, Qt::DashLine);  // white xor anything inverts it
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(static_cast<double>(m.left), static_cast<double>(m.top), static_cast<double>(m.right - m.left),
                      static_cast<double>(m.bottom - m.top)));
    p.end();
    return img;
}

}  // namespace vtl
