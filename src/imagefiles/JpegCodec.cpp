#include "imagefiles/JpegCodec.h"

#include "core/ImageError.h"
#include "imagefiles/LibraryCodecSupport.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

// libjpeg's default error handler calls exit(); ours longjmps back to the
// function that called setjmp. Every function that calls into libjpeg while a
// longjmp may arrive keeps only trivially destructible locals: the buffers
// live in objects owned by the function that called setjmp.

namespace vtl {
namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool sawEnd;  // the data ran out: libjpeg then reads an end-of-image marker
};

[[noreturn]] void onJpegError(j_common_ptr c) {
    auto* e = reinterpret_cast<ErrorManager*>(c->err);
    if (c->err->msg_code == JERR_NO_BACKING_STORE)
        std::snprintf(e->message, sizeof e->message, "the picture needs more working memory than allowed");
    else
        (*c->err->format_message)(c, e->message);
    std::longjmp(e->jump, 1);
}

void onJpegMessage(j_common_ptr c, int level) {
    if (level >= 0) return;  // trace messages
    auto* e = reinterpret_cast<ErrorManager*>(c->err);
    if (c->err->msg_code == JWRN_JPEG_EOF) {
        // Only the closing marker may be missing; whether pixel data is
        // missing too shows when the decoder runs short of it.
        e->sawEnd = true;
    } else if (c->err->msg_code == JWRN_HIT_MARKER && e->sawEnd) {
        // libjpeg would pad the rest with grey; a grey tail is a damaged picture.
        std::snprintf(e->message, sizeof e->message, "the file is truncated");
        std::longjmp(e->jump, 1);
    }
    ++c->err->num_warnings;
}

void installErrors(ErrorManager& err, jpeg_common_struct* c) {
    c->err = jpeg_std_error(&err.pub);
    err.pub.error_exit = &onJpegError;
    err.pub.emit_message = &onJpegMessage;
    err.message[0] = 0;
    err.sawEnd = false;
}

struct DecompressGuard {
    jpeg_decompress_struct cinfo;
    DecompressGuard() { std::memset(&cinfo, 0, sizeof cinfo); }
    ~DecompressGuard() { jpeg_destroy_decompress(&cinfo); }  // safe on a never-created struct
};

// Each progressive scan is a pass over the whole picture; real files have a
// dozen or so, a hostile one can list thousands.
constexpr int kMaxJpegScans = 500;
// Huffman coding spends at least a bit on each 8 x 8 block of every scan that
// carries the DC values, so one byte covers at most 512 pixels; a file that
// declares more than its bytes can hold is refused before the picture is set
// aside.
constexpr std::uint64_t kMaxJpegPixelsPerByte = 512;
constexpr std::uint64_t kJpegPixelSlack = 1u << 16;
// Arithmetic coding has no such bound: its coder may run on zeros after the
// data ends, so a header and a few bytes make a flat picture of any size. Real
// arithmetic-coded pictures take about as many bytes as Huffman-coded ones;
// pictures up to 16 megapixels pass whatever their size, larger ones need a
// byte per 65536 pixels (a thousand-megapixel picture, 15 KB).
#ifndef VTL_JPEG_ARITHMETIC_PIXELS_PER_BYTE
#define VTL_JPEG_ARITHMETIC_PIXELS_PER_BYTE 65536
#endif
constexpr std::uint64_t kMaxJpegArithmeticPixelsPerByte = VTL_JPEG_ARITHMETIC_PIXELS_PER_BYTE;
constexpr std::uint64_t kJpegArithmeticPixelSlack = 16u << 20;
// libjpeg's own working memory: a progressive or multi-scan file keeps every
// coefficient of the picture, two bytes per sample. The default holds a
// progressive 4:2:0 picture of about 25000 x 25000; a file needing more is
// refused instead of taking the machine's memory (there is no backing store).
#ifndef VTL_JPEG_MAX_WORK_MIB
#define VTL_JPEG_MAX_WORK_MIB 2048
#endif
constexpr long kMaxJpegWorkBytes = long{VTL_JPEG_MAX_WORK_MIB} << 20;

