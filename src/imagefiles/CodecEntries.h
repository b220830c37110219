#pragma once
#include <vector>

#include "imagefiles/Codec.h"

namespace vtl {

// The codecs on libraries (JPEG, JPEG 2000, PNG, TIFF): LibraryCodecs.cpp.
void appendLibraryCodecEntries(std::vector<CodecEntry>& t);
// Our own coders (BMP, GIF, PCX, Targa, PNM, ICO, CUR): OwnCodecs.cpp.
void appendOwnCodecEntries(std::vector<CodecEntry>& t);

}  // namespace vtl
