/*
 * Reads and writes PNG through libpng with memory-based I/O callbacks. readPng checks the
 * signature, points an IoState at the bytes and runs decode under setjmp; decode refuses pictures
 * whose compressed data cannot fill the declared size, asks libpng to turn every layout except
 * 1-bit gray into 8-bit blue-first rows, and splits off alpha. Writing goes from writePng or the
 * public writePngRows through the internal writePngRows, which sets up libpng under setjmp and
 * calls encode to emit rows to a ByteSink. onPngError stores libpng's message in the IoState and
 * jumps back to the setjmp, where it becomes an ImageError, or a SinkError when the sink recorded
 * a failure.
 */
#include "imagefiles/PngCodec.h"

#include "core/ImageError.h"
#include "imagefiles/LibraryCodecSupport.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

// libpng reports errors by longjmp. Every function that calls into libpng
// while a longjmp may arrive keeps only trivially destructible locals: the
// buffers live in a Work object owned by the function that called setjmp.

namespace vtl {
namespace {

// Reached by callbacks through libpng's I/O and error pointers: data, size and pos serve reading,
// out serves writing, and error holds the last libpng message in a fixed array that needs no
// destructor.
struct IoState {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    ByteSink* out = nullptr;
    char error[256] = {};
};

// Deflate expands at most about 1032-fold; the slack covers the zlib wrapper
// and the smallest pictures.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// Added after multiplying by the ratio, so tiny files with almost no IDAT data still pass.
constexpr std::uint64_t kDeflateSlack = 4096;

// The bytes of image data (IDAT chunks) the file really holds, counted before
// anything is decoded.
std::uint64_t imageDataBytes(const std::uint8_t* p, std::size_t size) {
    // Assumes size is at least 8, which readPng's signature check guarantees.
    std::uint64_t sum = 0;
    // Chunks start after the 8-byte signature.
    std::size_t pos = 8;
    // Eight bytes are needed for a chunk's length and type.
    while (size - pos >= 8) {
        const std::uint64_t len = std::uint64_t{p[pos]} << 24 | std::uint64_t{p[pos + 1]} << 16 |
                                  std::uint64_t{p[pos + 2]} << 8 | p[pos + 3];
        const bool idat = std::memcmp(p + pos + 4, "IDAT", 4) == 0;
        // A chunk cut off by the end of the file counts only the bytes present: size 100, pos 8
        // and length 200 count 84.
        const std::uint64_t present = std::min<std::uint64_t>(len, size - pos - 8);
        if (idat) sum += present;
        // A chunk takes its length plus 12 bytes (length, type, CRC); scanning stops at IEND or at
        // a chunk reaching past the end.
        if (std::memcmp(p + pos + 4, "IEND", 4) == 0 || len + 12 > size - pos) break;
        pos += static_cast<std::size_t>(len) + 12;
    }
    return sum;
}

// Channels as stored, before any transformation; gray and palette use one.
int channelsInFile(int type) {
    switch (type) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // gray, palette
    }
}

// Called by libpng on any error and never returns.
[[noreturn]] void onPngError(png_structp png, png_const_charp msg) {
    auto* st = static_cast<IoState*>(png_get_error_ptr(png));
    std::snprintf(st->error, sizeof st->error, "%s", msg ? msg : "unknown error");
    png_longjmp(png, 1);
}

// Warnings are ignored.
void onPngWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep dst, std::size_t n) {
    auto* st = static_cast<IoState*>(png_get_io_ptr(png));
    // A read past the end becomes a libpng error, so it arrives at readPng's setjmp.
    if (n > st->size - st->pos) png_error(png, "the file is truncated");
    std::memcpy(dst, st->data + st->pos, n);
    st->pos += n;
}

