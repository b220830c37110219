// The row readers and writers must give what the whole-picture ones give,
// byte for byte, whatever the picture's format and the save settings.
#include "core/RowSourceTestSupport.h"
#include "imagefiles/Codec.h"

#include <gtest/gtest.h>

using namespace vtl;
using vtl::test::OneRowAtATime;
using namespace std::string_literals;

namespace {

// Fills rowBytesFor bytes of each row from a linear congruential step seeded with 7, so every run
// builds the same picture. The first byte is the top 8 bits of 1025555898, which is 61. For Pal8
// each byte is taken modulo 5 to stay inside the five-entry palette.
TImageBuffer sample(PixelFormat f, int w, int h) {
    TImageBuffer b(w, h, f);
    std::uint32_t s = 7;
    for (int y = 0; y < h; ++y)
        for (std::size_t i = 0; i < TImageBuffer::rowBytesFor(w, b.bitsPerPixel()); ++i) {
            s = s * 1664525u + 1013904223u;
            b.scanline(y)[i] = static_cast<std::uint8_t>(f == PixelFormat::Pal8 ? (s >> 24) % 5 : s >> 24);
        }
    if (f == PixelFormat::Pal8) b.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
    // The two resolutions differ, so a writer that swapped the axes would produce different bytes.
    b.dpiX = 300;
    b.dpiY = 150;
    return b;
}

// Five TIFF compressions with every other setting left at its default, then one set that changes
// JPEG quality and progression and PNG compression and interlacing. Each row writer is compared
// under all six.
std::vector<SaveParams> settings() {
    std::vector<SaveParams> all;
    for (TiffCompression c : {TiffCompression::None, TiffCompression::Lzw, TiffCompression::PackBits,
                              TiffCompression::Deflate, TiffCompression::G4}) {
        SaveParams p;
        p.tiffCompression = c;
        all.push_back(p);
    }
    SaveParams q;
    q.jpegQuality = 35;
    q.jpegProgressive = true;
    q.pngCompression = 9;
    q.pngInterlaced = true;
    all.push_back(q);
    return all;
}

}  // namespace

TEST(RowCodecs, RowWritersWriteThePictureWritersBytes) {
    const TImageBuffer pictures[] = {sample(PixelFormat::Rgb24, 37, 19), sample(PixelFormat::Bw1, 29, 7),
                                     sample(PixelFormat::Pal8, 13, 5), sample(PixelFormat::Gray8, 11, 3)};
    int writers = 0;
    for (const CodecEntry& codec : codecTable()) {
        // Only codecs with a row writer are compared. Each of their write extensions is tried with
        // every picture and every setting.
        if (!codec.writeRows) continue;
        ++writers;
        for (const std::string& ext : codec.writeExts)
            for (const TImageBuffer& picture : pictures)
                for (const SaveParams& params : settings()) {
                    SCOPED_TRACE(ext + " format " + std::to_string(static_cast<int>(picture.format())));
                    const Bytes whole = encodeToBytes(codec, picture, params, ext);
                    Bytes rows;
                    MemorySink sink(rows);
                    OneRowAtATime source(picture);
                    // The row writer pulls the picture from a source that hands out one row at a
                    // time.
                    codec.writeRows(source, params, ext, sink, {});
                    // The row writer's output must equal the bytes from encodeToBytes exactly.
                    EXPECT_TRUE(rows == whole);
                }
    }
    EXPECT_GE(writers, 4);  // PNM, JPEG, PNG and TIFF
}

TEST(RowCodecs, RowReadersGiveThePictureReadersPictures) {
    const TImageBuffer colour = sample(PixelFormat::Rgb24, 41, 23), bw = sample(PixelFormat::Bw1, 29, 9);
    std::vector<std::pair<std::string, Bytes>> files;
    for (const char* ext : {".ppm", ".pgm", ".pbm", ".jpg"})
        for (const TImageBuffer* p : {&colour, &bw}) files.emplace_back(ext, encodeToBytes(*codecForWrite(ext), *p, {}, ext));
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // Hand-written files reach cases the writers never produce. This one has a maximum of 1000, so
    // its samples must be rescaled.
    files.emplace_back(".ppm", text("P3\n2 2\n1000\n0 500 1000 1 2 3\n999 0 7 10 10 10\n"));
    files.emplace_back(".pgm", text("P5\n3 1\n65535\n\x01\x02\x80\x00\xff\xff"s));  // 16-bit samples
    // A plain P1 file with a comment line and a row of digits written without spaces.
    files.emplace_back(".pbm", text("P1\n# plain\n5 2\n1 0 1 0 1\n00110\n"));
    for (const auto& [ext, bytes] : files) {
        SCOPED_TRACE(ext + " of " + std::to_string(bytes.size()) + " bytes");
        const CodecEntry* codec = codecForRead(ext);
        ASSERT_TRUE(codec && codec->openRows);
        const TImageBuffer whole = codec->read(bytes, {});
        const std::unique_ptr<RowSource> rows = codec->openRows(bytes);
        // The buffer takes the row source's own width, height and format, so a mismatch with the
        // whole-picture reader shows in samePixels.
        TImageBuffer byRows(rows->width(), rows->height(), rows->format());
        for (std::int32_t y = 0; y < rows->height(); ++y) {
            const std::uint8_t* r = rows->row(y);
            // Copies layout().rowBytes() bytes of each row.
            std::copy(r, r + rows->layout().rowBytes(), byRows.scanline(y));
        }
        byRows.dpiX = rows->layout().dpiX;
        byRows.dpiY = rows->layout().dpiY;
        EXPECT_TRUE(byRows.samePixels(whole));
        // Resolution is compared apart from the pixels.
        EXPECT_EQ(byRows.dpiX, whole.dpiX);
    }
}
