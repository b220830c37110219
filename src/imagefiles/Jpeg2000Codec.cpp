/*
 * Reads and writes JPEG 2000 through OpenJPEG, with both directions running over in-memory stream
 * callbacks instead of files. Reading first tells a JP2 file from a bare code stream by its
 * leading bytes. It then checks the size in the SIZ marker, lets OpenJPEG read the header and
 * checks a sample budget before decoding. Finally toPicture resamples every component onto the
 * picture grid as 8-bit BGR plus an optional alpha channel. Writing copies the rows into an
 * OpenJPEG image, picks a compression rate from the quality setting, encodes into a local buffer
 * and adds that buffer to the sink. Every failure becomes an ImageError prefixed with the format
 * name, carrying OpenJPEG's first error message when one was reported.
 */
#include "imagefiles/Jpeg2000Codec.h"

#include "core/ImageError.h"
#include "imagefiles/LibraryCodecSupport.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace vtl {
namespace {

// OpenJPEG keeps every decoded sample as a 32-bit integer. A header asking
// for more than this from a file we hold in memory is damage, not a picture.
constexpr std::uint64_t kMaxDecodedBytes = 4ull << 30;
// Pictures with more components than this are not colour pictures we can show.
constexpr OPJ_UINT32 kMaxComponents = 16;

// These are the leading bytes that mark a JP2 file; readJpeg2000 compares them against the start
// of the data.
constexpr std::uint8_t kJp2Signature[] = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
// A bare code stream must begin with these four bytes. checkSizeMarker also requires them before
// it reads any SIZ fields.
constexpr std::uint8_t kCodeStreamStart[] = {0xFF, 0x4F, 0xFF, 0x51};

[[noreturn]] void fail(const std::string& what) { throw ImageError("JPEG 2000: " + what); }

// Installed as OpenJPEG's error handler, with user pointing to a std::string owned by the caller.
// Only the first message is kept, because later ones tend to follow from it. Trailing newlines and
// spaces are trimmed so the message can be placed inside parentheses.
void keepFirstError(const char* msg, void* user) {
    auto* s = static_cast<std::string*>(user);
    if (s->empty() && msg) {
        *s = msg;
        while (!s->empty() && (s->back() == '\n' || s->back() == ' ')) s->pop_back();
    }
}
// Warnings and informational messages are discarded.
void ignoreMessage(const char*, void*) {}

// Owns one OpenJPEG object and frees it with its own function.
template <class T, void (*Free)(T*)>
struct Owned {
    T* p = nullptr;
    explicit Owned(T* q = nullptr) : p(q) {}
    ~Owned() { reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    // Frees the object at most once and then nulls the pointer, so calling reset early (as at
    // 1031) and the destructor afterwards never frees it twice.
    void reset() {
        if (p) Free(p);
        p = nullptr;
    }
};
using CodecPtr = Owned<opj_codec_t, &opj_destroy_codec>;
using StreamPtr = Owned<opj_stream_t, &opj_stream_destroy>;
using ImagePtr = Owned<opj_image_t, &opj_image_destroy>;

// ---------------------------------------------------------------- memory streams

struct InMemory {
    // The read position runs from 0 up to size; once it equals size, every further read reports
    // end of stream.
    const std::uint8_t* data;
    std::uint64_t size;
    std::uint64_t pos;
};

OPJ_SIZE_T readIn(void* buf, OPJ_SIZE_T n, void* user) {
    auto* m = static_cast<InMemory*>(user);
    // An all-ones count is how OpenJPEG's read callbacks signal end of stream, as distinct from a
    // zero-length read.
    if (m->pos >= m->size) return static_cast<OPJ_SIZE_T>(-1);
    const std::uint64_t k = std::min<std::uint64_t>(n, m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, static_cast<std::size_t>(k));
    m->pos += k;
    return static_cast<OPJ_SIZE_T>(k);
}

// A skip outside the data moves the position to the end and reports failure with -1. A skip inside
// the data returns the requested count.
OPJ_OFF_T skipIn(OPJ_OFF_T n, void* user) {
    auto* m = static_cast<InMemory*>(user);
    const std::int64_t target = static_cast<std::int64_t>(m->pos) + n;
    if (target < 0 || static_cast<std::uint64_t>(target) > m->size) {
        m->pos = m->size;
        return -1;
    }
    m->pos = static_cast<std::uint64_t>(target);
    return n;
}

OPJ_BOOL seekIn(OPJ_OFF_T p, void* user) {
    auto* m = static_cast<InMemory*>(user);
    // Seeking exactly to size is allowed; a read after that reports end of stream.
    if (p < 0 || static_cast<std::uint64_t>(p) > m->size) return OPJ_FALSE;
    m->pos = static_cast<std::uint64_t>(p);
    return OPJ_TRUE;
}

struct OutMemory {
    Bytes* out;
    std::uint64_t pos;
};

// Grows the buffer to cover pos+n, so writing after a seek past the end leaves a zero-filled gap,
// because resize value-initialises the new bytes. A failed allocation is returned as an error
// count rather than thrown through the library's C code.
OPJ_SIZE_T writeOut(void* buf, OPJ_SIZE_T n, void* user) {
    auto* m = static_cast<OutMemory*>(user);
    try {
        if (m->pos + n > m->out->size()) m->out->resize(static_cast<std::size_t>(m->pos + n));
    } catch (const std::bad_alloc&) {
        return static_cast<OPJ_SIZE_T>(-1);
    }
    std::memcpy(m->out->data() + m->pos, buf, n);
    m->pos += n;
    return n;
}

// Skipping forward only moves the position; the buffer is grown by whichever write comes next.
OPJ_OFF_T skipOut(OPJ_OFF_T n, void* user) {
    auto* m = static_cast<OutMemory*>(user);
    const std::int64_t target = static_cast<std::int64_t>(m->pos) + n;
    if (target < 0) return -1;
    m->pos = static_cast<std::uint64_t>(target);
    return n;
}

OPJ_BOOL seekOut(OPJ_OFF_T p, void* user) {
    if (p < 0) return OPJ_FALSE;
    static_cast<OutMemory*>(user)->pos = static_cast<std::uint64_t>(p);
    return OPJ_TRUE;
}

// ---------------------------------------------------------------- reading

// One component brought to 8 bits, sampled at the picture's pixel grid.
struct Plane {
    const opj_image_comp_t* comp;
    std::vector<std::uint32_t> xs;  // component column of each picture column
    // Signed components are shifted up by 2^(prec-1), which makes every sample land in
    // 0..maxValue.
    std::int64_t offset;            // added to signed samples
    std::uint32_t maxValue;

