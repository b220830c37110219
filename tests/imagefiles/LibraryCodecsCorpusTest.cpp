// Hostile and damaged files for every library reader: each must fail with an
// ImageError naming its format, never crash or hang. The files are made from
// small valid ones by the mutations named in each case.
#include "LibraryCodecsTestSupport.h"
#include "support/AddressLimit.h"

#include <zlib.h>

#include "core/SaveParams.h"
#include "imagefiles/ImageIO.h"

namespace vtl {
namespace {

using namespace vtl::testing;

// One case of the parameterised suite. The name also becomes the gtest test name, so it must be
// unique and use only characters gtest accepts. The extension chooses the reader, the bytes are
// what it is fed, and the decoder's ImageError message must begin with the prefix.
struct Hostile {
    std::string name;
    std::string ext;
    Bytes data;
    std::string prefix;  // the error names the format
};

// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

// Writes v least significant byte first; d.at throws std::out_of_range if the field runs past the
// end, so a wrong offset aborts building the case.
void put32le(Bytes& d, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) d.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
// Most significant byte first, as the PNG and JPEG 2000 header fields are stored.
void put32be(Bytes& d, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) d.at(at + i) = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
// Big-endian 16-bit field, used for JPEG frame sizes and the JPEG 2000 component count.
void put16be(Bytes& d, std::size_t at, std::uint16_t v) {
    d.at(at) = static_cast<std::uint8_t>(v >> 8);
    d.at(at + 1) = static_cast<std::uint8_t>(v);
}
// Reads from the top byte down, so the bytes 08 00 00 00 give 8.
std::uint32_t get32le(const Bytes& d, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | d.at(at + static_cast<std::size_t>(i));
    return v;
}
// Clamps n to the size, so asking for more than the file holds returns the whole file.
Bytes prefixOf(const Bytes& d, std::size_t n) { return Bytes(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(std::min(n, d.size()))); }

// --- TIFF: our writer's little-endian file of one strip, tags patched in place.

Bytes smallTiff(TiffCompression c, bool bilevel = false) {
    // Called before each encode, as the test bodies call it before decoding, so LZW files can be
    // written and read.
    installLzwCoders();
    SaveParams p;
    p.tiffCompression = c;
    // An 8 x 4 picture; bilevel cases use makeBw for the 1-bit settings (G4, 3 bits per sample).
    return encodeAs(".tif", bilevel ? makeBw(8, 4) : makeRgb(8, 4), p);
}

// Offset of the 4-byte value field of `tag` in the first directory.
std::size_t tiffTagValue(const Bytes& d, std::uint16_t tag) {
    // Header bytes 4..7 give the first directory's offset; it starts with a 2-byte entry count
    // followed by 12-byte entries of tag, type, count and value, hence e + 8. Only the first
    // directory is searched.
    const std::uint32_t ifd = get32le(d, 4);
    const unsigned count = d.at(ifd) | (d.at(ifd + 1) << 8);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t e = ifd + 2 + 12 * i;
        if ((d.at(e) | (d.at(e + 1) << 8)) == tag) return e + 8;
    }
    // A missing tag stops the case from being built, rather than patching unrelated bytes.
    throw std::runtime_error("tag not found");
}

Bytes tiffWith(TiffCompression c, std::uint16_t tag, std::uint32_t value, bool bilevel = false) {
    Bytes d = smallTiff(c, bilevel);
    const std::size_t at = tiffTagValue(d, tag);
    // The entry's type sits 6 bytes before its value field; only its low byte is read back or
    // rewritten, which covers the little-endian file.
    std::uint16_t type = static_cast<std::uint16_t>(d.at(at - 6) | (d.at(at - 5) << 8));
    // For example, width 0x7FFFFFFF cannot fit a SHORT entry, so the entry is retyped to LONG
    // before its four bytes are written.
    if (type == 3 && value > 0xFFFF) {  // too big for a SHORT: make the entry a LONG
        d.at(at - 6) = 4;
        type = 4;
    }
    // In a little-endian file a SHORT value fills the first two bytes of the 4-byte field; the
    // other two are left as they were.
    if (type == 3) {  // SHORT: the value sits in the first two bytes
        d.at(at) = static_cast<std::uint8_t>(value);
        d.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
    } else {
        put32le(d, at, value);
    }
    return d;
}

// Tag 273 holds the offset of the file's single strip, so the given bytes overwrite the start of
// the coded data while the file length stays the same.
Bytes tiffStripData(TiffCompression c, std::initializer_list<std::uint8_t> bytes) {
    Bytes d = smallTiff(c);
    std::size_t at = get32le(d, tiffTagValue(d, 273));
    for (std::uint8_t b : bytes) d.at(at++) = b;
    return d;
}

// --- PNG: our writer's file; IHDR data at 16..28, its CRC at 29..32.

void fixCrc(Bytes& d, std::size_t typeAt, std::size_t length) {
    // A PNG CRC covers the 4-byte chunk type plus the data and is stored right after the data.
    const uLong crc = crc32(0, d.data() + typeAt, static_cast<uInt>(length + 4));
    put32be(d, typeAt + 4 + length, static_cast<std::uint32_t>(crc));
}

// IHDR's type starts at byte 12 and its data is 13 bytes long. The CRC is recomputed after
// patching so the reader meets bad values behind a valid checksum; keepCrc leaves the old CRC in
// place for the checksum case.
Bytes pngWith(const std::function<void(Bytes&)>& patch, bool keepCrc = false) {
    Bytes d = encodeAs(".png", makeRgb(8, 4));
    patch(d);
    if (!keepCrc) fixCrc(d, 12, 13);
    return d;
}

// Finds the first "IDAT" by searching the bytes as text. It reads the chunk length from the four
// big-endian bytes before the type, then overwrites the first two bytes of the zlib stream. The
// CRC is fixed so that only the zlib header is wrong.
Bytes pngIdatGarbage() {
    Bytes d = encodeAs(".png", makeRgb(8, 4));
    const std::string s(d.begin(), d.end());
    const std::size_t type = s.find("IDAT");
    const std::size_t len = (d[type - 4] << 24) | (d[type - 3] << 16) | (d[type - 2] << 8) | d[type - 1];
    d[type + 4] = 0x12;  // not a zlib header
    d[type + 5] = 0x34;
    fixCrc(d, type, len);
    return d;
}

// --- JPEG: our writer's baseline file; the frame header found by its marker.

Bytes jpegWith(const std::function<void(Bytes&, std::size_t sof)>& patch) {
    // Scans from byte 2, past SOI, for the SOF0 marker and passes its offset on. The length
    // follows at s + 2, the precision at s + 4, the height at s + 5 and the width at s + 7.
    Bytes d = encodeAs(".jpg", makeRgb(16, 16));
    for (std::size_t i = 2; i + 1 < d.size(); ++i)
        if (d[i] == 0xFF && d[i + 1] == 0xC0) {
            patch(d, i);
            return d;
        }
    throw std::runtime_error("no SOF0");
}

// In DHT the length follows the marker and the class/id byte comes next, so the 16 code-length
// counts start at i + 5; at 255 each they declare 4080 codes, far more than the table holds.
Bytes jpegBadHuffman() {
    Bytes d = encodeAs(".jpg", makeRgb(16, 16));
    for (std::size_t i = 2; i + 1 < d.size(); ++i)
        if (d[i] == 0xFF && d[i + 1] == 0xC4) {
            for (std::size_t k = 0; k < 16; ++k) d[i + 5 + k] = 0xFF;  // 16 x 255 code counts
            return d;
        }
    throw std::runtime_error("no DHT");
}

// --- JPEG 2000: our writer's code stream; SIZ fields at fixed offsets.

Bytes j2kWith(const std::function<void(Bytes&)>& patch) {
    // After SOC (2 bytes) come the SIZ marker, Lsiz and Rsiz, so Xsiz is at 8, Ysiz at 12, the
    // tile size at 24 and 28, Csiz at 40, and the first component's Ssiz, XRsiz and YRsiz at 42,
    // 43 and 44.
    Bytes d = encodeAs(".j2k", makeRgb(16, 16));
    patch(d);
    return d;
}

// Built once when the suite is instantiated, before any test runs, so every encode here must
// succeed.
std::vector<Hostile> corpus() {
    std::vector<Hostile> c;
    const Bytes tif = smallTiff(TiffCompression::Lzw);
    c.push_back({"tiff_empty", ".tif", {}, "TIFF:"});
    c.push_back({"tiff_header_only", ".tif", prefixOf(tif, 8), "TIFF:"});
    c.push_back({"tiff_half", ".tif", prefixOf(tif, tif.size() / 2), "TIFF:"});
    c.push_back({"tiff_not_tiff", ".tif", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "TIFF:"});
    // The directory offset is moved to almost 4 GiB, far past the end of the file.
    c.push_back({"tiff_directory_beyond_end", ".tif", [&] { Bytes d = tif; put32le(d, 4, 0xFFFFFFF0u); return d; }(), "TIFF:"});
    c.push_back({"tiff_width_zero", ".tif", tiffWith(TiffCompression::None, 256, 0), "TIFF:"});
    c.push_back({"tiff_width_2g", ".tif", tiffWith(TiffCompression::None, 256, 0x7FFFFFFFu), "TIFF:"});
    c.push_back({"tiff_height_4g", ".tif", tiffWith(TiffCompression::Lzw, 257, 0xFFFFFFFFu), "TIFF:"});
    // One strip said to hold 65535 rows while its data covers only 4 rows.
    c.push_back({"tiff_height_65535_one_strip", ".tif", tiffWith(TiffCompression::Lzw, 257, 65535), "TIFF:"});
    // Width is set to 1000000 first; the height entry is then forced to LONG whatever its type, so
    // it can hold 1000000 too.
    c.push_back({"tiff_a_million_squared", ".tif",
                 [] { Bytes d = tiffWith(TiffCompression::None, 256, 1000000);
                      const std::size_t at = tiffTagValue(d, 257);
                      d.at(at - 6) = 4;
                      put32le(d, at, 1000000);
                      return d; }(), "TIFF:"});
    c.push_back({"tiff_rows_per_strip_huge_width", ".tif",
                 [] { Bytes d = tiffWith(TiffCompression::None, 256, 1000000); return d; }(), "TIFF:"});
    // Applied to the bilevel file, so the 1-bit picture's data is read as 3-bit samples.
    c.push_back({"tiff_3_bits_per_sample", ".tif", tiffWith(TiffCompression::None, 258, 3, true), "TIFF:"});
    c.push_back({"tiff_cielab", ".tif", tiffWith(TiffCompression::None, 262, 8), "TIFF:"});
    c.push_back({"tiff_unknown_compression", ".tif", tiffWith(TiffCompression::None, 259, 34712), "TIFF:"});
    c.push_back({"tiff_strip_offset_beyond_end", ".tif", tiffWith(TiffCompression::None, 273, 0x7FFFFFF0u), "TIFF:"});
    c.push_back({"tiff_lzw_strip_count_beyond_end", ".tif", tiffWith(TiffCompression::Lzw, 279, 0xFFFFFFF0u), "TIFF:"});
    // The PackBits strip claims 3 bytes, too few for 8 x 4 RGB.
    c.push_back({"tiff_packbits_strip_short", ".tif", tiffWith(TiffCompression::PackBits, 279, 3), "TIFF:"});
    c.push_back({"tiff_lzw_garbage", ".tif", tiffStripData(TiffCompression::Lzw, {0xFF, 0xFF, 0xFF, 0xFF}), "TIFF:"});
    c.push_back({"tiff_lzw_old_style", ".tif", tiffStripData(TiffCompression::Lzw, {0x00, 0x01}), "TIFF:"});
    c.push_back({"tiff_g4_garbage", ".tif", [] {
                     Bytes d = smallTiff(TiffCompression::G4, true);
                     std::size_t at = get32le(d, tiffTagValue(d, 273));
                     // Four zero bytes at the start of the G4 strip.
                     for (int i = 0; i < 4; ++i) d.at(at + static_cast<std::size_t>(i)) = 0x00;  // EOL-less zero run
                     return d;
                 }(), "TIFF:"});
    // A few dozen bytes declaring 10000 x 60000 in one deflate strip: refused
    // before the strip buffer and the picture are set aside.
    c.push_back({"tiff_declares_much_holds_little", ".tif", [] {
                     // Width 10000, and the height and rows per strip are forced to LONG 60000:
                     // 600 million pixels in one strip whose stored byte count is still the small
                     // original.
                     Bytes d = tiffWith(TiffCompression::Deflate, 256, 10000);
                     for (std::uint16_t tag : {257, 278}) {
                         const std::size_t at = tiffTagValue(d, tag);
                         d.at(at - 6) = 4;
                         put32le(d, at, 60000);
                     }
                     return d;
                 }(), "TIFF: the file holds too little image data"});
    c.push_back({"tiff_deflate_garbage", ".tif", tiffStripData(TiffCompression::Deflate, {0x12, 0x34}), "TIFF:"});

    const Bytes png = encodeAs(".png", makeRgb(8, 4));
    c.push_back({"png_signature_only", ".png", prefixOf(png, 8), "PNG:"});
    c.push_back({"png_not_png", ".png", Bytes{'P', 'N', 'G', 0, 0, 0, 0, 0, 0}, "PNG:"});
    c.push_back({"png_half", ".png", prefixOf(png, png.size() / 2), "PNG:"});
    // IHDR width is at byte 16 and height at byte 20.
    c.push_back({"png_width_zero", ".png", pngWith([](Bytes& d) { put32be(d, 16, 0); }), "PNG:"});
    c.push_back({"png_width_2g", ".png", pngWith([](Bytes& d) { put32be(d, 16, 0x7FFFFFFFu); }), "PNG:"});
    c.push_back({"png_a_million_squared", ".png",
                 pngWith([](Bytes& d) { put32be(d, 16, 1000000); put32be(d, 20, 1000000); }), "PNG:"});
    // 65 bytes declaring 1048576 x 256 RGBA: refused before a gigabyte is allocated.
    c.push_back({"png_declares_much_holds_little", ".png", pngWith([](Bytes& d) {
                     put32be(d, 16, 1048576);
                     put32be(d, 20, 256);
                     // Byte 25 is the colour type; 6 means RGBA, so the declared size is 1048576 x
                     // 256 x 4 bytes.
                     d[25] = 6;
                 }), "PNG: the file holds too little image data"});
    // Byte 24 is the bit depth.
    c.push_back({"png_bit_depth_3", ".png", pngWith([](Bytes& d) { d[24] = 3; }), "PNG:"});
    // Flips the first CRC byte and keeps it unrecomputed, so the stored CRC no longer matches.
    c.push_back({"png_bad_ihdr_crc", ".png", pngWith([](Bytes& d) { d[29] ^= 0xFF; }, true), "PNG:"});
    c.push_back({"png_idat_not_zlib", ".png", pngIdatGarbage(), "PNG:"});

    const Bytes jpg = encodeAs(".jpg", makeRgb(16, 16));
    // SOI followed by a lone 0xFF, with no marker code after it.
    c.push_back({"jpeg_soi_only", ".jpg", Bytes{0xFF, 0xD8, 0xFF}, "JPEG:"});
    c.push_back({"jpeg_not_jpeg", ".jpg", Bytes{'J', 'F', 'I', 'F'}, "JPEG:"});
    c.push_back({"jpeg_header_cut", ".jpg", prefixOf(jpg, 200), "JPEG:"});
    // Cutting 40 bytes from the end ends the file inside the coded data, before EOI.
    c.push_back({"jpeg_data_cut", ".jpg", prefixOf(jpg, jpg.size() - 40), "JPEG:"});
    c.push_back({"jpeg_width_zero", ".jpg", jpegWith([](Bytes& d, std::size_t s) { put16be(d, s + 7, 0); }), "JPEG:"});
    c.push_back({"jpeg_65500_squared_cut", ".jpg", [] {
                     // A 65500 x 65500 frame, then cut 20 bytes short.
                     Bytes d = jpegWith([](Bytes& b, std::size_t s) { put16be(b, s + 5, 65500); put16be(b, s + 7, 65500); });
                     return prefixOf(d, d.size() - 20);
                 }(), "JPEG:"});
    c.push_back({"jpeg_declares_much_holds_little", ".jpg",
                 jpegWith([](Bytes& d, std::size_t s) { put16be(d, s + 5, 60000); put16be(d, s + 7, 60000); }),
                 "JPEG: the file holds too little data"});
    c.push_back({"jpeg_thousand_scans", ".jpg", [] {
                     // The first scan of a progressive file, repeated: each one
                     // would be another pass over the picture.
                     SaveParams p;
                     p.jpegProgressive = true;
                     const Bytes d = encodeAs(".jpg", makeRgb(16, 16), p);
                     std::size_t sos = 0;
                     while (!(d[sos] == 0xFF && d[sos + 1] == 0xDA)) ++sos;
                     std::size_t end = sos + 2;
                     while (!(d[end] == 0xFF && d[end + 1] != 0 && (d[end + 1] < 0xD0 || d[end + 1] > 0xD7))) ++end;
                     Bytes out(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(end));
                     // Everything before the scan's end plus 1000 more copies of the first scan,
                     // giving 1001 first scans in a row, then the rest of the file.
                     for (int i = 0; i < 1000; ++i) out.insert(out.end(), d.begin() + static_cast<std::ptrdiff_t>(sos),
                                                              d.begin() + static_cast<std::ptrdiff_t>(end));
                     out.insert(out.end(), d.begin() + static_cast<std::ptrdiff_t>(end), d.end());
                     return out;
                 }(), "JPEG: the file has more"});
    // Found by fuzzing. libjpeg pads arithmetic-coded data silently when the
    // file runs out: 4000 x 4000 in 261 bytes decoded as a picture of padding.
    c.push_back({"jpeg_arithmetic_cut", ".jpg", readWholeFile(VTL_TEST_DATA "/fixtures/jpeg_arithmetic_cut.jpg"),
                 "JPEG: the file is"});
    // A marker ends arithmetic-coded data lawfully, the coder running on
    // zeros: 63752 x 22272 in 329 bytes took 4 GB and 19 s.
    c.push_back({"jpeg_arithmetic_flat_huge", ".jpg",
                 readWholeFile(VTL_TEST_DATA "/fixtures/jpeg_arithmetic_flat_huge.jpg"),
                 "JPEG: the file holds too little data"});
    // Sets the frame's precision byte to 12 while the coded data stays as written for 8 bits.
    c.push_back({"jpeg_precision_12", ".jpg", jpegWith([](Bytes& d, std::size_t s) { d[s + 4] = 12; }), "JPEG:"});
    c.push_back({"jpeg_bad_huffman_table", ".jpg", jpegBadHuffman(), "JPEG:"});
    c.push_back({"jpeg_progressive_cut_before_last_scan", ".jpg", [] {
                     SaveParams p;
                     p.jpegProgressive = true;
                     Bytes d = encodeAs(".jpg", makeRgb(16, 16), p);
                     std::size_t lastScan = 0;
                     // Remembers the last SOS, so the cut below keeps every earlier scan and drops
                     // only the last one.
                     for (std::size_t i = 2; i + 1 < d.size(); ++i)
                         if (d[i] == 0xFF && d[i + 1] == 0xDA) lastScan = i;
                     return prefixOf(d, lastScan);
                 }(), "JPEG:"});

    const Bytes j2k = encodeAs(".j2k", makeRgb(16, 16));
    const Bytes jp2 = encodeAs(".jp2", makeRgb(16, 16));
    // SOC and the SIZ marker with none of SIZ's fields.
    c.push_back({"j2k_soc_siz_only", ".j2k", prefixOf(j2k, 4), "JPEG 2000:"});
    c.push_back({"j2k_half", ".j2k", prefixOf(j2k, j2k.size() / 2), "JPEG 2000:"});
    // Only the 12-byte signature box.
    c.push_back({"jp2_signature_only", ".jp2", prefixOf(jp2, 12), "JPEG 2000:"});
    c.push_back({"jp2_half", ".jp2", prefixOf(jp2, jp2.size() / 2), "JPEG 2000:"});
    c.push_back({"jp2_not_jpeg2000", ".jp2", Bytes(20, 0x42), "JPEG 2000:"});
    // Xsiz and Ysiz both 0x7FFFFFFF.
    c.push_back({"j2k_size_2g", ".j2k", j2kWith([](Bytes& d) { put32be(d, 8, 0x7FFFFFFFu); put32be(d, 12, 0x7FFFFFFFu); }),
                 "JPEG 2000:"});
    c.push_back({"j2k_a_million_squared_one_tile", ".j2k", j2kWith([](Bytes& d) {
                     // Image and tile sizes alike are 1000000, so the picture is a single tile.
                     for (std::size_t at : {8u, 12u, 24u, 28u}) put32be(d, at, 1000000);
                 }), "JPEG 2000:"});
    // Found by fuzzing: 12648456 x 5 in 24324 tiles took OpenJPEG seconds and
    // hundreds of megabytes of tile set-up before the size could be refused.
    c.push_back({"j2k_huge_many_tiles", ".j2k", readWholeFile(VTL_TEST_DATA "/fixtures/j2k_huge_many_tiles.j2k"),
                 "JPEG 2000: picture too large"});
    // Csiz 0: no components.
    c.push_back({"j2k_no_components", ".j2k", j2kWith([](Bytes& d) { put16be(d, 40, 0); }), "JPEG 2000:"});
    // The first component's horizontal sampling step, XRsiz, becomes 0.
    c.push_back({"j2k_zero_sampling_step", ".j2k", j2kWith([](Bytes& d) { d[43] = 0; }), "JPEG 2000:"});
    // Ssiz stores the depth minus one, so 38 declares 39-bit samples.
    c.push_back({"j2k_precision_39", ".j2k", j2kWith([](Bytes& d) { d[42] = 38; }), "JPEG 2000:"});
    return c;
}

class LibraryCorpus : public ::testing::TestWithParam<Hostile> {};

TEST_P(LibraryCorpus, FailsCleanlyWithImageError) {
    const Hostile& h = GetParam();
    installLzwCoders();
    // Within 512 MB of address space, and refused by the reader's own checks
    // rather than by running out of memory.
    if (vtl::test::addressLimitUsable()) {
        // The decode's outcome comes back as a code; only 0 passes, and the message names the
        // others. Without a usable limit this check is skipped and only the in-process check below
        // runs.
        const int refused = vtl::test::refusalWithinAddressLimit([&] { decodeAs(h.ext, h.data); });
        EXPECT_EQ(refused, 0) << h.name << " (1 decoded, 2 ran out of memory, 3 other error, 100+ signal)";
    }
    try {
        // Any exception other than ImageError escapes the catch and fails the test.
        decodeAs(h.ext, h.data);
        ADD_FAILURE() << h.name << " was decoded";
    } catch (const ImageError& e) {
        // rfind(prefix, 0) == 0 is a starts-with test; the size check asks for more than five
        // characters past the prefix, so the message must say more than the format name.
        EXPECT_EQ(std::string(e.what()).rfind(h.prefix, 0), 0u) << e.what();
        EXPECT_GT(std::string(e.what()).size(), h.prefix.size() + 5) << e.what();
    }
}

// The test names come from each case's name.
INSTANTIATE_TEST_SUITE_P(Hostile, LibraryCorpus, ::testing::ValuesIn(corpus()),
                         [](const ::testing::TestParamInfo<Hostile>& i) { return i.param.name; });

// Every prefix of a valid file either decodes or fails with ImageError.
TEST(LibraryCorpusPrefixes, EveryCutOfAValidFileFailsCleanly) {
    installLzwCoders();
    SaveParams p;
    p.tiffCompression = TiffCompression::Lzw;
    p.pngInterlaced = true;
    p.jpegProgressive = true;
    for (const char* ext : {".tif", ".png", ".jpg", ".jp2"}) {
        const Bytes full = encodeAs(ext, withAlpha(makeRgb(12, 9)), p);
        // About 150 cuts per format: a 3000-byte file gives step 20 and cuts 0, 20, ..., 2980, and
        // a file under 300 bytes is cut at every length. The full file itself is never tried.
        const std::size_t step = std::max<std::size_t>(1, full.size() / 150);
        for (std::size_t n = 0; n < full.size(); n += step) {
            try {
                // Nothing is asserted: the test fails only if something other than ImageError
                // escapes, or the process crashes or hangs.
                decodeAs(ext, prefixOf(full, n));
            } catch (const ImageError&) {
            }
        }
    }
}

}  // namespace
}  // namespace vtl
