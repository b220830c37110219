#pragma once
// Renders the first page of a PDF with pdftoppm (poppler-utils) and finds
// where the picture landed, for the printing tests.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vtl::test {

inline bool havePdftoppm() { return std::system("command -v pdftoppm >/dev/null 2>&1") == 0; }

struct RgbRaster {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

// The page at `dpi` as an RGB raster; empty when pdftoppm fails.
inline RgbRaster renderPdf(const std::string& pdf, int dpi) {
    const std::string base = pdf + ".render";
    const std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " -singlefile '" + pdf + "' '" + base + "'";
    RgbRaster r;
    if (std::system(cmd.c_str()) != 0) return r;
    std::ifstream in(base + ".ppm", std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> r.width >> r.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255 || r.width <= 0 || r.height <= 0) return {};
    r.rgb.resize(static_cast<std::size_t>(r.width) * r.height * 3);
    in.read(reinterpret_cast<char*>(r.rgb.data()), static_cast<std::streamsize>(r.rgb.size()));
    if (!in) return {};
    return r;
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < left when none
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// The box of the pixels that `match` accepts.
template <typename Match>
Box findBox(const RgbRaster& r, Match match) {
    Box b{r.width, r.height, -1, -1};
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            if (!match(r.at(x, y))) continue;
            if (x < b.left) b.left = x;
            if (y < b.top) b.top = y;
            if (x > b.right) b.right = x;
            if (y > b.bottom) b.bottom = y;
        }
    return b;
}

inline bool isRed(const std::uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
inline bool isDark(const std::uint8_t* p) { return p[0] < 60 && p[1] < 60 && p[2] < 60; }

}  // namespace vtl::test