void writeBytes(png_structp png, png_bytep src, std::size_t n) {
    auto* st = static_cast<IoState*>(png_get_io_ptr(png));
    // No exception may cross libpng: a refusal of the sink is kept in it.
    bool grown = true;
    try {
        st->out->bytes().insert(st->out->bytes().end(), src, src + n);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    // png_error is raised after the catch has finished, so libpng's jump never leaves an exception
    // handler.
    if (!grown) png_error(png, "out of memory");
    // A failure of the sink stays recorded in it and is rethrown by the setjmp branch in
    // writePngRows.
    if (!st->out->flushNoThrow()) png_error(png, "cannot write the file");
}

// Output is already flushed per write in writeBytes.
void flushBytes(png_structp) {}

// Owned by readPng, outside the function that may be jumped out of, so its buffers are released
// normally.
struct ReadWork {
    TImageBuffer image;
    std::vector<std::uint8_t> pixels;  // 4-channel rows when alpha must be split off
};

// Frees libpng's read state on every way out of readPng, including throws from the setjmp branch;
// info may still be null.
struct ReadGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void decode(png_structp png, png_infop info, ReadWork& work, const ProgressFn& progress) {
    // libpng itself refuses an IHDR wider or taller than kMaxImageDimension.
    png_set_user_limits(png, static_cast<png_uint_32>(kMaxImageDimension), static_cast<png_uint_32>(kMaxImageDimension));
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Memory follows the data present: a file whose image data cannot fill the
    // size it declares is refused before the picture is allocated.
    {
        const auto* st = static_cast<const IoState*>(png_get_io_ptr(png));
        // A 1000 x 1000 RGB picture needs 3,000,000 bytes, so it needs at least 2904 bytes of IDAT
        // data (2904 x 1032 + 4096 exceeds 3,000,000).
        const std::uint64_t pixelBytes = std::uint64_t{w} * h * static_cast<std::uint64_t>(channelsInFile(type)) *
                                         static_cast<std::uint64_t>(depth) / 8;
        if (pixelBytes > imageDataBytes(st->data, st->size) * kMaxDeflateRatio + kDeflateSlack)
            throw ImageError("PNG: the file holds too little image data for a picture of " + std::to_string(w) + " x " +
                             std::to_string(h));
    }
    // 1-bit gray is kept packed as Bw1 without transformations; every other layout is expanded to
    // 8-bit channels.
    const bool bilevel = type == PNG_COLOR_TYPE_GRAY && depth == 1;
    libcodec::checkPictureSize(w, h, bilevel ? 1 : 24, "PNG");
    if (!bilevel) {
        // Palette to RGB, low-depth gray to 8 bits, tRNS to an alpha channel, 16 bits scaled to 8
        // and gray to RGB, then blue-first order to match the buffer's byte layout.
        if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (trns) png_set_tRNS_to_alpha(png);
        if (depth == 16) png_set_scale_16(png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        png_set_bgr(png);
    }
    // 7 for Adam7, 1 otherwise.
    const int passes = png_set_interlace_handling(png);
    // Applies the transformations so that png_get_channels reports the rows as they will arrive.
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const bool alpha = !bilevel && channels == 4;
    if (!bilevel && channels != 3 && channels != 4) throw ImageError("PNG: unexpected channel layout");

    work.image = TImageBuffer(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h),
                              bilevel ? PixelFormat::Bw1 : PixelFormat::Rgb24);
    // One BGRA row is w x 4 bytes, checked for overflow.
    const std::size_t alphaRow = libcodec::checkedMul(w, 4, "PNG");
    if (alpha) {
        // Interlaced passes fill rows piecemeal, so they need the whole picture at hand.
        const std::size_t rows = interlace != PNG_INTERLACE_NONE ? h : 1;
        work.pixels.assign(libcodec::checkedMul(alphaRow, rows, "PNG"), 0);
        work.image.alpha();
    }
    const int total = passes * static_cast<int>(h);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < h; ++y) {
            const auto row = static_cast<std::int32_t>(y);
            if (!alpha) {
                png_read_row(png, work.image.scanline(row), nullptr);
            } else {
                // Interlaced reads keep row y at y x alphaRow; otherwise one row buffer is reused.
                std::uint8_t* src = work.pixels.data() + (interlace != PNG_INTERLACE_NONE ? y * alphaRow : 0);
                png_read_row(png, src, nullptr);
                // Alpha is split off only on the last pass, when the row is complete.
                if (pass == passes - 1) {
                    std::uint8_t* dst = work.image.scanline(row);
                    std::uint8_t* a = work.image.alpha().scanline(row);
                    for (png_uint_32 x = 0; x < w; ++x, src += 4, dst += 3) {
                        dst[0] = src[0];
                        dst[1] = src[1];
                        dst[2] = src[2];
                        a[x] = src[3];
                    }
                }
            }
            // Progress runs over all passes: pass x h + row of passes x h.
            reportProgress(progress, pass * static_cast<int>(h) + row, 0, total);
        }
    }
    // Padding is cleared in each 1-bit row; with a tRNS gray key, pixels whose bit equals the
    // key's low bit get alpha 0 and the rest 255.
    if (bilevel) {
        png_color_16p key = nullptr;
        // Only when libpng returns a key value.
        const bool keyed = trns && png_get_tRNS(png, info, nullptr, nullptr, &key) && key;
        for (png_uint_32 y = 0; y < h; ++y) {
            const auto row = static_cast<std::int32_t>(y);
            libcodec::clearBw1Padding(work.image.scanline(row), static_cast<std::int32_t>(w));
            if (keyed) {
                std::uint8_t* a = work.image.alpha().scanline(row);
                for (png_uint_32 x = 0; x < w; ++x)
                    a[x] = work.image.bit(static_cast<std::int32_t>(x), row) == (key->gray & 1) ? 0 : 255;
            }
        }
    }
    png_uint_32 xres = 0, yres = 0;
    int unit = 0;
    // Only densities in pixels per metre are taken; otherwise the picture's dpi stays unset.
    if (png_get_pHYs(png, info, &xres, &yres, &unit) && unit == PNG_RESOLUTION_METER) {
        work.image.dpiX = libcodec::dpiFromPerMetre(xres);
        work.image.dpiY = libcodec::dpiFromPerMetre(yres);
    }
}

