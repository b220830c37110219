// DICOM input, its tag listing, frames and window/level.
#include "cli/CliContext.h"

#include "core/ImageError.h"
#include "dicom/DicomDetect.h"
#include "dicom/DicomDocument.h"
#include "dicom/DicomParser.h"
#include "dicom/DicomReader.h"
#include "dicom/GreyPicture.h"
#include "dicom/PixelScale.h"

#include <ostream>

namespace vtl::cli {
namespace {

// Key under which the tag listing of an opened DICOM file waits in Context::notes for
// --dicom-listing.
constexpr const char* kListingNote = "dicom.listing";

// The same conversion as the GUI's reader window (its flip box is never
// checked), kept in memory: the listing is the reader's own, the picture is the one
// the document would show first, and the stored samples travel with it.
void openDicom(Context& c, const std::string& path) {
    const std::vector<std::uint8_t> file = readDicomFile(path);
    TDicomDataSet ds;
    DicomPicture read;
    try {
        // Parsing, scaling and picture making run in this order on the same data set; any
        // ImageError they raise is rethrown with the path in front.
        ParseDICOM(file, ds);
        Scale16To8(ds);
        read = dicomPicture(file, ds);
    } catch (const ImageError& e) {
        throw ImageError(path + ": " + e.what());
    }
    // The picture goes into the document, and the stored samples go beside it so that --frame and
    // --window can re-derive the picture later.
    c.image = std::move(read.picture);
    c.doc.stored = std::move(read.stored);
    c.notes[kListingNote] = std::move(ds.listing);
}

// Takes exactly two comma-separated numbers: "40,400" gives centre 40 and width 400, while
// "40,0.5" fails because the width is below 1.
void checkWindow(const std::string& arg, double& center, double& width) {
    const std::vector<std::string> parts = splitList(arg);
    if (parts.size() != 2) throw CliError(kUsage, "--window: expected C,W, got '" + arg + "'");
    center = parseNumber(parts[0], "--window centre");
    width = parseNumber(parts[1], "--window width");
    if (!(width >= 1)) throw CliError(kUsage, "--window: the width must be at least 1, got '" + parts[1] + "'");
}

}  // namespace

void registerDicomSteps(StepTable& t) {
    for (const char* ext : {".dicom", ".dcm", ".dic"}) t.addOpener(ext, openDicom);
    // A name without an extension: DICOM when bytes 128 to 131 are "DICM",
    // else the image input/output as before (which reads no such name).
    t.addOpener("", [](Context& c, const std::string& path) {
        if (hasDicomMarker(path)) return openDicom(c, path);
        // A false return from the image input/output becomes a kInput error naming the path.
        if (!c.io.LoadFromFile(path, c.image))
            throw CliError(kInput, path + ": no reader for the extension ''");
    });
    t.add({{"--dicom-listing"}, 0, "", "print the tag listing of a DICOM input", [](Context& c, const std::string&) {
               // Only a DICOM open stores this note, so any other input makes the step a usage
               // error.
               const auto it = c.notes.find(kListingNote);
               if (it == c.notes.end())
                   throw CliError(kUsage, "--dicom-listing: " + c.inputPath + " was not opened as a DICOM file");
               *c.out << it->second;
           }});

    Step frame({"--frame"}, 1, "N", "a multi-frame DICOM input shows frame N (1-based)",
               [](Context& c, const std::string& arg) {
                   const long long n = parseInteger(arg, "--frame");
                   if (!c.doc.stored)
                       throw CliError(kUsage, "--frame: " + c.inputPath + " has no DICOM frames");
                   // The upper bound can only be checked here, once the input is open and its
                   // frame count known; --frame 3 on a five-frame file shows index 2.
                   if (n < 1 || n > c.doc.stored->frames)
                       throw CliError(kUsage, "--frame: " + c.inputPath + " has " +
                                                  std::to_string(c.doc.stored->frames) + " frame(s), not " + arg);
                   // showDicomFrame takes a 0-based index; a false return is reported with the
                   // stored data's staleReason.
                   if (!showDicomFrame(c.doc, static_cast<std::int32_t>(n - 1)))
                       throw CliError(kUsage, "--frame: " + c.doc.stored->staleReason);
               });
    // Before any file is touched, only the lower bound can be checked.
    frame.check = [](const std::string& arg) {
        if (parseInteger(arg, "--frame") < 1) throw CliError(kUsage, "--frame: N counts from 1, got '" + arg + "'");
    };
    t.add(std::move(frame));

    Step window({"--window"}, 1, "C,W",
                "re-derive a DICOM picture from its stored samples with window centre C and width W (modality values)",
                [](Context& c, const std::string& arg) {
                    double center = 0, width = 0;
                    checkWindow(arg, center, width);
                    std::string why;
                    // The reason filled in by applyDicomWindow becomes the text of the usage
                    // error.
                    if (!applyDicomWindow(c.doc, center, width, why))
                        throw CliError(kUsage, "--window: " + c.inputPath + ": " + why);
                });
    // Runs the same parse as the step, so a bad C,W stops the run before the input is opened; the
    // values are discarded.
    window.check = [](const std::string& arg) {
        double center = 0, width = 0;
        checkWindow(arg, center, width);
    };
    t.add(std::move(window));
}

}  // namespace vtl::cli
