/*
 * Reads and writes TIFF pictures through libtiff, with every byte passing through memory. A
 * Session holds either the input bytes or the output ByteSink, the shared position and the first
 * libtiff error; the callback procs connect libtiff's I/O to it. Reading runs readTiff → openTiff
 * → decode: readLayout checks the tags, decode rejects chunk counts and sizes the stored data
 * cannot cover, ChunkReader decodes each strip or tile, and convertRow fills a Bw1 or Rgb24 buffer
 * plus any alpha. Writing sets the tags, builds strips from RowSource rows, encodes them and
 * writes the directory. LZW uses the coder in lzwSlots rather than libtiff's, and openTiff
 * registers it before any file opens.
 */
#include "imagefiles/TiffCodec.h"

#include "core/ImageError.h"
#include "imagefiles/LibraryCodecSupport.h"
#include "imagefiles/LzwSlots.h"
#include "imagefiles/TiffLzw.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace vtl {
namespace {

using libcodec::checkedMul;

// A single strip or tile larger than this comes from a damaged header: an
// uncompressed 24-bit scan of 25000 x 25000 kept in one strip stays below it.
constexpr std::uint64_t kMaxChunkBytes = 2ull << 30;
// How many bytes of pixels one stored byte can give at most, by compression:
// PackBits repeats a byte 128 times for two, deflate about 1032-fold, an LZW
// code of 12 bits stands for at most 4094 bytes; fax codes give a white row
// for a few bits and are bounded by rows instead. A file whose data cannot
// make its declared size is refused before memory is set aside for it.
std::uint64_t maxExpansion(std::uint16_t compression) {
    // decode multiplies the summed stored byte counts by this factor to bound the bytes a file can
    // really produce. Example: 1000 stored LZW bytes can yield at most 2,730,000 bytes.
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;
    case COMPRESSION_LZW: return 2730;
    // A loose bound for schemes not listed here. Fax files never use it, because decode bounds
    // them by rows.
    default: return 1u << 16;  // fax and the rest
    }
}
// Extra bytes allowed above the expansion bound in decode, so a tiny picture with almost no stored
// data, even zero bytes, still passes when its declared size is at most 4096.
constexpr std::uint64_t kExpansionSlack = 4096;
// Writers commonly use tiles up to this side even for small pictures.
constexpr std::uint32_t kUsualTileSide = 512;
// Written strips hold about this many bytes: small enough to keep memory
// flat, large enough that the per-strip overhead does not matter.
constexpr std::size_t kWriteStripBytes = 256 * 1024;
// More samples per pixel than this is no picture we can show.
constexpr unsigned kMaxSamplesPerPixel = 64;

// Every refusal in this file goes through here, so each message carries the "TIFF: " prefix inside
// an ImageError.
[[noreturn]] void fail(const std::string& what) { throw ImageError("TIFF: " + what); }

// One open file: the bytes it reads from or writes to, and the first error
// libtiff reported for it.
struct Session {
    // Set only when reading: the whole input file and its length.
    const std::uint8_t* in = nullptr;
    std::uint64_t inSize = 0;
    // Set only when writing. Whether it is null decides which branch readProc and size() take.
    ByteSink* out = nullptr;
    std::uint64_t base = 0;  // where the TIFF starts in `out`: its offsets count from there
    // The current offset relative to base. readProc, writeProc and seekProc all share it.
    std::uint64_t pos = 0;
    // Only the first libtiff error is kept. Later messages are usually consequences of it.
    std::string error;
    // Filled by writeProc when the sink throws. The writer rethrows it after each libtiff call
    // that can write.
    std::string sinkFailure;  // the file being saved refused bytes

    // When writing, this is the number of bytes written since the TIFF began. When reading, it is
    // the input length.
    std::uint64_t size() const { return out ? out->position() - base : inSize; }
};

// Formats at most 511 characters (vsnprintf truncates) and prefixes the module name when there is
// one. The Session comes from the user pointer that openTiff registered.
int onError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* s = static_cast<Session*>(user);
    if (s && s->error.empty()) {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        s->error = (module && *module ? std::string(module) + ": " : std::string()) + buf;
    }
    return 1;  // handled: nothing goes to standard error
}

// Warnings are dropped silently. Returning 1 keeps them off standard error.
int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Copies at most the bytes left before size() and returns 0 at or past the end. Example: size 100,
// pos 90, n 64 → 10 bytes are copied and pos becomes 100.
tmsize_t readProc(thandle_t h, void* buf, tmsize_t n) {
    auto* s = static_cast<Session*>(h);
    const std::uint64_t size = s->size();
    if (n <= 0 || s->pos >= size) return 0;
    const std::uint64_t k = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), size - s->pos);
    const std::uint8_t* src;
    if (s->out) {
        // Writing reads back only what is still gathered (libtiff does not for one directory).
        const std::uint64_t at = s->base + s->pos;
        // Bytes before drained() have already left the sink's buffer and cannot be read back. The
        // read then returns 0 bytes.
        if (at < s->out->drained()) return 0;
        src = s->out->bytes().data() + (at - s->out->drained());
    } else {
        src = s->in + s->pos;
    }
    std::memcpy(buf, src, static_cast<std::size_t>(k));
    s->pos += k;
    return static_cast<tmsize_t>(k);
}

