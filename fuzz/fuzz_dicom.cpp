// Feeds arbitrary bytes through the DICOM reader: parse, swap, scale, picture.
#include "dicom/DicomDocument.h"
#include "dicom/DicomFragments.h"
#include "dicom/DicomParser.h"
#include "dicom/DicomPixels.h"
#include "dicom/DicomWindow.h"
#include "dicom/GreyPicture.h"
#include "core/ImageError.h"
#include "dicom/PixelScale.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Small enough that a hostile size costs milliseconds, not the fuzzer's memory.
constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vtl::DicomLimits limits;
    limits.maxPixels = kFuzzMaxPixels;
    // Sizes carry over between files: keep one data set, as the reader window does.
    static vtl::TDicomDataSet ds;
    try {
        vtl::ParseDICOM(vtl::DicomBytes(data, size), ds, limits);
    } catch (const vtl::ImageError&) {
        return 0;
    }
    // The listing must stay printable ASCII whatever the file holds.
    for (char c : ds.listing)
        if (c != '\n' && (c < ' ' || c > '~')) std::abort();
    if (size % 2) vtl::SwapBytes16(ds);
    vtl::Scale16To8(ds);
    if (ds.hasPicture()) {
        const auto bmp = vtl::greyBmpFile(ds);
        const auto img = vtl::greyPicture(ds);
        if (bmp.size() < 1078 || img.width() != ds.columns || img.height() != ds.rows) std::abort();
    }
    // The stored samples of native pixel data, their first picture, a window
    // and the readout. Compressed data goes to the codec library, which is not
    // ours to fuzz, except our own walk over its fragments.
    vtl::DicomPixelInfo info;
    std::string why;
    const bool walked = vtl::readDicomPixelInfo(vtl::DicomBytes(data, size), info, why);
    if (walked && info.encapsulated) {
        vtl::DicomFragments f;
        std::vector<std::vector<std::uint8_t>> frames;
        if (vtl::readDicomFragments(vtl::DicomBytes(data, size), info.pixelOffset, f, why) &&
            vtl::splitDicomFrames(f, std::min(info.frames, 64), frames) &&
            frames.size() != static_cast<std::size_t>(std::min(info.frames, 64)))
            std::abort();
    }
    if (walked && !info.encapsulated) {
        std::shared_ptr<vtl::StoredSamples> s;
        try {
            s = vtl::readStoredSamples(vtl::DicomBytes(data, size), why, limits);
        } catch (const vtl::ImageError&) {
            return 0;
        }
        if (s) {
            vtl::Document doc;
            doc.stored = s;
            doc.image() = vtl::renderStored(*s);
            if (doc.image().width() != s->width || doc.image().height() != s->height) std::abort();
            if (s->channels == 1 && !vtl::applyDicomWindow(doc, 40, 400, why)) std::abort();
            if (s->frames > 1 && !vtl::showDicomFrame(doc, s->frames - 1)) std::abort();
            if (vtl::sampleReadout(*s, s->width - 1, s->height - 1).empty()) std::abort();
        }
    }
    return 0;
}
