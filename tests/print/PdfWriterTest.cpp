/*
 * Checks the single-page PDF writer three ways. The raw bytes from pdfPageBytes are parsed back:
 * header, media box, placement matrix, cross-reference offsets and the deflated image stream. The
 * output of printPdfPage is rendered with pdftoppm to see where the picture lands and that gamma
 * reaches the page. Failing writes must throw ImageError and leave an existing target as it was.
 * Shared helpers build one-colour pictures, give each test its own folder under VTL_TEST_TMP, and
 * supply a shrink function that only repeats pixels, so the placements do not depend on a
 * resampling filter.
 */
#include "print/PdfWriter.h"

#include "core/ImageError.h"
#include "support/PdfRender.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

using namespace vtl;
namespace fs = std::filesystem;

namespace {

using vtl::test::slurp;

// Each test writes into its own folder, so tests running side by side never share files.
// create_directories leaves a folder that already exists alone, so reruns work.
fs::path dirFor(const std::string& test) {
    fs::path d = fs::path(VTL_TEST_TMP) / "print" / test;
    fs::create_directories(d);
    return d;
}

// Writes the three bytes of each pixel in the buffer's order: blue, green, red. So solid(w, h, 0,
// 0, 255) is pure red, which isRed picks out after rendering.
TImageBuffer solid(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.scanline(y) + x * 3;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    return img;
}

// Shrinks by repeating pixels instead of filtering. The rendered colours therefore stay the solid
// ones the box finders look for.
const TShrinkFn kRepeat = [](const TImageBuffer& s, std::int32_t w, std::int32_t h) { return repeatPixels(s, w, h); };

// Expects the box to be the placement (device pixels at `dpi`) seen at `renderDpi`, within a pixel.
void expectPlaced(const test::Box& b, const TPrintPlacement& p, double dpi, double renderDpi) {
    // k turns device pixels at the page's dpi into pixels of the render. For example, dpi 300
    // rendered at 72 gives k = 0.24, so a placement left of 300 should show at pixel 72.
    const double k = renderDpi / dpi;
    EXPECT_NEAR(b.left, static_cast<double>(p.left) * k, 1.0);
    EXPECT_NEAR(b.top, static_cast<double>(p.top) * k, 1.0);
    // Box edges are inclusive, so right + 1 is the exclusive edge that matches left + width.
    EXPECT_NEAR(b.right + 1, static_cast<double>(p.left + p.width) * k, 1.0);
    EXPECT_NEAR(b.bottom + 1, static_cast<double>(p.top + p.height) * k, 1.0);
}

}  // namespace