    // Clamps a sample and rescales it to 0..255 with rounding. For example, with 12-bit precision
    // (maxValue 4095), the value 2048 becomes (2048*255+2047)/4095, which is 128.
    std::uint8_t at(std::uint32_t row, std::uint32_t x) const {
        std::int64_t v = static_cast<std::int64_t>(comp->data[static_cast<std::size_t>(row) * comp->w + xs[x]]) + offset;
        v = std::clamp<std::int64_t>(v, 0, maxValue);
        if (maxValue == 255) return static_cast<std::uint8_t>(v);
        return static_cast<std::uint8_t>((v * 255 + maxValue / 2) / maxValue);
    }
    // Maps a picture-grid row to a row of this component through its sampling step and origin. For
    // example, with dy 2 and y0 0, grid row 5 maps to component row 2. Results are clamped to the
    // component's rows.
    std::uint32_t rowFor(std::int64_t gridY) const {
        const std::int64_t r = gridY / comp->dy - comp->y0;
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(r, 0, static_cast<std::int64_t>(comp->h) - 1));
    }
};

// Rejects empty components and precisions outside 1..31, which keeps the shifts below inside 64
// bits. It also precomputes the component column for every picture column; for example, with
// img.x0 0, dx 2 and c.x0 0, picture column 7 reads component column 3.
Plane makePlane(const opj_image_t& img, unsigned index, std::uint32_t width) {
    const opj_image_comp_t& c = img.comps[index];
    if (c.w == 0 || c.h == 0 || c.dx == 0 || c.dy == 0 || !c.data) fail("component " + std::to_string(index) + " is empty");
    if (c.prec == 0 || c.prec > 31) fail("component precision " + std::to_string(c.prec) + " is not supported");
    Plane p{&c, std::vector<std::uint32_t>(width), c.sgnd ? (std::int64_t{1} << (c.prec - 1)) : 0,
            static_cast<std::uint32_t>((std::uint64_t{1} << c.prec) - 1)};
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::int64_t col = (static_cast<std::int64_t>(img.x0) + x) / c.dx - c.x0;
        p.xs[x] = static_cast<std::uint32_t>(std::clamp<std::int64_t>(col, 0, static_cast<std::int64_t>(c.w) - 1));
    }
    return p;
}

