// A 4096 x 4096 16-bit file through the whole reader, as a DICOM open does it
// (goal: under 0.3 s). Steps are also timed alone to show where the time goes.
#include "core/Document.h"
#include "dicom/DicomDocument.h"
#include "dicom/DicomParser.h"
#include "dicom/DicomReader.h"
#include "dicom/GreyPicture.h"
#include "dicom/PixelScale.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Side of the square test picture, used for rows, columns and the pixel byte count: 4096 * 4096 *
// 2 = 33,554,432 bytes, computed after widening so it does not overflow 16 bits.
constexpr std::uint16_t kSide = 4096;

// The file is built in memory as 128 zero bytes, the magic "DICM", four image attributes and one
// pixel data element, with every number written little-endian.
std::vector<std::uint8_t> makeFile() {
    std::vector<std::uint8_t> b;
    // Room for the whole file up front, so the 32 MiB pixel loop never reallocates; 256 covers the
    // 180 header bytes (128 + 4 + 4 * 10 + 8).
    b.reserve(256 + std::size_t(kSide) * kSide * 2);
    b.resize(128, 0);
    // Low byte first, so 0x1234 is stored as 0x34, 0x12.
    auto put16 = [&](std::uint16_t v) {
        b.push_back(std::uint8_t(v));
        b.push_back(std::uint8_t(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(std::uint16_t(v));
        put16(std::uint16_t(v >> 16));
    };
    // Each element is 10 bytes: group, element, a 32-bit length of 2, then the 16-bit value.
    auto element16 = [&](std::uint16_t g, std::uint16_t e, std::uint16_t v) {
        put16(g), put16(e), put32(2), put16(v);
    };
    for (char c : {'D', 'I', 'C', 'M'}) b.push_back(std::uint8_t(c));
    // Rows, columns, bits allocated (16) and bits stored (12), in the (0028,xxxx) image group.
    element16(0x0028, 0x0010, kSide);
    element16(0x0028, 0x0011, kSide);
    element16(0x0028, 0x0100, 16);
    element16(0x0028, 0x0101, 12);
    // The pixel data header (7FE0,0010) with its byte length; the samples after it are masked to
    // 12 bits, e.g. x = 1, y = 2 gives 3 + 10 + 3 = 16.
    put16(0x7FE0), put16(0x0010), put32(std::uint32_t(kSide) * kSide * 2);
    // A 12-bit ramp with some texture, like a CT slice's range.
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x) put16(std::uint16_t((x * 3 + y * 5 + (x ^ y)) & 0x0FFF));
    return b;
}

// Owns a scratch folder under the system temp directory; the constructor writes the input file
// once, and the destructor deletes the folder and everything written into it.
struct Fixture {
    std::string dir;
    std::string input;
    Fixture() {
        dir = (std::filesystem::temp_directory_path() / "vistranel-bench-dicom").string();
        std::filesystem::create_directories(dir);
        input = dir + "/big.dicom";
        const auto b = makeFile();
        // The unnamed stream is flushed and closed at the end of this statement, so the file is
        // complete before any benchmark reads it.
        std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

// A function-local static: the 32 MiB file is made on the first benchmark that asks for it, and
// the folder is removed at program exit.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// The whole open: convert, then write the scratch files. The data set is reused across rounds, as
// one reader window reuses its own.
void BM_OpenLargeDicomFile(benchmark::State& state) {
    Fixture& f = fixture();
    vtl::TDicomDataSet ds;
    for (auto _ : state) {
        vtl::convertDicomFile(f.input, ds, false);
        benchmark::DoNotOptimize(vtl::writeDicomScratchFiles(ds, vtl::dicomScratchDir(f.dir)));
    }
}
// Wall-clock time, because the work includes file reads and writes that CPU time would not count.
BENCHMARK(BM_OpenLargeDicomFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseOnly(benchmark::State& state) {
    const auto file = vtl::readDicomFile(fixture().input);
    vtl::TDicomDataSet ds;
    for (auto _ : state) vtl::ParseDICOM(file, ds);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each round scales a fresh copy of the parsed set, copied with timing paused, so only the scaling
// is measured and no round starts from an earlier round's output.
void BM_ScaleOnly(benchmark::State& state) {
    const auto file = vtl::readDicomFile(fixture().input);
    vtl::TDicomDataSet parsed;
    vtl::ParseDICOM(file, parsed);
    for (auto _ : state) {
        state.PauseTiming();
        vtl::TDicomDataSet ds = parsed;
        state.ResumeTiming();
        vtl::Scale16To8(ds);
    }
}
BENCHMARK(BM_ScaleOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadFileOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vtl::readDicomFile(fixture().input));
}
BENCHMARK(BM_ReadFileOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Converted once before the loop so only the writing is timed; the files go straight into the
// fixture folder.
void BM_ScratchFilesOnly(benchmark::State& state) {
    vtl::TDicomDataSet ds;
    vtl::convertDicomFile(fixture().input, ds, false);
    for (auto _ : state) benchmark::DoNotOptimize(vtl::writeDicomScratchFiles(ds, fixture().dir));
}
BENCHMARK(BM_ScratchFilesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// A new window over 4096 x 4096 signed 16-bit samples, as one step
// of a window/level drag (goal: under 30 ms).
void BM_Rewindow(benchmark::State& state) {
    vtl::Document doc;
    auto s = std::make_shared<vtl::StoredSamples>();
    s->width = s->height = kSide;
    s->frames = 1;
    s->bitsStored = 16;
    s->isSigned = true;
    s->slope = 1;
    // With slope 1 and intercept -1024, a stored value v maps to v - 1024.
    s->intercept = -1024;
    s->samples.resize(std::size_t(kSide) * kSide);
    for (std::size_t i = 0; i < s->samples.size(); ++i)
        s->samples[i] = static_cast<std::uint16_t>((i * 2654435761u) >> 20);
    doc.stored = s;
    std::string why;
    vtl::applyDicomWindow(doc, 40, 400, why);  // the picture exists before the drag
    double c = 40;
    for (auto _ : state) {
        // The centre moves by 1 each round, so every call applies a window different from the last
        // one, while the width stays 400.
        c += 1;
        vtl::applyDicomWindow(doc, c, 400, why);
        benchmark::DoNotOptimize(doc.image().scanline(0));
    }
}
BENCHMARK(BM_Rewindow)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
