/*
 * Turns a frame's stored samples into the 24-bit picture the document shows, and into the status
 * and pointer texts. renderStoredInto picks one lookup table of 65536 levels (colour bypasses it):
 * windowTable through windowLevel when a window is set, a pass-through for 8-bit samples, or the
 * stretch between modalityRange's ends. paintGrey then maps every sample through that table,
 * splitting large frames over two threads. Signed samples index the table by value + 32768, and
 * tableIndex and paintRows must flip the same bit for writes and reads to meet.
 */
#include "dicom/DicomWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

namespace vtl {
namespace {

// Flipping the top bit maps signed -32768..32767 onto 0..65535: -1 (0xFFFF) becomes 0x7FFF = 32767
// = -1 + 32768.
inline std::size_t tableIndex(const StoredSamples& s, std::uint16_t v) {
    return s.isSigned ? static_cast<std::size_t>(static_cast<std::uint16_t>(v ^ 0x8000u)) : v;
}

// The inverse of tableIndex: signed index 0 is -32768.
inline std::int32_t valueAt(const StoredSamples& s, std::size_t index) {
    return s.isSigned ? static_cast<std::int32_t>(index) - 32768 : static_cast<std::int32_t>(index);
}

// Whole values print with no decimals (40 gives "40"), others with two (12.5 gives "12.50"); whole
// values of 1e9 or more also take the "%.2f" form.
std::string number(double v) {
    char buf[32];
    if (v == std::floor(v) && std::fabs(v) < 1e9) std::snprintf(buf, sizeof buf, "%.0f", v);
    else std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Writes grey levels through `table` into rows [y0, y1) of the 24-bit
// picture. Each level goes out as one 32-bit store of grey, grey, grey and a
// byte the next pixel overwrites; the last pixel of a row is written bytewise
// so no store runs past the row.
template <bool Signed>
void paintRows(const StoredSamples& s, const std::uint8_t* table, TImageBuffer& out, std::int32_t y0, std::int32_t y1) {
    const std::uint16_t* src = s.samples.data() + static_cast<std::size_t>(s.frame) * s.frameSize();
    const std::size_t w = static_cast<std::size_t>(s.width);
    for (std::int32_t y = y0; y < y1; ++y) {
        const std::uint16_t* row = src + static_cast<std::size_t>(y) * w;
        std::uint8_t* dst = out.scanline(y);
        auto level = [&](std::size_t x) {
            // The same bit flip as tableIndex, so a sample reads the entry windowTable wrote for
            // its value.
            const std::uint16_t v = Signed ? static_cast<std::uint16_t>(row[x] ^ 0x8000u) : row[x];
            return table[v];
        };
        std::size_t x = 0;
        for (; x + 1 < w; ++x) {
            // Multiplying by 0x010101 copies the level into the three low bytes of g.
            const std::uint32_t g = level(x) * 0x010101u;
            std::memcpy(dst + 3 * x, &g, 4);
        }
        if (x < w) {
            const std::uint8_t g = level(x);
            dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = g;
        }
    }
}

void paintGrey(const StoredSamples& s, const std::uint8_t* table, TImageBuffer& out) {
    auto paint = [&](std::int32_t y0, std::int32_t y1) {
        if (s.isSigned) paintRows<true>(s, table, out, y0, y1);
        else paintRows<false>(s, table, out, y0, y1);
    };
    // Large pictures are painted in two halves at once, so that a drag over
    // a 4096 x 4096 slice keeps up with the pointer.
    constexpr std::size_t kSplitPixels = std::size_t{1} << 20;
    const std::size_t pixels = static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height);
    // Small frames, single-row frames and single-core hosts are painted on this thread; 1024 x
    // 1024 is exactly 2^20 pixels and is split.
    if (pixels < kSplitPixels || s.height < 2 || std::thread::hardware_concurrency() < 2) {
        paint(0, s.height);
        return;
    }
    // The halves are disjoint: with height 5 the other thread paints rows 2 to 4 and this one rows
    // 0 and 1.
    const std::int32_t mid = s.height / 2;
    std::thread other;
    try {
        other = std::thread(paint, mid, s.height);
    } catch (const std::system_error&) {
        paint(0, s.height);  // no thread to be had: all on this one
        return;
    }
    paint(0, mid);
    other.join();
}

}  // namespace

// Example: centre 40, width 80 gives lo 0 and hi 79; x = 40 yields (0.5 / 79 + 0.5) x 255 = 129.1,
// plus 0.5, truncated to 129.
std::uint8_t windowLevel(double x, double center, double width) {
    if (width < 1) width = 1;
    const double lo = center - 0.5 - (width - 1) / 2;
    const double hi = center - 0.5 + (width - 1) / 2;
    if (x <= lo) return 0;
    if (x > hi) return 255;
    // Keeps the next line from dividing by width - 1 = 0.
    if (width <= 1) return 255;
    const double y = ((x - (center - 0.5)) / (width - 1) + 0.5) * 255.0;
    return static_cast<std::uint8_t>(std::clamp(y + 0.5, 0.0, 255.0));
}

void windowTable(const StoredSamples& s, double center, double width, std::array<std::uint8_t, 65536>& table) {
    // Only the values the bits stored can hold; the rest of the table stays
    // unused (samples are masked and sign-extended when read).
    const std::int32_t lo = s.isSigned ? -(1 << (s.bitsStored - 1)) : 0;
    // Example: 12 bits stored gives 0..4095 unsigned, -2048..2047 signed.
    const std::int32_t hi = s.isSigned ? (1 << (s.bitsStored - 1)) - 1 : (1 << s.bitsStored) - 1;
    for (std::int32_t v = lo; v <= hi; ++v) {
        std::uint8_t g = windowLevel(s.modality(v), center, width);
        if (s.monochrome1) g = static_cast<std::uint8_t>(255 - g);
        table[tableIndex(s, static_cast<std::uint16_t>(v))] = g;
    }
}

std::pair<double, double> modalityRange(const StoredSamples& s) {
    const std::uint16_t* src = s.samples.data() + static_cast<std::size_t>(s.frame) * s.frameSize();
    const std::size_t n = s.frameSize();
    if (n == 0) return {0, 0};
    // For unsigned samples this start is replaced by l and h below; the signed loop reads each
    // sample as int16 and starts at index 0.
    std::int32_t lo = s.value(0, 0, 0), hi = lo;
    if (s.isSigned) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t v = static_cast<std::int16_t>(src[i]);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    } else {
        std::uint16_t l = src[0], h = src[0];
        for (std::size_t i = 0; i < n; ++i) {
            l = std::min(l, src[i]);
            h = std::max(h, src[i]);
        }
        lo = l, hi = h;
    }
    // Mapping both ends and reordering keeps the pair ordered even when modality reverses the
    // order of stored values.
    const double a = s.modality(lo), b = s.modality(hi);
    return {std::min(a, b), std::max(a, b)};
}

