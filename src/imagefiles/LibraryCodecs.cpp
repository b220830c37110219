#include "CodecEntries.h"

namespace vtl {

// JPEG, JPEG 2000, PNG and TIFF.
void appendLibraryCodecEntries(std::vector<CodecEntry>& t) { (void)t; }

}  // namespace vtl