void limitScans(j_common_ptr c) {
    if (!c->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number <= kMaxJpegScans) return;
    auto* e = reinterpret_cast<ErrorManager*>(c->err);
    std::snprintf(e->message, sizeof e->message, "the file has more than %d scans", kMaxJpegScans);
    std::longjmp(e->jump, 1);
}

std::uint8_t mul255(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

// The rows of a JPEG file as libjpeg decodes them. Every member function that
// calls into libjpeg sets the jump first and keeps only trivially destructible
// locals.
class JpegRows final : public RowSource {
public:
    // minLongSide > 0: scaled decoding, the longer side at least that long.
    JpegRows(ByteView data, std::int32_t minLongSide) : RowSource({}) {
        if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
            throw ImageError("JPEG: not a JPEG file (no start-of-image marker)");
        installErrors(err_, reinterpret_cast<jpeg_common_struct*>(&guard_.cinfo));
        if (setjmp(err_.jump)) throw ImageError(std::string("JPEG: ") + err_.message);
        open(data, minLongSide);
    }

    std::int32_t storedWidth = 0, storedHeight = 0;

    const std::uint8_t* row(std::int32_t y) override {
        rowOut_.resize(layout_.rowBytes());
        readRow(y, rowOut_.data());
        return rowOut_.data();
    }

    void readRow(std::int32_t, std::uint8_t* dst) override {
        target_ = dst;  // a member: a local could be clobbered by the jump
        if (setjmp(err_.jump)) throw ImageError(std::string("JPEG: ") + err_.message);
        decodeRow();
    }

private:
    void open(ByteView data, std::int32_t minLongSide);
    void decodeRow();

    DecompressGuard guard_;
    ErrorManager err_;
    jpeg_progress_mgr scans_{};
    bool cmyk_ = false, inverted_ = false, decodedAsRead_ = false;
    JDIMENSION lastBlockRows_ = 0;
    std::vector<std::uint8_t> cmykRow_, rowOut_;
    std::uint8_t* target_ = nullptr;
};

void JpegRows::open(ByteView data, std::int32_t minLongSide) {
    jpeg_decompress_struct& cinfo = guard_.cinfo;
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxJpegWorkBytes;
    scans_.progress_monitor = &limitScans;
    cinfo.progress = &scans_;
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    const std::uint64_t perByte = cinfo.arith_code ? kMaxJpegArithmeticPixelsPerByte : kMaxJpegPixelsPerByte;
    const std::uint64_t slack = cinfo.arith_code ? kJpegArithmeticPixelSlack : kJpegPixelSlack;
    if (std::uint64_t{cinfo.image_width} * cinfo.image_height > data.size() * perByte + slack)
        throw ImageError("JPEG: the file holds too little data for a picture of " + std::to_string(cinfo.image_width) +
                         " x " + std::to_string(cinfo.image_height));
    libcodec::checkPictureSize(cinfo.image_width, cinfo.image_height, 24, "JPEG");
    storedWidth = static_cast<std::int32_t>(cinfo.image_width);
    storedHeight = static_cast<std::int32_t>(cinfo.image_height);
    if (minLongSide > 0) {
        // The IDCT scales by 1/2, 1/4 or 1/8 for free: take the smallest that
        // still leaves enough pixels to shrink from.
        const auto longSide = std::max(storedWidth, storedHeight);
        unsigned denom = 8;
        while (denom > 1 && (longSide + static_cast<std::int32_t>(denom) - 1) / static_cast<std::int32_t>(denom) <
                                minLongSide)
            denom /= 2;
        cinfo.scale_num = 1;
        cinfo.scale_denom = denom;
        cinfo.do_fancy_upsampling = FALSE;
    }
    cmyk_ = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Adobe's applications store CMYK inverted (0 = full ink) and say so with their marker.
    inverted_ = cmyk_ && cinfo.saw_Adobe_marker;
    cinfo.out_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    // A progressive file has been read whole by now; if it ended early, some
    // coefficients never got their last refinement (coef_bits not 0).
    if (cinfo.progressive_mode && cinfo.coef_bits) {
        for (int c = 0; err_.sawEnd && c < cinfo.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (cinfo.coef_bits[c][k] != 0) throw ImageError("JPEG: the file is truncated");
    }
    layout_.width = static_cast<std::int32_t>(cinfo.output_width);
    layout_.height = static_cast<std::int32_t>(cinfo.output_height);
    layout_.format = PixelFormat::Rgb24;
    if (cinfo.saw_JFIF_marker && (cinfo.density_unit == 1 || cinfo.density_unit == 2)) {
        const double scale = cinfo.density_unit == 2 ? 2.54 : 1.0;
        layout_.dpiX = cinfo.X_density * scale;
        layout_.dpiY = cinfo.Y_density * scale;
    }
    if (cmyk_) cmykRow_.resize(static_cast<std::size_t>(layout_.width) * 4);
    decodedAsRead_ = !cinfo.buffered_image && !jpeg_has_multiple_scans(&cinfo);
    lastBlockRows_ = static_cast<JDIMENSION>(cinfo.max_v_samp_factor * DCTSIZE);
}

void JpegRows::decodeRow() {
    jpeg_decompress_struct& cinfo = guard_.cinfo;
    std::uint8_t* dst = target_;
    if (cinfo.output_scanline >= cinfo.output_height) throw ImageError("JPEG: no rows left to read");
    // Data that runs out is padded by libjpeg: Huffman coding then warns (see
    // onJpegMessage), arithmetic coding does not. In a file decoded as it is
    // read, the end may only come in the last row of blocks; sooner, the file
    // is truncated, and the rest of a huge declared picture would be padding.
    if (decodedAsRead_ && err_.sawEnd && cinfo.output_height - cinfo.output_scanline > lastBlockRows_)
        throw ImageError("JPEG: the file is truncated");
    JSAMPROW target = cmyk_ ? cmykRow_.data() : dst;
    if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) throw ImageError("JPEG: the decoder stopped early");
    if (cmyk_) {
        const std::uint8_t* s = cmykRow_.data();
        const bool inv = inverted_;
        for (std::int32_t x = 0; x < layout_.width; ++x, s += 4, dst += 3) {
            const unsigned c = inv ? s[0] : 255u - s[0], m = inv ? s[1] : 255u - s[1], ye = inv ? s[2] : 255u - s[2],
                           k = inv ? s[3] : 255u - s[3];
            dst[0] = mul255(ye, k);
            dst[1] = mul255(m, k);
            dst[2] = mul255(c, k);
        }
    }
}

// Compressed bytes go to a fixed buffer and from there into the file.
struct Destination {
    jpeg_destination_mgr pub;
    ByteSink* out;
    JOCTET buffer[64 * 1024];
};

void initDestination(j_compress_ptr c) {
    auto* d = reinterpret_cast<Destination*>(c->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
}

// No exception may cross libjpeg: a refusal of the sink is kept in it and
// becomes libjpeg's error.
bool appendBytes(Destination* d, std::size_t n) {
    try {
        d->out->bytes().insert(d->out->bytes().end(), d->buffer, d->buffer + n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return d->out->flushNoThrow();
}

boolean emptyDestination(j_compress_ptr c) {
    auto* d = reinterpret_cast<Destination*>(c->dest);
    if (!appendBytes(d, sizeof d->buffer)) ERREXIT1(c, JERR_OUT_OF_MEMORY, 0);
    initDestination(c);
    return TRUE;
}

void termDestination(j_compress_ptr c) {
    auto* d = reinterpret_cast<Destination*>(c->dest);
    if (!appendBytes(d, sizeof d->buffer - d->pub.free_in_buffer)) ERREXIT1(c, JERR_OUT_OF_MEMORY, 0);
}

struct CompressGuard {
    jpeg_compress_struct cinfo;
    CompressGuard() { std::memset(&cinfo, 0, sizeof cinfo); }
    ~CompressGuard() { jpeg_destroy_compress(&cinfo); }
};

struct WriteWork {
    ByteSink* out = nullptr;
    std::vector<std::uint8_t> row;
    Destination dest;
};

unsigned density(double dpi) { return static_cast<unsigned>(std::clamp(std::lround(dpi), 1L, 65535L)); }

void encode(jpeg_compress_struct& cinfo, RowSource& rows, const SaveParams& params, WriteWork& work,
            const ProgressFn& progress) {
    const RowLayout& image = rows.layout();
    jpeg_create_compress(&cinfo);
    work.dest.out = work.out;
    work.dest.pub.init_destination = &initDestination;
    work.dest.pub.empty_output_buffer = &emptyDestination;
    work.dest.pub.term_destination = &termDestination;
    cinfo.dest = &work.dest.pub;
    // A black-and-white picture goes out as 8-bit grey: JPEG has no 1-bit form.
    const bool gray = image.format == PixelFormat::Bw1;
    const auto w = image.width;
    const auto h = image.height;
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = gray ? 1 : 3;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(params.jpegQuality, 1, 100), TRUE);
    if (params.jpegProgressive) jpeg_simple_progression(&cinfo);
    if (image.dpiX > 0 && image.dpiY > 0) {
        cinfo.write_JFIF_header = TRUE;
        cinfo.density_unit = 1;
        cinfo.X_density = static_cast<UINT16>(density(image.dpiX));
        cinfo.Y_density = static_cast<UINT16>(density(image.dpiY));
    }
    jpeg_start_compress(&cinfo, TRUE);
    work.row.resize(static_cast<std::size_t>(w) * 3);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* src = rows.row(y);
        JSAMPROW row;
        if (gray) {
            for (std::int32_t x = 0; x < w; ++x)
                work.row[static_cast<std::size_t>(x)] = ((src[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
            row = work.row.data();
        } else if (image.format == PixelFormat::Rgb24) {
            row = const_cast<std::uint8_t*>(src);  // read only by libjpeg
        } else {
            rowToBgr(src, w, image.format, image.palette, work.row.data());
            row = work.row.data();
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
        reportProgress(progress, y, 0, h);
    }
    jpeg_finish_compress(&cinfo);
}

}  // namespace

TImageBuffer readJpeg(ByteView data, const ProgressFn& progress) {
    try {
        JpegRows rows(data, 0);
        return collectRows(rows, progress);
    } catch (const std::bad_alloc&) {
        throw ImageError("JPEG: not enough memory for the picture");
    }
}

std::unique_ptr<RowSource> openJpegRows(ByteView data) { return std::make_unique<JpegRows>(data, 0); }

TImageBuffer readJpegScaled(ByteView data, std::int32_t minLongSide, std::int32_t& storedWidth,
                            std::int32_t& storedHeight) {
    try {
        JpegRows rows(data, std::max<std::int32_t>(minLongSide, 1));
        TImageBuffer image = collectRows(rows);
        storedWidth = rows.storedWidth;
        storedHeight = rows.storedHeight;
        return image;
    } catch (const std::bad_alloc&) {
        throw ImageError("JPEG: not enough memory for the picture");
    }
}

void writeJpegRows(RowSource& rows, const SaveParams& params, const std::string&, ByteSink& out,
                   const ProgressFn& progress) {
    if (rows.width() <= 0 || rows.height() <= 0) throw ImageError("JPEG: the picture is empty");
    CompressGuard guard;
    ErrorManager err;
    installErrors(err, reinterpret_cast<jpeg_common_struct*>(&guard.cinfo));
    WriteWork work;
    work.out = &out;
    if (setjmp(err.jump)) {
        if (!out.failure().empty()) throw SinkError(out.failure());
        throw ImageError(std::string("JPEG: ") + err.message);
    }
    encode(guard.cinfo, rows, params, work, progress);
}

void writeJpeg(const TImageBuffer& image, const SaveParams& params, const std::string& extension, ByteSink& out,
               const ProgressFn& progress) {
    PictureRows rows(image);
    writeJpegRows(rows, params, extension, out, progress);
}

}  // namespace vtl
