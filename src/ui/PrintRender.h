#pragma once
// Printing on Qt's printer: the placement, gamma and banding of src/print on a
// QPrinter and on the preview's page picture.
#include <QImage>
#include <QSize>

#include "core/ImageBuffer.h"
#include "print/Placement.h"
#include "print/PrintSettings.h"

class QPainter;
class QPrinter;

namespace vtl {

// The printer's printable area in device pixels and its resolution.
TPrintPage printerPage(const QPrinter& printer);

// Paints the placed picture on a page whose device is `page` (its top left at
// the painter's origin), gamma-corrected: shrunk to the device's pixels and
// sent in bands, or enlarged by the painter without smoothing.
void paintPlacedPicture(QPainter& painter, const TPrintPage& page, const TImageBuffer& picture,
                        const TPrintSettings& settings, double screenDpi);

// Prints one page on the printer: a document titled `title` holding the placed
// picture. False when the printer cannot start a document.
bool printPicture(QPrinter& printer, const TImageBuffer& picture, const TPrintSettings& settings, double screenDpi,
                  const QString& title = QString());

// The preview: a white page of the printer's shape scaled into `area` less a
// 5-pixel border, the picture placed on it and the margin rectangle drawn with
// a dashed inverting pen. A null image when the area is too small.
QImage previewPage(QSize area, const TPrintPage& page, const TImageBuffer& picture, const TPrintSettings& settings,
                   double screenDpi);

}  // namespace vtl
