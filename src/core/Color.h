#pragma once
#include <cstdint>
#include <functional>

namespace vtl {

// 00BBGGRR, red in the low byte. A value with the high bit set names a system
// colour (its low byte is the system colour index) and is resolved before use.
using TColor = std::uint32_t;

constexpr TColor kSystemColorFlag = 0x80000000u;
constexpr TColor clWhite = 0x00FFFFFFu;
constexpr TColor clBlack = 0x00000000u;
constexpr TColor clBtnFace = kSystemColorFlag | 15u;
constexpr TColor clAppWorkSpace = kSystemColorFlag | 12u;
constexpr TColor clWindow = kSystemColorFlag | 5u;
constexpr TColor clInfoBk = kSystemColorFlag | 24u;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr TColor makeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr bool isSystemColor(TColor c) { return (c & kSystemColorFlag) != 0; }

// Maps a system colour index to its current 00BBGGRR value. The GUI installs
// one reading the Qt palette; without one a classic desktop scheme is used.
using SystemColorResolver = std::function<TColor(int index)>;
void setSystemColorResolver(SystemColorResolver r);

Rgb resolveColor(TColor c);

// Gray value used by every operation: (21 R + 71 G + 8 B) div 100.
constexpr int grayValue(int r, int g, int b) { return (21 * r + 71 * g + 8 * b) / 100; }

// Integer HSV: hue 0..359, saturation and value 0..99.
struct Hsv {
    int h = 0, s = 0, v = 0;
    friend bool operator==(const Hsv&, const Hsv&) = default;
};
Hsv rgbToHsv(int r, int g, int b);
Rgb hsvToRgb(int h, int s, int v);

}  // namespace vtl