// Writes at base + pos, so offsets inside the TIFF count from its own start even when the sink
// already held other bytes. A seek back followed by a write overwrites in place through writeAt.
tmsize_t writeProc(thandle_t h, void* buf, tmsize_t n) {
    auto* s = static_cast<Session*>(h);
    if (!s->out || n < 0) return -1;
    // No exception may cross libtiff: a refusal becomes its write error.
    try {
        // A SinkError's message is kept for the writer to rethrow. Both a SinkError and a
        // bad_alloc become -1, which libtiff reports as a failed write.
        s->out->writeAt(s->base + s->pos, ByteView(static_cast<const std::uint8_t*>(buf), static_cast<std::size_t>(n)));
    } catch (const SinkError& e) {
        s->sinkFailure = e.what();
        return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    s->pos += static_cast<std::uint64_t>(n);
    return n;
}

// SEEK_SET counts from 0, SEEK_CUR from pos and SEEK_END from size(). A target before 0 is refused
// and pos is left unchanged. A target past the end is accepted, and reads there return 0.
toff_t seekProc(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<Session*>(h);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<std::int64_t>(s->pos);
    else if (whence == SEEK_END) base = static_cast<std::int64_t>(s->size());
    const std::int64_t target = base + static_cast<std::int64_t>(off);
    if (target < 0) return static_cast<toff_t>(-1);
    s->pos = static_cast<std::uint64_t>(target);
    return s->pos;
}

// The Session belongs to the caller, so closing has nothing to release.
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return static_cast<Session*>(h)->size(); }
// Returning 0 refuses memory mapping, so libtiff reads everything through readProc.
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

// Our coder stands in for libtiff's LZW. libtiff keeps a codec's method slots
// in its private header, so the init only declares the Predictor tag (which
// libtiff's own LZW would declare) and the strips travel raw through
// TIFFReadRawStrip / TIFFWriteRawStrip to the TIFF LZW slots.
int initOwnLzw(TIFF* tif, int) {
    // Declares Predictor as one SHORT value, readable and writable. ChunkReader and the writer
    // read and set it for LZW files.
    static const TIFFFieldInfo predictor[] = {
        {TIFFTAG_PREDICTOR, 1, 1, TIFF_SHORT, FIELD_CUSTOM, 1, 0, const_cast<char*>("Predictor")}};
    if (TIFFFindField(tif, TIFFTAG_PREDICTOR, TIFF_ANY)) return 1;
    return TIFFMergeFieldInfo(tif, predictor, 1) == 0 ? 1 : 0;
}

void registerOwnLzw() {
    // call_once runs the registration exactly once per process, even when several threads open
    // files at once. Every later TIFF handle then uses initOwnLzw for LZW.
    static std::once_flag once;
    std::call_once(once, [] { TIFFRegisterCODEC(COMPRESSION_LZW, "LZW", &initOwnLzw); });
}

struct TiffCloser {
    // TIFFClose also flushes what a write handle still holds. The writer therefore checks
    // sinkFailure again after closing.
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// The handlers get &s, so errors land in this Session and not in a global. The Session must
// outlive the returned handle, because every proc dereferences it. The result may be null, and
// each caller checks for that.
TiffPtr openTiff(Session& s, const char* mode) {
    registerOwnLzw();
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) fail("out of memory");
    TIFFOpenOptionsSetErrorHandlerExtR(opts, &onError, &s);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, &onWarning, &s);
    TIFF* t = TIFFClientOpenExt("memory", mode, &s, &readProc, &writeProc, &seekProc, &closeProc, &sizeProc,
                                &mapProc, &unmapProc, opts);
    TIFFOpenOptionsFree(opts);
    return TiffPtr(t);
}

// ---------------------------------------------------------------- reading

enum class Kind { Gray, Palette, Rgb, Cmyk };

// The decoded and checked description of the first directory, shared by the decoding steps.
struct Layout {
    std::uint32_t width = 0, height = 0;
    unsigned bps = 1, spp = 1;
    std::uint16_t photometric = 0, compression = COMPRESSION_NONE, fillOrder = FILLORDER_MSB2LSB;
    // separate is true only for planar-separate files with more than one sample. tiled comes from
    // libtiff. bilevel chooses the Bw1 output.
    bool separate = false, tiled = false, bilevel = false, minIsWhite = false;
    Kind kind = Kind::Gray;
    unsigned colorChannels = 1;
    int alphaIndex = -1;  // sample holding alpha, -1 when none
    bool premultiplied = false;
    // Contiguous data has one plane holding all spp samples. Separate data has spp planes of one
    // sample each.
    unsigned planeSamples = 1;  // samples per pixel in one plane
    unsigned planes = 1;
    // Bytes of one full-width row in one plane, rounded up to whole bytes.
    std::size_t planeRowBytes = 0;
    std::uint16_t predictor = 1;
};

// Rounds the bit count up to whole bytes. Example: 10 one-bit pixels are 10 bits, so 2 bytes; 3
// RGB pixels at 16 bits are 144 bits, so 18 bytes.
std::size_t rowBytesOf(std::uint64_t pixels, unsigned samples, unsigned bps) {
    const std::uint64_t bits = pixels * samples * bps;  // pixels < 2^21, samples * bps < 2^11
    return static_cast<std::size_t>((bits + 7) / 8);
}

