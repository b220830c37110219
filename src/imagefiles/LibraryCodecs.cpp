/*
 * Adds one CodecEntry per library-backed format, giving a display name, the extensions read, the
 * extensions written, the whole-picture reader and writer and, where given, a row-streaming opener
 * and row writer. Only JPEG has a row opener; PNG and TIFF have a row writer but no opener, and
 * both JPEG 2000 entries have neither.
 */
#include "imagefiles/CodecEntries.h"

#include "imagefiles/Jpeg2000Codec.h"
#include "imagefiles/JpegCodec.h"
#include "imagefiles/PngCodec.h"
#include "imagefiles/TiffCodec.h"

namespace vtl {

// JPEG, JPEG 2000, PNG and TIFF, on Debian's libraries.
void appendLibraryCodecEntries(std::vector<CodecEntry>& t) {
    t.push_back({"JPEG Bitmap", {".jpg", ".jpeg", ".jpe"}, {".jpg", ".jpeg", ".jpe"}, &readJpeg, &writeJpeg,
                 &openJpegRows, &writeJpegRows});
    t.push_back({"JPEG2000", {".jp2"}, {".jp2"}, &readJpeg2000, &writeJpeg2000});
    // The raw code stream shares the reader and writer with the .jp2 entry.
    t.push_back({"JPEG2000 Code Stream", {".j2k", ".jpc", ".j2c"}, {".j2k", ".jpc", ".j2c"}, &readJpeg2000,
                 &writeJpeg2000});
    t.push_back({"Portable Network Graphics", {".png"}, {".png"}, &readPng, &writePng, nullptr, &writePngRows});
    t.push_back({"TIFF Bitmap", {".tif", ".tiff", ".fax", ".g3n", ".g3f"}, {".tif", ".tiff", ".fax", ".g3f", ".g3n"},
                 &readTiff, &writeTiff, nullptr, &writeTiffRows});
}

}  // namespace vtl