void renderStoredInto(const StoredSamples& s, TImageBuffer& out) {
    // Reallocates only when size or format change, so repeated drags reuse one buffer.
    if (out.width() != s.width || out.height() != s.height || out.format() != PixelFormat::Rgb24)
        out.allocate(s.width, s.height, PixelFormat::Rgb24);
    if (s.samples.empty()) return;
    if (s.channels == 3) {
        const std::uint16_t* src = s.samples.data() + static_cast<std::size_t>(s.frame) * s.frameSize();
        // Colour samples keep their top 8 stored bits: 12 bits stored shifts by 4, so 4095 becomes
        // 255.
        const int shift = s.bitsStored > 8 ? s.bitsStored - 8 : 0;
        for (std::int32_t y = 0; y < s.height; ++y) {
            const std::uint16_t* row = src + static_cast<std::size_t>(y) * s.width * 3;
            std::uint8_t* dst = out.scanline(y);
            // The picture keeps blue, green, red.
            for (std::size_t x = 0; x < static_cast<std::size_t>(s.width); ++x) {
                dst[3 * x] = static_cast<std::uint8_t>(row[3 * x + 2] >> shift);
                dst[3 * x + 1] = static_cast<std::uint8_t>(row[3 * x + 1] >> shift);
                dst[3 * x + 2] = static_cast<std::uint8_t>(row[3 * x] >> shift);
            }
        }
        return;
    }
    // One table per thread, reused by every call so a drag allocates nothing; each branch below
    // writes the entries its samples can index.
    static thread_local std::array<std::uint8_t, 65536> table;
    if (s.windowed) {
        windowTable(s, s.windowCenter, s.windowWidth, table);
    } else if (s.bitsAllocated == 8) {
        // 8-bit samples reach the picture unchanged, as they always did.
        for (std::uint32_t v = 0; v < 65536; ++v) {
            const std::int32_t value = valueAt(s, v);
            // Signed 8-bit -128..127 lands on 0..255; unsigned indices above 255 clamp to white.
            std::uint8_t g = static_cast<std::uint8_t>(std::clamp(s.isSigned ? value + 128 : value, 0, 255));
            if (s.monochrome1) g = static_cast<std::uint8_t>(255 - g);
            table[v] = g;
        }
    } else {
        // Scale16To8's stretch: trunc((m - min) x 255 / (max - min)); all equal: 0.
        const auto [lo, hi] = modalityRange(s);
        const std::int32_t vlo = s.isSigned ? -(1 << (s.bitsStored - 1)) : 0;
        const std::int32_t vhi = s.isSigned ? (1 << (s.bitsStored - 1)) - 1 : (1 << s.bitsStored) - 1;
        for (std::int32_t v = vlo; v <= vhi; ++v) {
            const double m = s.modality(v);
            std::uint8_t g = 0;
            // Example: range 0..1000 and m = 500 gives 127.5, truncated to 127.
            if (hi > lo) g = static_cast<std::uint8_t>(std::clamp((m - lo) * 255.0 / (hi - lo), 0.0, 255.0));
            if (s.monochrome1) g = static_cast<std::uint8_t>(255 - g);
            table[tableIndex(s, static_cast<std::uint16_t>(v))] = g;
        }
    }
    paintGrey(s, table.data(), out);
}