// Reads the tags of the current directory and refuses any layout that the rest of the reader
// cannot convert. The ExtraSamples rules choose the alpha sample.
Layout readLayout(TIFF* tif) {
    Layout L;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &L.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &L.height))
        fail("the picture size is missing");
    // Only the dimensions are checked here. The byte size is checked further down, once bilevel is
    // known.
    checkedDimensions(L.width, L.height, "TIFF");  // the pixel format is known further down
    std::uint16_t bps = 1, spp = 1, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &L.fillOrder);
    // When the tag is missing, compression keeps its default of COMPRESSION_NONE.
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &L.compression);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &L.photometric)) fail("the photometric interpretation is missing");
    if (bps != 1 && bps != 2 && bps != 4 && bps != 8 && bps != 16)
        fail(std::to_string(bps) + " bits per sample are not supported");
    if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID)
        fail("signed or floating-point samples are not supported");
    if (spp == 0 || spp > kMaxSamplesPerPixel) fail(std::to_string(spp) + " samples per pixel are not supported");
    L.bps = bps;
    L.spp = spp;
    // A separate file with one sample is laid out exactly like a contiguous one, so it is treated
    // as contiguous.
    L.separate = planar == PLANARCONFIG_SEPARATE && spp > 1;
    L.tiled = TIFFIsTiled(tif) != 0;

    // LZW needs the coder in lzwSlots, because the registered init only declares a tag. Every
    // other scheme must be built into libtiff.
    if (L.compression == COMPRESSION_LZW) {
        if (!lzwSlots().tiffDecode) fail("LZW-compressed files cannot be read: no TIFF LZW coder is installed");
    } else if (!TIFFIsCODECConfigured(L.compression)) {
        fail("compression scheme " + std::to_string(L.compression) + " is not supported");
    }

    switch (L.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        L.kind = Kind::Gray;
        L.minIsWhite = L.photometric == PHOTOMETRIC_MINISWHITE;
        break;
    case PHOTOMETRIC_PALETTE:
        if (bps > 8) fail("palette pictures with more than 8 bits per sample are not supported");
        L.kind = Kind::Palette;
        break;
    case PHOTOMETRIC_RGB: L.kind = Kind::Rgb; L.colorChannels = 3; break;
    case PHOTOMETRIC_YCBCR:
        // Only JPEG-in-TIFF carries YCbCr that libtiff turns back into RGB for us.
        if (L.compression != COMPRESSION_JPEG) fail("YCbCr pictures are supported only with JPEG compression");
        // Makes libtiff's JPEG decoder hand back RGB samples, so the Rgb branches of convertRow
        // apply unchanged.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        L.kind = Kind::Rgb;
        L.colorChannels = 3;
        break;
    case PHOTOMETRIC_SEPARATED: {
        std::uint16_t inkSet = INKSET_CMYK;
        TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
        if (inkSet != INKSET_CMYK) fail("separated pictures other than CMYK are not supported");
        L.kind = Kind::Cmyk;
        L.colorChannels = 4;
        break;
    }
    default: fail("photometric interpretation " + std::to_string(L.photometric) + " is not supported");
    }
    // Example: RGB with 2 samples per pixel is refused here.
    if (L.spp < L.colorChannels) fail("too few samples per pixel for the photometric interpretation");

    // Only the first extra sample can become alpha, and it sits right after the colour channels.
    // Example: RGBA with ExtraSamples missing gets alphaIndex 3, treated as unassociated.
    if (L.spp > L.colorChannels) {
        std::uint16_t count = 0;
        std::uint16_t* types = nullptr;
        if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types) && count > 0 && types) {
            if (types[0] == EXTRASAMPLE_ASSOCALPHA || types[0] == EXTRASAMPLE_UNASSALPHA) {
                L.alphaIndex = static_cast<int>(L.colorChannels);
                L.premultiplied = types[0] == EXTRASAMPLE_ASSOCALPHA;
            }
        } else if (L.spp == L.colorChannels + 1 && L.kind != Kind::Palette) {
            // Writers that leave out ExtraSamples on RGBA or grey+alpha mean alpha.
            L.alphaIndex = static_cast<int>(L.colorChannels);
        }
    }
    // Only one-sample 1-bit grey without alpha is kept as Bw1. Everything else becomes 24-bit, and
    // checkPictureSize uses that depth.
    L.bilevel = L.kind == Kind::Gray && L.bps == 1 && L.alphaIndex < 0 && L.spp == 1;
    libcodec::checkPictureSize(L.width, L.height, L.bilevel ? 1 : 24, "TIFF");

    L.planeSamples = L.separate ? 1 : L.spp;
    L.planes = L.separate ? L.spp : 1;
    L.planeRowBytes = rowBytesOf(L.width, L.planeSamples, L.bps);

    // Predictor is read only for LZW, because this reader undoes it itself on that path. For the
    // other codecs, libtiff's own decoders apply it.
    if (L.compression == COMPRESSION_LZW) {
        std::uint16_t predictor = 1;
        TIFFGetField(tif, TIFFTAG_PREDICTOR, &predictor);
        if (predictor == 2 && L.bps != 8 && L.bps != 16)
            fail("horizontal differencing needs 8 or 16 bits per sample");
        if (predictor != 1 && predictor != 2)
            fail("predictor " + std::to_string(predictor) + " is not supported");
        L.predictor = predictor;
    }
    return L;
}

// memcpy allows unaligned positions. The value comes out in native byte order, so data from the
// other byte order must be swapped first.
std::uint16_t load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void store16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }

// Horizontal differencing stores each sample as the difference to the same
// sample of the pixel before; add them up again, row by row. The running
// sums stay in registers for the common 8-bit layouts.
template <unsigned N>
void accumulate8(std::uint8_t* row, std::size_t pixels) {
    std::uint8_t sum[N];
    for (unsigned c = 0; c < N; ++c) sum[c] = row[c];
    for (std::size_t x = 1; x < pixels; ++x) {
        std::uint8_t* p = row + x * N;
        for (unsigned c = 0; c < N; ++c) p[c] = sum[c] = static_cast<std::uint8_t>(sum[c] + p[c]);
    }
}

