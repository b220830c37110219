#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ImageBuffer.h"

namespace vtl {

// Text hidden in the least significant bits of a 24-bit picture: one bit per
// picture byte, least significant bit first, rows from the top, every byte of
// every pixel (row padding unused). The data starts with an 8-byte header:
// four zero bytes and the data's length, little-endian signed 32-bit.

// Bytes of data a picture can hold besides the header: width * height * 3 / 8 - 8
// for a 24-bit picture (never below 0), 0 for any other.
std::int64_t HiddenCapacity(const TImageBuffer& image);

// Writes the header and `data`; whatever does not fit is cut off while the
// header keeps the full length. Returns `length`; 0 and nothing written for a
// picture that is not 24-bit.
std::int32_t HideData(TImageBuffer& image, const std::uint8_t* data, std::int32_t length);

// Reads the data into `buffer` until it is full, the stored length has been
// read or the picture ends. Returns the header's length whatever the buffer's
// size (with size 0 only the header is read); 0 for a picture that is not 24-bit.
std::int32_t RevealData(const TImageBuffer& image, std::uint8_t* buffer, std::size_t size);

// The bytes a memo's text is hidden as: every line followed by CR LF, in GBK
// (code page 936, the 8-bit code page of the Chinese Windows pictures we read).
// `utf8` separates lines with LF or CR LF. Throws ImageError for a character
// GBK has no code for.
std::string memoTextToHidden(const std::string& utf8);
// Hidden bytes back as UTF-8 text, CR LF becoming LF; bytes that are no GBK
// become U+FFFD.
std::string hiddenToMemoText(const std::string& gbk);

// The whole hidden text of a picture as UTF-8 (empty when the stored length
// is 0 or less), read up to the capacity.
std::string revealText(const TImageBuffer& image);

}  // namespace vtl
