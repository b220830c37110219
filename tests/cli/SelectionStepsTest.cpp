/*
 * Tests the selection steps, mostly by running them straight from a step table on an in-memory
 * picture and then checking the mask and outline left in the context. Rectangles take x, y, width
 * and height and are clamped to the picture; --add-select unites and --deselect clears. Ellipses,
 * polygons and the magic wand are covered, as is rejecting bad arguments as usage errors. The last
 * test goes through the whole program to cut a selection out of a saved file.
 */
#include "cli/CliContext.h"
#include "imagefiles/ImageIO.h"
#include "core/SelectionRaster.h"
#include "core/SelectionShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>

using namespace vtl;
using namespace vtl::cli;

namespace {

// Runs selection steps directly on a context holding a w x h picture.
class Steps {
public:
    // Only the selection steps are registered into this helper's own table. Every byte is set to
    // fill so the picture is uniform for the wand. The mask is sized to the picture so isSet works
    // before any selection.
    Steps(int w, int h, std::uint8_t fill = 90) {
        registerSelectionSteps(table_);
        c.image = TImageBuffer(w, h);
        for (int y = 0; y < h; ++y) std::memset(c.image.scanline(y), fill, c.image.rowBytes());
        c.selection.mask.allocate(w, h);
    }
    // ASSERT_NE only leaves this helper on an unknown step; a CliError thrown by the step reaches
    // the caller.
    void run(const std::string& step, const std::string& arg = {}) {
        const Step* s = table_.find(step);
        ASSERT_NE(s, nullptr) << step;
        s->run(c, arg);
    }
    // True only when the set pixels are exactly the inclusive rectangle x0..x1, y0..y1, checked
    // over the whole picture.
    bool maskIs(int x0, int y0, int x1, int y1) const {
        for (int y = 0; y < c.image.height(); ++y)
            for (int x = 0; x < c.image.width(); ++x)
                if (c.selection.mask.isSet(x, y) != (x >= x0 && x <= x1 && y >= y0 && y <= y1)) return false;
        return true;
    }
    Context c;

private:
    StepTable table_;
};

}  // namespace

TEST(SelectionSteps, RectangleIsColumnsAndRowsLikeTheTool) {
    Steps s(100, 50);
    // Width 11 and height 6 from (10,10) cover columns 10..20 and rows 10..15.
    s.run("--select", "rect,10,10,11,6");
    EXPECT_TRUE(s.c.selection.selected);
    EXPECT_TRUE(s.maskIs(10, 10, 20, 15));
    // The same vertices the rectangle tool makes dragging from (10,10) to (20,15).
    const auto tool = rectangleVertices({10, 10}, {20, 15}, 100, 50, false);
    EXPECT_EQ(s.c.selection.outline.vertices, std::vector<TPoint>(tool.begin(), tool.end()));
    // Clamped to the picture.
    s.run("--select", "rect,90,40,50,50");
    EXPECT_TRUE(s.maskIs(90, 40, 99, 49));
}

TEST(SelectionSteps, AddSelectUnitesAndDeselectClears) {
    Steps s(40, 30);
    s.run("--select", "rect,0,0,5,5");
    s.run("--add-select", "rect,20,10,5,5");
    EXPECT_TRUE(s.c.selection.mask.isSet(2, 2));
    EXPECT_TRUE(s.c.selection.mask.isSet(22, 12));
    // The outline holds the vertices of both rectangles together: 9 here.
    EXPECT_EQ(s.c.selection.outline.vertices.size(), 9u);
    // --select replaces the earlier selection rather than adding to it.
    s.run("--select", "rect,20,10,5,5");
    EXPECT_TRUE(s.maskIs(20, 10, 24, 14));
    s.run("--deselect");
    EXPECT_FALSE(s.c.selection.selected);
    EXPECT_TRUE(s.c.selection.mask.empty());
    // Adding to nothing is a plain selection.
    s.run("--add-select", "rect,1,1,2,2");
    EXPECT_TRUE(s.maskIs(1, 1, 2, 2));
}

