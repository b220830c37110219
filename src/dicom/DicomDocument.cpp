/*
 * Links a document to the stored samples behind its DICOM picture. dicomPicture builds the first
 * picture, preferring a rendering of the stored samples over the listing pass's grey picture. The
 * other functions change the display state held in doc.stored (frame or window) and then call
 * rerender, which draws into the document's existing image and tells its watchers.
 */
#include "dicom/DicomDocument.h"

#include "dicom/DicomPixels.h"
#include "dicom/DicomWindow.h"
#include "dicom/GreyPicture.h"

namespace vtl {

DicomPicture dicomPicture(DicomBytes file, const TDicomDataSet& ds, const DicomLimits& limits) {
    DicomPicture out;
    out.stored = readStoredSamples(file, out.why, limits);
    if (out.stored) out.picture = renderStored(*out.stored);
    else out.picture = greyPicture(ds);
    return out;
}

namespace {

// Replaces the picture by the samples' rendering, keeping the undo store.
void rerender(Document& doc) {
    renderStoredInto(*doc.stored, doc.image());
    doc.pictureChanged();
}

}  // namespace

bool showDicomFrame(Document& doc, std::int32_t frame) {
    if (!doc.stored || frame < 0 || frame >= doc.stored->frames) return false;
    if (doc.stored->stale) return false;
    doc.stored->frame = frame;
    rerender(doc);
    return true;
}

bool applyDicomWindow(Document& doc, double center, double width, std::string& why) {
    if (!doc.stored) {
        why = "the picture has no stored samples (it was not opened from a DICOM file the reader understands)";
        return false;
    }
    if (doc.stored->stale) {
        why = doc.stored->staleReason;
        return false;
    }
    if (doc.stored->channels != 1) {
        why = "window/level is for grey pictures; this one is in colour";
        return false;
    }
    // The negated test also refuses a NaN width, because every comparison with NaN is false.
    if (!(width >= 1)) {
        why = "the window width must be at least 1";
        return false;
    }
    // The window is written into doc.stored before rerender, because the rendering reads it from
    // there.
    doc.stored->windowed = true;
    doc.stored->windowCenter = center;
    doc.stored->windowWidth = width;
    rerender(doc);
    return true;
}

bool resetDicomWindow(Document& doc) {
    if (!doc.stored || !doc.stored->canWindow()) return false;
    doc.stored->windowed = false;
    rerender(doc);
    return true;
}

}  // namespace vtl
