#pragma once
// Helpers shared by the WMF and EMF renderers.
#include <QImage>
#include <QString>

#include "imagefiles/Codec.h"
#include "core/ImageBuffer.h"

namespace vtl::metafile {

// Metafile units become pixels at the usual screen resolution.
constexpr double kScreenDpi = 96;

struct OutputSize {
    int width;
    int height;
};

// The pixel size of the render for a size the file gives, scaled down to
// kMaxMetafileSide on the longer side. Throws ImageError for no size at all.
OutputSize outputSize(double width, double height, const char* format);

// 8-bit text in the code page of a GDI character set (GB2312, Big5, ...),
// cut at the first NUL.
QString decodeAnsi(ByteView bytes, int charset);

// The render as a 24-bit picture at screen resolution.
TImageBuffer metafilePicture(const QImage& render);

}  // namespace vtl::metafile
