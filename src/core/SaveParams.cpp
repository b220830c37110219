/*
 * Applies one named save setting to a SaveParams, returning an empty string on success or a
 * message naming the key and the rejected value. Numeric keys are checked against a closed range,
 * names against fixed lists; on any failure the field keeps its earlier value.
 */
#include "core/SaveParams.h"

#include <charconv>

namespace vtl {
namespace {

bool parseInt(const std::string& s, int lo, int hi, int& out) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars must consume the whole string, so "50x", " 50", "+50" and an empty string all
    // fail, as does any value outside [lo, hi]; out is written only on success.
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

std::string parseRle(const std::string& v, RleCompression& out) {
    // Matching is exact and case-sensitive, so "RLE" is rejected.
    if (v == "none") out = RleCompression::None;
    else if (v == "rle") out = RleCompression::Rle;
    else return "expected none or rle, got '" + v + "'";
    return {};
}

}  // namespace

std::string setSaveParam(SaveParams& p, const std::string& key, const std::string& value) {
    auto range = [&](int lo, int hi, int& out) -> std::string {
        if (parseInt(value, lo, hi, out)) return {};
        return key + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got '" +
               value + "'";
    };
    if (key == "jpeg.quality") return range(1, 100, p.jpegQuality);
    if (key == "png.compression") return range(0, 9, p.pngCompression);
    if (key == "jp2.quality") return range(1, 100, p.jp2Quality);
    // Parsed into a local first, so the bool changes only when exactly 0 or 1 was given.
    if (key == "gif.interlaced") {
        int v = 0;
        std::string e = range(0, 1, v);
        if (e.empty()) p.gifInterlaced = v != 0;
        return e;
    }
    if (key == "tiff.compression") {
        static const std::pair<const char*, TiffCompression> names[] = {
            {"none", TiffCompression::None}, {"lzw", TiffCompression::Lzw},   {"packbits", TiffCompression::PackBits},
            {"deflate", TiffCompression::Deflate}, {"g3", TiffCompression::G3}, {"g4", TiffCompression::G4}};
        // A name must match one of the six exactly, in lower case.
        for (const auto& [n, c] : names)
            if (value == n) {
                p.tiffCompression = c;
                return {};
            }
        return "tiff.compression is one of none, lzw, packbits, deflate, g3, g4; got '" + value + "'";
    }
    if (key == "bmp.compression") return parseRle(value, p.bmpCompression);
    if (key == "pcx.compression") return parseRle(value, p.pcxCompression);
    if (key == "tga.compression") return parseRle(value, p.tgaCompression);
    // Keys are matched exactly, so any other spelling or format prefix ends here with nothing
    // changed.
    return "unknown save parameter '" + key + "'";
}

}  // namespace vtl
