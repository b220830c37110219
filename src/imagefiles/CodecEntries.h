#pragma once
// The codec table, one line per codec. A codec's file defines its
// `xxxCodecEntry()`; add it here and to CMakeLists.txt.
#include <vector>

#include "Codec.h"

namespace vtl {

inline void appendCodecEntries(std::vector<CodecEntry>& t) {
    (void)t;
}

}  // namespace vtl
