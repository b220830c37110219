/*
 * Tests ParseDICOM, which walks a DICOM byte stream into a TDicomDataSet. It produces a text
 * listing with one line per element and, when the sizes and the pixel element allow, the samples.
 * Streams are built with DicomStream, and listingOf, linesOf and firstLine read the listing back.
 * The cases fix where the first element is found, how values are shown, how transfer syntax,
 * sequences and damaged input are handled, and how DicomLimits caps the picture size and the
 * listing length. A data set that is passed again keeps the sizes from the file before it, so the
 * order of parses matters.
 */
#include "dicom/DicomDictionary.h"
#include "dicom/DicomParser.h"
#include "DicomStream.h"
#include "core/ImageError.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vtl;

namespace {

// The length value that marks an undefined length. The listing shows it as 4294967295.
constexpr std::uint32_t kUndefined = 0xFFFFFFFF;

// The data set is taken by value, so each call starts from the state it is given, which is empty
// by default.
std::string listingOf(const DicomStream& s, TDicomDataSet ds = {}) {
    ParseDICOM(s.b, ds);
    return ds.listing;
}

// Splits on newlines. A trailing newline adds no empty line.
std::vector<std::string> linesOf(const std::string& listing) {
    std::vector<std::string> out;
    std::istringstream in(listing);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Empty when nothing was listed.
std::string firstLine(const DicomStream& s) {
    const auto lines = linesOf(listingOf(s));
    return lines.empty() ? std::string() : lines.front();
}

}  // namespace

TEST(DicomParser, FindsTheFirstElementByTheThreeStartRules) {
    struct Case {
        const char* name;
        DicomStream stream;
        std::string first;  // empty: nothing listed
    };
    // With the marker at offset 0, the first element is at 0004. After a 128-byte preamble and the
    // marker, it is at 0084, which is 132. Without a marker, the streams that start with groups
    // 0000, 0002, 0004 and 0008 are listed from 0000, and the one that starts with group 0010 is
    // not. A marker that is not at the start counts for nothing.
    const Case cases[] = {
        {"bare marker", DicomStream().str("DICM").metaUL(0x0000, 196),
         "0004: (0002,0000) file meta elements group len: 4 196"},
        {"preamble and marker", DicomStream().preamble().metaUL(0x0000, 196),
         "0084: (0002,0000) file meta elements group len: 4 196"},
        {"no marker, group 0008", DicomStream().el(0x0008, 0x0020, "20240101"),
         "0000: (0008,0020) study date: 8 20240101"},
        {"no marker, group 0000", DicomStream().elBytes(0x0000, 0x0000, {16, 0, 0, 0}),
         "0000: (0000,0000) group length: 4 16"},
        {"no marker, group 0004", DicomStream().el(0x0004, 0x1130, "ABC"), "0000: (0004,1130) unknown: 3 ABC"},
        {"no marker, group 0002", DicomStream().metaUL(0x0000, 7), "0000: (0002,0000) file meta elements group len: 4 7"},
        {"no marker, group 0010", DicomStream().el(0x0010, 0x0010, "Doe"), ""},
        {"marker elsewhere", DicomStream().raw({1, 2}).str("DICM"), ""},
        {"three bytes", DicomStream().str("DIC"), ""},
        {"one byte", DicomStream().raw({8}), ""},
        {"empty", DicomStream(), ""},
    };
    for (const Case& c : cases) {
        TDicomDataSet ds;
        ParseDICOM(c.stream.b, ds);
        if (c.first.empty()) {
            EXPECT_EQ(ds.listing, "") << c.name;
            // No samples were read, so sampleBytes stays 0.
            EXPECT_EQ(ds.sampleBytes, 0) << c.name;
        } else {
            EXPECT_EQ(linesOf(ds.listing).at(0), c.first) << c.name;
        }
    }
}

TEST(DicomParser, VersionElementShowsLengthZeroAndTheNextElementFollowsItsVersionBytes) {
    const auto lines =
        linesOf(listingOf(DicomStream().str("DICM").metaVersion().meta(0x0002, "UI", "1.2").metaUL(0x0000, 5)));
    ASSERT_GE(lines.size(), 3u);
    // The version element is listed with length 0 and no value, yet 0x12 - 0x04 = 14 bytes are
    // stepped over, including the version bytes.
    EXPECT_EQ(lines[0], "0004: (0002,0001) file meta info version: 0 ");
    EXPECT_EQ(lines[1], "0012: (0002,0002) media storage SOP class uid: 3 1.2");
    // 0x1D - 0x12 = 11 bytes: the three bytes of "1.2" plus the element's header.
    EXPECT_EQ(lines[2], "001D: (0002,0000) file meta elements group len: 4 5");
}

TEST(DicomParser, ShowsValuesByLengthBeforeAnyTextTag) {
    struct Case {
        std::vector<std::uint8_t> value;
        std::string shown;
    };
    // Values of 1, 2 and 4 bytes are shown as little-endian numbers, with 4-byte values signed and
    // 2-byte values unsigned. Other lengths are shown as characters, and non-printing bytes and
    // some punctuation such as '/' become dots. A 4-byte text such as "5.0 " is still shown as a
    // number.
    const Case cases[] = {
        {{0x01, 0x00}, "1"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "-1"},
        {{0x00, 0x00, 0x00, 0x80}, "-2147483648"},
        {{0xFF, 0xFF}, "65535"},
        {{200}, "200"},
        {{'A', '.', 'b'}, "A.b"},
        {{'5', '.', '0', ' '}, "540028469"},
        {{'1', '2', '3', '4', '5', '6'}, "123456"},
        {{0x00, 'x', 0xE9, '\n', '/', 'Z'}, ".x...Z"},
    };
    for (const Case& c : cases) {
        DicomStream s;
        // Implicit form: the tag, then a 32-bit length, then the value.
        s.tag(0x0008, 0x0020).u32(std::uint32_t(c.value.size()));
        s.b.insert(s.b.end(), c.value.begin(), c.value.end());
        EXPECT_EQ(firstLine(s), "0000: (0008,0020) study date: " + std::to_string(c.value.size()) + " " + c.shown);
    }
}

TEST(DicomParser, ModalitySwitchesEveryLaterValueToCharactersExceptImageSizes) {
    DicomStream s;
    s.str("DICM")
        .el(0x0018, 0x0050, "5.0 ")
        .el(0x0008, 0x0060, "MR")
        .elBytes(0x0008, 0x0020, {1, 0})
        .el16(0x0028, 0x0010, 7)
        .el(0x0018, 0x0050, "5.0 ")
        .elBytes(0x0008, 0x0020, {0xFF, 0xFF, 0xFF, 0xFF});
    // Before the modality element, "5.0 " is shown as a number. After it, the same element is
    // shown as text and the 2- and 4-byte study dates become dots, while rows keeps its number 7.
    // The last line notes that no pixel element was found.
    EXPECT_EQ(listingOf(s),
              "0004: (0018,0050) slice thickness: 4 540028469\n"
              "0010: (0008,0060) modality: 2 MR\n"
              "001A: (0008,0020) study date: 2 ..\n"
              "0024: (0028,0010) rows: 2 7\n"
              "002E: (0018,0050) slice thickness: 4 5.0 \n"
              "003A: (0008,0020) study date: 4 ....\n"
              "Unexpected end of file.\n");
}

TEST(DicomParser, EachTextTagSwitchesTheModeAndOthersDoNot) {
    struct Case {
        std::uint16_t g, e;
        bool switches;
    };
    const Case cases[] = {
        {0x0008, 0x0060, true},  {0x0008, 0x1070, true}, {0x0010, 0x0010, true}, {0x0010, 0x0040, true},
        {0x0018, 0x0010, true},  {0x0018, 0x0023, true}, {0x0018, 0x0085, true}, {0x0020, 0x0011, true},
        {0x0020, 0x0012, true},  {0x0020, 0x0013, true}, {0x0020, 0x0020, true}, {0x0008, 0x0070, false},
        {0x0010, 0x0020, false}, {0x0020, 0x0010, false}, {0x6002, 0x0010, false},
    };
    for (const Case& c : cases) {
        // Each stream puts the tested element, 12 bytes with "AB", before a study date of the
        // bytes 1, 0 at offset 000E.
        const auto lines = linesOf(listingOf(DicomStream().str("DICM").el(c.g, c.e, "AB").elBytes(0x0008, 0x0020, {1, 0})));
        ASSERT_GE(lines.size(), 2u);
        // ".." means the tested element switched later values to characters. "1" means the value
        // stayed numeric.
        EXPECT_EQ(lines[1], std::string("000E: (0008,0020) study date: 2 ") + (c.switches ? ".." : "1"))
            << std::hex << c.g << "," << c.e;
    }
}

TEST(DicomParser, ImageSizeElementsShowTheirValueAfterTheLength) {
    TDicomDataSet ds;
    ParseDICOM(DicomStream().str("DICM").el16(0x0028, 0x0010, 3).el16(0x0028, 0x0011, 4).el16(0x0028, 0x0102, 15).b, ds);
    EXPECT_EQ(ds.listing,
              "0004: (0028,0010) rows: 2 3\n"
              "000E: (0028,0011) columns: 2 4\n"
              "0018: (0028,0102) high bit: 2 15\n"
              "Unexpected end of file.\n");
    // rows and columns hold the values of those elements.
    EXPECT_EQ(ds.rows, 3);
    EXPECT_EQ(ds.columns, 4);

    // The 16-bit value is read right behind the header whatever the length says.
    ParseDICOM(DicomStream().str("DICM").header(0x0028, 0x0010, 0).u16(5).el16(0x0028, 0x0011, 6).b, ds);
    EXPECT_EQ(ds.listing,
              "0004: (0028,0010) rows: 0 \n"
              "000E: (0028,0011) columns: 2 6\n"
              "Unexpected end of file.\n");
    EXPECT_EQ(ds.rows, 5);
    EXPECT_EQ(ds.columns, 6);
}

TEST(DicomParser, BitsAllocatedAndStoredDecideTheBytesPerPixel) {
    struct Case {
        std::uint16_t allocated;
        int stored;  // -1: no bits stored element
        int bytesPerPixel;
        bool pixelsRead;
    };
    // Without bits stored, 8 allocated gives 1 byte per pixel and 16 gives 2. With it, 8 or less
    // gives 1 (0 included, with 8 allocated) and more than 8 gives 2. Bits allocated of 12, 32 or
    // 0 stops the parse with no pixels, and the listing ends on the bare value.
    const Case cases[] = {
        {8, -1, 1, true}, {16, -1, 2, true}, {16, 8, 1, true}, {16, 12, 2, true},
        {8, 0, 1, true},  {8, 9, 2, true},   {16, 20, 2, true}, {12, -1, 1, false},
        {32, 32, 1, false}, {0, -1, 1, false},
    };
    for (const Case& c : cases) {
        DicomStream s;
        s.str("DICM").el16(0x0028, 0x0010, 1).el16(0x0028, 0x0011, 2).el16(0x0028, 0x0100, c.allocated);
        if (c.stored >= 0) s.el16(0x0028, 0x0101, std::uint16_t(c.stored));
        // The element states 4 bytes, but rows x columns x bytes per pixel are read.
        s.header(0x7FE0, 0x0010, 4).raw({1, 2, 3, 4});
        TDicomDataSet ds;
        ParseDICOM(s.b, ds);
        const std::string what = std::to_string(c.allocated) + "/" + std::to_string(c.stored);
        EXPECT_EQ(ds.bytesPerPixel, c.bytesPerPixel) << what;
        const auto lines = linesOf(ds.listing);
        if (c.pixelsRead) {
            EXPECT_EQ(ds.sampleBytes, c.bytesPerPixel) << what;
            EXPECT_EQ(ds.pixels.size(), std::size_t(2 * c.bytesPerPixel)) << what;
        } else {
            // The listing ends with the bare value; no line for the element, no pixels.
            EXPECT_EQ(ds.sampleBytes, 0) << what;
            EXPECT_EQ(lines.back(), std::to_string(c.allocated)) << what;
            EXPECT_EQ(ds.listing.find("bits allocated"), std::string::npos) << what;
            EXPECT_EQ(ds.listing.find("pixel data"), std::string::npos) << what;
        }
        if (c.pixelsRead && c.stored > 16) {
            // A bits stored value above 16 puts the bare value on its own line before that
            // element's line.
            EXPECT_NE(ds.listing.find("\n20\n0022: (0028,0101) bits stored: 2 20\n"), std::string::npos) << ds.listing;
        }
    }
}

TEST(DicomParser, PixelDataLineBreaksBeforeItsLengthAndTheSamplesFollowTheHeader) {
    TDicomDataSet ds;
    // The element's own length (99) is not used: rows x columns bytes are read.
    ParseDICOM(DicomStream().str("DICM")
                   .el16(0x0028, 0x0010, 1)
                   .el16(0x0028, 0x0011, 2)
                   .el16(0x0028, 0x0100, 8)
                   .header(0x7FE0, 0x0010, 99)
                   .raw({7, 9, 11})
                   .b,
               ds);
    // The label line breaks before the length. The stated length 99 is listed, but only rows x
    // columns x 1 = 2 bytes become pixels, so the 11 is left unread.
    EXPECT_EQ(ds.listing,
              "0004: (0028,0010) rows: 2 1\n"
              "000E: (0028,0011) columns: 2 2\n"
              "0018: (0028,0100) bits allocated: 2 8\n"
              "0022: (7FE0,0010) pixel data\n"
              ": 99 \n");
    EXPECT_EQ(ds.pixels, (std::vector<std::uint8_t>{7, 9}));
    EXPECT_TRUE(ds.hasPicture());
}

TEST(DicomParser, SizesCarryOverToTheNextFileThatLacksThem) {
    TDicomDataSet ds;
    ParseDICOM(DicomStream().str("DICM").picture(2, 3, 16, {}).b, ds);
    EXPECT_EQ(ds.rows, 2);
    EXPECT_EQ(ds.columns, 3);
    EXPECT_EQ(ds.bytesPerPixel, 2);

    // The second file has no size elements. The 2 x 3 samples of 2 bytes carried over from the
    // first file make 12 bytes.
    ParseDICOM(DicomStream().str("DICM").header(0x7FE0, 0x0010, 12).raw({1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}).b, ds);
    EXPECT_EQ(ds.rows, 2);
    EXPECT_EQ(ds.columns, 3);
    EXPECT_EQ(ds.sampleBytes, 2);
    EXPECT_EQ(ds.pixels.size(), 12u);

    // Only the elements a file has are replaced.
    ParseDICOM(DicomStream().str("DICM").el16(0x0028, 0x0011, 1).el16(0x0028, 0x0100, 8).header(0x7FE0, 0x0010, 2).raw({5, 6}).b, ds);
    EXPECT_EQ(ds.rows, 2);
    EXPECT_EQ(ds.columns, 1);
    EXPECT_EQ(ds.pixels, (std::vector<std::uint8_t>{5, 6}));
}

TEST(DicomParser, LabelsFollowTheDictionaryAndTheGroupRules) {
    struct Case {
        std::uint16_t g, e;
        const char* label;
    };
    // In these cases, elements of the even groups 6000 to 601E get the labels group length,
    // comments and overlay. Elements of the odd groups and of 6020 and 5FFE are unknown, except
    // element 0000 of 6001. Group 4000 is text whatever the element. Element 4000 is comments in
    // 0009 and unknown in 0028.
    const Case cases[] = {
        {0x6002, 0x0010, "overlay"},   {0x6001, 0x0000, "group length"}, {0x6001, 0x0010, "unknown"},
        {0x6020, 0x0010, "unknown"},   {0x0009, 0x4000, "comments"},     {0x4000, 0x0010, "text"},
        {0x0008, 0x0005, "unknown"},   {0x6000, 0x0000, "group length"}, {0x601E, 0x4000, "comments"},
        {0x601E, 0x3000, "overlay"},   {0x601F, 0x0010, "unknown"},      {0x5FFE, 0x0010, "unknown"},
        {0x4000, 0x0000, "text"},      {0x0028, 0x4000, "unknown"},      {0x0010, 0x0000, "patient group"},
        {0x0002, 0x0102, "private info"}, {0x0008, 0x103E, "series description"},
        {0x0010, 0x21B0, "additional patient history"}, {0x0018, 0x5100, "Patient Position"},
        {0x0020, 0x5000, "original image id"}, {0x0028, 0x1053, "rescale slope"}, {0x7FE0, 0x0000, "pixel data"},
        {0x7FE0, 0x0010, "pixel data"},
    };
    // lookupDicomTag gives the label that the listing prints, as the overlay line shows.
    for (const Case& c : cases) EXPECT_STREQ(lookupDicomTag(c.g, c.e).label, c.label) << std::hex << c.g << "," << c.e;
    EXPECT_EQ(firstLine(DicomStream().str("DICM").el(0x6002, 0x0010, "abc")), "0004: (6002,0010) overlay: 3 abc");
}

TEST(DicomParser, ExplicitVrFilesListTheirElementsAndStepOverSequences) {
    DicomStream s;
    s.preamble().metaUL(0x0000, 0).metaVersion().transferSyntax("1.2.840.10008.1.2.1");
    // The offset of the sequence's header, taken after the modality element, is used to match its
    // listing line.
    const std::size_t sequenceAt = s.ex(0x0008, 0x0060, "CS", "MR").b.size();
    s.exHeader(0x0008, 0x1140, "SQ", kUndefined)
        .item()
        .ex(0x0008, 0x1150, "UI", std::string("1.2.3\0", 6))
        // A nested icon picture: its size and pixel elements must not count.
        .exHeader(0x0088, 0x0200, "SQ", kUndefined)
        .item()
        .exUS(0x0028, 0x0010, 999)
        .exHeader(0x7FE0, 0x0010, "OB", 4)
        .raw({9, 9, 9, 9})
        .itemEnd()
        .sequenceEnd()
        .itemEnd()
        .item(10)
        .ex(0x0008, 0x1155, "UI", "12")
        .sequenceEnd()
        // Unknown content of undefined length is implicit VR inside.
        .exHeader(0x0009, 0x1010, "UN", kUndefined)
        .item()
        .el(0x0008, 0x0020, "20240101")
        .itemEnd()
        .sequenceEnd()
        .exUS(0x0028, 0x0010, 2)
        .exUS(0x0028, 0x0011, 2)
        .exUS(0x0028, 0x0100, 8)
        .exHeader(0x7FE0, 0x0010, "OW", 4)
        .raw({10, 20, 30, 40});
    TDicomDataSet ds;
    ParseDICOM(s.b, ds);
    char pos[8];
    // The listing shows offsets as four upper-case hex digits.
    std::snprintf(pos, sizeof pos, "%04zX", sequenceAt);
    EXPECT_NE(ds.listing.find("(0008,0060) modality: 2 MR\n"), std::string::npos) << ds.listing;
    EXPECT_NE(ds.listing.find(std::string(pos) + ": (0008,1140) unknown: 4294967295 \n"), std::string::npos)
        << ds.listing;
    EXPECT_NE(ds.listing.find(": (0009,1010) unknown: 4294967295 \n"), std::string::npos) << ds.listing;
    EXPECT_NE(ds.listing.find(": (0028,0010) rows: 2 2\n"), std::string::npos) << ds.listing;
    // The nested icon's rows value of 999 appears nowhere, so elements inside sequences are
    // neither listed nor taken as sizes.
    EXPECT_EQ(ds.listing.find("999"), std::string::npos) << ds.listing;
    EXPECT_EQ(ds.rows, 2);
    EXPECT_EQ(ds.columns, 2);
    // Only the outer pixel element, after the sequences, supplies the samples.
    EXPECT_EQ(ds.pixels, (std::vector<std::uint8_t>{10, 20, 30, 40}));
}

TEST(DicomParser, TransferSyntaxDecidesTheFormOfLaterElements) {
    struct Case {
        const char* uid;
        bool explicitForm;
    };
    // The explicit little endian UID and the two compressed UIDs tried switch to the explicit
    // form. The implicit UID, and an unknown UID that extends the explicit one, stay implicit.
    const Case cases[] = {
        {"1.2.840.10008.1.2.1", true},
        {"1.2.840.10008.1.2.4.50", true},
        {"1.2.840.10008.1.2.5", true},
        {"1.2.840.10008.1.2", false},
        {"1.2.840.10008.1.2.1.99", false},
    };
    for (const Case& c : cases) {
        DicomStream s;
        s.preamble().transferSyntax(c.uid);
        if (c.explicitForm) {
            s.ex(0x0008, 0x0060, "CS", "CT").exUS(0x0028, 0x0010, 1).exUS(0x0028, 0x0011, 1).exUS(0x0028, 0x0100, 8);
            s.exHeader(0x7FE0, 0x0010, "OB", 2).raw({77, 0});
        } else {
            s.el(0x0008, 0x0060, "CT").picture(1, 1, 8, {77, 0});
        }
        TDicomDataSet ds;
        ParseDICOM(s.b, ds);
        EXPECT_NE(ds.listing.find("(0008,0060) modality: 2 CT\n"), std::string::npos) << c.uid << "\n" << ds.listing;
        // A 1 x 1 8-bit picture takes one byte of the two-byte element.
        EXPECT_EQ(ds.pixels, (std::vector<std::uint8_t>{77})) << c.uid;
    }
}

TEST(DicomParser, ImplicitSequencesOfUndefinedLengthAreSteppedOver) {
    TDicomDataSet ds;
    ParseDICOM(DicomStream()
                   .str("DICM")
                   .header(0x0008, 0x1140, kUndefined)
                   .item()
                   .el(0x0008, 0x1150, "1.2")
                   .header(0x0040, 0xA730, kUndefined)
                   .item(10)
                   .el16(0x0028, 0x0010, 50)
                   .sequenceEnd()
                   .itemEnd()
                   .sequenceEnd()
                   .picture(1, 1, 8, {42})
                   .b,
               ds);
    // The outer sequence is listed with its undefined length. The nested sequence and its rows
    // value of 50 are skipped.
    EXPECT_EQ(linesOf(ds.listing).at(0), "0004: (0008,1140) unknown: 4294967295 ");
    // The first four characters are the offset, which is left out of the comparison.
    EXPECT_EQ(linesOf(ds.listing).at(1).substr(4), ": (0028,0010) rows: 2 1");
    EXPECT_EQ(ds.pixels, (std::vector<std::uint8_t>{42}));
}

TEST(DicomParser, DamagedFilesEndTheListingCleanly) {
    DicomStream deep;
    deep.str("DICM");
    // 5000 nested sequences, each with an open item, which the parser must stop at instead of
    // following all of them.
    for (int i = 0; i < 5000; ++i) deep.header(0x0008, 0x1140, kUndefined).item();
    struct Case {
        const char* name;
        DicomStream stream;
        std::string tail;
    };
    // Where a length is read but its value runs past the end, as with 100 bytes or with 0xFFFFFFF0
    // shown in decimal, the header line is listed with an empty value before the end note.
    const Case cases[] = {
        {"cut in a tag", DicomStream().str("DICM").raw({0x08, 0x00, 0x20}), "Unexpected end of file.\n"},
        {"cut in a length", DicomStream().str("DICM").tag(0x0008, 0x0020).raw({4, 0}), "Unexpected end of file.\n"},
        {"value past the end", DicomStream().str("DICM").header(0x0008, 0x0020, 100).str("abc"),
         "0004: (0008,0020) study date: 100 \nUnexpected end of file.\n"},
        {"huge length", DicomStream().str("DICM").header(0x0008, 0x0020, 0xFFFFFFF0).str("abc"),
         "0004: (0008,0020) study date: 4294967280 \nUnexpected end of file.\n"},
        {"size value missing", DicomStream().str("DICM").header(0x0028, 0x0010, 2),
         "0004: (0028,0010) rows: 2 \nUnexpected end of file.\n"},
        {"version cut", DicomStream().str("DICM").tag(0x0002, 0x0001).str("OB").u16(0).u32(2), "Unexpected end of file.\n"},
        {"VR cut", DicomStream().preamble().transferSyntax("1.2.840.10008.1.2.1").tag(0x0008, 0x0060).str("C"),
         "Unexpected end of file.\n"},
        {"no pixel element", DicomStream().str("DICM").el16(0x0028, 0x0010, 2).el16(0x0028, 0x0011, 2),
         "000E: (0028,0011) columns: 2 2\nUnexpected end of file.\n"},
        {"open sequence", DicomStream().str("DICM").header(0x0008, 0x1140, kUndefined).item().el(0x0008, 0x0020, "x"),
         "0004: (0008,1140) unknown: 4294967295 \nUnexpected end of file.\n"},
        {"item past the end", DicomStream().str("DICM").header(0x0008, 0x1140, kUndefined).item(1000),
         "0004: (0008,1140) unknown: 4294967295 \nUnexpected end of file.\n"},
        {"nesting too deep", deep, "0004: (0008,1140) unknown: 4294967295 \nUnexpected end of file.\n"},
    };
    for (const Case& c : cases) {
        TDicomDataSet ds;
        ds.rows = ds.columns = 2;  // a picture would be read if the loop ran into pixel data
        ParseDICOM(c.stream.b, ds);
        ASSERT_GE(ds.listing.size(), c.tail.size()) << c.name;
        EXPECT_EQ(ds.listing.substr(ds.listing.size() - c.tail.size()), c.tail) << c.name;
        // No case reaches the pixel data, so none of them has samples.
        EXPECT_EQ(ds.sampleBytes, 0) << c.name;
        EXPECT_TRUE(ds.pixels.empty()) << c.name;
    }
}

TEST(DicomParser, ShortPixelDataIsFilledWithZero) {
    TDicomDataSet ds;
    ParseDICOM(DicomStream().str("DICM").picture(2, 2, 16, {1, 2, 3, 4, 5}).b, ds);
    // 2 x 2 samples of 2 bytes need 8 bytes. The 5 given are padded with 3 zeros, and a note says
    // so.
    EXPECT_EQ(ds.pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(ds.sampleBytes, 2);
    EXPECT_NE(ds.listing.find("\nPixel data ends early: 5 of 8 bytes; the rest is shown black.\n"), std::string::npos);
}

TEST(DicomParser, RowsOrColumnsZeroGiveNoPicture) {
    for (auto [rows, columns] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{0, 0}}) {
        TDicomDataSet ds;
        ParseDICOM(DicomStream().str("DICM").picture(std::uint16_t(rows), std::uint16_t(columns), 8, {1, 2, 3, 4}).b, ds);
        EXPECT_EQ(ds.sampleBytes, 0);
        EXPECT_FALSE(ds.hasPicture());
        // The pixel element is still listed, with its length of 4.
        EXPECT_NE(ds.listing.find("pixel data\n: 4 \n"), std::string::npos);
    }
}

TEST(DicomParser, RefusesPicturesBeyondTheLimitBeforeReservingMemory) {
    DicomLimits limits;
    limits.maxPixels = 9999;
    TDicomDataSet ds;
    // A cut-short file keeps its black tail.
    EXPECT_NO_THROW(ParseDICOM(DicomStream().str("DICM").picture(99, 101, 8, {}).raw({7}).b, ds, limits));
    EXPECT_EQ(ds.pixels.size(), 9999u);
    try {
        // 100 x 100 = 10000 is one pixel over the limit, so the parse throws and names the size.
        ParseDICOM(DicomStream().str("DICM").picture(100, 100, 8, {}).b, ds, limits);
        ADD_FAILURE() << "no error";
    } catch (const ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("100 x 100"), std::string::npos) << e.what();
    }
    // The default limit refuses the largest size the elements can state.
    EXPECT_THROW(ParseDICOM(DicomStream().str("DICM").picture(65535, 65535, 16, {}).b, ds), ImageError);
}

