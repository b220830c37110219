#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ImageBuffer.h"

namespace vtl {

// The clipboard's device-independent bitmap block (CF_DIB): a 40-byte
// header, the palette of a 1-bit picture, the rows bottom-up.

// Writes a 24-bit or 1-bit picture (8-bit grey and palette pictures as 8-bit
// indexed). Throws ImageError for a format it cannot express.
std::vector<std::uint8_t> writeClipboardDib(const TImageBuffer& image);

enum class DibReadResult {
    Ok,
    Unsupported,  // a depth or compression we do not read: paste does nothing
    Damaged,      // sizes that do not fit the block; `error` says which
};

// Reads 1-bit (kept 1-bit, the bits as stored), 4, 8, 16, 24 and 32-bit blocks
// (made 24-bit) through the shared DIB decoder (imagefiles/Dib.h, the
// clipboard's rules).
DibReadResult readClipboardDib(const std::uint8_t* data, std::size_t size, TImageBuffer& out, std::string* error = nullptr);

}  // namespace vtl
