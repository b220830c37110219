#include "CodecEntries.h"

namespace vtl {

// BMP, GIF, PCX, Targa, PNM, ICO and CUR.
void appendOwnCodecEntries(std::vector<CodecEntry>& t) { (void)t; }

}  // namespace vtl
