// File and information steps.
#include "cli/CliContext.h"

#include "core/ImageError.h"

#include <algorithm>
#include <iomanip>
#include <ostream>

namespace vtl::cli {
namespace {

// The bar on standard error. Operations put the progress back to 0 when they
// return (the window's bar empties); here that only ends an unfinished line.
void drawProgress(std::ostream& err, int percent, int& last) {
    // A return to 0 after other values ends the bar and draws nothing. A half-drawn line (1..99)
    // gets its newline, while 100 already has one. The first call of a run with 0 also lands here,
    // since last starts at -1.
    if (percent == 0 && last != 0) {
        if (last > 0 && last < 100) err << "\n";
        last = 0;
        return;
    }
    last = percent;
    constexpr int kWidth = 40;
    const int p = std::clamp(percent, 0, 100);
    // Out-of-range values are clamped first; 50% fills 20 of the 40 cells.
    const int filled = p * kWidth / 100;
    // The carriage return redraws the same line on each call.
    err << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
        << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << std::setw(3) << p << "%";
    if (p >= 100) err << "\n";
    err.flush();
}

}  // namespace

void registerFileSteps(StepTable& t) {
    t.add({{"-o", "--save"}, 1, "FILE", "save the picture, format by extension, with the current save parameters",
           [](Context& c, const std::string& path) {
               // A .dicom target is refused with kOutput before anything is written.
               if (lowerExtension(path) == ".dicom")
                   throw CliError(kOutput, "本版不支持DICOM的保存.请用其他格式保存.");
               try {
                   // The save parameters are copied at each save, so a --param affects only the
                   // saves that follow it.
                   c.io.params = c.doc.saveParams;
                   if (!c.io.SaveToFile(path, c.image))
                       throw CliError(kOutput, path + ": no writer for the extension '" + lowerExtension(path) + "'");
               } catch (const ImageError& e) {
                   throw CliError(kOutput, e.what());
               }
           }});
    Step param{{"--param"}, 1, "KEY=VALUE",
               "set a save parameter (jpeg.quality, tiff.compression, png.compression, ...) or a print setting "
               "(print.position, print.size, ...)",
               [](Context& c, const std::string& kv) {
                   const auto eq = kv.find('=');
                   if (eq == std::string::npos) throw CliError(kUsage, "--param takes KEY=VALUE, got '" + kv + "'");
                   const std::string key = kv.substr(0, eq);
                   // A key starting with print. goes to the print settings without its prefix, so
                   // "print.dpi=600" sets key dpi to 600; any other key is a save parameter.
                   const std::string e = key.rfind("print.", 0) == 0
                                             ? setPrintParam(c.print, key.substr(6), kv.substr(eq + 1))
                                             : setSaveParam(c.doc.saveParams, key, kv.substr(eq + 1));
                   if (!e.empty()) throw CliError(kUsage, "--param: " + e);
               }};
    // Print settings are checked before any file is touched.
    param.check = [](const std::string& kv) {
        const auto eq = kv.find('=');
        // Save parameters are checked only when the step runs; print keys are tried on a scratch
        // copy so that the check changes no state.
        if (eq == std::string::npos || kv.rfind("print.", 0) != 0) return;
        PrintOptions scratch;
        const std::string e = setPrintParam(scratch, kv.substr(6, eq - 6), kv.substr(eq + 1));
        if (!e.empty()) throw CliError(kUsage, "--param: " + e);
    };
    t.add(std::move(param));
    t.add({{"--info"}, 0, "", "print WIDTHxHEIGHTxBITSbit", [](Context& c, const std::string&) {
               *c.out << c.image.width() << "x" << c.image.height() << "x" << c.image.bitsPerPixel() << "bit\n";
           }});
    t.add({{"--progress"}, 0, "", "draw a progress bar on standard error for the steps that follow",
           [](Context& c, const std::string&) {
               std::ostream* err = c.err;
               // The stream pointer is captured at this step, so steps before --progress draw
               // nothing, and c.err must stay valid for the rest of the run.
               ProgressFn fn = [err, last = -1](int p) mutable { drawProgress(*err, p, last); };
               c.doc.progress = fn;
               c.io.progress = fn;
           }});
}

}  // namespace vtl::cli