// Row scratch owned by writePngRows, kept out of encode for the same reason as ReadWork.
struct WriteWork {
    std::vector<std::uint8_t> row, bgr;
};

// Frees libpng's write state on every way out of writePngRows; info may still be null.
struct WriteGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteGuard() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

void encode(png_structp png, png_infop info, RowSource& rows, RowSource* alphaRows, const SaveParams& params,
            WriteWork& work, const ProgressFn& progress) {
    const RowLayout& image = rows.layout();
    const auto w = static_cast<png_uint_32>(image.width);
    const auto h = static_cast<png_uint_32>(image.height);
    const bool alpha = alphaRows != nullptr;
    // A 1-bit picture with alpha is written as 8-bit RGBA, not as 1-bit gray.
    const bool bilevel = image.format == PixelFormat::Bw1 && !alpha;
    const int type = bilevel ? PNG_COLOR_TYPE_GRAY : alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, w, h, bilevel ? 1 : 8, type,
                 params.pngInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Compression levels are clamped into zlib's 0 to 9.
    png_set_compression_level(png, std::clamp(params.pngCompression, 0, 9));
    // pHYs is written only when both densities are known.
    if (image.dpiX > 0 && image.dpiY > 0)
        png_set_pHYs(png, info, libcodec::perMetreFromDpi(image.dpiX), libcodec::perMetreFromDpi(image.dpiY),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // Set after the header is written; bilevel rows are passed on as stored.
    if (!bilevel) png_set_bgr(png);
    // Each pass asks rows for every row again, so rows must be readable repeatedly when
    // interlacing.
    const int passes = png_set_interlace_handling(png);
    const int total = passes * static_cast<int>(h);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < h; ++y) {
            const auto row = static_cast<std::int32_t>(y);
            const std::uint8_t* src = rows.row(row);
            // Rows already in bilevel or 24-bit form go straight to libpng; other formats are
            // converted through rowToBgr with the row layout's palette.
            if (bilevel || (image.format == PixelFormat::Rgb24 && !alpha)) {
                // libpng reads the row and never writes to it.
                png_write_row(png, const_cast<std::uint8_t*>(src));
            } else {
                rowToBgr(src, image.width, image.format, image.palette, work.bgr.data());
                if (alpha) {
                    const std::uint8_t* a = alphaRows->row(row);
                    for (png_uint_32 x = 0; x < w; ++x) {
                        // Each pixel's three colour bytes are followed by its alpha byte.
                        std::memcpy(&work.row[4 * x], &work.bgr[3 * x], 3);
                        work.row[4 * x + 3] = a[x];
                    }
                    png_write_row(png, work.row.data());
                } else {
                    png_write_row(png, work.bgr.data());
                }
            }
            reportProgress(progress, pass * static_cast<int>(h) + row, 0, total);
        }
    }
    png_write_end(png, nullptr);
}