TEST(SelectionSteps, EllipseAndPolygon) {
    Steps s(60, 40);
    s.run("--select", "ellipse,30,20,-12,8");
    // With radii 12 and 8 the count is trunc(2 pi x 8) / 4 = 50 / 4 = 12 vertices.
    const int n = static_cast<int>(std::trunc(2 * std::numbers::pi * 8)) / 4;
    ASSERT_EQ(s.c.selection.outline.vertices.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(s.c.selection.outline.vertices[0], (TPoint{42, 20}));  // radii are distances
    EXPECT_TRUE(s.c.selection.mask.isSet(30, 20));
    // (30,29) is 9 below the centre, past the vertical radius of 8.
    EXPECT_FALSE(s.c.selection.mask.isSet(30, 29));
    // A drag of nothing is a click: it deselects.
    s.run("--select", "ellipse,30,20,0,0");
    EXPECT_FALSE(s.c.selection.selected);

    s.run("--select", "polygon,5,5,25,5,25,15,5,15");
    // The polygon's corners at 25 and 15 are not filled: the mask ends at column 24 and row 14.
    EXPECT_TRUE(s.maskIs(5, 5, 24, 14));
    s.run("--select", "polygon,-10,-10,100,-10,100,100,-10,100");  // clamped to the edges
    EXPECT_TRUE(s.maskIs(0, 0, 59, 39));
}

TEST(SelectionSteps, WandSelectsTheUniformPictureAndIgnoresOneBit) {
    Steps s(30, 20);
    s.run("--select", "wand,3,4");
    EXPECT_TRUE(s.maskIs(0, 0, 29, 19));
    // x = 30 lies just past the 30-pixel width, so the earlier selection stays.
    s.run("--select", "wand,30,4");  // outside: unchanged
    EXPECT_TRUE(s.maskIs(0, 0, 29, 19));
    // Replacing the picture keeps the mask, which is still 30 x 20.
    s.c.image = TImageBuffer(30, 20, PixelFormat::Bw1);
    s.run("--deselect");
    s.run("--select", "wand,3,4");
    EXPECT_FALSE(s.c.selection.selected);
}

TEST(SelectionSteps, MalformedArgumentsAreUsageErrors) {
    Steps s(30, 20);
    // Bad input includes an unknown shape, too few numbers, a zero width, a non-number, two
    // polygon points, an odd count of polygon numbers, a short wand and a height too large for an
    // int.
    const char* bad[] = {"",           "circle,1,2,3,4", "rect,1,2,3",      "rect,1,2,0,4", "rect,a,2,3,4",
                         "polygon,1,2,3,4", "polygon,1,2,3,4,5", "wand,1",   "rect,1,2,3,99999999999"};
    for (const char* a : bad) {
        try {
            s.run("--select", a);
            // Reached only if the step accepted the argument without throwing.
            ADD_FAILURE() << "accepted '" << a << "'";
        } catch (const CliError& e) {
            EXPECT_EQ(e.code, kUsage) << a;
        }
    }
}

TEST(SelectionSteps, CutThroughTheToolRunsOnTheSelection) {
    const std::string in = std::string(VTL_TEST_TMP) + "/selection-steps-in.bmp";
    const std::string out = std::string(VTL_TEST_TMP) + "/selection-steps-out.bmp";
    TImageBuffer img(12, 8);
    TImageIO io;
    ASSERT_TRUE(io.SaveToFile(in, img));
    std::ostringstream o, e;
    // The selection is columns 2..4 of rows 1 and 2 in a black 12 x 8 picture.
    ASSERT_EQ(vtl::cli::run({in, "--select", "rect,2,1,3,2", "--cut", "-o", out}, o, e), 0) << e.str();
    TImageBuffer back;
    ASSERT_TRUE(io.LoadFromFile(out, back));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(back.scanline(y)[3 * x], (x >= 2 && x <= 4 && y >= 1 && y <= 2) ? 255 : 0) << x << "," << y;
}