// Rounds to the nearest integer before clamping into a byte.
std::uint8_t clamp8(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

TImageBuffer toPicture(const opj_image_t& img, const ProgressFn& progress) {
    const std::uint32_t w = img.x1 - img.x0, h = img.y1 - img.y0;
    const unsigned n = img.numcomps;
    int alphaIndex = -1;
    // When several components are flagged as alpha, the last one flagged wins.
    for (unsigned i = 0; i < n; ++i)
        if (img.comps[i].alpha) alphaIndex = static_cast<int>(i);
    const bool cmyk = img.color_space == OPJ_CLRSPC_CMYK && n >= 4;
    // CMYK uses four colour components. Otherwise three components in any colour space except grey
    // are read as three colours, and anything else is read as grey from component 0.
    const unsigned colour = cmyk ? 4 : (n >= 3 && img.color_space != OPJ_CLRSPC_GRAY ? 3 : 1);
    // An extra component that is not flagged is taken as alpha when exactly one is left over. For
    // example, two grey components give colour 1 and alpha 1, and four sRGB components give alpha
    // 3.
    if (alphaIndex < 0 && n == colour + 1) alphaIndex = static_cast<int>(colour);  // grey+alpha, RGBA
    if (alphaIndex >= 0 && static_cast<unsigned>(alphaIndex) < colour) fail("an alpha component sits among the colours");
    const bool ycc = img.color_space == OPJ_CLRSPC_SYCC && colour == 3;

    std::vector<Plane> planes;
    for (unsigned i = 0; i < colour; ++i) planes.push_back(makePlane(img, i, w));
    if (alphaIndex >= 0) planes.push_back(makePlane(img, static_cast<unsigned>(alphaIndex), w));

    TImageBuffer image(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), PixelFormat::Rgb24);
    TImageBuffer* alpha = alphaIndex >= 0 ? &image.alpha() : nullptr;
    // Each plane keeps its own current row, because subsampled components step through rows at
    // different rates.
    std::vector<std::uint32_t> rows(planes.size());
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::size_t i = 0; i < planes.size(); ++i) rows[i] = planes[i].rowFor(static_cast<std::int64_t>(img.y0) + y);
        std::uint8_t* dst = image.scanline(static_cast<std::int32_t>(y));
        for (std::uint32_t x = 0; x < w; ++x, dst += 3) {
            std::uint8_t r, g, b;
            if (colour == 1) {
                r = g = b = planes[0].at(rows[0], x);
            } else if (cmyk) {
                // CMYK samples are inverted and multiplied by the inverted black. For example, c=0
                // and k=0 gives full red, 255.
                const unsigned k = 255u - planes[3].at(rows[3], x);
                r = static_cast<std::uint8_t>((255u - planes[0].at(rows[0], x)) * k / 255u);
                g = static_cast<std::uint8_t>((255u - planes[1].at(rows[1], x)) * k / 255u);
                b = static_cast<std::uint8_t>((255u - planes[2].at(rows[2], x)) * k / 255u);
            } else if (ycc) {
                const double yy = planes[0].at(rows[0], x), cb = planes[1].at(rows[1], x) - 128.0,
                             cr = planes[2].at(rows[2], x) - 128.0;
                // A full-range YCbCr to RGB conversion with chroma centred on 128, so Y=128 with
                // Cb=Cr=128 gives grey 128.
                r = clamp8(yy + 1.402 * cr);
                g = clamp8(yy - 0.344136 * cb - 0.714136 * cr);
                b = clamp8(yy + 1.772 * cb);
            } else {
                r = planes[0].at(rows[0], x);
                g = planes[1].at(rows[1], x);
                b = planes[2].at(rows[2], x);
            }
            // Rgb24 rows are stored in blue, green, red order.
            dst[0] = b;
            dst[1] = g;
            dst[2] = r;
        }
        if (alpha) {
            const Plane& a = planes.back();
            std::uint8_t* ad = alpha->scanline(static_cast<std::int32_t>(y));
            for (std::uint32_t x = 0; x < w; ++x) ad[x] = a.at(rows.back(), x);
        }
        reportProgress(progress, static_cast<int>(y), 0, static_cast<int>(h));
    }
    return image;
}

