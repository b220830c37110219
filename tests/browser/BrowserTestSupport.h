#pragma once
// Pictures and folders for the browser's tests.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/ImageBuffer.h"
#include "imagefiles/Codec.h"
#include "imagefiles/ImageIO.h"
#include "imagefiles/JpegCodec.h"

namespace vtl::test {

// A fresh, empty folder under the test scratch area.
inline std::filesystem::path freshFolder(const std::string& name) {
    const auto dir = std::filesystem::path(VTL_TEST_TMP) / "browser" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A smooth colour ramp: JPEG keeps it well enough to check its colours.
inline TImageBuffer rampPicture(std::int32_t w, std::int32_t h) {
    TImageBuffer img(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint8_t* p = img.scanline(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
            p[2] = 128;
        }
    return img;
}

inline Bytes jpegBytes(std::int32_t w, std::int32_t h) {
    Bytes out;
    MemorySink sink(out);
    writeJpeg(rampPicture(w, h), SaveParams{}, ".jpg", sink, {});
    return out;
}

inline void writeBytes(const std::filesystem::path& path, const Bytes& b) { writeFileAtomically(path.string(), b); }

inline void writePicture(const std::filesystem::path& path, const TImageBuffer& img) {
    TImageIO io;
    if (!io.SaveToFile(path.string(), img)) throw std::runtime_error("no writer for " + path.string());
}

}  // namespace vtl::test