// Undoes differencing for each of `rows` rows of `rowBytes`. Only the first pixels × samples
// samples of a row are summed, so tile padding past `pixels` is left alone. 16-bit sums wrap
// modulo 65536 and assume native byte order.
void undoPredictor(std::uint8_t* data, std::size_t rows, std::size_t rowBytes, std::size_t pixels, unsigned samples,
                   unsigned bps) {
    const std::size_t n = pixels * samples;
    for (std::size_t r = 0; r < rows; ++r) {
        std::uint8_t* row = data + r * rowBytes;
        if (bps == 8 && samples == 3) {
            accumulate8<3>(row, pixels);
        } else if (bps == 8 && samples == 4) {
            accumulate8<4>(row, pixels);
        } else if (bps == 8 && samples == 1) {
            accumulate8<1>(row, pixels);
        } else if (bps == 8) {
            for (std::size_t i = samples; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - samples]);
        } else {
            for (std::size_t i = samples; i < n; ++i)
                store16(row + 2 * i, static_cast<std::uint16_t>(load16(row + 2 * i) + load16(row + 2 * (i - samples))));
        }
    }
}

// The writer's side: each sample minus the same sample of the pixel before.
void applyPredictor8(std::uint8_t* row, std::size_t pixels, unsigned samples) {
    // Walks backwards so each subtraction still sees the original value of the pixel before.
    // Example: 10, 15, 18 becomes 10, 5, 3.
    for (std::size_t i = pixels * samples; i-- > samples;) row[i] = static_cast<std::uint8_t>(row[i] - row[i - samples]);
}

// Decodes strips or tiles one at a time. raw_ is reused across calls, so its memory is allocated
// once per picture.
class ChunkReader {
public:
    ChunkReader(TIFF* tif, Session& s, const Layout& L) : tif_(tif), s_(s), L_(L) {}

    // Decodes strip or tile `index` into `dst`, exactly `size` bytes of rows
    // `rowBytes` long holding `pixels` pixels each.
    void read(std::uint32_t index, std::vector<std::uint8_t>& dst, std::size_t size, std::size_t rowBytes,
              std::size_t pixels) {
        const std::string what = L_.tiled ? "tile " : "strip ";
        if (L_.compression == COMPRESSION_LZW) {
            // The byte count is checked against the whole file length before raw_ is sized, so a
            // damaged count cannot force a huge allocation.
            const std::uint64_t rawSize = TIFFGetStrileByteCount(tif_, index);
            if (rawSize > s_.inSize) fail(what + std::to_string(index) + " runs past the end of the file");
            raw_.resize(static_cast<std::size_t>(rawSize));
            const tmsize_t n = rawSize == 0 ? 0
                               : L_.tiled ? TIFFReadRawTile(tif_, index, raw_.data(), static_cast<tmsize_t>(rawSize))
                                          : TIFFReadRawStrip(tif_, index, raw_.data(), static_cast<tmsize_t>(rawSize));
            if (n < 0) fail(what + std::to_string(index) + " cannot be read" + detail());
            raw_.resize(static_cast<std::size_t>(n));
            // Reverses the bits of each byte so the LZW decoder sees MSB-first bytes.
            if (L_.fillOrder == FILLORDER_LSB2MSB && n > 0) TIFFReverseBits(raw_.data(), n);
            if (tifflzw::isOldStyle(raw_))
                fail("old-style LZW compression (from before TIFF 6.0) is not supported");
            dst.clear();
            // Gets the expected size. A false result means the code stream itself is broken.
            if (!lzwSlots().tiffDecode(raw_, dst, size)) fail("the LZW data of " + what + std::to_string(index) + " is damaged");
            if (dst.size() < size) fail(what + std::to_string(index) + " holds too little LZW data");
            // The raw path skips libtiff's byte swapping. 16-bit samples are turned to native
            // order here, before the predictor, because the sums need native values.
            if (L_.bps == 16 && TIFFIsByteSwapped(tif_))
                for (std::size_t i = 0; i + 1 < size; i += 2) std::swap(dst[i], dst[i + 1]);
            // size / rowBytes is the number of rows in this chunk. Strips pass whole-picture rows;
            // tiles pass their full height.
            if (L_.predictor == 2) undoPredictor(dst.data(), size / rowBytes, rowBytes, pixels, L_.planeSamples, L_.bps);
            return;
        }
        // For every other scheme libtiff decodes the data itself and applies the predictor, byte
        // order and fill order itself.
        dst.resize(size);
        const tmsize_t n = L_.tiled ? TIFFReadEncodedTile(tif_, index, dst.data(), static_cast<tmsize_t>(size))
                                    : TIFFReadEncodedStrip(tif_, index, dst.data(), static_cast<tmsize_t>(size));
        if (n < 0) fail(what + std::to_string(index) + " cannot be decoded" + detail());
        // A short decode is refused, so every byte of dst is defined for the caller.
        if (static_cast<std::size_t>(n) < size) fail(what + std::to_string(index) + " holds too little data");
    }

private:
    std::string detail() const { return s_.error.empty() ? std::string() : " (" + s_.error + ")"; }

    TIFF* tif_;
    Session& s_;
    const Layout& L_;
    std::vector<std::uint8_t> raw_;
};

