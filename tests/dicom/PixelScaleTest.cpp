/*
 * Tests Scale16To8, which stretches 16-bit samples from their own minimum and maximum onto 0..255,
 * sets sampleBytes to 1 and appends the range and a scaling note to the listing. It also tests
 * SwapBytes16, which swaps each sample's bytes and notes this before the range. Some data sets are
 * built by hand; others are parsed by ParseDICOM from DicomStream bytes.
 */
#include "dicom/DicomParser.h"
#include "DicomStream.h"
#include "dicom/PixelScale.h"

#include <gtest/gtest.h>

using namespace vtl;

namespace {

// Stores each sample low byte first, the order Scale16To8 reads when nothing is swapped.
TDicomDataSet sixteenBit(std::initializer_list<std::uint16_t> samples) {
    TDicomDataSet ds;
    ds.rows = 1;
    ds.columns = std::int32_t(samples.size());
    ds.bytesPerPixel = 2;
    ds.sampleBytes = 2;
    for (std::uint16_t s : samples) {
        ds.pixels.push_back(std::uint8_t(s));
        ds.pixels.push_back(std::uint8_t(s >> 8));
    }
    return ds;
}

}  // namespace

TEST(Scale16To8, StretchesTheSamplesOwnRangeOntoTheLevels) {
    struct Case {
        std::initializer_list<std::uint16_t> in;
        std::vector<std::uint8_t> out;
        const char* range;
    };
    // Levels are truncated, not rounded: 1000 over 0..4095 gives 1000 * 255 / 4095 = 62.27, so 62,
    // and 2048 gives 127.5, so 127.
    const Case cases[] = {
        {{0, 1000, 2048, 4094, 4095}, {0, 62, 127, 254, 255}, "min= 0, max= 4095"},
        {{100, 101, 101, 100}, {0, 255, 255, 0}, "min= 100, max= 101"},
        // The whole 16-bit value counts: FFFFH is 65535, not -1.
        {{0, 0xFFFF, 0x8000}, {0, 255, 127}, "min= 0, max= 65535"},
        {{0x8000, 0x7FFF}, {255, 0}, "min= 32767, max= 32768"},
        // All equal: no range to stretch, every pixel 0.
        {{7, 7, 7}, {0, 0, 0}, "min= 7, max= 7"},
        {{300}, {0}, "min= 300, max= 300"},
        // Longer rows: the extremes in different positions of the scan and in its tail.
        {{500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 100, 500, 500, 500, 500, 900},
         {127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 0, 127, 127, 127, 127, 255},
         "min= 100, max= 900"},
        {{9, 9, 9, 9, 9, 9, 9, 20, 3, 9, 9, 9, 9, 9, 9, 9},
         {90, 90, 90, 90, 90, 90, 90, 255, 0, 90, 90, 90, 90, 90, 90, 90},
         "min= 3, max= 20"},
    };
    for (const Case& c : cases) {
        TDicomDataSet ds = sixteenBit(c.in);
        Scale16To8(ds);
        EXPECT_EQ(ds.pixels, c.out) << c.range;
        EXPECT_EQ(ds.sampleBytes, 1);
        EXPECT_EQ(ds.bytesPerPixel, 2) << "the reader's setting carries over unchanged";
        EXPECT_EQ(ds.listing, std::string("\nPixel value range: ") + c.range +
                                  "\n\n\nScaled 16-bit data to 8-bit data.\n\n");
        EXPECT_TRUE(ds.hasPicture());
    }
}

TEST(Scale16To8, LeavesEightBitSamplesAndTheListingAlone) {
    TDicomDataSet ds;
    // The stream holds only the DICM mark before its elements, with no 128-byte preamble.
    ParseDICOM(DicomStream().str("DICM").picture(1, 3, 8, {0, 128, 255}).b, ds);
    const std::string listing = ds.listing;
    SwapBytes16(ds);
    Scale16To8(ds);
    EXPECT_EQ(ds.pixels, (std::vector<std::uint8_t>{0, 128, 255}));
    EXPECT_EQ(ds.listing, listing);
    EXPECT_TRUE(ds.hasPicture());
}

TEST(Scale16To8, AFileWithoutPixelsGetsNoScalingLines) {
    TDicomDataSet ds;
    ds.bytesPerPixel = 2;  // left by an earlier file
    // The 12-bit picture declares rows and columns but has a zero-length pixel element, so no
    // lines may be added even with bytesPerPixel still 2.
    ParseDICOM(DicomStream().str("DICM").picture(2, 2, 12, {}).b, ds);
    const std::string listing = ds.listing;
    Scale16To8(ds);
    EXPECT_EQ(ds.listing, listing);
    EXPECT_FALSE(ds.hasPicture());
}

TEST(SwapBytes16, SwapsEachSampleAndNotesItBeforeTheRange) {
    for (bool flip : {false, true}) {
        TDicomDataSet ds;
        // Read low byte first, 12H 34H is 3412H = 13330; swapped, it is 1234H = 4660. With the
        // second sample 0 as the minimum, the levels are 255 and 0 either way.
        ParseDICOM(DicomStream().str("DICM").picture(1, 2, 16, {0x12, 0x34, 0x00, 0x00}).b, ds);
        const std::string parsed = ds.listing;
        if (flip) SwapBytes16(ds);
        Scale16To8(ds);
        // Only lines appended after parsing are compared, so the parser's own listing stays out of
        // the expectation.
        const std::string tail = ds.listing.substr(parsed.size());
        EXPECT_EQ(tail, std::string(flip ? "\nFlipped 16-bit data.\n" : "") + "\nPixel value range: min= 0, max= " +
                            (flip ? "4660" : "13330") + "\n\n\nScaled 16-bit data to 8-bit data.\n\n");
        EXPECT_EQ(ds.pixels, (std::vector<std::uint8_t>{255, 0}));
    }
}