// Reads a big-endian 32-bit value, the byte order that JP2 boxes and code-stream markers use.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Where the code stream starts: at 0 in a bare code stream, in the "jp2c" box
// of a JP2 file; npos when the boxes do not lead to one.
std::size_t codeStreamStart(ByteView data, OPJ_CODEC_FORMAT format) {
    if (format == OPJ_CODEC_J2K) return 0;
    std::size_t at = 0;
    while (data.size() - at >= 8) {
        std::uint64_t length = be32(&data[at]);
        std::size_t header = 8;
        // A box length of 1 means the real length follows as a 64-bit value, which makes the
        // header sixteen bytes instead of eight.
        if (length == 1) {
            if (data.size() - at < 16) break;
            length = (std::uint64_t{be32(&data[at + 8])} << 32) | be32(&data[at + 12]);
            header = 16;
        }
        // Returns the offset just past the box header, where the code stream begins.
        if (std::memcmp(&data[at + 4], "jp2c", 4) == 0) return at + header;
        if (length == 0 || length < header || length > data.size() - at) break;  // the last box, or damage
        at += static_cast<std::size_t>(length);
    }
    return std::string::npos;
}

// The picture's size from the code stream's SIZ marker, checked before
// OpenJPEG reads the header: OpenJPEG sets up every tile there, and a header
// of absurd size with tiles of one pixel costs seconds and gigabytes first.
void checkSizeMarker(ByteView data, OPJ_CODEC_FORMAT format) {
    const std::size_t at = codeStreamStart(data, format);
    constexpr std::size_t kSizBytes = 4 + 2 + 2 + 8 * 4;  // SOC, SIZ, Lsiz, Rsiz, eight sizes and offsets
    // Returns quietly when no well-formed SIZ is found, leaving OpenJPEG's header read to report
    // the damage.
    if (at == std::string::npos || data.size() - at < kSizBytes ||
        std::memcmp(&data[at], kCodeStreamStart, sizeof kCodeStreamStart) != 0)
        return;  // OpenJPEG says what is wrong
    // SIZ's fields start eight bytes into the code stream. Xsiz and Ysiz come first, followed by
    // the X and Y offsets, so the picture's size is each extent minus its offset.
    const std::uint8_t* siz = &data[at + 8];
    const std::uint32_t xsiz = be32(siz), ysiz = be32(siz + 4), x0 = be32(siz + 8), y0 = be32(siz + 12);
    if (xsiz <= x0 || ysiz <= y0) fail("the picture has no pixels");
    libcodec::checkPictureSize(std::int64_t{xsiz} - x0, std::int64_t{ysiz} - y0, 24, "JPEG 2000");
}

}  // namespace

// Quality 100 and above returns rate 0, which is paired at 1006 with the reversible transform.
// Qualities below 1 are treated as 1, so the rate stays between 1.5 and 50.5. For example, quality
// 80 gives 1+20/2, which is 11.
float jpeg2000RateForQuality(int quality) {
    if (quality >= 100) return 0;
    // Quality 99 asks for 1.5:1, 80 for about 11:1 (like a JPEG of quality
    // 80), 1 for about 50:1.
    return 1.0f + static_cast<float>(100 - std::max(quality, 1)) / 2.0f;
}