// Fetches sample i from a row packed MSB first. Example: with bps 2 and i 5, it reads byte 1
// shifted right by 4. The default case serves bps 4, the only width left after readLayout.
unsigned sampleAt(const std::uint8_t* row, std::size_t i, unsigned bps) {
    switch (bps) {
    case 8: return row[i];
    case 16: return load16(row + 2 * i);
    case 1: return (row[i >> 3] >> (7 - (i & 7))) & 1u;
    case 2: return (row[i >> 2] >> (6 - 2 * (i & 3))) & 3u;
    default: return (row[i >> 1] >> (4 - 4 * (i & 1))) & 15u;
    }
}

// Scales to 0..255. 16-bit values round, so 32768 gives 128. 1-, 2- and 4-bit values map exactly,
// so 4-bit 15 gives 255 and 7 gives 119.
std::uint8_t to8(unsigned v, unsigned bps) {
    if (bps == 8) return static_cast<std::uint8_t>(v);
    if (bps == 16) return static_cast<std::uint8_t>((v * 255u + 32767u) / 65535u);
    return static_cast<std::uint8_t>(v * 255u / ((1u << bps) - 1u));
}

// 256 entries cover any index, since palette pictures are limited to 8 bits per sample.
struct Palette {
    std::uint8_t r[256], g[256], b[256];
};

// Reads 2^bps entries. When every entry is at most 255 the map is taken as 8-bit values, for
// example 200 stays 200. Otherwise the values are scaled from 16 bits, so 65535 gives 255. Entries
// past 2^bps stay zero.
Palette readPalette(TIFF* tif, unsigned bps) {
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) fail("the palette is missing");
    const unsigned n = 1u << bps;
    // Some old writers stored 8-bit values in the 16-bit colour map.
    bool eightBit = true;
    for (unsigned i = 0; i < n; ++i)
        if (r[i] > 255 || g[i] > 255 || b[i] > 255) eightBit = false;
    Palette p{};
    for (unsigned i = 0; i < n; ++i) {
        p.r[i] = eightBit ? static_cast<std::uint8_t>(r[i]) : to8(r[i], 16);
        p.g[i] = eightBit ? static_cast<std::uint8_t>(g[i]) : to8(g[i], 16);
        p.b[i] = eightBit ? static_cast<std::uint8_t>(b[i]) : to8(b[i], 16);
    }
    return p;
}

// Converts one decoded row (one pointer per plane) into the picture.
void convertRow(const Layout& L, const Palette& pal, const std::uint8_t* const* planes, std::uint8_t* dst,
                std::uint8_t* alpha) {
    const std::size_t w = L.width;
    if (L.bilevel) {
        const std::size_t n = (w + 7) / 8;
        // MinIsWhite rows are inverted so that bits mean the same as in a MinIsBlack file. The
        // padding bits past the width, which the inversion may have set, are cleared next.
        if (L.minIsWhite)
            for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(~planes[0][i]);
        else
            std::memcpy(dst, planes[0], n);
        libcodec::clearBw1Padding(dst, static_cast<std::int32_t>(w));
        return;
    }
    // Fast path for the most common layout, 8-bit contiguous RGB: it only swaps red and blue.
    if (!L.separate && L.bps == 8 && L.kind == Kind::Rgb && L.spp == 3) {
        const std::uint8_t* s = planes[0];
        for (std::size_t x = 0; x < w; ++x, s += 3, dst += 3) {
            dst[0] = s[2];
            dst[1] = s[1];
            dst[2] = s[0];
        }
        return;
    }
    const unsigned bps = L.bps;
    // Separate data takes sample x of plane c. Contiguous data takes sample x × spp + c of the
    // single plane.
    auto sample = [&](std::size_t x, unsigned c) -> unsigned {
        return L.separate ? sampleAt(planes[c], x, bps) : sampleAt(planes[0], x * L.spp + c, bps);
    };
    for (std::size_t x = 0; x < w; ++x, dst += 3) {
        std::uint8_t r = 0, g = 0, b = 0;
        switch (L.kind) {
        case Kind::Gray: {
            const std::uint8_t v = to8(sample(x, 0), bps);
            r = g = b = L.minIsWhite ? static_cast<std::uint8_t>(255 - v) : v;
            break;
        }
        case Kind::Palette: {
            const unsigned i = sample(x, 0);
            r = pal.r[i];
            g = pal.g[i];
            b = pal.b[i];
            break;
        }
        case Kind::Rgb:
            r = to8(sample(x, 0), bps);
            g = to8(sample(x, 1), bps);
            b = to8(sample(x, 2), bps);
            break;
        case Kind::Cmyk: {
            // A simple CMYK conversion, (255 − C)(255 − K) / 255. Example: C 0 and K 128 give k
            // 127 and red 127.
            const unsigned k = 255u - to8(sample(x, 3), bps);
            r = static_cast<std::uint8_t>((255u - to8(sample(x, 0), bps)) * k / 255u);
            g = static_cast<std::uint8_t>((255u - to8(sample(x, 1), bps)) * k / 255u);
            b = static_cast<std::uint8_t>((255u - to8(sample(x, 2), bps)) * k / 255u);
            break;
        }
        }
        if (alpha) {
            const std::uint8_t a = to8(sample(x, static_cast<unsigned>(L.alphaIndex)), bps);
            alpha[x] = a;
            // Associated alpha is divided out with rounding and clamped at 255. Example: a colour
            // of 64 with alpha 128 becomes (16320 + 64) / 128 = 128. Alpha 0 and 255 leave the
            // colour as it is.
            if (L.premultiplied && a != 0 && a != 255) {
                auto un = [a](std::uint8_t c) {
                    return static_cast<std::uint8_t>(std::min(255u, (c * 255u + a / 2u) / a));
                };
                r = un(r);
                g = un(g);
                b = un(b);
            }
        }
        dst[0] = b;
        dst[1] = g;
        dst[2] = r;
    }
}