TEST(DicomParser, HeaderWithoutSamplesMakesNoPicture) {
    // 16384 x 16384 x 16 bit declared and nothing after the header: no
    // half-gigabyte black picture.
    TDicomDataSet ds;
    // 16384 x 16384 x 2 bytes is 512 MiB. With no sample byte at all, no picture is made, unlike
    // the 99 x 101 case above, where one byte led to a padded picture.
    ParseDICOM(DicomStream().str("DICM").picture(16384, 16384, 16, {}).b, ds);
    EXPECT_FALSE(ds.hasPicture());
    EXPECT_TRUE(ds.pixels.empty());
    EXPECT_NE(ds.listing.find("No pixel data"), std::string::npos) << ds.listing;
}

TEST(DicomParser, ListingStopsAtItsCapButThePictureIsStillRead) {
    DicomLimits limits;
    // The listing is capped at 100 bytes.
    limits.maxListingBytes = 100;
    const std::string cutNote = "Listing cut here: the file's further elements are not listed.\n";
    struct Case {
        const char* name;
        DicomStream stream;
    };
    DicomStream many;
    many.str("DICM");
    for (int i = 0; i < 50; ++i) many.el(0x0008, 0x0020, "20240101");
    DicomStream huge;
    huge.str("DICM").el(0x0008, 0x0020, std::string(5000, 'a')).el(0x0008, 0x0020, "x");
    const Case cases[] = {{"many elements", many}, {"one huge value", huge}};
    for (const Case& c : cases) {
        DicomStream s = c.stream;
        s.picture(1, 2, 8, {3, 4});
        TDicomDataSet ds;
        ParseDICOM(s.b, ds, limits);
        EXPECT_EQ(ds.pixels, (std::vector<std::uint8_t>{3, 4})) << c.name;
        // The listing may pass the cap by up to 60 bytes, one further line, before the note.
        EXPECT_LE(ds.listing.size(), limits.maxListingBytes + 60 + cutNote.size()) << c.name;
        EXPECT_TRUE(ds.listing.ends_with(cutNote)) << c.name << "\n" << ds.listing;
        // The size elements come after the cut, so they are not listed, yet their values still
        // make the picture.
        EXPECT_EQ(ds.listing.find("rows"), std::string::npos) << c.name;
    }
}