TImageBuffer readJpeg2000(ByteView data, const ProgressFn& progress) {
    OPJ_CODEC_FORMAT format;
    if (data.size() >= sizeof kJp2Signature && std::memcmp(data.data(), kJp2Signature, sizeof kJp2Signature) == 0)
        format = OPJ_CODEC_JP2;
    else if (data.size() >= sizeof kCodeStreamStart &&
             std::memcmp(data.data(), kCodeStreamStart, sizeof kCodeStreamStart) == 0)
        format = OPJ_CODEC_J2K;
    else
        fail("not a JPEG 2000 file or code stream (bad signature)");

    // This runs before any OpenJPEG object exists, so an absurd size is refused before the library
    // sets up its tiles.
    checkSizeMarker(data, format);

    // Declared before the codec, so the string outlives the error handler that writes into it; the
    // codec is destroyed first.
    std::string error;
    CodecPtr codec{opj_create_decompress(format)};
    if (!codec.p) fail("cannot start the decoder");
    opj_set_error_handler(codec.p, &keepFirstError, &error);
    opj_set_warning_handler(codec.p, &ignoreMessage, nullptr);
    opj_set_info_handler(codec.p, &ignoreMessage, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec.p, &params)) fail("cannot set up the decoder");
    // A code stream cut short is an error, not a blurred picture.
    opj_decoder_set_strict_mode(codec.p, OPJ_TRUE);

    // Declared before the stream, so the stream's callbacks never see it destroyed while they are
    // in use.
    InMemory mem{data.data(), data.size(), 0};
    StreamPtr stream{opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE)};
    if (!stream.p) fail("cannot start the decoder");
    opj_stream_set_user_data(stream.p, &mem, nullptr);
    opj_stream_set_user_data_length(stream.p, data.size());
    opj_stream_set_read_function(stream.p, &readIn);
    opj_stream_set_skip_function(stream.p, &skipIn);
    opj_stream_set_seek_function(stream.p, &seekIn);

    auto detail = [&] { return error.empty() ? std::string() : " (" + error + ")"; };
    ImagePtr img;
    // On success the header read allocates img.p, and ImagePtr frees it on every path out of this
    // function.
    if (!opj_read_header(stream.p, codec.p, &img.p) || !img.p) fail("the header cannot be read" + detail());
    const opj_image_t& hdr = *img.p;
    if (hdr.x1 <= hdr.x0 || hdr.y1 <= hdr.y0) fail("the picture has no pixels");
    libcodec::checkPictureSize(static_cast<std::int64_t>(hdr.x1) - hdr.x0, static_cast<std::int64_t>(hdr.y1) - hdr.y0, 24,
                               "JPEG 2000");
    if (hdr.numcomps == 0 || hdr.numcomps > kMaxComponents)
        fail(std::to_string(hdr.numcomps) + " components are not supported");
    // Each component is estimated at (extent/step+1) samples in each direction, each taking 4
    // bytes. For example, a 10000 x 10000 picture with three unsubsampled components comes to
    // about 1.2 GB, which is under the 4 GiB limit.
    std::uint64_t samples = 0;
    for (unsigned i = 0; i < hdr.numcomps; ++i) {
        const opj_image_comp_t& c = hdr.comps[i];
        if (c.dx == 0 || c.dy == 0) fail("component " + std::to_string(i) + " has no sampling step");
        samples += (static_cast<std::uint64_t>(hdr.x1 - hdr.x0) / c.dx + 1) * ((hdr.y1 - hdr.y0) / c.dy + 1);
    }
    if (samples * 4 > kMaxDecodedBytes) fail("the picture is too large to decode");

    if (!opj_decode(codec.p, stream.p, img.p)) fail("the picture data cannot be decoded" + detail());
    if (!opj_end_decompress(codec.p, stream.p)) fail("the file does not end properly" + detail());
    // A picture that passes the size checks can still fail to allocate; that failure is reported
    // as an ImageError instead of std::bad_alloc.
    try {
        return toPicture(*img.p, progress);
    } catch (const std::bad_alloc&) {
        fail("not enough memory for the picture");
    }
}