// Returns 0 when the resolution is unknown, has no unit, or is not a positive finite number.
// Centimetres are converted to inches, so 118.11 per cm gives about 300 dpi.
double resolutionDpi(TIFF* tif, ttag_t tag, std::uint16_t unit) {
    float v = 0;
    if (unit == RESUNIT_NONE || !TIFFGetField(tif, tag, &v) || !(v > 0) || !std::isfinite(v)) return 0;
    return unit == RESUNIT_CENTIMETER ? v * 2.54 : v;
}

// Sequence: the layout and palette first, then chunk geometry and plausibility checks before any
// big allocation, then band-by-band decoding into the picture, and the resolution last.
TImageBuffer decode(TIFF* tif, Session& s, const ProgressFn& progress) {
    const Layout L = readLayout(tif);
    Palette pal{};
    if (L.kind == Kind::Palette) pal = readPalette(tif, L.bps);


    // A band is one strip (or one row of tiles) of every plane.
    std::uint32_t bandRows = 0, chunkW = 0;
    // For strips a chunk row is a full plane row. Tiles replace it with the tile row length.
    std::size_t chunkRowBytes = L.planeRowBytes;
    if (L.tiled) {
        std::uint32_t th = 0;
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &chunkW) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) || chunkW == 0 ||
            th == 0)
            fail("the tile size is missing");
        if (chunkW > kMaxImageDimension || th > kMaxImageDimension) fail("the tiles are too large");
        // A tile may pad the picture out to a multiple of 16, no more.
        auto tooLarge = [](std::uint32_t tile, std::uint32_t side) {
            return tile > std::max<std::uint32_t>(kUsualTileSide, (side + 15) / 16 * 16);
        };
        if (tooLarge(chunkW, L.width) || tooLarge(th, L.height)) fail("the tiles are larger than the picture");
        // Tile rows must end on a byte so they can be copied into the band with whole-byte
        // offsets.
        if ((static_cast<std::uint64_t>(chunkW) * L.planeSamples * L.bps) % 8 != 0)
            fail("the tile width does not end on a byte");
        chunkRowBytes = rowBytesOf(chunkW, L.planeSamples, L.bps);
        bandRows = th;
    } else {
        std::uint32_t rps = L.height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
        // A rows-per-strip of 0, or one taller than the picture, means a single strip holds the
        // whole picture.
        bandRows = rps == 0 || rps > L.height ? L.height : rps;
        chunkW = L.width;
    }
    // Both the tile row length and the full plane row are checked, because tile bands are
    // assembled at full width.
    const std::size_t chunkBytes = checkedMul(chunkRowBytes, bandRows, "TIFF");
    if (chunkBytes > kMaxChunkBytes || checkedMul(L.planeRowBytes, bandRows, "TIFF") > kMaxChunkBytes)
        fail("a strip or tile is too large");
    // Example: height 1000 with 64 rows per strip gives 16 bands, and the last has 40 rows.
    const std::uint32_t bands = (L.height + bandRows - 1) / bandRows;
    const std::uint32_t across = L.tiled ? (L.width + chunkW - 1) / chunkW : 1;
    const std::uint64_t needed = static_cast<std::uint64_t>(bands) * across * L.planes;
    const std::uint64_t present = L.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (present < needed) fail("the file lists too few strips or tiles for the picture");
    {
        // Each byte count is capped at the file length, so one damaged count cannot inflate the
        // total.
        std::uint64_t stored = 0;
        for (std::uint64_t i = 0; i < needed; ++i)
            stored += std::min<std::uint64_t>(TIFFGetStrileByteCount(tif, static_cast<std::uint32_t>(i)), s.inSize);
        // Tiles count their full padded size. Strips count exactly height rows in each plane.
        const std::uint64_t declared = L.tiled ? needed * chunkBytes
                                               : static_cast<std::uint64_t>(L.height) * L.planeRowBytes * L.planes;
        // Fax data is bounded by rows: each stored bit can end at most one row. Example:
        // uncompressed strips declaring 300,000 bytes with only 200,000 stored give a bound of
        // 204,096 and are refused.
        const std::uint64_t rowsBound = L.compression == COMPRESSION_CCITTFAX3 || L.compression == COMPRESSION_CCITTFAX4 ||
                                                L.compression == COMPRESSION_CCITTRLE
                                            ? stored * 8 * L.planeRowBytes
                                            : stored * maxExpansion(L.compression);
        if (declared > rowsBound + kExpansionSlack)
            fail("the file holds too little image data for a picture of " + std::to_string(L.width) + " x " +
                 std::to_string(L.height));
    }

    TImageBuffer image(static_cast<std::int32_t>(L.width), static_cast<std::int32_t>(L.height),
                       L.bilevel ? PixelFormat::Bw1 : PixelFormat::Rgb24);
    // The alpha buffer is created only when the layout found an alpha sample.
    TImageBuffer* alpha = L.alphaIndex >= 0 ? &image.alpha() : nullptr;

    ChunkReader reader(tif, s, L);
    // One band buffer per plane, reused for every band.
    std::vector<std::vector<std::uint8_t>> band(L.planes);
    std::vector<std::uint8_t> chunk;
    std::vector<const std::uint8_t*> rowPtr(L.planes);
    {
        for (std::uint32_t b = 0; b < bands; ++b) {
            const std::uint32_t y0 = b * bandRows;
            const std::uint32_t rows = std::min(bandRows, L.height - y0);
            for (unsigned p = 0; p < L.planes; ++p) {
                if (!L.tiled) {
                    // Separate strips store all of plane 0 first, then plane 1, and so on, so the
                    // index is p × bands + b.
                    const std::uint32_t strip = p * bands + b;
                    reader.read(strip, band[p], rows * L.planeRowBytes, L.planeRowBytes, L.width);
                    continue;
                }
                // Zero-filled first, so bytes that no tile covers stay defined.
                band[p].assign(static_cast<std::size_t>(rows) * L.planeRowBytes, 0);
                for (std::uint32_t t = 0; t < across; ++t) {
                    // Finds the tile that holds column t × chunkW and row y0 in plane p.
                    const std::uint32_t tile = TIFFComputeTile(tif, t * chunkW, y0, 0, static_cast<std::uint16_t>(p));
                    reader.read(tile, chunk, chunkBytes, chunkRowBytes, chunkW);
                    // Example: width 1000, 256-wide tiles, 8-bit RGB, tile 3: offset 2304 and n =
                    // min(768, 696) = 696, which clips the right edge. Rows past `rows` in bottom
                    // tiles are never copied.
                    const std::size_t offset = rowBytesOf(static_cast<std::uint64_t>(t) * chunkW, L.planeSamples, L.bps);
                    const std::size_t n = std::min(chunkRowBytes, L.planeRowBytes - offset);
                    for (std::uint32_t r = 0; r < rows; ++r)
                        std::memcpy(band[p].data() + r * L.planeRowBytes + offset, chunk.data() + r * chunkRowBytes, n);
                }
            }
            for (std::uint32_t r = 0; r < rows; ++r) {
                for (unsigned p = 0; p < L.planes; ++p) rowPtr[p] = band[p].data() + r * L.planeRowBytes;
                const auto y = static_cast<std::int32_t>(y0 + r);
                convertRow(L, pal, rowPtr.data(), image.scanline(y), alpha ? alpha->scanline(y) : nullptr);
                // Progress is reported once per converted row.
                reportProgress(progress, y, 0, static_cast<int>(L.height));
            }
        }
    }

    // With no unit tag, resolutions count per inch.
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    image.dpiX = resolutionDpi(tif, TIFFTAG_XRESOLUTION, unit);
    image.dpiY = resolutionDpi(tif, TIFFTAG_YRESOLUTION, unit);
    return image;
}

