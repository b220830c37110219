#pragma once
#include "core/Document.h"
#include "core/ImageBuffer.h"
#include "dicom/DicomDataSet.h"

#include <memory>
#include <string>

namespace vtl {

// What a DICOM open gives a document: the picture it shows first and the
// stored samples behind it (null when the reader does not understand the
// file's pixel data: then the picture is the listing pass's grey one).
struct DicomPicture {
    TImageBuffer picture;
    std::shared_ptr<StoredSamples> stored;
    std::string why;  // when stored is null: what the pixel reader missed
};

// After the listing pass (ParseDICOM, Scale16To8) over `file` has filled ds (listing, sizes, 8-bit
// levels): reads the stored samples and derives the first picture from them,
// else takes that pass's grey picture. Throws ImageError for a picture larger
// than limits.maxPixels.
DicomPicture dicomPicture(DicomBytes file, const TDicomDataSet& ds, const DicomLimits& limits = {});

// Shows frame `frame` (0-based) of a document's samples; false when there is
// no such frame. The window stays as it is.
bool showDicomFrame(Document& doc, std::int32_t frame);

// Re-derives the document's picture from its samples under window centre and
// width (modality values). Not an edit: no undo state; the watchers are told
// the pixels changed. False (with `why`) when the document has no samples or
// they no longer match its picture.
bool applyDicomWindow(Document& doc, double center, double width, std::string& why);

// Back to the first display (minimum-to-maximum stretch) of the shown frame.
bool resetDicomWindow(Document& doc);

}  // namespace vtl
