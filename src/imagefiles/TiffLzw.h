#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vtl {

// TIFF 6.0 LZW: clear code 256, end-of-information 257, first free code 258,
// codes of 9 to 12 bits packed most significant bit first, the code width
// growing one code early (at 511, 1023 and 2047), a table of 4096 entries.
namespace tifflzw {

constexpr unsigned kClear = 256;
constexpr unsigned kEnd = 257;
constexpr unsigned kFirstFree = 258;
constexpr unsigned kTableSize = 4096;
constexpr int kMinWidth = 9;
constexpr int kMaxWidth = 12;

// Decodes one strip's code stream, appending at most `expected` bytes to
// `out`. Stops at the end-of-information code, at `expected` bytes or at the
// end of the data. Returns false on a damaged stream (a code that is not yet
// in the table, a string code right after a clear code).
bool decode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out, std::size_t expected);

// Encodes one strip: a clear code first, the end-of-information code last,
// a clear code whenever the table fills up.
void encode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);

// Whether a strip was written by the old (before TIFF 6.0) coder, which
// packed codes least significant bit first.
bool isOldStyle(std::span<const std::uint8_t> data);

}  // namespace tifflzw
}  // namespace vtl