// ---------------------------------------------------------------- writing

std::uint16_t compressionFor(TiffCompression c, bool bilevel) {
    switch (c) {
    case TiffCompression::None: return COMPRESSION_NONE;
    case TiffCompression::PackBits: return COMPRESSION_PACKBITS;
    case TiffCompression::Deflate: return COMPRESSION_ADOBE_DEFLATE;
    // Without a TIFF LZW coder in its slot the picture goes out uncompressed.
    case TiffCompression::Lzw: return lzwSlots().tiffEncode ? COMPRESSION_LZW : COMPRESSION_NONE;
    // Fax coding exists only for black and white; colour goes out uncompressed.
    case TiffCompression::G3: return bilevel ? COMPRESSION_CCITTFAX3 : COMPRESSION_NONE;
    case TiffCompression::G4: return bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_NONE;
    }
    return COMPRESSION_NONE;
}

}  // namespace

// At least the 8-byte header must be present, and it must start with a byte-order mark. Non-TIFF
// data is turned away before libtiff sees it.
TImageBuffer readTiff(ByteView data, const ProgressFn& progress) {
    if (data.size() < 8) fail("the file is too short");
    const bool intel = data[0] == 'I' && data[1] == 'I';
    const bool motorola = data[0] == 'M' && data[1] == 'M';
    if (!intel && !motorola) fail("not a TIFF file (no byte-order mark)");
    Session s;
    s.in = data.data();
    s.inSize = data.size();
    // tif is declared after s, so the handle closes before the Session it reads from goes away.
    // ImageErrors pass through; only bad_alloc is translated.
    try {
        TiffPtr tif = openTiff(s, "r");
        if (!tif) fail("cannot open the file" + (s.error.empty() ? std::string() : " (" + s.error + ")"));
        return decode(tif.get(), s, progress);
    } catch (const std::bad_alloc&) {
        fail("not enough memory for the picture");
    }
}