// Both scratch rows are sized before setjmp, so encode allocates nothing while a jump may arrive.
void writePngRows(RowSource& rows, RowSource* alphaRows, const SaveParams& params, ByteSink& out,
                  const ProgressFn& progress) {
    // Refuses zero or negative sizes before libpng is started.
    if (rows.width() <= 0 || rows.height() <= 0) throw ImageError("PNG: the picture is empty");
    IoState st;
    WriteWork work;
    st.out = &out;
    const std::size_t w = static_cast<std::size_t>(rows.width());
    work.bgr.resize(w * 3);
    work.row.resize(w * 4);
    WriteGuard guard;
    guard.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &st, &onPngError, &onPngWarning);
    if (!guard.png) throw ImageError("PNG: cannot start the encoder");
    guard.info = png_create_info_struct(guard.png);
    if (!guard.info) throw ImageError("PNG: cannot start the encoder");
    png_set_write_fn(guard.png, &st, &writeBytes, &flushBytes);
    // A failure recorded by the sink takes precedence over libpng's message.
    if (setjmp(png_jmpbuf(guard.png))) {
        if (!out.failure().empty()) throw SinkError(out.failure());
        throw ImageError(std::string("PNG: ") + st.error);
    }
    encode(guard.png, guard.info, rows, alphaRows, params, work, progress);
}

}  // namespace

TImageBuffer readPng(ByteView data, const ProgressFn& progress) {
    // The 8-byte check also ensures the minimum size imageDataBytes relies on.
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) throw ImageError("PNG: not a PNG file (bad signature)");
    IoState st;
    st.data = data.data();
    st.size = data.size();
    ReadGuard guard;
    guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, &onPngError, &onPngWarning);
    if (!guard.png) throw ImageError("PNG: cannot start the decoder");
    guard.info = png_create_info_struct(guard.png);
    if (!guard.info) throw ImageError("PNG: cannot start the decoder");
    png_set_read_fn(guard.png, &st, &readBytes);
    ReadWork work;
    // Any libpng error during decode lands here; the throw unwinds through guard, which frees the
    // structs.
    if (setjmp(png_jmpbuf(guard.png))) throw ImageError(std::string("PNG: ") + st.error);
    // Allocation failures inside decode are reported as an ImageError; other exceptions pass
    // through unchanged.
    try {
        decode(guard.png, guard.info, work, progress);
    } catch (const std::bad_alloc&) {
        throw ImageError("PNG: not enough memory for the picture");
    }
    return std::move(work.image);
}

// Rows streamed this way are written without alpha; the extension is ignored.
void writePngRows(RowSource& rows, const SaveParams& params, const std::string&, ByteSink& out,
                  const ProgressFn& progress) {
    // Without interlacing the rows are streamed straight through.
    if (params.pngInterlaced) {
        // Interlacing passes over the rows seven times: they are kept first.
        const TImageBuffer whole = collectRows(rows);
        PictureRows again(whole);
        writePngRows(again, nullptr, params, out, progress);
        return;
    }
    writePngRows(rows, nullptr, params, out, progress);
}

// Writes the picture's own rows together with its alpha rows, when it has an alpha channel.
void writePng(const TImageBuffer& image, const SaveParams& params, const std::string&, ByteSink& out,
              const ProgressFn& progress) {
    libcodec::withPictureRows(image, [&](RowSource& rows, RowSource* alphaRows) {
        writePngRows(rows, alphaRows, params, out, progress);
    });
}

}  // namespace vtl
