#pragma once
// The GIF variant of LZW: codes packed least significant bit first, starting
// one bit wider than the minimum code size and growing to at most 12 bits,
// with a clear code (1 << minCodeSize) and an end-of-information code after it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imagefiles/LzwSlots.h"

namespace vtl {

// The largest code GIF allows, and with it the size of the code table.
constexpr int kGifMaxCodeBits = 12;

// Decodes a code stream (the image's sub-blocks already joined) into at most
// `expected` indices; `out` is replaced. Returns false on a minimum code size
// outside 1..8 or a code that is not in the table. Data that ends early is not
// an error here: `out` is simply shorter than `expected`. A full table is kept
// as it is until the next clear code (the "deferred clear").
bool gifLzwDecode(int minCodeSize, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out,
                  std::size_t expected);

// Encodes indices (each below 1 << minCodeSize, minCodeSize 2..8) into a code
// stream, appended to `out` without the sub-block framing. Starts with a clear
// code, clears again whenever the table fills, ends with end-of-information.
// Throws ImageError on an index or code size it cannot code.
void gifLzwEncode(int minCodeSize, std::span<const std::uint8_t> indices, std::vector<std::uint8_t>& out);

void installGifLzwCoders(LzwSlots& slots);

}  // namespace vtl
