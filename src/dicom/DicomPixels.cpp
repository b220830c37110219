/*
 * Reads a DICOM file's header and native or compressed pixel data into samples the viewer can
 * show. readDicomPixelInfo walks the little-endian elements (explicit or implicit VR,
 * undefined-length sequences stepped over) until the pixel data element, collecting size, sample
 * layout, rescale, spacing and window values. readStoredSamples then calls storedFrom, which takes
 * native bytes straight from the file or passes encapsulated fragments to a decoder, checks the
 * layout against what fillSamples handles, caps the picture and frame count against DicomLimits,
 * and unpacks the bytes into 16-bit samples. Colour data leaves as interleaved RGB.
 */
#include "dicom/DicomPixels.h"

#include "core/ImageError.h"
#include "dicom/DicomCodec.h"
#include "dicom/DicomCursor.h"
#include "dicom/DicomFragments.h"
#include "dicom/DicomJpegLossless.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vtl {
namespace {

// Length value that marks an element or item of undefined length, ended by a delimiter item
// instead.
constexpr std::uint32_t kUndefined = 0xFFFFFFFFu;
// Deepest sequence nesting skipUndefined follows before it gives up, so that deeply nested input
// cannot exhaust the stack.
constexpr int kMaxNesting = 64;
constexpr std::string_view kImplicitLE = "1.2.840.10008.1.2";
constexpr std::string_view kExplicitLE = "1.2.840.10008.1.2.1";

// True for the VRs whose explicit header has two reserved bytes and a 32-bit length. Every other
// VR has a 16-bit length.
bool longVR(char a, char b) {
    const char vr[3] = {a, b, 0};
    for (const char* v : {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"})
        if (std::strcmp(vr, v) == 0) return true;
    return false;
}

// One element header as readHead leaves it. vr stays zeroed for item tags and for implicit
// elements.
struct Head {
    std::uint16_t group = 0, element = 0;
    char vr[2] = {0, 0};
    std::uint32_t length = 0;
};

// Reads a tag and its length, leaving the cursor at the value. Item and delimiter tags (group
// FFFE) never carry a VR, only a 32-bit length. Meta group 0002 is read as explicit even in an
// implicit data set. For example, explicit "OB" reads 2 letters, 2 reserved bytes and a u32, while
// "US" reads 2 letters and a u16. False when the file ends inside the header.
bool readHead(DicomCursor& r, bool explicitVR, Head& h) {
    if (!r.u16(h.group) || !r.u16(h.element)) return false;
    if (h.group == 0xFFFE) return r.u32(h.length);
    if (explicitVR || h.group == 0x0002) {
        // A VR is two upper-case letters; a file that claims explicit VR but
        // holds implicit elements is read as implicit from here.
        const std::uint8_t a = r.peek(0), b = r.peek(1);
        if (std::isupper(a) && std::isupper(b)) {
            h.vr[0] = static_cast<char>(a);
            h.vr[1] = static_cast<char>(b);
            r.skip(2);
            if (longVR(h.vr[0], h.vr[1])) return r.skip(2) && r.u32(h.length);
            std::uint16_t l = 0;
            if (!r.u16(l)) return false;
            h.length = l;
            return true;
        }
    }
    return r.u32(h.length);
}

// Steps over the contents of an undefined-length element up to its delimiter. A sequence delimiter
// (E0DD) ends any level, and an item delimiter (E00D) ends only an item (inItem). Nested undefined
// lengths recurse with depth+1. False on truncation or on nesting past kMaxNesting, which callers
// treat as the end of the walk.
bool skipUndefined(DicomCursor& r, bool explicitVR, int depth, bool inItem) {
    if (depth > kMaxNesting) return false;
    for (;;) {
        Head h;
        if (!readHead(r, explicitVR, h)) return false;
        if (h.group == 0xFFFE) {
            if (h.element == 0xE0DD) return true;
            if (h.element == 0xE00D && inItem) return true;
            if (h.length == kUndefined) {
                if (!skipUndefined(r, explicitVR, depth + 1, true)) return false;
            } else if (!r.skip(h.length)) {
                return false;
            }
            continue;
        }
        if (h.length == kUndefined) {
            // The contents of an undefined-length UN element are read as implicit VR, so the VR
            // check is switched off for them.
            const bool nested = explicitVR && !(h.vr[0] == 'U' && h.vr[1] == 'N');
            if (!skipUndefined(r, nested, depth + 1, false)) return false;
        } else if (!r.skip(h.length)) {
            return false;
        }
    }
}

// Value text with trailing NULs and spaces and leading spaces removed, for example " MONOCHROME2 "
// gives "MONOCHROME2".
std::string text(DicomBytes v) {
    std::string s(reinterpret_cast<const char*>(v.data()), v.size());
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

// Splits a multi-valued string at backslashes and trims spaces from each part. Empty parts are
// kept, so "" gives one empty string and "a\\" gives "a" and "".
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bs = s.find('\\', start);
        std::string part = s.substr(start, bs == std::string::npos ? std::string::npos : bs - start);
        while (!part.empty() && part.front() == ' ') part.erase(part.begin());
        while (!part.empty() && part.back() == ' ') part.pop_back();
        out.push_back(part);
        if (bs == std::string::npos) break;
        start = bs + 1;
    }
    return out;
}

// Parses each backslash-separated part with strtod. Empty or unparseable parts are dropped, so
// "40\\x\\60" gives {40, 60}. A part such as "3.5mm" still yields 3.5, because strtod stops at the
// first bad character.
std::vector<double> numbers(const std::string& s) {
    std::vector<double> out;
    for (const std::string& p : split(s)) {
        if (p.empty()) continue;
        char* end = nullptr;
        const double v = std::strtod(p.c_str(), &end);
        if (end != p.c_str()) out.push_back(v);
    }
    return out;
}

// Little-endian 16-bit value, or 0 when the value is shorter than two bytes.
std::uint16_t us(DicomBytes v) { return v.size() >= 2 ? static_cast<std::uint16_t>(v[0] | v[1] << 8) : 0; }

}  // namespace

// Resets info, finds where the elements start, walks them until the pixel data element and records
// the values the pixel reader needs. Damaged or truncated elements end the walk quietly and keep
// what was read so far. False, with why set, when the start is not recognised, the syntax is
// unsupported, or pixel data or rows and columns are missing.
bool readDicomPixelInfo(DicomBytes file, DicomPixelInfo& info, std::string& why) {
    info = {};
    std::size_t start = 0;
    auto marker = [&](std::size_t at) { return file.size() >= at + 4 && std::memcmp(file.data() + at, "DICM", 4) == 0; };
    // A 128-byte preamble followed by "DICM" puts the first element at 132. A bare "DICM" at the
    // start puts it at 4.
    if (marker(128)) {
        start = 132;
    } else if (marker(0)) {
        start = 4;
    } else {
        // The listing's rule for a data set without preamble and marker.
        const std::uint16_t g = file.size() >= 2 ? static_cast<std::uint16_t>(file[0] | file[1] << 8) : 0xFFFF;
        // Otherwise the first little-endian group number must be one of 0000, 0002, 0004 or 0008.
        // For example, bytes 08 00 give 0x0008 and are accepted.
        if (g != 0x0000 && g != 0x0002 && g != 0x0004 && g != 0x0008) {
            why = "the file is not recognised as DICOM";
            return false;
        }
    }
    DicomCursor r(file, start);
    if (r.left() < 8) {
        why = "the file is too short for DICOM";
        return false;
    }
    // Without a meta group the data set is taken as implicit VR unless its
    // first element plainly carries a VR.
    bool explicitVR = false;
    bool sawMeta = false;
    bool decidedSyntax = false;
    // Each pass reads the next element's group through a separate cursor, without moving r, so the
    // syntax can be settled before the first element after the meta group is read.
    for (;;) {
        const std::size_t pos = r.pos();
        if (r.left() == 0) break;
        std::uint16_t group = 0;
        {
            DicomCursor probe(file, pos);
            if (!probe.u16(group)) break;
        }
        if (group != 0x0002 && !decidedSyntax) {
            decidedSyntax = true;
            // With a meta group, any transfer syntax other than implicit little endian counts as
            // explicit VR. With none, bytes 4 and 5 after the tag are tested for two upper-case VR
            // letters.
            if (sawMeta) {
                explicitVR = info.transferSyntax != kImplicitLE;
            } else {
                DicomCursor probe(file, pos + 4);
                explicitVR = std::isupper(probe.peek(0)) && std::isupper(probe.peek(1));
            }
            // An empty transfer syntax passes this check. Compressed syntaxes pass here and are
            // sent to the decoders later.
            if (!info.transferSyntax.empty() && info.transferSyntax != kImplicitLE &&
                info.transferSyntax != kExplicitLE && !isCompressedSyntax(info.transferSyntax)) {
                why = "the transfer syntax " + info.transferSyntax + " is not read";
                return false;
            }
        }
        Head h;
        if (!readHead(r, explicitVR, h)) break;
        if (h.group == 0x0002) sawMeta = true;
        // The walk stops at pixel data, so elements after it are never read. Encapsulated data
        // records where the first item begins. Native data records the value's offset and its
        // length, clipped to the bytes left in the file.
        if (h.group == 0x7FE0 && h.element == 0x0010) {
            info.hasPixelData = true;
            if (h.length == kUndefined) {
                info.encapsulated = true;
                info.pixelOffset = r.pos();
            } else {
                info.pixelOffset = r.pos();
                info.pixelLength = std::min<std::size_t>(h.length, r.left());
            }
            break;
        }
        if (h.length == kUndefined) {
            const bool nested = explicitVR && !(h.vr[0] == 'U' && h.vr[1] == 'N');
            const bool item = h.group == 0xFFFE && h.element == 0xE000;
            // Undefined-length elements are skipped whole. A failed skip ends the walk.
            if (!skipUndefined(r, nested, 1, item)) break;
            continue;
        }
        // A stated length past the end of the file ends the walk, so r.at below never reads beyond
        // the buffer.
        if (h.length > r.left()) break;
        const DicomBytes v = r.at(r.pos(), h.length);
        r.skip(h.length);
        const std::uint32_t tag = static_cast<std::uint32_t>(h.group) << 16 | h.element;
        switch (tag) {
        case 0x00020010: info.transferSyntax = text(v); break;
        case 0x00080060: info.modality = text(v); break;
        case 0x00280002: info.samplesPerPixel = us(v); break;
        case 0x00280004: {
            info.photometric = text(v);
            for (char& c : info.photometric) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            break;
        }
        case 0x00280006: info.planar = us(v); break;
        case 0x00280008: {
            const auto n = numbers(text(v));
            // A frame count below 1 is ignored, and fractions are cut off, so "2.7" gives 2.
            if (!n.empty() && n[0] >= 1) info.frames = static_cast<int>(n[0]);
            break;
        }
        case 0x00280010: info.rows = us(v); break;
        case 0x00280011: info.columns = us(v); break;
        case 0x00280030: {
            const auto n = numbers(text(v));
            // Pixel spacing is taken only when both values are present and positive.
            if (n.size() >= 2 && n[0] > 0 && n[1] > 0) {
                info.rowSpacing = n[0];
                info.columnSpacing = n[1];
            }
            break;
        }
        case 0x00280100: info.bitsAllocated = us(v); break;
        case 0x00280101: info.bitsStored = us(v); break;
        case 0x00280102: info.highBit = us(v); break;
        case 0x00280103: info.pixelRepresentation = us(v); break;
        case 0x00281050: info.windowCenters = numbers(text(v)); break;
        case 0x00281051: info.windowWidths = numbers(text(v)); break;
        case 0x00281055: info.windowNames = split(text(v)); break;
        case 0x00281052: {
            const auto n = numbers(text(v));
            if (!n.empty()) info.intercept = n[0], info.hasRescale = true;
            break;
        }
        case 0x00281053: {
            const auto n = numbers(text(v));
            // A zero slope is ignored and the default of 1 stays. A present intercept or non-zero
            // slope sets hasRescale.
            if (!n.empty() && n[0] != 0) info.slope = n[0], info.hasRescale = true;
            break;
        }
        case 0x00281054: info.rescaleType = text(v); break;
        default: break;
        }
    }
    if (!info.hasPixelData) {
        why = "the file has no pixel data";
        return false;
    }
    if (info.rows <= 0 || info.columns <= 0) {
        why = "the file does not give its rows and columns";
        return false;
    }
    // Missing photometric interpretation falls back to RGB for three samples per pixel, else
    // MONOCHROME2. A bits-stored value that is missing or larger than bits allocated is replaced
    // by bits allocated.
    if (info.photometric.empty()) info.photometric = info.samplesPerPixel == 3 ? "RGB" : "MONOCHROME2";
    if (info.bitsStored <= 0 || info.bitsStored > info.bitsAllocated) info.bitsStored = info.bitsAllocated;
    return true;
}

namespace {

// Limits a converted colour value to the 8-bit range before rounding.
double clampToRange(double v) { return std::clamp(v, 0.0, 255.0); }

// YCbCr (full range) to RGB, the transform of the DICOM standard's YBR_FULL.
void ybrToRgb(std::uint16_t* p, std::size_t pixels) {
    // Converts in place, one interleaved Y/Cb/Cr triple per pixel, with +0.5 for rounding. For
    // example, Y=100, Cb=Cr=128 stays 100, 100, 100.
    for (std::size_t i = 0; i < pixels; ++i, p += 3) {
        const double y = p[0], cb = p[1] - 128.0, cr = p[2] - 128.0;
        p[0] = static_cast<std::uint16_t>(clampToRange(y + 1.402 * cr) + 0.5);
        p[1] = static_cast<std::uint16_t>(clampToRange(y - 0.344136 * cb - 0.714136 * cr) + 0.5);
        p[2] = static_cast<std::uint16_t>(clampToRange(y + 1.772 * cb) + 0.5);
    }
}

// Fills s.samples from raw little-endian bytes laid out as the file says.
bool fillSamples(StoredSamples& s, const std::uint8_t* bytes, std::size_t size, int planar, std::string photometric,
                 std::string& why) {
    // Per frame the source holds perFrame samples of 1 or 2 bytes. YBR_FULL_422 holds 2 samples
    // per pixel instead of 3, for example a 4x2 8-bit frame in 16 bytes.
    const std::size_t bytesPer = s.bitsAllocated == 16 ? 2 : 1;
    const std::size_t perFrame = s.frameSize();
    const bool ybr422 = photometric == "YBR_FULL_422" && s.channels == 3;
    const std::size_t frameBytes = ybr422 ? static_cast<std::size_t>(s.width) * s.height * 2 * bytesPer
                                          : perFrame * bytesPer;
    // Counts only whole frames in the data, capped by the frame count. For example, frameBytes
    // 1000 and size 2500 give 2 frames, and the last 500 bytes are unused.
    std::size_t frames = frameBytes ? size / frameBytes : 0;
    frames = std::min<std::size_t>(frames, static_cast<std::size_t>(s.frames));
    std::vector<std::uint8_t> padded;
    // Data shorter than one frame is zero-padded to one frame rather than rejected. Only empty
    // data fails.
    if (frames == 0) {
        if (size == 0) {
            why = "the pixel data is empty";
            return false;
        }
        // A short file: the samples it lacks stay 0, as in the listing pass.
        padded.assign(bytes, bytes + size);
        padded.resize(frameBytes, 0);
        bytes = padded.data();
        frames = 1;
    }
    // s.frames and samples are resized to the frames actually present, which can be fewer than the
    // header declared.
    s.frames = static_cast<std::int32_t>(frames);
    s.samples.resize(perFrame * frames);
    const int shiftUp = 16 - s.bitsStored;
    for (std::size_t f = 0; f < frames; ++f) {
        const std::uint8_t* src = bytes + f * frameBytes;
        std::uint16_t* dst = s.samples.data() + f * perFrame;
        auto raw = [&](std::size_t i) -> std::uint16_t {
            return bytesPer == 2 ? static_cast<std::uint16_t>(src[2 * i] | src[2 * i + 1] << 8) : src[i];
        };
        // Each group of four bytes becomes two full pixels that share Cb and Cr. Pair k writes
        // dst[6k..6k+5].
        if (ybr422) {
            // Y1 Y2 Cb Cr for each pair of pixels.
            const std::size_t pairs = static_cast<std::size_t>(s.width) * s.height / 2;
            for (std::size_t k = 0; k < pairs; ++k) {
                const std::uint16_t y1 = raw(4 * k), y2 = raw(4 * k + 1), cb = raw(4 * k + 2), cr = raw(4 * k + 3);
                std::uint16_t* d = dst + 6 * k;
                d[0] = y1, d[1] = cb, d[2] = cr, d[3] = y2, d[4] = cb, d[5] = cr;
            }
        } else if (s.channels == 3 && planar == 1) {
            const std::size_t n = static_cast<std::size_t>(s.width) * s.height;
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < 3; ++c) dst[3 * i + c] = raw(c * n + i);
        } else {
            for (std::size_t i = 0; i < perFrame; ++i) dst[i] = raw(i);
        }
        // Only the bits stored count; signed values are sign-extended.
        if (s.bitsStored < 16) {
            // Keeps the low bitsStored bits. For signed data it shifts the top stored bit into bit
            // 15 and arithmetic-shifts back. For example, with 12 bits the value 0xFFF becomes
            // 0xFFF0 = -16, then -1 = 0xFFFF.
            const std::uint16_t mask = static_cast<std::uint16_t>((1u << s.bitsStored) - 1);
            for (std::size_t i = 0; i < perFrame; ++i) {
                std::uint16_t v = static_cast<std::uint16_t>(dst[i] & mask);
                if (s.isSigned) v = static_cast<std::uint16_t>(static_cast<std::int16_t>(v << shiftUp) >> shiftUp);
                dst[i] = v;
            }
        }
        // The YBR conversion runs after masking, so the stored values are converted. The samples
        // are then RGB, which storedFrom records.
        if (s.channels == 3 && (photometric == "YBR_FULL" || ybr422))
            ybrToRgb(dst, static_cast<std::size_t>(s.width) * s.height);
    }
    return true;
}

}  // namespace

