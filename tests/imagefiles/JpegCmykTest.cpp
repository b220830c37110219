// CMYK and YCCK JPEG files as Adobe's applications write them: inverted ink
// values (0 = full ink) flagged by the Adobe marker.
#include "LibraryCodecsTestSupport.h"

#include <cstdio>

#include <jpeglib.h>

namespace vtl {
namespace {

using namespace vtl::testing;

// An 16 x 16 file of one stored CMYK value, coded as CMYK or YCCK; libjpeg
// writes the Adobe marker for both.
Bytes uniformInkJpeg(const std::uint8_t stored[4], J_COLOR_SPACE coding) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = 16;
    c.image_height = 16;
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, coding);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::uint8_t row[16 * 4];
    for (int x = 0; x < 16; ++x) std::copy(stored, stored + 4, row + 4 * x);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    Bytes out(buf, buf + size);
    jpeg_destroy_compress(&c);
    std::free(buf);
    return out;
}

TEST(JpegCmyk, AdobeInvertedCmykAndYcckBecomeRgb) {
    struct Case {
        std::uint8_t stored[4];  // inverted: 255 - ink
        int red, green, blue;     // stored C, M, Y scaled by stored K
    };
    const Case cases[] = {
        {{255, 128, 0, 200}, 200, 100, 0},
        {{255, 255, 255, 255}, 255, 255, 255},  // no ink: white
        {{0, 0, 0, 0}, 0, 0, 0},                // all ink: black
        {{40, 220, 160, 255}, 40, 220, 160},
    };
    for (J_COLOR_SPACE coding : {JCS_CMYK, JCS_YCCK}) {
        for (const Case& c : cases) {
            const TImageBuffer img = decodeAs(".jpg", uniformInkJpeg(c.stored, coding));
            ASSERT_EQ(img.width(), 16);
            const std::uint8_t* p = img.scanline(8) + 3 * 8;
            EXPECT_NEAR(p[2], c.red, 3) << coding;
            EXPECT_NEAR(p[1], c.green, 3) << coding;
            EXPECT_NEAR(p[0], c.blue, 3) << coding;
        }
    }
}

}  // namespace
}  // namespace vtl
