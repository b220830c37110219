#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace vtl {

// The four LZW coder slots through which the GIF and TIFF codecs code LZW.
// The main window fills them each time it is activated (the command-line tool
// once at start). While a GIF slot is empty GIF cannot be read or written;
// while the TIFF slots are empty LZW TIFF cannot be read and TIFF is written
// uncompressed instead of LZW.
struct LzwSlots {
    // GIF: min code size, the concatenated sub-block data -> indices (up to `expected`).
    using GifDecodeFn = bool (*)(int minCodeSize, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out,
                                 std::size_t expected);
    using GifEncodeFn = void (*)(int minCodeSize, std::span<const std::uint8_t> indices, std::vector<std::uint8_t>& out);
    // TIFF: one strip's codes -> bytes (up to `expected`), and bytes -> codes.
    using TiffDecodeFn = bool (*)(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out,
                                  std::size_t expected);
    using TiffEncodeFn = void (*)(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);

    GifDecodeFn gifDecode = nullptr;
    GifEncodeFn gifEncode = nullptr;
    TiffDecodeFn tiffDecode = nullptr;
    TiffEncodeFn tiffEncode = nullptr;
};

LzwSlots& lzwSlots();
// Fills all four slots with the program's own coders.
void installLzwCoders();
void clearLzwSlots();

}  // namespace vtl