void writeJpeg2000(const TImageBuffer& image, const SaveParams& params, const std::string& extension, ByteSink& sink,
                   const ProgressFn& progress) {
    Bytes& out = sink.bytes();
    if (image.empty()) fail("the picture is empty");
    // Only 1-bit pictures are written as single-component grey; every other format goes through
    // rowToBgr as three colour components.
    const bool gray = image.format() == PixelFormat::Bw1;
    const TImageBuffer* alpha = image.alphaChannel();
    const unsigned colour = gray ? 1 : 3;
    const unsigned n = colour + (alpha ? 1 : 0);
    const auto w = static_cast<OPJ_UINT32>(image.width());
    const auto h = static_cast<OPJ_UINT32>(image.height());

    // Four parameter slots are enough for at most three colour components plus alpha; slots beyond
    // n stay zeroed and unused.
    opj_image_cmptparm_t cp[4];
    std::memset(cp, 0, sizeof cp);
    for (unsigned i = 0; i < n; ++i) {
        cp[i].dx = cp[i].dy = 1;
        cp[i].w = w;
        cp[i].h = h;
        cp[i].prec = 8;
        cp[i].sgnd = 0;
    }
    ImagePtr img{opj_image_create(n, cp, gray ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB)};
    if (!img.p) fail("not enough memory for the picture");
    // The image's bounds are set explicitly to exactly w by h from the origin.
    img.p->x0 = img.p->y0 = 0;
    img.p->x1 = w;
    img.p->y1 = h;
    if (alpha) img.p->comps[colour].alpha = 1;

    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(w) * 3);
    for (OPJ_UINT32 y = 0; y < h; ++y) {
        const auto row = static_cast<std::int32_t>(y);
        const std::size_t base = static_cast<std::size_t>(y) * w;
        if (gray) {
            // Set bits are written as 255 and clear bits as 0.
            for (OPJ_UINT32 x = 0; x < w; ++x) img.p->comps[0].data[base + x] = image.bit(static_cast<std::int32_t>(x), row) ? 255 : 0;
        } else {
            rowToBgr(image, row, bgr.data());
            for (OPJ_UINT32 x = 0; x < w; ++x) {
                // BGR bytes are spread across components in R, G, B order, matching the sRGB
                // colour space given to the image.
                img.p->comps[0].data[base + x] = bgr[3 * x + 2];
                img.p->comps[1].data[base + x] = bgr[3 * x + 1];
                img.p->comps[2].data[base + x] = bgr[3 * x];
            }
        }
        if (alpha) {
            const std::uint8_t* a = alpha->scanline(row);
            for (OPJ_UINT32 x = 0; x < w; ++x) img.p->comps[colour].data[base + x] = a[x];
        }
        reportProgress(progress, row, 0, static_cast<int>(h));
    }

    opj_cparameters_t p;
    opj_set_default_encoder_parameters(&p);
    // The encoder makes one quality layer limited by rate. It uses the irreversible transform
    // below quality 100, and the multi-component transform only when there are three colour
    // components.
    p.tcp_numlayers = 1;
    p.cp_disto_alloc = 1;
    p.tcp_rates[0] = jpeg2000RateForQuality(params.jp2Quality);
    p.irreversible = params.jp2Quality >= 100 ? 0 : 1;
    p.tcp_mct = colour == 3 ? 1 : 0;
    // Each further resolution level halves the picture; a tiny picture has room for fewer.
    while (p.numresolution > 1 && (1u << (p.numresolution - 1)) > std::min(w, h)) --p.numresolution;

    std::string error;
    auto detail = [&] { return error.empty() ? std::string() : " (" + error + ")"; };
    // The .jp2 extension gets JP2 boxes; every other extension gets a bare code stream.
    CodecPtr codec{opj_create_compress(extension == ".jp2" ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K)};
    if (!codec.p) fail("cannot start the encoder");
    opj_set_error_handler(codec.p, &keepFirstError, &error);
    opj_set_warning_handler(codec.p, &ignoreMessage, nullptr);
    opj_set_info_handler(codec.p, &ignoreMessage, nullptr);
    if (!opj_setup_encoder(codec.p, &p, img.p)) fail("cannot set up the encoder" + detail());

    Bytes file;
    OutMemory mem{&file, 0};
    // OPJ_FALSE makes this an output stream.
    StreamPtr stream{opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE)};
    if (!stream.p) fail("cannot start the encoder");
    opj_stream_set_user_data(stream.p, &mem, nullptr);
    opj_stream_set_write_function(stream.p, &writeOut);
    opj_stream_set_skip_function(stream.p, &skipOut);
    opj_stream_set_seek_function(stream.p, &seekOut);
    if (!opj_start_compress(codec.p, img.p, stream.p) || !opj_encode(codec.p, stream.p) ||
        !opj_end_compress(codec.p, stream.p))
        fail("encoding failed" + detail());
    // The stream is destroyed before the buffer is handed over, while mem and file are both still
    // alive.
    stream.reset();
    // An empty sink simply takes over the encoded buffer; otherwise the bytes are appended after
    // whatever the sink already holds.
    if (out.empty()) out = std::move(file);
    else out.insert(out.end(), file.begin(), file.end());
}

}  // namespace vtl