TEST(PdfWriter, PageParsesBackWithItsPixels) {
    // A 3 x 2 RGB buffer has 9 bytes a row. Each byte is 10 * y + x, so every byte is distinct and
    // its place in the decoded stream can be checked.
    TImageBuffer img(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x) img.scanline(y)[x] = static_cast<std::uint8_t>(10 * y + x);
    // The page is 612 x 792 points. The picture goes at left 72 and 100 from the top, 300 wide and
    // 200 high, as the expected cm matrix below shows.
    const auto bytes = pdfPageBytes(612, 792, &img, 72, 100, 300, 200);
    const std::string pdf(bytes.begin(), bytes.end());
    // rfind with position 0 only matches at the very start, so the header must be the first bytes
    // of the file.
    ASSERT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
    EXPECT_NE(pdf.find("/MediaBox [0 0 612 792]"), std::string::npos);
    // y from the bottom: 792 - 100 - 200.
    EXPECT_NE(pdf.find("300 0 0 200 72 492 cm"), std::string::npos);
    // The cross-reference table points at each object.
    const auto sx = pdf.rfind("startxref\n");
    ASSERT_NE(sx, std::string::npos);
    // startxref is followed by the byte offset of the xref table. 10 is the length of
    // "startxref\n".
    const std::size_t xref = std::stoul(pdf.substr(sx + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    const std::string rest = pdf.substr(xref);
    ASSERT_EQ(rest.rfind("xref\n0 ", 0), 0u);
    // After "xref\n0 " (7 bytes) comes the entry count, then a newline. The first entry starts
    // after that newline.
    const std::size_t firstEntry = rest.find('\n', 7) + 1;
    const int count = std::stoi(rest.substr(7));
    // Six entries: the free entry 0 and objects 1 to 5.
    EXPECT_EQ(count, 6);
    for (int i = 1; i < count; ++i) {
        // Each xref entry is 20 bytes and opens with a 10-digit offset, so entry i begins at
        // firstEntry + 20 * i.
        const std::size_t off = std::stoul(rest.substr(firstEntry + 20 * static_cast<std::size_t>(i), 10));
        // Object i must start exactly at its offset with "i 0 obj". The compared length is the
        // digits of i plus 6 for " 0 obj".
        EXPECT_EQ(pdf.compare(off, std::to_string(i).size() + 6, std::to_string(i) + " 0 obj"), 0) << i;
    }
    // The image: 3 x 2 RGB, rows top-down, red first.
    ASSERT_NE(pdf.find("/Width 3 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode"),
              std::string::npos);
    const std::size_t image = pdf.find("/Subtype /Image");
    const std::size_t lengthKey = pdf.find("/Length ", image);
    ASSERT_NE(lengthKey, std::string::npos);
    // 8 skips "/Length " to reach the stream's byte count.
    const std::size_t len = std::stoul(pdf.substr(lengthKey + 8));
    // The compressed data starts right after ">>\nstream\n", which is 10 bytes.
    const std::size_t at = pdf.find(">>\nstream\n", lengthKey) + 10;
    // 3 x 2 pixels at 3 bytes each is 18 bytes. uncompress must fill exactly that.
    std::vector<std::uint8_t> raw(18);
    uLongf rawLen = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawLen, reinterpret_cast<const Bytef*>(pdf.data() + at), len), Z_OK);
    ASSERT_EQ(rawLen, 18u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(raw[static_cast<std::size_t>(y * 9 + x * 3 + c)], img.scanline(y)[x * 3 + 2 - c]);
}

TEST(PdfWriter, RenderedPagesShowThePictureWhereThePlacementSays) {
    // Skipped rather than failed when the renderer is not installed.
    if (!test::havePdftoppm()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const fs::path d = dirFor("render");
    struct Case {
        const char* what;
        TImageBuffer picture;
        TPrintSettings settings;
        double paperW, paperH, dpi;
        bool bw;
    };
    TPrintSettings normalTopRight;
    normalTopRight.sizeMode = TPrintSizeMode::Normal;
    normalTopRight.position = TPrintPosition::TopRight;
    TPrintSettings stretch;
    stretch.sizeMode = TPrintSizeMode::StretchToPage;
    stretch.marginLeft = 0.5;
    stretch.marginBottom = 2;
    // At 1000 dpi, 4000 x 100 pixels is 4 x 0.1 inches. On a 300 dpi page that is 1200 x 30 device
    // pixels, so Normal size has to shrink it through kRepeat.
    TImageBuffer big = solid(4000, 100, 0, 0, 255);
    big.dpiX = big.dpiY = 1000;  // 4 x 0.1 inches, shrunk on a 300 dpi page
    // No bits are set. The comment calls this all black, which is why this case is found with
    // isDark, not isRed.
    TImageBuffer bw(40, 30, PixelFormat::Bw1);  // all black
    TPrintSettings specified;
    specified.sizeMode = TPrintSizeMode::SpecifiedSize;
    specified.position = TPrintPosition::BottomLeft;
    const Case cases[] = {
        {"defaults, letter", solid(600, 400, 0, 0, 255), TPrintSettings{}, 8.5, 11, 300, false},
        {"normal top right, a4", big, normalTopRight, 210 / 25.4, 297 / 25.4, 300, false},
        {"stretch", solid(30, 30, 0, 0, 255), stretch, 8.5, 11, 600, false},
        {"black and white, specified size", bw, specified, 8.5, 11, 300, true},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes its own file, page0.pdf to page3.pdf, so the file of a failing case can
        // be inspected.
        const fs::path pdf = d / ("page" + std::to_string(i++) + ".pdf");
        const TPrintPlacement p = printPdfPage(pdf.string(), c.picture, c.settings, c.paperW, c.paperH, c.dpi, kRepeat);
        ASSERT_FALSE(p.empty());
        // At 72 dpi one render pixel is one PDF point. The raster is then the paper size in inches
        // times 72, for example 612 x 792 for letter.
        const test::RgbRaster r = test::renderPdf(pdf.string(), 72);
        ASSERT_GT(r.width, 0);
        EXPECT_NEAR(r.width, c.paperW * 72, 1.0);
        EXPECT_NEAR(r.height, c.paperH * 72, 1.0);
        const test::Box b = c.bw ? test::findBox(r, test::isDark) : test::findBox(r, test::isRed);
        // findBox leaves right at -1, below left, when nothing matched. This stops before
        // comparing an empty box.
        ASSERT_GE(b.right, b.left);
        expectPlaced(b, p, c.dpi, 72);
    }
}

// Gamma 2 on mid-grey 128 gives 255 * sqrt(128 / 255) ≈ 180.7, hence 181 within 2 for renderer
// rounding. The default fit-to-page, centred placement of a square covers the middle of a letter
// page.
TEST(PdfWriter, GammaReachesThePage) {
    if (!test::havePdftoppm()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const fs::path pdf = dirFor("gamma") / "gamma.pdf";
    TPrintSettings s;
    s.gamma = 2;
    printPdfPage(pdf.string(), solid(20, 20, 128, 128, 128), s, 8.5, 11, 300, kRepeat);
    const test::RgbRaster r = test::renderPdf(pdf.string(), 72);
    ASSERT_GT(r.width, 0);
    const std::uint8_t* mid = r.at(r.width / 2, r.height / 2);
    EXPECT_NEAR(mid[0], 181, 2);
    EXPECT_NEAR(mid[1], 181, 2);
}

TEST(PdfWriter, FailedWriteKeepsTheOldFileAndEmptyPlacementGivesABlankPage) {
    const fs::path d = dirFor("errors");
    const TImageBuffer img = solid(10, 10, 0, 0, 255);
    // A target inside a folder that does not exist cannot be written, and a dpi of 0 is refused.
    // Both throw ImageError.
    EXPECT_THROW(printPdfPage((d / "no-such-dir" / "x.pdf").string(), img, TPrintSettings{}, 8.5, 11, 300, kRepeat),
                 ImageError);
    EXPECT_THROW(printPdfPage((d / "x.pdf").string(), img, TPrintSettings{}, 8.5, 11, 0, kRepeat), ImageError);
    // A target that cannot be replaced (a folder) stays as it was.
    fs::create_directories(d / "taken.pdf");
    // A file inside the folder named like the target shows that the folder was neither removed nor
    // replaced by the failed write.
    std::ofstream(d / "taken.pdf" / "keep") << "keep";
    EXPECT_THROW(printPdfPage((d / "taken.pdf").string(), img, TPrintSettings{}, 8.5, 11, 300, kRepeat), ImageError);
    EXPECT_EQ(slurp(d / "taken.pdf" / "keep"), "keep");
    // No entry whose name begins with ".vistranel" may be left in the folder after these failures.
    for (const auto& e : fs::directory_iterator(d)) EXPECT_EQ(e.path().filename().string().rfind(".vistranel", 0), std::string::npos);

    TPrintSettings tooWide;
    // A 9-inch left margin on 8.5-inch paper leaves no room. The placement is empty, but a page
    // without any image object and with a complete trailer is still written.
    tooWide.marginLeft = 9;
    const fs::path blank = d / "blank.pdf";
    EXPECT_TRUE(printPdfPage(blank.string(), img, tooWide, 8.5, 11, 300, kRepeat).empty());
    const std::string pdf = slurp(blank);
    EXPECT_EQ(pdf.find("/Image"), std::string::npos);
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
}
