/*
 * Works out where and how large a picture prints on a page, the preview's scale and the margin
 * rectangle. Sizes are computed in inches from the page's device pixels and resolution, then
 * turned back into device pixels through devicePixels. That step truncates, and it refuses
 * non-finite or oversized values, so a bad input gives an empty placement rather than an overflow.
 */
#include "print/Placement.h"

#include <algorithm>
#include <cmath>

#include "core/ImageBuffer.h"

namespace vtl {
namespace {

// Beyond any page and picture we could hold; keeps the conversions in range.
constexpr double kMaxDevicePixels = static_cast<double>(kMaxImageDimension) * 64;

// Device pixels from inches, truncated; false for a value that is not a number
// or lies beyond kMaxDevicePixels.
bool devicePixels(double dpi, double inches, std::int64_t& out) {
    // Truncates toward zero: 1.2345 inches at 300 dpi gives 370.35 and so 370.
    const double v = std::trunc(dpi * inches);
    if (!std::isfinite(v) || std::fabs(v) > kMaxDevicePixels) return false;
    out = static_cast<std::int64_t>(v);
    return true;
}

}  // namespace

TPrintPlacement placePicture(const TPrintSettings& s, const TPrintPage& page, const TPrintPicture& picture,
                             double screenDpi) {
    TPrintPlacement r;
    // A page without resolution or a picture without pixels gives the all-zero, empty placement.
    if (page.dpiX <= 0 || page.dpiY <= 0 || picture.width <= 0 || picture.height <= 0) return r;
    const double pw = static_cast<double>(page.width) / page.dpiX;
    const double ph = static_cast<double>(page.height) / page.dpiY;
    // Margins are subtracted without checking, so the available width or height can be negative.
    const double aw = pw - (s.marginLeft + s.marginRight);
    const double ah = ph - (s.marginTop + s.marginBottom);

    double w = 0, h = 0;
    switch (s.sizeMode) {
    case TPrintSizeMode::Normal: {
        // A picture without a resolution takes the screen's: 960 pixels at 96 dpi print 10 inches
        // wide.
        const double dx = picture.dpiX > 0 ? picture.dpiX : screenDpi;
        const double dy = picture.dpiY > 0 ? picture.dpiY : screenDpi;
        w = static_cast<double>(picture.width) / dx;
        h = static_cast<double>(picture.height) / dy;
        break;
    }
    case TPrintSizeMode::FitToPage: {
        // The largest size of the picture's shape (in device pixels) that fits.
        const double e = static_cast<double>(picture.height) / page.dpiY;
        const double f = static_cast<double>(picture.width) / page.dpiX;
        // The scale is limited by whichever axis runs out first. A 1000 x 500 picture at 300 dpi
        // in an 8 x 10 inch area gives f 3.33 and e 1.67. The ratios are 2.4 and 6, so g is 2.4, w
        // is 8 and h is 4 inches.
        const double g = std::min(ah / e, aw / f);
        h = e * g;
        w = f * g;
        break;
    }
    case TPrintSizeMode::StretchToPage:
        w = aw;
        h = ah;
        break;
    case TPrintSizeMode::SpecifiedSize:
        w = s.width;
        h = s.height;
        break;
    }

    double x = s.marginLeft, y = s.marginTop;
    // The position's integer value is read as a 3 x 3 grid, with 0 meaning left or top, 1 centred
    // and 2 right or bottom. Value 5 gives column 2 and row 1: against the right margin, centred
    // vertically.
    const int col = static_cast<int>(s.position) % 3;
    const int row = static_cast<int>(s.position) / 3;
    if (col == 1) x = s.marginLeft + (aw - w) / 2;
    if (col == 2) x = s.marginLeft + aw - w;
    if (row == 1) y = s.marginTop + (ah - h) / 2;
    if (row == 2) y = s.marginTop + ah - h;

    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    // The conversions stop at the first failure, so later fields keep their earlier values until
    // the check below empties the size.
    const bool ok = devicePixels(page.dpiX, x, r.left) && devicePixels(page.dpiY, y, r.top) &&
                    devicePixels(page.dpiX, w, r.width) && devicePixels(page.dpiY, h, r.height);
    // Margins wider than the page give a negative area and so a negative size:
    // nothing is printed rather than a mirrored or runaway picture.
    if (!ok || r.width <= 0 || r.height <= 0 || r.width > kMaxImageDimension || r.height > kMaxImageDimension) {
        // Only the size is cleared; the offsets and the inch values remain as computed.
        r.width = r.height = 0;
    }
    return r;
}

double previewScale(int areaWidth, int areaHeight, const TPrintPage& page, TPrintPage& scaled) {
    scaled = {};
    if (page.width <= 0 || page.height <= 0) return 0;
    // The scale is in percent per 100 device pixels, clamped at 0 for areas smaller than the
    // border. A 2550 x 3300 page in a 400 x 500 area gives min(395 / 25.5, 495 / 33), that is 15.
    const double scale = std::max(0.0, std::min((areaWidth - 5) / (static_cast<double>(page.width) / 100),
                                                (areaHeight - 5) / (static_cast<double>(page.height) / 100)));
    scaled.width = static_cast<std::int64_t>(std::trunc(static_cast<double>(page.width) * scale / 100));
    scaled.height = static_cast<std::int64_t>(std::trunc(static_cast<double>(page.height) * scale / 100));
    scaled.dpiX = page.dpiX * scale / 100;
    scaled.dpiY = page.dpiY * scale / 100;
    return scale;
}

TMarginRect marginRect(const TPrintSettings& s, const TPrintPage& page) {
    const auto px = [](double dpi, double inches) {
        std::int64_t v = 0;
        // A margin that does not convert counts as 0.
        return devicePixels(dpi, inches, v) ? v : std::int64_t{0};
    };
    // Right and bottom are edge coordinates, the page size less the margin, not widths.
    return {px(page.dpiX, s.marginLeft), px(page.dpiY, s.marginTop), page.width - px(page.dpiX, s.marginRight),
            page.height - px(page.dpiY, s.marginBottom)};
}

}  // namespace vtl
