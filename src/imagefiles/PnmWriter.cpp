/*
 * Writes a row source as a binary PBM, PGM or PPM file into the sink's byte buffer, converting
 * each row on the way. The header goes first. Each row is then fetched, converted through rowToBgr
 * unless it is a 1-bit picture going to a bitmap, and appended, and the sink is flushed after
 * every row. writePnm wraps a whole picture in PictureRows and takes the same path.
 */
#include <string>
#include <vector>

#include "core/Color.h"
#include "imagefiles/OwnCodecs.h"

namespace vtl {

// The extension names the kind: .pbm bitmap (pictures thresholded at grey
// 128), .pgm grey map, .ppm pixmap; .pxm follows the picture (1-bit as a
// bitmap, anything else as a pixmap). All are written binary with maxval 255.
void writePnmRows(RowSource& rows, const SaveParams&, const std::string& extension, ByteSink& sink,
                  const ProgressFn& progress) {
    Bytes& out = sink.bytes();
    const RowLayout& layout = rows.layout();
    if (layout.width <= 0 || layout.height <= 0) own::fail("PNM", "cannot write an empty picture");
    const int w = layout.width, h = layout.height;
    const bool bwPicture = layout.format == PixelFormat::Bw1;
    // This default holds when the extension is none of the three, .pxm included. The extension is
    // compared exactly as given, so an upper-case one also falls to this default.
    char kind = bwPicture ? '4' : '6';
    if (extension == ".pbm") kind = '4';
    else if (extension == ".pgm") kind = '5';
    else if (extension == ".ppm") kind = '6';
    // The whole file's size, so that a picture saved to memory is not copied as it grows.
    const std::size_t rowOut = kind == '4' ? (static_cast<std::size_t>(w) + 7) / 8 : static_cast<std::size_t>(w) * (kind == '6' ? 3 : 1);
    // The 32 bytes cover the longest header: "P6\n", two ten-digit dimensions with their
    // separators, and "255\n" come to 29 bytes.
    sink.expect(32 + static_cast<std::uint64_t>(h) * rowOut);
    const std::string header = std::string("P") + kind + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n" +
                               (kind == '4' ? "" : "255\n");
    out.insert(out.end(), header.begin(), header.end());
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(w) * 3);
    const std::size_t pbmRow = (static_cast<std::size_t>(w) + 7) / 8;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = rows.row(y);
        if (kind == '4' && bwPicture) {
            for (std::size_t i = 0; i < pbmRow; ++i) out.push_back(static_cast<std::uint8_t>(~src[i]));  // PBM 1 = black
            // Clears the padding bits past the width, which the inversion turned on, so they are
            // not written as black.
            if (w & 7) out.back() &= static_cast<std::uint8_t>(0xFF << (8 - (w & 7)));
        } else {
            rowToBgr(src, w, layout.format, layout.palette, bgr.data());
            if (kind == '6') {
                const std::size_t start = out.size();
                out.resize(start + 3 * static_cast<std::size_t>(w));
                // The pointer is taken after the resize, since the resize may move the buffer.
                std::uint8_t* dst = out.data() + start;
                for (int x = 0; x < w; ++x, dst += 3) {
                    dst[0] = bgr[3 * x + 2];
                    dst[1] = bgr[3 * x + 1];
                    dst[2] = bgr[3 * x];
                }
            } else if (kind == '5') {
                const std::size_t start = out.size();
                out.resize(start + static_cast<std::size_t>(w));
                for (int x = 0; x < w; ++x)
                    out[start + static_cast<std::size_t>(x)] =
                        static_cast<std::uint8_t>(grayValue(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]));
            } else {
                const std::size_t start = out.size();
                // The new bytes start at zero, so only dark pixels, with grey below 128, set a
                // bit.
                out.resize(start + pbmRow, 0);
                for (int x = 0; x < w; ++x)
                    if (grayValue(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]) < 128)
                        out[start + static_cast<std::size_t>(x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            }
        }
        own::rowProgress(progress, y, h);
        // Called once per complete row, so at each flush the sink holds only whole rows.
        sink.flush();
    }
}

void writePnm(const TImageBuffer& image, const SaveParams& params, const std::string& extension, ByteSink& sink,
              const ProgressFn& progress) {
    PictureRows rows(image);
    writePnmRows(rows, params, extension, sink, progress);
}

}  // namespace vtl
