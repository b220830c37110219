/*
 * Maps a DICOM group and element to a listing label and a mark. A constant table sorted by packed
 * tag covers seven groups and is searched by bisection. Any other group falls to a few fixed
 * rules: group 0x4000 is text, even groups 0x6000 to 0x601E are overlays, and elements 0x0000 and
 * 0x4000 take the labels group length and comments. Compile-time checks hold the table's size and
 * order.
 */
#include "dicom/DicomDictionary.h"

#include <algorithm>
#include <array>

namespace vtl {
namespace {

// One table row: the packed tag, its label as a string literal, and the mark handed back with it.
struct Entry {
    std::uint32_t tag;  // group << 16 | element
    const char* label;
    // Most rows carry None; Text marks a few descriptive tags, and ImageSize marks rows, columns,
    // bits allocated, bits stored and high bit.
    DicomMark mark;
};

// The group sits in the high 16 bits, so ordering packed tags orders them by group, then element:
// (0028,0010) becomes 0x00280010.
constexpr std::uint32_t tag(std::uint32_t g, std::uint32_t e) { return g << 16 | e; }
constexpr DicomMark N = DicomMark::None;
constexpr DicomMark T = DicomMark::Text;
constexpr DicomMark V = DicomMark::ImageSize;
// P marks only (7FE0,0010); (7FE0,0000) shares the label "pixel data" but carries no mark.
constexpr DicomMark P = DicomMark::PixelData;

// Sorted by tag so that the lookup can bisect; checked below at compile time.
constexpr std::array kEntries{
    Entry{tag(0x0002, 0x0000), "file meta elements group len", N},
    Entry{tag(0x0002, 0x0001), "file meta info version", N},
    Entry{tag(0x0002, 0x0002), "media storage SOP class uid", N},
    Entry{tag(0x0002, 0x0003), "media storage SOP inst uid", N},
    Entry{tag(0x0002, 0x0010), "transfer syntax uid", N},
    Entry{tag(0x0002, 0x0012), "implementation class uid", N},
    Entry{tag(0x0002, 0x0013), "implementation version name", N},
    Entry{tag(0x0002, 0x0016), "source app entity title", N},
    Entry{tag(0x0002, 0x0100), "private info creator uid", N},
    Entry{tag(0x0002, 0x0102), "private info", N},

    Entry{tag(0x0008, 0x0000), "identifying group", N},
    Entry{tag(0x0008, 0x0001), "length to end", N},
    Entry{tag(0x0008, 0x0008), "image type", N},
    Entry{tag(0x0008, 0x0010), "recognition code", N},
    Entry{tag(0x0008, 0x0016), "SOP Class UID", N},
    Entry{tag(0x0008, 0x0018), "SOP Instance UID", N},
    Entry{tag(0x0008, 0x0020), "study date", N},
    Entry{tag(0x0008, 0x0021), "series date", N},
    Entry{tag(0x0008, 0x0022), "acquisition date", N},
    Entry{tag(0x0008, 0x0023), "image date", N},
    Entry{tag(0x0008, 0x0030), "study time", N},
    Entry{tag(0x0008, 0x0031), "series time", N},
    Entry{tag(0x0008, 0x0032), "acquisition time", N},
    Entry{tag(0x0008, 0x0033), "image time", N},
    Entry{tag(0x0008, 0x0040), "data set type", N},
    Entry{tag(0x0008, 0x0041), "data set subtype", N},
    Entry{tag(0x0008, 0x0050), "accession number", N},
    Entry{tag(0x0008, 0x0060), "modality", T},
    Entry{tag(0x0008, 0x0070), "manufacturer", N},
    Entry{tag(0x0008, 0x0080), "institution name", N},
    Entry{tag(0x0008, 0x0090), "referring physician's name", N},
    Entry{tag(0x0008, 0x1010), "station name", N},
    Entry{tag(0x0008, 0x1030), "study description", N},
    Entry{tag(0x0008, 0x103E), "series description", N},
    Entry{tag(0x0008, 0x1040), "institutional dept. name", N},
    Entry{tag(0x0008, 0x1060), "name phys(s) read stdy", N},
    Entry{tag(0x0008, 0x1070), "operator's name", T},
    Entry{tag(0x0008, 0x1090), "manufacturer's model name", N},

    Entry{tag(0x0010, 0x0000), "patient group", N},
    Entry{tag(0x0010, 0x0010), "patient name", T},
    Entry{tag(0x0010, 0x0020), "patient ID", N},
    Entry{tag(0x0010, 0x0030), "patient date of birth", N},
    Entry{tag(0x0010, 0x0040), "patient sex", T},
    Entry{tag(0x0010, 0x1010), "patient age", N},
    Entry{tag(0x0010, 0x1030), "patient weight", N},
    Entry{tag(0x0010, 0x21B0), "additional patient history", N},

    Entry{tag(0x0018, 0x0000), "acquisition group", N},
    Entry{tag(0x0018, 0x0010), "contrast/bolus agent", T},
    Entry{tag(0x0018, 0x0020), "scanning sequence", N},
    Entry{tag(0x0018, 0x0021), "Sequence Variant", N},
    Entry{tag(0x0018, 0x0022), "Scan Options", N},
    Entry{tag(0x0018, 0x0023), "MR Acquisition Type", T},
    Entry{tag(0x0018, 0x0024), "Sequence Name", N},
    Entry{tag(0x0018, 0x0025), "Angio Flag", N},
    Entry{tag(0x0018, 0x0030), "radionuclide", N},
    Entry{tag(0x0018, 0x0050), "slice thickness", N},
    Entry{tag(0x0018, 0x0080), "repetition time", N},
    Entry{tag(0x0018, 0x0081), "echo time", N},
    Entry{tag(0x0018, 0x0082), "inversion time", N},
    Entry{tag(0x0018, 0x0083), "Number of Averages", N},
    Entry{tag(0x0018, 0x0084), "Imaging Frequency", N},
    Entry{tag(0x0018, 0x0085), "Imaged Nucleus", T},
    Entry{tag(0x0018, 0x0086), "Echo Number", N},
    Entry{tag(0x0018, 0x0087), "Magnetic Field Strength", N},
    Entry{tag(0x0018, 0x0088), "Spacing Between Slices", N},
    Entry{tag(0x0018, 0x0091), "Echo Train Length", N},
    Entry{tag(0x0018, 0x0095), "Pixel Bandwidth", N},
    Entry{tag(0x0018, 0x1020), "software version", N},
    Entry{tag(0x0018, 0x1030), "protocol name", N},
    Entry{tag(0x0018, 0x1088), "Heart Rate", N},
    Entry{tag(0x0018, 0x1090), "Cardiac Number of Images", N},
    Entry{tag(0x0018, 0x1094), "Trigger Window", N},
    Entry{tag(0x0018, 0x1100), "Reconstruction Diameter", N},
    Entry{tag(0x0018, 0x1120), "gantry tilt", N},
    Entry{tag(0x0018, 0x1250), "Receiving Coil", N},
    Entry{tag(0x0018, 0x1251), "Transmitting Coil", N},
    Entry{tag(0x0018, 0x1310), "Acquisition Matrix", N},
    Entry{tag(0x0018, 0x1314), "Flip Angle", N},
    Entry{tag(0x0018, 0x1316), "SAR", N},
    Entry{tag(0x0018, 0x5100), "Patient Position", N},

    Entry{tag(0x0020, 0x0000), "relationship group", N},
    Entry{tag(0x0020, 0x000D), "Study Instance UID", N},
    Entry{tag(0x0020, 0x000E), "Series Instance UID", N},
    Entry{tag(0x0020, 0x0010), "study id", N},
    Entry{tag(0x0020, 0x0011), "series number", T},
    Entry{tag(0x0020, 0x0012), "acquisition number", T},
    Entry{tag(0x0020, 0x0013), "image number", T},
    Entry{tag(0x0020, 0x0020), "patient orientation", T},
    Entry{tag(0x0020, 0x0030), "image position", N},
    Entry{tag(0x0020, 0x0032), "Image Position Patient", N},
    Entry{tag(0x0020, 0x0035), "image orientation", N},
    Entry{tag(0x0020, 0x0037), "Image Orientation (Patient)", N},
    Entry{tag(0x0020, 0x0050), "location", N},
    Entry{tag(0x0020, 0x0052), "Frame of Reference UID", N},
    Entry{tag(0x0020, 0x0060), "Laterality", N},
    Entry{tag(0x0020, 0x1002), "images in acquisition", N},
    Entry{tag(0x0020, 0x1040), "position reference", N},
    Entry{tag(0x0020, 0x1041), "slice location", N},
    Entry{tag(0x0020, 0x3401), "modifying device id", N},
    Entry{tag(0x0020, 0x3402), "modified image id", N},
    Entry{tag(0x0020, 0x3403), "modified image date", N},
    Entry{tag(0x0020, 0x3404), "modifying device mfg.", N},
    Entry{tag(0x0020, 0x3405), "modified image time", N},
    Entry{tag(0x0020, 0x3406), "modified image desc.", N},
    Entry{tag(0x0020, 0x5000), "original image id", N},

    Entry{tag(0x0028, 0x0000), "image presentation group", N},
    Entry{tag(0x0028, 0x0002), "samples per pixel", N},
    Entry{tag(0x0028, 0x0004), "Photometric Interpretation", N},
    Entry{tag(0x0028, 0x0005), "image dimensions", N},
    Entry{tag(0x0028, 0x0010), "rows", V},
    Entry{tag(0x0028, 0x0011), "columns", V},
    Entry{tag(0x0028, 0x0030), "pixel size", N},
    Entry{tag(0x0028, 0x0050), "manipulated image", N},
    Entry{tag(0x0028, 0x0100), "bits allocated", V},
    Entry{tag(0x0028, 0x0101), "bits stored", V},
    Entry{tag(0x0028, 0x0102), "high bit", V},
    Entry{tag(0x0028, 0x0103), "pixel representation", N},
    Entry{tag(0x0028, 0x1050), "window center", N},
    Entry{tag(0x0028, 0x1051), "window width", N},
    Entry{tag(0x0028, 0x1052), "rescale intercept", N},
    Entry{tag(0x0028, 0x1053), "rescale slope", N},

    Entry{tag(0x7FE0, 0x0000), "pixel data", N},
    Entry{tag(0x7FE0, 0x0010), "pixel data", P},
};

// Changing the number of rows without updating this count stops the build.
static_assert(kEntries.size() == 123);
// A row out of order fails the build; the lower_bound search below depends on this order.
static_assert(std::is_sorted(kEntries.begin(), kEntries.end(),
                             [](const Entry& a, const Entry& b) { return a.tag < b.tag; }));

// Exactly the groups that have rows in the table; only these are looked up there.
bool isListedGroup(std::uint16_t g) {
    switch (g) {
    case 0x0002: case 0x0008: case 0x0010: case 0x0018: case 0x0020: case 0x0028: case 0x7FE0: return true;
    default: return false;
    }
}

}  // namespace

DicomTagInfo lookupDicomTag(std::uint16_t group, std::uint16_t element) {
    // For a listed group the table is the only source: an element missing from it never reaches
    // the rules below, so (0028,4000) is "unknown", not "comments".
    if (isListedGroup(group)) {
        const std::uint32_t t = tag(group, element);
        // Finds the first row whose tag is not below t; only an equal tag counts as a hit.
        const auto it = std::lower_bound(kEntries.begin(), kEntries.end(), t,
                                         [](const Entry& e, std::uint32_t v) { return e.tag < v; });
        // Labels are string literals, so the returned pointer stays valid for the whole program.
        if (it != kEntries.end() && it->tag == t) return {it->label, it->mark};
        // A listed group with an element absent from the table gets "unknown" and no mark.
        return {"unknown", N};
    }
    // Every element of group 0x4000 is "text", element 0x0000 included, because this return comes
    // before the element rules.
    if (group == 0x4000) return {"text", N};
    // Later rules override earlier ones: (6000,0000) is a group length.
    const char* label = "unknown";
    // Only even groups in range count: (6002,0010) is "overlay", while (6001,0010) stays
    // "unknown".
    if (group >= 0x6000 && group <= 0x601E && group % 2 == 0) label = "overlay";
    // Holds for any unlisted group: (1234,0000) is "group length", and so is (6000,0000), whose
    // overlay label is replaced.
    if (element == 0x0000) label = "group length";
    // Checked last, so (6000,4000) is "comments".
    if (element == 0x4000) label = "comments";
    // Every tag resolved by these fallback rules carries no mark.
    return {label, N};
}

}  // namespace vtl
