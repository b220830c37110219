#pragma once
#include <cstdint>

#include "print/PrintSettings.h"

namespace vtl {

// The page as the printer gives it: its printable area in device pixels and
// its resolution in dots per inch.
struct TPrintPage {
    std::int64_t width = 0;   // device pixels
    std::int64_t height = 0;
    double dpiX = 0;
    double dpiY = 0;
};

// The picture to place: its size in pixels and its resolution (0 when the
// picture has none; the screen's then stands in).
struct TPrintPicture {
    std::int64_t width = 0;
    std::int64_t height = 0;
    double dpiX = 0;
    double dpiY = 0;
};

// Where the picture lands, in inches from the printable area's top left and in
// device pixels. An empty rectangle (width or height 0) prints nothing: the
// picture is empty, the margins leave no room, or a size does not compute.
struct TPrintPlacement {
    double x = 0, y = 0, w = 0, h = 0;  // inches
    std::int64_t left = 0, top = 0, width = 0, height = 0;  // device pixels
    bool empty() const { return width <= 0 || height <= 0; }
};

// Places the picture on the page by the settings: the available area within
// the margins, the printed size by the size mode, the position in the area,
// then device pixels truncated toward zero.
TPrintPlacement placePicture(const TPrintSettings& s, const TPrintPage& page, const TPrintPicture& picture,
                             double screenDpi = 96);

// The preview: a page of `page`'s size scaled into a preview area of
// areaWidth x areaHeight pixels less a 5-pixel border. Returns the scale in
// percent; the scaled page and its dots per inch go to `scaled`.
double previewScale(int areaWidth, int areaHeight, const TPrintPage& page, TPrintPage& scaled);

// The margin rectangle on a page, in its device pixels: left, top, right,
// bottom edges.
struct TMarginRect {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};
TMarginRect marginRect(const TPrintSettings& s, const TPrintPage& page);

}  // namespace vtl