namespace {

// The writer over rows, with the alpha channel's rows beside the picture's
// when it has one.
void writeTiffRows(RowSource& rows, RowSource* alphaRows, const SaveParams& params, ByteSink& out,
                   const ProgressFn& progress) {
    const RowLayout& image = rows.layout();
    if (image.width <= 0 || image.height <= 0) fail("the picture is empty");
    const bool alpha = alphaRows != nullptr;
    // A black-and-white picture with alpha is written as 8-bit RGBA instead.
    const bool bilevel = image.format == PixelFormat::Bw1 && !alpha;
    const std::uint16_t compression = compressionFor(params.tiffCompression, bilevel);
    const auto w = static_cast<std::uint32_t>(image.width);
    const auto h = static_cast<std::uint32_t>(image.height);
    const unsigned spp = bilevel ? 1 : alpha ? 4 : 3;
    // Example: width 1000 in RGB gives 3000 bytes per row and 262144 / 3000 = 87 rows per strip.
    // Bilevel width 1000 gives 125 bytes and 2097 rows, clamped to the height.
    const std::size_t rowBytes = bilevel ? (w + 7) / 8 : checkedMul(w, spp, "TIFF");
    const std::uint32_t rps =
        static_cast<std::uint32_t>(std::clamp<std::size_t>(kWriteStripBytes / rowBytes, 1, h));

    Session s;
    s.out = &out;
    // The TIFF may follow bytes already in the sink. Its offsets count from here.
    s.base = out.position();
    TiffPtr tif = openTiff(s, "w");
    if (!tif) fail("cannot start the file" + (s.error.empty() ? std::string() : " (" + s.error + ")"));
    TIFF* t = tif.get();
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w) && TIFFSetField(t, TIFFTAG_IMAGELENGTH, h) &&
              TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8) &&
              TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp) &&
              TIFFSetField(t, TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB) &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(t, TIFFTAG_COMPRESSION, compression) && TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rps);
    // Differencing neighbouring pixels first halves a photo's LZW or Deflate
    // size; without it LZW makes photos larger than uncompressed.
    const bool difference = !bilevel && (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE);
    if (ok && difference) ok = TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (ok && alpha) {
        // Unassociated: colour samples are stored without being multiplied by alpha.
        const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        ok = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // Resolution is written only when both directions are known.
    if (ok && image.dpiX > 0 && image.dpiY > 0)
        ok = TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(image.dpiX)) &&
             TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(image.dpiY)) &&
             TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (!ok) fail("cannot set up the file" + (s.error.empty() ? std::string() : " (" + s.error + ")"));

    // Buffers reused for every strip, so memory stays near one strip.
    std::vector<std::uint8_t> strip, encoded, bgr(static_cast<std::size_t>(w) * 3);
    for (std::uint32_t y0 = 0, index = 0; y0 < h; y0 += rps, ++index) {
        const std::uint32_t stripRows = std::min(rps, h - y0);
        strip.resize(stripRows * rowBytes);
        for (std::uint32_t r = 0; r < stripRows; ++r) {
            const auto y = static_cast<std::int32_t>(y0 + r);
            std::uint8_t* d = strip.data() + r * rowBytes;
            const std::uint8_t* src = rows.row(y);
            if (bilevel) {
                // MinIsWhite, the fax convention: 0 is white.
                for (std::size_t i = 0; i < rowBytes; ++i) d[i] = static_cast<std::uint8_t>(~src[i]);
                // Clears the padding bits past the width. Example: width 10 gives w & 7 = 2, and
                // the mask 0xC0 keeps the two high bits.
                if (w & 7) d[rowBytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> (w & 7));
            } else {
                // rowToBgr handles any source format. The bytes are then swapped into the file's
                // red, green, blue order, with alpha as the fourth sample.
                rowToBgr(src, image.width, image.format, image.palette, bgr.data());
                const std::uint8_t* a = alphaRows ? alphaRows->row(y) : nullptr;
                for (std::uint32_t x = 0; x < w; ++x, d += spp) {
                    d[0] = bgr[3 * x + 2];
                    d[1] = bgr[3 * x + 1];
                    d[2] = bgr[3 * x];
                    if (a) d[3] = a[x];
                }
            }
            reportProgress(progress, y, 0, static_cast<int>(h));
        }
        tmsize_t written;
        // LZW goes around libtiff: this code applies the predictor and encodes with the slot's
        // coder, and TIFFWriteRawStrip stores the result. For other schemes libtiff encodes and
        // differences the strip itself.
        if (compression == COMPRESSION_LZW) {
            if (difference)
                for (std::uint32_t r = 0; r < stripRows; ++r) applyPredictor8(strip.data() + r * rowBytes, w, spp);
            encoded.clear();
            lzwSlots().tiffEncode(strip, encoded);
            written = TIFFWriteRawStrip(t, index, encoded.data(), static_cast<tmsize_t>(encoded.size()));
        } else {
            written = TIFFWriteEncodedStrip(t, index, strip.data(), static_cast<tmsize_t>(strip.size()));
        }
        // Checked before `written`, so the caller sees the sink's own error and not a generic one.
        if (!s.sinkFailure.empty()) throw SinkError(s.sinkFailure);
        if (written < 0) fail("cannot write strip " + std::to_string(index) + (s.error.empty() ? "" : " (" + s.error + ")"));
        // Hands the strip's bytes on to the sink. Bytes that leave its buffer can no longer be
        // read back through readProc.
        out.flush();
    }
    // Writes the tags and strip offsets that libtiff has gathered.
    const bool finished = TIFFWriteDirectory(t);
    if (!s.sinkFailure.empty()) throw SinkError(s.sinkFailure);
    if (!finished) fail("cannot finish the file" + (s.error.empty() ? std::string() : " (" + s.error + ")"));
    // Closing may still write, so the sink is checked once more afterwards.
    tif.reset();
    if (!s.sinkFailure.empty()) throw SinkError(s.sinkFailure);
}

}  // namespace

// Rows without alpha. The unnamed string argument is not used.
void writeTiffRows(RowSource& rows, const SaveParams& params, const std::string&, ByteSink& out,
                   const ProgressFn& progress) {
    writeTiffRows(rows, nullptr, params, out, progress);
}

void writeTiff(const TImageBuffer& image, const SaveParams& params, const std::string&, ByteSink& out,
               const ProgressFn& progress) {
    // withPictureRows supplies row sources for the picture, and for its alpha when the picture has
    // one.
    libcodec::withPictureRows(image, [&](RowSource& rows, RowSource* alphaRows) {
        writeTiffRows(rows, alphaRows, params, out, progress);
    });
}

}  // namespace vtl
