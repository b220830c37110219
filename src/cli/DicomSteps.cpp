// DICOM input and its tag listing.
#include "cli/CliContext.h"

#include "dicom/DicomReader.h"
#include "dicom/GreyPicture.h"

#include <ostream>

namespace vtl::cli {
namespace {

constexpr const char* kListingNote = "dicom.listing";

}  // namespace

void registerDicomSteps(StepTable& t) {
    // The same conversion as the GUI's reader window (its flip box is never
    // checked), kept in memory: the picture is what the document would load.
    t.addOpener(".dicom", [](Context& c, const std::string& path) {
        TDicomDataSet ds;
        convertDicomFile(path, ds, false);
        c.image = greyPicture(ds);
        c.notes[kListingNote] = std::move(ds.listing);
    });
    t.add({{"--dicom-listing"}, 0, "", "print the tag listing of a DICOM input", [](Context& c, const std::string&) {
               const auto it = c.notes.find(kListingNote);
               if (it == c.notes.end())
                   throw CliError(kUsage, "--dicom-listing: " + c.inputPath + " was not opened as a DICOM file");
               *c.out << it->second;
           }});
}

}  // namespace vtl::cli
