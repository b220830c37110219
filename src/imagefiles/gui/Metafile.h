#pragma once
#include <QImage>

#include "imagefiles/Codec.h"
#include "core/ImageBuffer.h"

namespace vtl {

// Longest side of a rendered metafile. A metafile is vector data, so a file
// that asks for more is drawn scaled down to this instead of being refused:
// 8192 x 8192 keeps the render (32-bit) and the picture (24-bit) under 460 MiB.
// The fuzzing build lowers it so that each input draws in milliseconds.
#ifndef VTL_METAFILE_MAX_SIDE
#define VTL_METAFILE_MAX_SIDE 8192
#endif
constexpr int kMaxMetafileSide = VTL_METAFILE_MAX_SIDE;

// Windows metafiles (placeable or plain .wmf) and enhanced metafiles (.emf),
// drawn with QPainter on white at the size the file gives. Throw ImageError on
// a damaged or hostile file. Need a QGuiApplication (fonts).
QImage renderWmf(ByteView data, const ProgressFn& progress = {});
QImage renderEmf(ByteView data, const ProgressFn& progress = {});

// The codec read functions: the render as a 24-bit picture.
TImageBuffer readWmf(ByteView data, const ProgressFn& progress);
TImageBuffer readEmf(ByteView data, const ProgressFn& progress);

// Adds the read-only "Windows Metafile" (.wmf) and "Enhanced Windows Metafile"
// (.emf) codecs to the codec table. Call before the table's first lookup (see
// imagefiles/Codec.h), from the program's start-up; further calls do nothing.
// The readers themselves need the QApplication; registering does not.
// Throws std::logic_error when the table has already been read.
void registerMetafileCodecs();

}  // namespace vtl