namespace {

// How the user knows the syntax: its name, else its UID.
std::string syntaxName(const std::string& uid) {
    // Known compressed syntaxes by UID. Entries here only affect the text of the decode error.
    static const std::pair<const char*, const char*> kNames[] = {
        {"1.2.840.10008.1.2.4.50", "JPEG baseline"},
        {"1.2.840.10008.1.2.4.51", "JPEG extended"},
        {"1.2.840.10008.1.2.4.57", "JPEG lossless"},
        {"1.2.840.10008.1.2.4.70", "JPEG lossless, selection value 1"},
        {"1.2.840.10008.1.2.4.80", "JPEG-LS lossless"},
        {"1.2.840.10008.1.2.4.81", "JPEG-LS near-lossless"},
        {"1.2.840.10008.1.2.4.90", "JPEG 2000 lossless"},
        {"1.2.840.10008.1.2.4.91", "JPEG 2000"},
        {"1.2.840.10008.1.2.5", "RLE"},
    };
    for (const auto& [id, name] : kNames)
        if (uid == id) return std::string(name) + ", " + uid;
    // Gives "name, UID" for a listed UID, the bare UID otherwise, or a fixed phrase when the file
    // gave none.
    return uid.empty() ? std::string("no transfer syntax given") : uid;
}

// Declared ahead so readStoredSamples can call it. An ImageError from its size check propagates to
// the caller unchanged.
std::shared_ptr<StoredSamples> storedFrom(DicomBytes file, const DicomPixelInfo& info, std::string& why,
                                          const DicomLimits& limits);

}  // namespace

