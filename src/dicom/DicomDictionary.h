#pragma once
#include <cstdint>

namespace vtl {

enum class DicomMark : std::uint8_t {
    None,
    Text,       // switches the value display to characters for the rest of the file
    ImageSize,  // rows, columns, bits allocated, bits stored, high bit
    PixelData,  // ends the element loop
};

struct DicomTagInfo {
    const char* label;
    DicomMark mark;
};

// The listing's label for a tag: the reader's own short dictionary, then the
// rules for text, overlay, group length and comments; "unknown" otherwise.
DicomTagInfo lookupDicomTag(std::uint16_t group, std::uint16_t element);

}  // namespace vtl