TImageBuffer renderStored(const StoredSamples& s) {
    TImageBuffer out;
    renderStoredInto(s, out);
    return out;
}

// Built once on first call and shared by every later caller.
const std::vector<WindowPreset>& ctWindowPresets() {
    static const std::vector<WindowPreset> presets = {
        {"Brain", 40, 80}, {"Lung", -600, 1500}, {"Bone", 400, 1800}, {"Abdomen", 50, 400}, {"Mediastinum", 50, 350},
    };
    return presets;
}

std::string windowText(const StoredSamples& s) {
    const std::string unit = s.unit.empty() ? std::string() : " " + s.unit;
    if (!s.windowed) {
        const auto [lo, hi] = modalityRange(s);
        // Without a window the text gives the range the stretch used, for example "Full range
        // -1024 to 3071 HU".
        return "Full range " + number(lo) + " to " + number(hi) + unit;
    }
    return "Window C " + number(s.windowCenter) + " W " + number(s.windowWidth) + unit;
}

std::string sampleReadout(const StoredSamples& s, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height || s.samples.empty()) return {};
    std::string out = "x " + std::to_string(x) + ", y " + std::to_string(y) + ": ";
    if (s.channels == 3) {
        out += "R " + std::to_string(s.value(x, y, 0)) + ", G " + std::to_string(s.value(x, y, 1)) + ", B " +
               std::to_string(s.value(x, y, 2));
    } else {
        const std::int32_t v = s.value(x, y);
        out += "stored " + std::to_string(v);
        // The rescaled value is added only when it can differ from the stored one or carries a
        // unit.
        if (s.slope != 1 || s.intercept != 0 || !s.unit.empty())
            out += ", value " + number(s.modality(v)) + (s.unit.empty() ? std::string() : " " + s.unit);
    }
    if (s.rowSpacing > 0 && s.columnSpacing > 0) {
        char buf[64];
        // Positions are taken at the pixel centre, columns by column spacing and rows by row
        // spacing: x = 24 at 0.5 mm gives 12.25 mm.
        std::snprintf(buf, sizeof buf, " (%.2f mm, %.2f mm)", (x + 0.5) * s.columnSpacing, (y + 0.5) * s.rowSpacing);
        out += buf;
    }
    return out;
}

}  // namespace vtl
