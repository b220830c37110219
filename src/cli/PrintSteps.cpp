// Printing to a PDF page and the print settings of --param.
#include "cli/CliContext.h"

#include "core/ImageError.h"
#include "imageproc/Resample.h"
#include "print/PdfWriter.h"

#include <charconv>
#include <cmath>

namespace vtl::cli {
namespace {

// Lengths and gamma: a plain decimal, 0 or more, below a bound no paper reaches.
bool readLength(const std::string& value, double limit, double& out) {
    double v = 0;
    const char* first = value.data();
    const char* last = value.data() + value.size();
    // Accepts only a whole finite decimal with nothing after it, from 0 to limit inclusive: for
    // inches "0.5" and "1000" pass, while "-1", "1e4" and "2in" fail.
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (value.empty() || r.ec != std::errc() || r.ptr != last || !std::isfinite(v) || v < 0 || v > limit) return false;
    out = v;
    return true;
}

constexpr double kMaxInches = 1000;  // far beyond any paper
constexpr double kMaxGamma = 100;
// Upper bound of print.dpi; a lower bound of 1 is added where dpi is set.
constexpr double kMaxDpi = 10000;

}  // namespace

// Returns an empty string on success or the message to report; the named keys are matched first,
// then the numeric table.
std::string setPrintParam(PrintOptions& p, const std::string& key, const std::string& value) {
    TPrintSettings& s = p.settings;
    const std::string full = "print." + key;
    const auto bad = [&](const std::string& what) { return full + " takes " + what + "; got '" + value + "'"; };
    if (key == "position") {
        if (!printPositionFromName(value, s.position))
            return bad("top-left, top-center, top-right, center-left, center, center-right, bottom-left, "
                       "bottom-center or bottom-right");
        return "";
    }
    if (key == "size") {
        if (!printSizeModeFromName(value, s.sizeMode)) return bad("normal, fit, stretch or specified");
        return "";
    }
    if (key == "paper") {
        double w = 0, h = 0;
        if (!paperSize(value, w, h)) return bad("one of " + paperNames());
        // Only the name is kept once paperSize has accepted it; the page size in inches is looked
        // up again when printing.
        p.paper = value;
        return "";
    }
    struct Number {
        const char* key;
        double* target;
        double limit;
    };
    // Scratch target for margins, copied into all four margins after a successful read.
    double margins = 0;
    const Number numbers[] = {
        {"width", &s.width, kMaxInches},       {"height", &s.height, kMaxInches},
        {"top", &s.marginTop, kMaxInches},     {"left", &s.marginLeft, kMaxInches},
        {"right", &s.marginRight, kMaxInches}, {"bottom", &s.marginBottom, kMaxInches},
        {"margins", &margins, kMaxInches},     {"gamma", &s.gamma, kMaxGamma},
        {"dpi", &p.dpi, kMaxDpi},
    };
    // The key is matched linearly against the table, and the matching entry writes through its
    // pointer.
    for (const Number& n : numbers) {
        if (key != n.key) continue;
        double v = 0;
        // The message shows the limit as a whole number, for example "a number from 0 to 100" for
        // gamma.
        if (!readLength(value, n.limit, v)) return bad("a number from 0 to " + std::to_string(static_cast<int>(n.limit)));
        // A dpi of "0.5" passes readLength but fails here, so a resolution below 1 never reaches
        // p.dpi.
        if (key == "dpi" && v < 1) return bad("a resolution of at least 1");
        *n.target = v;
        if (key == "margins") s.marginTop = s.marginLeft = s.marginRight = s.marginBottom = v;
        return "";
    }
    return "unknown print setting '" + full +
           "' (position, size, width, height, top, left, right, bottom, margins, gamma, paper, dpi)";
}

void registerPrintSteps(StepTable& t) {
    t.add({{"--print-pdf"}, 1, "FILE",
           "write the page that printing would produce as a PDF, with the --param print.KEY=VALUE settings",
           [](Context& c, const std::string& path) {
               // Only 24-bit colour and black-and-white pictures print; any other format is a
               // kInput error.
               if (c.image.format() != PixelFormat::Rgb24 && c.image.format() != PixelFormat::Bw1)
                   throw CliError(kInput, "--print-pdf: printing takes 24-bit and black-and-white pictures");
               double w = 0, h = 0;
               paperSize(c.print.paper, w, h);
               // A picture is shrunk for the page with fast linear resampling.
               const TShrinkFn shrink = [](const TImageBuffer& src, std::int32_t width, std::int32_t height) {
                   return resamplePicture(src, width, height, rfFastLinear);
               };
               try {
                   printPdfPage(path, c.image, c.print.settings, w, h, c.print.dpi, shrink);
               } catch (const ImageError& e) {
                   throw CliError(kOutput, e.what());
               }
           }});
}

}  // namespace vtl::cli