// Null with why set when the header walk fails or native data is not readable. For encapsulated
// data a null result becomes a DicomDecodeError naming the syntax.
std::shared_ptr<StoredSamples> readStoredSamples(DicomBytes file, std::string& why, const DicomLimits& limits) {
    DicomPixelInfo info;
    if (!readDicomPixelInfo(file, info, why)) return nullptr;
    auto s = storedFrom(file, info, why, limits);
    // Compressed bytes shown as samples would be noise, not the patient's picture.
    if (!s && info.encapsulated)
        throw DicomDecodeError("the compressed pixel data (" + syntaxName(info.transferSyntax) +
                               ") cannot be decoded: " + why);
    return s;
}

namespace {

// JPEG baseline, extended and lossless (not JPEG-LS or JPEG 2000).
bool isJpegFamilySyntax(const std::string& uid) {
    // Syntaxes whose first fragment must start with the JPEG start-of-image bytes FF D8, checked
    // before any decoder sees them.
    for (const char* id : {"1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.4.51", "1.2.840.10008.1.2.4.57",
                           "1.2.840.10008.1.2.4.70"})
        if (uid == id) return true;
    return false;
}

void checkSize(std::int32_t width, std::int32_t height, const DicomLimits& limits) {
    // The product is taken in 64 bits, so 65535 x 65535 cannot overflow before the comparison.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > limits.maxPixels)
        throw ImageError("the DICOM picture is too large to open: " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels (at most " + std::to_string(limits.maxPixels) +
                         " pixels)");
}

// Copies the header's rescale, spacing and window values into a new StoredSamples, obtains sample
// bytes and layout from the decoder or the file, validates them, caps the frames and fills the
// samples. Null with why set on any unsupported layout.
std::shared_ptr<StoredSamples> storedFrom(DicomBytes file, const DicomPixelInfo& info, std::string& why,
                                          const DicomLimits& limits) {
    auto s = std::make_shared<StoredSamples>();
    s->slope = info.slope;
    s->intercept = info.intercept;
    // CT, or a rescale type of HU, gives the unit "HU". Any other rescale type except "US" is used
    // as the unit as written.
    if (info.modality == "CT" || info.rescaleType == "HU") s->unit = "HU";
    else if (!info.rescaleType.empty() && info.rescaleType != "US") s->unit = info.rescaleType;
    s->rowSpacing = info.rowSpacing;
    s->columnSpacing = info.columnSpacing;
    // Windows pair centers with widths up to the shorter list. Widths below 1 are dropped, and a
    // missing name stays empty.
    for (std::size_t i = 0; i < std::min(info.windowCenters.size(), info.windowWidths.size()); ++i) {
        if (info.windowWidths[i] < 1) continue;
        StoredSamples::Window w;
        w.center = info.windowCenters[i];
        w.width = info.windowWidths[i];
        w.name = i < info.windowNames.size() ? info.windowNames[i] : std::string();
        s->fileWindows.push_back(w);
    }

    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    DecodedPixels decoded;
    std::string photometric = info.photometric;
    int planar = info.planar;
    if (info.encapsulated) {
        // Compressed data cut short or not a JPEG stream where one is due
        // never reaches a decoder: GDCM stops the whole program on some of it.
        DicomFragments fragments;
        // A failed fragment read returns null, which the caller turns into DicomDecodeError.
        if (!readDicomFragments(file, info.pixelOffset, fragments, why)) return nullptr;
        const DicomBytes first = fragments.fragments.front();
        if (isJpegFamilySyntax(info.transferSyntax) && (first.size() < 2 || first[0] != 0xFF || first[1] != 0xD8)) {
            why = "the JPEG data does not begin with a JPEG start-of-image marker";
            return nullptr;
        }
        // The direct route decodes into the header's size: that size must be allowed first.
        if (isJpegLosslessSyntax(info.transferSyntax)) checkSize(info.columns, info.rows, limits);
        const DirectDecode direct = decodeJpegLossless(file, info, limits, decoded, why);
        // Failed stops here. NotHandled falls back to the general codec. Any other result has
        // already filled decoded.
        if (direct == DirectDecode::Failed) return nullptr;
        if (direct == DirectDecode::NotHandled && !decodeCompressedPixels(file, decoded, why)) return nullptr;
        // From here on, size and layout come from the decoded stream, not the header.
        s->width = decoded.columns;
        s->height = decoded.rows;
        s->frames = decoded.frames;
        s->channels = decoded.samplesPerPixel;
        s->bitsAllocated = decoded.bitsAllocated;
        s->bitsStored = decoded.bitsStored;
        s->isSigned = decoded.isSigned;
        if (!decoded.photometric.empty()) photometric = decoded.photometric;
        while (!photometric.empty() && photometric.back() == ' ') photometric.pop_back();
        // The decoders hand back one full sample set per pixel: JPEG's
        // subsampled YBR comes upsampled, and JPEG 2000's colour transforms
        // (YBR_ICT, YBR_RCT) come undone.
        if (photometric == "YBR_FULL_422" || photometric == "YBR_PARTIAL_422") photometric = "YBR_FULL";
        // These mappings bring decoder output into the photometric set that the checks below
        // accept.
        if (photometric == "YBR_ICT" || photometric == "YBR_RCT") photometric = "RGB";
        planar = decoded.planar;
        bytes = decoded.bytes.data();
        size = decoded.bytes.size();
    } else {
        s->width = info.columns;
        s->height = info.rows;
        s->frames = info.frames;
        s->channels = info.samplesPerPixel;
        s->bitsAllocated = info.bitsAllocated;
        s->bitsStored = info.bitsStored;
        s->isSigned = info.pixelRepresentation == 1;
        // Native samples are read in place from the file buffer. pixelLength was already clipped
        // to the file.
        bytes = file.data() + info.pixelOffset;
        size = info.pixelLength;
    }
    while (!photometric.empty() && photometric.back() == ' ') photometric.pop_back();
    // Only 8- and 16-bit samples are unpacked.
    if (s->bitsAllocated != 8 && s->bitsAllocated != 16) {
        why = std::to_string(s->bitsAllocated) + "-bit samples are not read";
        return nullptr;
    }
    if (s->bitsStored <= 0 || s->bitsStored > s->bitsAllocated) s->bitsStored = s->bitsAllocated;
    if (s->channels == 1) {
        if (photometric != "MONOCHROME1" && photometric != "MONOCHROME2") {
            why = "the photometric interpretation " + photometric + " is not read";
            return nullptr;
        }
    } else if (s->channels == 3) {
        if (photometric != "RGB" && photometric != "YBR_FULL" && photometric != "YBR_FULL_422") {
            why = "the photometric interpretation " + photometric + " is not read";
            return nullptr;
        }
    } else {
        why = std::to_string(s->channels) + " samples per pixel are not read";
        return nullptr;
    }
    if (s->width <= 0 || s->height <= 0 || s->frames <= 0) {
        why = "the picture has no pixels";
        return nullptr;
    }
    // Pixels per frame in 64 bits. checkSize throws for pictures over maxPixels.
    const std::uint64_t pixels = static_cast<std::uint64_t>(s->width) * static_cast<std::uint64_t>(s->height);
    checkSize(s->width, s->height, limits);
    // All frames at most twice the largest picture: a hostile frame count
    // must not reserve memory the file does not back.
    const std::uint64_t wanted = pixels * static_cast<std::uint64_t>(s->channels) * static_cast<std::uint64_t>(s->frames);
    // When all frames together would exceed twice maxPixels samples, the frame count is cut to
    // what fits, and at least 1. For example, with maxPixels 100, 10 pixels, 1 channel and 50
    // frames, 500 > 200, so 20 frames are kept.
    if (wanted > 2 * limits.maxPixels) s->frames = static_cast<std::int32_t>(std::max<std::uint64_t>(1, 2 * limits.maxPixels / (pixels * s->channels)));
    // MONOCHROME1 is recorded as a flag. After fillSamples any three-channel picture is relabelled
    // RGB, since YBR was converted there.
    s->monochrome1 = photometric == "MONOCHROME1";
    s->photometric = photometric;
    if (!fillSamples(*s, bytes, size, planar, photometric, why)) return nullptr;
    if (s->channels == 3) s->photometric = "RGB";
    return s;
}

}  // namespace

}  // namespace vtl
