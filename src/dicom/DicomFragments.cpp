/*
 * Splits encapsulated pixel data into per-frame compressed streams. readDicomFragments walks the
 * items after the pixel data header: the first item is the basic offset table, and each later item
 * is a fragment recorded with its position. splitDicomFrames then groups those fragments by frame,
 * using the fragment count or the offset table.
 */
#include "dicom/DicomFragments.h"

namespace vtl {
namespace {

bool u32At(DicomBytes d, std::size_t at, std::uint32_t& v) {
    // Checking at > size first keeps size - at from wrapping around. For a 10-byte span, at = 6
    // passes and at = 7 fails.
    if (at > d.size() || d.size() - at < 4) return false;
    v = static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
        static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
    return true;
}

}  // namespace

bool readDicomFragments(DicomBytes file, std::size_t at, DicomFragments& out, std::string& why) {
    out = {};
    bool table = true;
    std::size_t firstStart = 0;
    for (;;) {
        std::uint32_t tag = 0, length = 0;
        // Both halves are read little-endian, so group FFFE lands in the low 16 bits and the
        // element in the high 16 bits of tag.
        if (!u32At(file, at, tag) || !u32At(file, at + 4, length)) {
            why = "the compressed pixel data ends before its last fragment";
            return false;
        }
        if (tag == 0xE0DDFFFEu) {
            // A delimiter right after the offset table means no fragments, which is a failure.
            if (out.fragments.empty()) why = "the compressed pixel data holds no fragments";
            return !out.fragments.empty();
        }
        if (tag != 0xE000FFFEu) {
            why = "the compressed pixel data holds something other than fragments";
            return false;
        }
        const std::size_t value = at + 8;
        // The length check at + 4 passed, so value is at most file.size() and the subtraction
        // cannot wrap.
        if (length > file.size() - value) {
            why = "a fragment of the compressed pixel data runs past the end of the file";
            return false;
        }
        const DicomBytes bytes = file.subspan(value, length);
        if (table) {
            table = false;
            // Table bytes beyond a multiple of four are ignored.
            for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
                std::uint32_t o = 0;
                u32At(bytes, i, o);
                out.offsets.push_back(o);
            }
            // The item after the table starts here, so that item's start becomes 0.
            firstStart = value + length;
        } else {
            out.fragments.push_back(bytes);
            // For example, two fragment items of 8 + 100 and 8 + 50 bytes get starts of 0 and 108.
            out.starts.push_back(at - firstStart);
        }
        at = value + length;
    }
}

bool splitDicomFrames(const DicomFragments& f, int frames, std::vector<std::vector<std::uint8_t>>& out) {
    out.clear();
    if (frames < 1 || f.fragments.empty()) return false;
    auto join = [&](std::size_t from, std::size_t to) {
        std::vector<std::uint8_t> s;
        for (std::size_t i = from; i < to; ++i) s.insert(s.end(), f.fragments[i].begin(), f.fragments[i].end());
        out.push_back(std::move(s));
    };
    if (frames == 1) {
        join(0, f.fragments.size());
        return true;
    }
    // When the counts match, the offset table is not consulted.
    if (f.fragments.size() == static_cast<std::size_t>(frames)) {
        for (std::size_t i = 0; i < f.fragments.size(); ++i) join(i, i + 1);
        return true;
    }
    if (f.offsets.size() != static_cast<std::size_t>(frames)) return false;
    // Each offset names the item that begins its frame.
    std::vector<std::size_t> first;
    for (std::uint32_t o : f.offsets) {
        std::size_t i = 0;
        while (i < f.starts.size() && f.starts[i] != o) ++i;
        // Requiring strictly rising item indexes refuses an offset that matches no item, as well
        // as repeated or descending offsets.
        if (i == f.starts.size() || (!first.empty() && i <= first.back())) return false;
        first.push_back(i);
    }
    if (first.front() != 0) return false;
    // For starts {0,108,220,330} and offsets {0,220}, first is {0,2}: frame 0 joins fragments 0–1
    // and frame 1 joins fragments 2–3.
    for (std::size_t k = 0; k < first.size(); ++k)
        join(first[k], k + 1 < first.size() ? first[k + 1] : f.fragments.size());
    return true;
}

}  // namespace vtl
