#pragma once
// The one bridge between our pictures and Qt's: the view, the previews, the
// clipboard and the metafile renderer all convert through it.
#include <QImage>
#include <QRect>

#include "core/ImageBuffer.h"

namespace vtl::qt {

enum class Alpha {
    Keep,  // a picture with an alpha channel becomes ARGB32
    Drop,  // always RGB32 (previews show the colours alone)
};

// A copy of part of a picture as a QImage: RGB32, or ARGB32 carrying the alpha
// channel. Every pixel format converts (1-bit: 1 = white; 16-bit grey: its high
// byte; palette indices past the palette: black). An empty rectangle means the
// whole picture; a null image comes back for an empty picture or part, and when
// Qt cannot allocate the image.
QImage toQImage(const TImageBuffer& image, QRect part = QRect(), Alpha alpha = Alpha::Keep);

// A QImage as a 24-bit picture: the alpha to the alpha channel when any pixel
// is not opaque, dots per inch from the image's dots per metre.
TImageBuffer fromQImage(const QImage& image);

}  // namespace vtl::qt
