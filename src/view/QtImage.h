#pragma once
#include <QImage>
#include <QRect>

#include "core/ImageBuffer.h"

namespace vtl::qt {

// A copy of part of a picture as a QImage (RGB32, or ARGB32 with the alpha
// channel). An empty rectangle means the whole picture.
QImage toQImage(const TImageBuffer& image, QRect part = QRect());

// A QImage as a 24-bit picture (alpha to the alpha channel when not opaque).
TImageBuffer fromQImage(const QImage& image);

}  // namespace vtl::qt
