#include "imageproc/DetectEdges.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <string>

using namespace vtl;
using vtl::test::setPx;

namespace {

TImageBuffer filled(int w, int h, std::uint8_t v) {
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) setPx(img, x, y, v, v, v);
    return img;
}

// The edge map as text, one line per row, '#' for black.
std::string drawing(const TImageBuffer& img) {
    std::string s;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) s += img.bit(x, y) ? '.' : '#';
        s += '\n';
    }
    return s;
}

// White with a black square of columns x0..x1 and rows y0..y1.
TImageBuffer squareOnWhite(int w, int h, int x0, int y0, int x1, int y1) {
    TImageBuffer img = filled(w, h, 255);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) setPx(img, x, y, 0, 0, 0);
    return img;
}

// The square's own outermost pixels, where the Laplacian changes sign with the
// white side brighter, less the leftmost column and the bottom row.
std::string ring(int w, int h, int x0, int y0, int x1, int y1) {
    std::string s;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inSquare = x >= x0 && x <= x1 && y >= y0 && y <= y1;
            const bool onBorder = x == x0 || x == x1 || y == y0 || y == y1;
            s += inSquare && onBorder && x != 0 && y != h - 1 ? '#' : '.';
        }
        s += '\n';
    }
    return s;
}

}  // namespace

TEST(DetectEdges, UniformPicturesAreAllWhite) {
    struct Case {
        int w, h;
        std::uint8_t v;
    } cases[] = {{1, 1, 128}, {10, 10, 0}, {10, 10, 255}, {37, 23, 77}, {120, 90, 200}, {300, 260, 255},
                 {333, 17, 31}};
    for (const Case& c : cases) {
        TImageBuffer img = filled(c.w, c.h, c.v);
        DetectEdges(img);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " of " << int{c.v});
        ASSERT_EQ(img.format(), PixelFormat::Bw1);
        ASSERT_EQ(img.width(), c.w);
        ASSERT_EQ(img.height(), c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) ASSERT_TRUE(img.bit(x, y)) << x << "," << y;
    }
}

TEST(DetectEdges, BlackSquareOnWhiteGivesItsOutline) {
    struct Case {
        int w, h, x0, y0, x1, y1;
    } cases[] = {
        {40, 30, 12, 8, 25, 19},  // in the middle
        {40, 30, 0, 20, 9, 29},   // in the bottom-left corner: that column and row stay white
        {24, 24, 5, 9, 6, 10},    // two by two
    };
    for (const Case& c : cases) {
        TImageBuffer img = squareOnWhite(c.w, c.h, c.x0, c.y0, c.x1, c.y1);
        DetectEdges(img);
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << ".." << c.x1 << "," << c.y1);
        EXPECT_EQ(drawing(img), ring(c.w, c.h, c.x0, c.y0, c.x1, c.y1));
    }
}

TEST(DetectEdges, SixStagesOfProgressAndOnly24Bit) {
    std::vector<int> seen;
    TImageBuffer img = squareOnWhite(20, 20, 5, 5, 12, 12);
    DetectEdges(img, {}, [&](int p) { seen.push_back(p); });
    EXPECT_EQ(seen, (std::vector<int>{16, 33, 50, 66, 83, 100}));

    TImageBuffer bw(8, 8, PixelFormat::Bw1);
    const TImageBuffer before = bw;
    seen.clear();
    DetectEdges(bw, {}, [&](int p) { seen.push_back(p); });
    EXPECT_TRUE(bw.samePixels(before));
    EXPECT_TRUE(seen.empty());
}
