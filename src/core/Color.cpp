/*
 * Turns colour values into RGB and converts between RGB and integer HSV. resolveColor replaces a
 * system colour with the value from the installed resolver, or from a fixed table when none is
 * set. The resolver lives in one function-local static, so setSystemColorResolver affects every
 * later call. rgbToHsv and hsvToRgb scale channels to 0..99 first and work in integers between the
 * two roundings.
 */
#include "core/Color.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vtl {
namespace {

// The classic desktop scheme, used when no GUI resolver is installed.
TColor defaultSystemColor(int index) {
    // Indices not listed here (10, 11, 19 and so on) fall to the default gray.
    switch (index) {
    case 0: return makeColor(192, 192, 192);   // scroll bar
    case 1: return makeColor(0, 128, 128);     // desktop
    case 2: return makeColor(0, 0, 128);       // active caption
    case 3: return makeColor(128, 128, 128);   // inactive caption
    case 4: return makeColor(192, 192, 192);   // menu
    case 5: return makeColor(255, 255, 255);   // window
    case 6: return makeColor(0, 0, 0);         // window frame
    case 7: return makeColor(0, 0, 0);         // menu text
    case 8: return makeColor(0, 0, 0);         // window text
    case 9: return makeColor(255, 255, 255);   // caption text
    case 12: return makeColor(128, 128, 128);  // application workspace
    case 13: return makeColor(0, 0, 128);      // highlight
    case 14: return makeColor(255, 255, 255);  // highlight text
    case 15: return makeColor(192, 192, 192);  // button face
    case 16: return makeColor(128, 128, 128);  // button shadow
    case 17: return makeColor(128, 128, 128);  // gray text
    case 18: return makeColor(0, 0, 0);        // button text
    case 20: return makeColor(255, 255, 255);  // button highlight
    case 24: return makeColor(255, 255, 225);  // info background
    default: return makeColor(192, 192, 192);
    }
}

SystemColorResolver& resolver() {
    static SystemColorResolver r;
    return r;
}

int roundHalfEven(double x) { return static_cast<int>(std::nearbyint(x)); }

}  // namespace

void setSystemColorResolver(SystemColorResolver r) { resolver() = std::move(r); }

Rgb resolveColor(TColor c) {
    if (isSystemColor(c)) {
        const int index = static_cast<int>(c & 0xFF);
        c = resolver() ? resolver()(index) : defaultSystemColor(index);
        // Drops any flag bit in the resolver's result, so the bytes read below are plain 00BBGGRR.
        c &= 0x00FFFFFFu;
    }
    return Rgb{static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
               static_cast<std::uint8_t>((c >> 16) & 0xFF)};
}

Hsv rgbToHsv(int r, int g, int b) {
    // Channels go to 0..99 first; all later arithmetic is integer.
    const int R = roundHalfEven(r / 255.0 * 99.0);
    const int G = roundHalfEven(g / 255.0 * 99.0);
    const int B = roundHalfEven(b / 255.0 * 99.0);
    const int mx = std::max({R, G, B});
    const int mn = std::min({R, G, B});
    Hsv out;
    out.v = mx;
    // Integer division truncates, e.g. max 99 and min 50 give 49 * 99 / 99 = 49.
    out.s = mx == 0 ? 0 : (mx - mn) * 99 / mx;
    if (out.s == 0) return out;
    const int d = mx - mn;
    // Ties for the maximum go to red, then green. Division truncates toward zero, and a negative
    // hue wraps at 489, e.g. -10 becomes 350.
    if (R == mx) out.h = (G - B) * 60 / d;
    else if (G == mx) out.h = (B - R) * 60 / d + 120;
    else out.h = (R - G) * 60 / d + 240;
    if (out.h < 0) out.h += 360;
    return out;
}

Rgb hsvToRgb(int h, int s, int v) {
    // Out-of-range inputs are clamped rather than rejected.
    h = std::clamp(h, 0, 359);
    s = std::clamp(s, 0, 99);
    v = std::clamp(v, 0, 99);
    int R, G, B;
    if (s == 0) {
        R = G = B = v;
    } else {
        const int sector = h / 60;
        const int f = h % 60;
        const int sv = s * v;
        const int p = v - sv / 99;
        // 5940 = 99 * 60, so sv * f / 5940 is v scaled by s/99 and f/60. For example, h = 90, s =
        // 99, v = 99 gives f = 30 and q = 99 - 9801 * 30 / 5940 = 50.
        const int q = v - (sv * f) / 5940;
        const int t = v - (sv * (60 - f)) / 5940;
        switch (sector) {
        case 0: R = v; G = t; B = p; break;
        case 1: R = q; G = v; B = p; break;
        case 2: R = p; G = v; B = t; break;
        case 3: R = p; G = q; B = v; break;
        case 4: R = t; G = p; B = v; break;
        default: R = v; G = p; B = q; break;
        }
    }
    // Scales 0..99 back to 0..255, e.g. 50 gives 128.79, which rounds to 129.
    auto back = [](int c) { return static_cast<std::uint8_t>(std::clamp(roundHalfEven(c / 99.0 * 255.0), 0, 255)); };
    return Rgb{back(R), back(G), back(B)};
}

}  // namespace vtl
