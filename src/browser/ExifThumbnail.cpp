/*
 * Finds the JPEG thumbnail a camera embeds in a JPEG file and reads the frame size without
 * decoding, both by walking the marker segments that come before the first scan. walkSegments
 * hands each segment's payload to a visitor: findExifThumbnail looks in APP1 blocks and passes
 * their TIFF part to thumbnailInTiff, which follows IFD0 to IFD1 through TiffCursor. TiffCursor
 * checks each read against its view, so a bad offset ends the search with an empty result.
 */
#include "browser/ExifThumbnail.h"

#include <cstdint>
#include <cstring>

namespace vtl {
namespace {

// Reads the TIFF structure inside an EXIF block, in either byte order.
class TiffCursor {
public:
    TiffCursor(ByteView tiff, bool bigEndian) : tiff_(tiff), big_(bigEndian) {}

    bool u16(std::size_t at, std::uint32_t& v) const {
        // Two comparisons instead of at + 2 > size, so an offset taken from the file cannot
        // overflow the sum.
        if (at > tiff_.size() || tiff_.size() - at < 2) return false;
        v = big_ ? (tiff_[at] << 8u | tiff_[at + 1]) : (tiff_[at + 1] << 8u | tiff_[at]);
        return true;
    }
    bool u32(std::size_t at, std::uint32_t& v) const {
        std::uint32_t hi = 0, lo = 0;
        // In big-endian data the high half comes first, in little-endian the low half.
        if (!u16(at, big_ ? hi : lo) || !u16(at + 2, big_ ? lo : hi)) return false;
        v = hi << 16 | lo;
        return true;
    }
    // A SHORT or LONG value held in the entry itself.
    bool entryValue(std::size_t entry, std::uint32_t& v) const {
        std::uint32_t type = 0, count = 0;
        // An entry is tag (2 bytes), type (2), count (4) and value (4); only a single SHORT (type
        // 3) or LONG (type 4) is taken, read from offset 8.
        if (!u16(entry + 2, type) || !u32(entry + 4, count) || count != 1) return false;
        if (type == 3) return u16(entry + 8, v);
        if (type == 4) return u32(entry + 8, v);
        return false;
    }
    std::size_t size() const { return tiff_.size(); }

private:
    ByteView tiff_;
    bool big_;
};

// The EXIF thumbnail inside one APP1 payload (after "Exif\0\0").
ByteView thumbnailInTiff(ByteView tiff) {
    if (tiff.size() < 8) return {};
    bool big;
    if (tiff[0] == 'I' && tiff[1] == 'I') big = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M') big = true;
    else return {};
    const TiffCursor c(tiff, big);
    std::uint32_t magic = 0, ifd0 = 0, count = 0, ifd1 = 0;
    // Offsets are counted from the start of the TIFF header, the byte after "Exif\0\0".
    if (!c.u16(2, magic) || magic != 42 || !c.u32(4, ifd0) || !c.u16(ifd0, count)) return {};
    // IFD0's next-IFD link follows its count entries of 12 bytes: count 10 at offset 8 puts it at
    // 8 + 2 + 120 = 130; zero means no IFD1 and so no thumbnail.
    if (!c.u32(std::size_t{ifd0} + 2 + std::size_t{count} * 12, ifd1) || ifd1 == 0 || !c.u16(ifd1, count)) return {};
    std::uint32_t offset = 0, length = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = std::size_t{ifd1} + 2 + std::size_t{i} * 12;
        std::uint32_t tag = 0, v = 0;
        if (!c.u16(entry, tag)) return {};
        // 0x0201 gives the thumbnail's offset and 0x0202 its length; a later entry with the same
        // tag overwrites an earlier one.
        if (tag == 0x0201 && c.entryValue(entry, v)) offset = v;
        if (tag == 0x0202 && c.entryValue(entry, v)) length = v;
    }
    // A length of at least 4 keeps the two-byte check below inside the view, and the subtraction
    // form avoids overflow.
    if (offset == 0 || length < 4 || offset > c.size() || c.size() - offset < length) return {};
    const ByteView thumb = tiff.subspan(offset, length);
    // The thumbnail must begin with a JPEG start-of-image marker.
    if (thumb[0] != 0xFF || thumb[1] != 0xD8) return {};
    return thumb;
}

// Calls visit(marker, payload) for each marker segment before the first
// scan, until visit returns true; false when the walk ends without that.
template <class Visit>
bool walkSegments(ByteView jpeg, Visit visit) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
    std::size_t at = 2;
    // at + 4 <= size keeps the marker and both length bytes inside the view.
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) return false;
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return false;  // scan or end: no more headers
        // The big-endian length counts its own two bytes but not the marker: FF E1 00 10 carries
        // 14 payload bytes and the next marker starts 18 bytes on.
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        // size - at - 2 cannot underflow, since the loop test leaves at least 4 bytes.
        if (length < 2 || jpeg.size() - at - 2 < length) return false;
        if (visit(marker, jpeg.subspan(at + 4, length - 2))) return true;
        at += 2 + length;
    }
    return false;
}

}  // namespace

ByteView findExifThumbnail(ByteView jpeg) {
    ByteView found;
    walkSegments(jpeg, [&](std::uint8_t marker, ByteView payload) {
        // A damaged APP1 leaves found empty and the walk goes on to later segments.
        if (marker == 0xE1 && payload.size() > 6 && std::memcmp(payload.data(), "Exif\0\0", 6) == 0)
            found = thumbnailInTiff(payload.subspan(6));
        return !found.empty();
    });
    return found;
}

bool jpegFrameSize(ByteView jpeg, std::int32_t& width, std::int32_t& height) {
    return walkSegments(jpeg, [&](std::uint8_t marker, ByteView payload) {
        // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC).
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (!frame || payload.size() < 5) return false;
        // A frame header's payload is precision (1 byte), then height and width, each two bytes
        // big-endian.
        height = payload[1] << 8 | payload[2];
        width = payload[3] << 8 | payload[4];
        // width and height are written even when zero; a zero-size frame does not end the walk, so
        // a later frame header can still succeed.
        return width > 0 && height > 0;
    });
}

}  // namespace vtl
