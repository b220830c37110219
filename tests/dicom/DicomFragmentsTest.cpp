// The items of encapsulated pixel data and the frames made of them, and the
// direct JPEG lossless route that spares loading GDCM.
#include "DamagedFixture.h"
#include "dicom/DicomFragments.h"
#include "dicom/DicomJpegLossless.h"
#include "dicom/DicomPixels.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace vtl;

namespace {

// Builds encapsulated pixel data byte by byte. Each item is a tag word and a 32-bit length, both
// written low byte first, followed by the value.
struct Items {
    std::vector<std::uint8_t> b;
    Items& item(std::vector<std::uint8_t> value, std::uint32_t tag = 0xE000FFFEu) {
        // Written low byte first, 0xE000FFFE puts the group FFFE before the element E000.
        for (std::uint32_t v : {tag, static_cast<std::uint32_t>(value.size())})
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        b.insert(b.end(), value.begin(), value.end());
        return *this;
    }
    // The offset table is an item whose value is the 32-bit offsets. An empty list gives a table
    // of length 0.
    Items& table(std::vector<std::uint32_t> offsets) {
        std::vector<std::uint8_t> v;
        for (std::uint32_t o : offsets)
            for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(o >> (8 * i)));
        return item(v);
    }
    // The delimiter that closes the items, with no value.
    Items& end() { return item({}, 0xE0DDFFFEu); }
};

using Frames = std::vector<std::vector<std::uint8_t>>;

}  // namespace

TEST(DicomFragments, FramesFromFragmentsAndTheOffsetTable) {
    struct Case {
        const char* what;
        Items items;
        int frames;
        bool ok;
        Frames want;
    } cases[] = {
        {"one frame joins every fragment", Items().table({}).item({1, 2}).item({3, 4}).end(), 1, true, {{1, 2, 3, 4}}},
        {"one fragment per frame", Items().table({}).item({1, 2}).item({3, 4}).end(), 2, true, {{1, 2}, {3, 4}}},
        // Items are 8 bytes of header plus the value: the third begins at 20.
        {"the table splits", Items().table({0, 20}).item({1, 2}).item({3, 4}).item({5, 6}).end(), 2, true,
         {{1, 2, 3, 4}, {5, 6}}},
        {"no table, fragments and frames differ", Items().table({}).item({1, 2}).item({3, 4}).item({5, 6}).end(), 2,
         false, {}},
        {"an offset that names no item", Items().table({0, 7}).item({1, 2}).item({3, 4}).item({5, 6}).end(), 2,
         false, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        DicomFragments f;
        std::string why;
        // Parsing starts at offset 0 of the built bytes, and every case's items are well formed.
        ASSERT_TRUE(readDicomFragments(c.items.b, 0, f, why)) << why;
        Frames got;
        // With three fragments for two frames and no table, the split cannot be decided and fails.
        // A table offset of 7 falls inside the first fragment's 10 bytes, so it names no item.
        EXPECT_EQ(splitDicomFrames(f, c.frames, got), c.ok);
        if (c.ok) {
            EXPECT_EQ(got, c.want);
        }
    }
}

TEST(DicomFragments, ItemsCutShortOrForeignAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"a fragment longer than the file", [] {
             // Dropping two bytes leaves the last fragment's stated length of 4 running past the
             // end.
             Items i = Items().table({}).item({1, 2, 3, 4});
             i.b.resize(i.b.size() - 2);
             return i.b;
         }()},
        {"no delimiter", Items().table({}).item({1, 2}).b},
        {"no fragment", Items().table({}).end().b},
        {"an element instead of an item", Items().table({}).item({1, 2}, 0x00100008u).end().b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DicomFragments f;
        std::string why;
        EXPECT_FALSE(readDicomFragments(c.bytes, 0, f, why));
        // Each refusal explains itself through why.
        EXPECT_FALSE(why.empty());
    }
}

TEST(DicomJpegLossless, DecodesTheFixtureWithoutLoadingGdcm) {
    // Only telling in a process of its own (ctest runs each test so).
    if (::dlopen("libgdcmDICT.so.3.0", RTLD_NOW | RTLD_NOLOAD)) GTEST_SKIP() << "GDCM was loaded by an earlier test";
    const std::vector<std::uint8_t> file = test::fixtureBytes("ct16_jpeg_sv1.dcm");
    DicomPixelInfo info;
    std::string why;
    ASSERT_TRUE(readDicomPixelInfo(file, info, why)) << why;
    DecodedPixels out;
    ASSERT_EQ(decodeJpegLossless(file, info, DicomLimits{}, out, why), DirectDecode::Done) << why;
    EXPECT_EQ(out.columns, 64);
    // 64 x 64 samples of 2 bytes each.
    EXPECT_EQ(out.bytes.size(), 64u * 64u * 2u);
    // Decoding the JPEG lossless fixture did not bring the GDCM library into the process.
    EXPECT_EQ(::dlopen("libgdcmDICT.so.3.0", RTLD_NOW | RTLD_NOLOAD), nullptr);
}
