#include "dicom/DicomParser.h"

#include "dicom/DicomCursor.h"
#include "dicom/DicomDictionary.h"
#include "core/ImageError.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace vtl {
namespace {

constexpr std::uint32_t kUndefinedLength = 0xFFFFFFFFu;
// Sequences nest a few levels in real files; a hostile file must not exhaust
// the stack while we step over them.
constexpr int kMaxNesting = 64;

// Value representations whose explicit form has two reserved bytes and a
// 32-bit length (the DICOM standard's current list).
bool hasLongLength(std::string_view vr) {
    for (std::string_view v : {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"})
        if (vr == v) return true;
    return false;
}

// Explicit VR little endian, and the encapsulated syntaxes, which are explicit
// VR little endian too.
bool isExplicitLittleEndian(DicomBytes uid) {
    std::string_view s(reinterpret_cast<const char*>(uid.data()), uid.size());
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.remove_suffix(1);
    constexpr std::string_view kExplicit = "1.2.840.10008.1.2.1";
    constexpr std::string_view kJpegFamily = "1.2.840.10008.1.2.4.";
    constexpr std::string_view kRle = "1.2.840.10008.1.2.5";
    return s == kExplicit || s == kRle || (s.size() > kJpegFamily.size() && s.starts_with(kJpegFamily));
}

struct Header {
    std::uint16_t group = 0;
    std::uint16_t element = 0;
    char vr[2] = {0, 0};
    std::uint32_t length = 0;
    std::string_view vrText() const { return {vr, 2}; }
};

// Reads the length part of an element header outside group 0002.
bool readLength(DicomCursor& c, bool explicitVR, Header& h) {
    // Items and delimiters carry no VR in either form.
    if (explicitVR && h.group != 0xFFFE) {
        DicomBytes vr;
        if (!c.bytes(2, vr)) return false;
        h.vr[0] = static_cast<char>(vr[0]);
        h.vr[1] = static_cast<char>(vr[1]);
        if (hasLongLength(h.vrText())) return c.skip(2) && c.u32(h.length);
        std::uint16_t len16 = 0;
        if (!c.u16(len16)) return false;
        h.length = len16;
        return true;
    }
    return c.u32(h.length);
}

bool skipUndefined(DicomCursor& c, bool explicitVR, int depth, bool inItem);

// Steps over one element nested in a sequence.
bool skipElement(DicomCursor& c, bool explicitVR, int depth, Header& h) {
    if (!readLength(c, explicitVR, h)) return false;
    if (h.length == kUndefinedLength) {
        // An undefined-length UN holds implicit VR data, whatever the file uses.
        const bool nestedExplicit = explicitVR && h.vrText() != "UN";
        return skipUndefined(c, nestedExplicit, depth + 1, false);
    }
    return c.skip(h.length);
}

// Steps over the content of an undefined-length sequence (up to and including
// its delimiter) or item (inItem). False at the end of the file or when the
// nesting is deeper than we follow.
bool skipUndefined(DicomCursor& c, bool explicitVR, int depth, bool inItem) {
    if (depth > kMaxNesting) return false;
    for (;;) {
        Header h;
        if (!c.u16(h.group) || !c.u16(h.element)) return false;
        if (h.group == 0xFFFE) {
            if (!c.u32(h.length)) return false;
            if (h.element == 0xE0DD) return true;             // sequence delimiter
            if (h.element == 0xE00D && inItem) return true;   // item delimiter
            if (h.length == kUndefinedLength) {
                if (!skipUndefined(c, explicitVR, depth + 1, true)) return false;
            } else if (!c.skip(h.length)) {
                return false;
            }
            continue;
        }
        if (!skipElement(c, explicitVR, depth, h)) return false;
    }
}

// Writes the listing; element lines stop once it reaches its cap, while the
// notes about the end of the file and the pixel data are always written.
class Lister {
public:
    Lister(std::string& out, std::size_t cap) : out_(out), cap_(cap) {}

    // Called before each element: past the cap, one note and no more element lines.
    void checkRoom() {
        if (cut_ || out_.size() < cap_) return;
        cut_ = true;
        note("Listing cut here: the file's further elements are not listed.");
    }
    void head(std::size_t pos, const Header& h, const char* label) {
        if (cut_) return;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04" PRIX64 ": (%04X,%04X) ", static_cast<std::uint64_t>(pos), h.group,
                      h.element);
        out_ += buf;
        out_ += label;
    }
    void length(std::uint32_t len) {
        if (cut_) return;
        out_ += ": ";
        out_ += std::to_string(len);
        out_ += ' ';
    }
    void number(std::int64_t v) {
        if (!cut_) out_ += std::to_string(v);
    }
    void chars(DicomBytes v) {
        if (cut_) return;
        // A single huge value stops at the cap too.
        const std::size_t n = std::min(v.size(), cap_ > out_.size() ? cap_ - out_.size() : std::size_t{0});
        const std::size_t at = out_.size();
        out_.resize(at + n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t b = v[i];
            const bool plain = b == ' ' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
            out_[at + i] = plain ? static_cast<char>(b) : '.';
        }
    }
    void value(DicomBytes v, bool asChars) {
        if (!asChars) {
            switch (v.size()) {
            case 1: return number(v[0]);
            case 2: return number(v[0] | v[1] << 8);
            case 4: {
                const std::uint32_t u = static_cast<std::uint32_t>(v[0]) | static_cast<std::uint32_t>(v[1]) << 8 |
                                        static_cast<std::uint32_t>(v[2]) << 16 |
                                        static_cast<std::uint32_t>(v[3]) << 24;
                return number(static_cast<std::int32_t>(u));
            }
            default: break;
            }
        }
        chars(v);
    }
    void line(std::string_view s = {}) {
        if (cut_) return;
        out_ += s;
        out_ += '\n';
    }
    void note(std::string_view s) {
        out_ += s;
        out_ += '\n';
    }

private:
    std::string& out_;
    std::size_t cap_;
    bool cut_ = false;
};

constexpr std::string_view kEndOfFile = "Unexpected end of file.";

}  // namespace

void ParseDICOM(DicomBytes file, TDicomDataSet& ds, const DicomLimits& limits) {
    ds.listing.clear();
    ds.pixels.clear();
    ds.pixels.shrink_to_fit();
    ds.sampleBytes = 0;

    auto marker = [&](std::size_t at) {
        return file.size() >= at + 4 && std::memcmp(file.data() + at, "DICM", 4) == 0;
    };
    std::size_t start = 0;
    if (marker(0)) {
        start = 4;
    } else if (marker(128)) {
        start = 132;
    } else {
        std::uint16_t g = 0;
        DicomCursor c(file);
        if (!c.u16(g) || (g != 0x0000 && g != 0x0002 && g != 0x0004 && g != 0x0008)) return;
    }

    DicomCursor c(file, start);
    Lister out(ds.listing, limits.maxListingBytes);
    bool chars = false;        // value display mode: characters once a (T) tag was met
    bool explicitVR = false;   // set by an explicit-VR transfer syntax in group 0002
    for (;;) {
        out.checkRoom();
        const std::size_t pos = c.pos();
        if (c.left() == 0) return out.note(kEndOfFile);
        Header h;
        if (!c.u16(h.group) || !c.u16(h.element)) return out.note(kEndOfFile);
        bool ok = true;
        bool version = false;
        if (h.group == 0x0002) {
            std::uint16_t len16 = 0;
            DicomBytes vr;
            ok = c.bytes(2, vr) && c.u16(len16);
            if (ok) {
                h.vr[0] = static_cast<char>(vr[0]);
                h.vr[1] = static_cast<char>(vr[1]);
                h.length = len16;
                if (h.element == 0x0001) {
                    // The 16 bits were the reserved bytes: real length and version follow.
                    std::uint32_t realLength = 0;
                    std::uint16_t versionValue = 0;
                    ok = c.u32(realLength) && c.u16(versionValue);
                    h.length = 0;
                    version = true;
                } else if (hasLongLength(h.vrText())) {
                    ok = c.u32(h.length);
                }
            }
        } else {
            ok = readLength(c, explicitVR, h);
        }
        if (!ok) return out.note(kEndOfFile);

        const DicomTagInfo info = lookupDicomTag(h.group, h.element);
        if (info.mark == DicomMark::Text) chars = true;

        if (info.mark == DicomMark::ImageSize) {
            // The value is read as 16 bits right after the header, whatever the length says.
            std::uint16_t v = 0;
            if (!c.u16(v)) {
                out.head(pos, h, info.label);
                out.length(h.length);
                out.line();
                return out.note(kEndOfFile);
            }
            switch (h.element) {
            case 0x0010: ds.rows = v; break;
            case 0x0011: ds.columns = v; break;
            case 0x0100:
                if (v == 8) {
                    ds.bytesPerPixel = 1;
                } else if (v == 16) {
                    ds.bytesPerPixel = 2;
                } else {
                    // A depth we cannot convert: the listing ends with the value.
                    return out.note(std::to_string(v));
                }
                break;
            case 0x0101:
                if (v <= 8) {
                    ds.bytesPerPixel = 1;
                } else if (v <= 16) {
                    ds.bytesPerPixel = 2;
                } else {
                    out.line(std::to_string(v));
                }
                break;
            default: break;
            }
            out.head(pos, h, info.label);
            out.length(h.length);
            if (h.length != 0) out.number(v);
            out.line();
            continue;
        }

        out.head(pos, h, info.label);
        if (info.mark == DicomMark::PixelData) {
            out.line();
            out.length(h.length);
            out.line();
            break;
        }
        out.length(h.length);
        if (version || h.length == 0) {
            out.line();
            continue;
        }
        if (h.length == kUndefinedLength) {
            out.line();
            const bool nestedExplicit = explicitVR && h.vrText() != "UN";
            const bool item = h.group == 0xFFFE && h.element == 0xE000;
            if (!skipUndefined(c, nestedExplicit, 1, item)) return out.note(kEndOfFile);
            continue;
        }
        DicomBytes value;
        if (!c.bytes(h.length, value)) {
            out.line();
            return out.note(kEndOfFile);
        }
        out.value(value, chars);
        out.line();
        if (h.group == 0x0002 && h.element == 0x0010) explicitVR = isExplicitLittleEndian(value);
    }

    // The pixel samples follow the header directly; the element's own length
    // is not used, so encapsulated data shows as raw bytes.
    if (ds.rows <= 0 || ds.columns <= 0) return;
    const std::uint64_t count = static_cast<std::uint64_t>(ds.rows) * static_cast<std::uint64_t>(ds.columns);
    if (count > limits.maxPixels)
        throw ImageError("the DICOM picture is too large to open: " + std::to_string(ds.columns) + " x " +
                         std::to_string(ds.rows) + " pixels (at most " + std::to_string(limits.maxPixels) +
                         " pixels)");
    const std::size_t want = static_cast<std::size_t>(count) * static_cast<std::size_t>(ds.bytesPerPixel);
    const std::size_t have = std::min(want, c.left());
    // A header with no samples after it makes no picture: a black one of the
    // declared size would cost memory and a scratch file for nothing shown.
    if (have == 0) {
        out.note("No pixel data: the file ends after its header.");
        return;
    }
    DicomBytes samples;
    c.bytes(have, samples);
    // Samples missing at the end of a short file stay 0.
    ds.pixels.reserve(want);
    ds.pixels.assign(samples.begin(), samples.end());
    ds.pixels.resize(want, 0);
    ds.sampleBytes = ds.bytesPerPixel;
    if (have < want)
        out.note("Pixel data ends early: " + std::to_string(have) + " of " + std::to_string(want) +
                 " bytes; the rest is shown black.");
}

}  // namespace vtl
