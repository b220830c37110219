#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ImageBuffer.h"

namespace vtl {

// One frame as sane_get_parameters describes it, in our own terms so that the
// conversion can be tested without a device.
struct SaneFrame {
    enum class Kind { Gray, Rgb, Red, Green, Blue };
    Kind kind = Kind::Gray;
    bool lastFrame = true;
    std::int64_t bytesPerLine = 0;
    std::int64_t pixelsPerLine = 0;
    std::int64_t lines = 0;  // -1: unknown until the device stops sending
    int depth = 8;

    int channels() const { return kind == Kind::Rgb ? 3 : 1; }
    // Line art stays 1-bit; everything else becomes 24-bit.
    PixelFormat target() const { return kind == Kind::Gray && depth == 1 ? PixelFormat::Bw1 : PixelFormat::Rgb24; }
    // Empty when the frame can be received; else why not.
    std::string check() const;
};

// Converts one received row of `f` into row `dst` of a picture of format
// f.target(), `width` pixels wide. SANE's line art has 1 for black, ours 1 for
// white: those bits are inverted. A single-colour pass writes its channel
// only.
void convertSaneRow(const SaneFrame& f, const std::uint8_t* src, std::uint8_t* dst, std::int32_t width);

}  // namespace vtl
