#pragma once
#include <string>

namespace vtl {

enum class TiffCompression { None, Lzw, PackBits, Deflate, G3, G4 };
enum class RleCompression { None, Rle };

// The save parameters one document carries for every format. A save writes
// with whatever the set holds at that moment.
struct SaveParams {
    int jpegQuality = 80;              // 1..100
    bool jpegProgressive = false;
    TiffCompression tiffCompression = TiffCompression::Lzw;
    int pngCompression = 6;            // zlib level 0..9
    bool pngInterlaced = false;
    bool gifInterlaced = false;
    RleCompression bmpCompression = RleCompression::None;
    RleCompression pcxCompression = RleCompression::Rle;
    RleCompression tgaCompression = RleCompression::None;
    int jp2Quality = 100;              // 1..100, 100 = lossless

    friend bool operator==(const SaveParams&, const SaveParams&) = default;
};

// Sets one parameter from its command-line key ("jpeg.quality", ...).
// Returns an error text, empty on success.
std::string setSaveParam(SaveParams& p, const std::string& key, const std::string& value);

}  // namespace vtl
