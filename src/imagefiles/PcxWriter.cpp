#include <cmath>
#include <vector>

#include "imagefiles/OwnCodecs.h"

namespace vtl {
namespace {

constexpr const char* kFormat = "PCX";
constexpr int kMaxPcxDimension = 65536;  // the header stores the last pixel's 16-bit coordinate
// Bytes per line per plane: a 16-bit field holding an even count.
constexpr std::size_t kMaxPcxLineBytes = 65534;

void encodeLine(const std::uint8_t* p, std::size_t n, bool rle, Bytes& out) {
    if (!rle) {
        out.insert(out.end(), p, p + n);
        return;
    }
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 63 && p[i + run] == p[i]) ++run;
        // A lone byte with both high bits set would read as a count: code it as a run of one.
        if (run > 1 || (p[i] & 0xC0) == 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
        out.push_back(p[i]);
        i += run;
    }
}

unsigned dpiField(double dpi) { return dpi > 0 && dpi < 65535 ? static_cast<unsigned>(std::lround(dpi)) : 0; }

}  // namespace

// 1-bit pictures as one 1-bit plane, everything else as three 8-bit planes.
void writePcx(const TImageBuffer& image, const SaveParams& params, const std::string&, ByteSink& sink,
              const ProgressFn& progress) {
    Bytes& out = sink.bytes();
    if (image.empty()) own::fail(kFormat, "cannot write an empty picture");
    const int w = image.width(), h = image.height();
    if (w > kMaxPcxDimension || h > kMaxPcxDimension)
        own::fail(kFormat, "picture too large for PCX (at most 65536 x 65536 pixels)");
    const bool bw = image.format() == PixelFormat::Bw1;
    const bool rle = params.pcxCompression == RleCompression::Rle;
    std::size_t bpl = bw ? (static_cast<std::size_t>(w) + 7) / 8 : static_cast<std::size_t>(w);
    bpl += bpl & 1;  // lines are a whole number of 16-bit words
    if (bpl > kMaxPcxLineBytes) own::fail(kFormat, "picture too wide for PCX (colour pictures: at most 65534 pixels)");
    const std::size_t start = out.size();
    out.resize(start + 128, 0);
    std::uint8_t* hd = out.data() + start;
    auto put16 = [&](std::size_t o, unsigned v) {
        hd[o] = static_cast<std::uint8_t>(v);
        hd[o + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    hd[0] = 0x0A;
    hd[1] = 5;
    hd[2] = rle ? 1 : 0;
    hd[3] = bw ? 1 : 8;
    put16(8, static_cast<unsigned>(w - 1));
    put16(10, static_cast<unsigned>(h - 1));
    put16(12, dpiField(image.dpiX));
    put16(14, dpiField(image.dpiY));
    if (bw) std::fill(hd + 19, hd + 22, 0xFF);  // palette: 0 black, 1 white
    hd[65] = bw ? 1 : 3;
    put16(66, static_cast<unsigned>(bpl));
    put16(68, 1);
    std::vector<std::uint8_t> line(bpl, 0), bgr(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        if (bw) {
            std::copy_n(image.scanline(y), (static_cast<std::size_t>(w) + 7) / 8, line.begin());
            encodeLine(line.data(), bpl, rle, out);
        } else {
            rowToBgr(image, y, bgr.data());
            for (int plane = 2; plane >= 0; --plane) {  // red, green, blue planes
                for (int x = 0; x < w; ++x) line[static_cast<std::size_t>(x)] = bgr[3 * static_cast<std::size_t>(x) + static_cast<std::size_t>(plane)];
                encodeLine(line.data(), bpl, rle, out);
            }
        }
        own::rowProgress(progress, y, h);
        sink.flush();
    }
}

}  // namespace vtl
