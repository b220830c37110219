/*
 * Decodes JPEG lossless, single-component DICOM pixel data with the IJG library directly.
 * decodeJpegLossless checks the header description, splits the fragments into frames, limits the
 * frame count, and decodes each frame into its own slice of out.bytes. decodeFrame sets up an
 * in-memory source and a setjmp error path: library errors arrive through errorExit, and running
 * past the data is noted by fillInput. NotHandled passes the file on to another decoder, and
 * Failed reports damaged data.
 */
#include "dicom/DicomJpegLossless.h"

#include "dicom/DicomFragments.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

extern "C" {
#include <gdcmjpeg/16/jpeglib.h>
#include <gdcmjpeg/16/jerror.h>
}

namespace vtl {
namespace {

struct ErrorManager {
    // pub must stay the first member so that the library's cinfo->err, which points at pub, can be
    // cast back to ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    e->pub.format_message(cinfo, e->message);
    // The library's error_exit must not return, so control jumps back to the setjmp in decodeFrame
    // with the message saved.
    std::longjmp(e->jump, 1);
}

// The library's messages would go to the standard error stream; we say
// what went wrong ourselves.
void quiet(j_common_ptr) {}

// The frame's bytes, with a note when the decoder ran past their end: a
// stream cut short decodes to made-up rows, which we refuse.
struct Source {
    // As with ErrorManager, pub comes first so that cinfo->src can be cast back to Source.
    jpeg_source_mgr pub;
    bool ranOut;
};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// The whole frame is supplied at the start, so the library only asks for more once the data is
// used up. The answer is a fake end-of-image marker that lets the decoder stop, and ranOut marks
// the result for refusal.
boolean fillInput(j_decompress_ptr cinfo) {
    static const JOCTET kEoi[2] = {0xFF, JPEG_EOI};
    auto* s = reinterpret_cast<Source*>(cinfo->src);
    s->ranOut = true;
    s->pub.next_input_byte = kEoi;
    s->pub.bytes_in_buffer = 2;
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long n) {
    auto* s = reinterpret_cast<Source*>(cinfo->src);
    if (n <= 0) return;
    // A skip past the bytes that remain counts as running out.
    if (static_cast<std::size_t>(n) > s->pub.bytes_in_buffer) {
        fillInput(cinfo);
        return;
    }
    s->pub.next_input_byte += n;
    s->pub.bytes_in_buffer -= static_cast<std::size_t>(n);
}

struct FrameShape {
    int columns, rows;
    std::size_t bytesPerSample;
};

// One frame into dst (rows × columns samples, little-endian). Only plain
// locals live here: the library leaves through longjmp on an error.
DirectDecode decodeFrame(const std::vector<std::uint8_t>& data, const FrameShape& shape, std::uint8_t* dst,
                         std::string& why) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    Source src;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = quiet;
    err.message[0] = 0;
    // setjmp returns 0 on the first pass and non-zero when errorExit jumps back.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        // A precision this build does not take is no damage: GDCM picks another build.
        if (err.pub.msg_code == JERR_BAD_PRECISION) return DirectDecode::NotHandled;
        why = std::string("the JPEG data is damaged: ") + err.message;
        return DirectDecode::Failed;
    }
    jpeg_create_decompress(&cinfo);
    std::memset(&src, 0, sizeof src);
    src.pub.next_input_byte = data.data();
    src.pub.bytes_in_buffer = data.size();
    src.pub.init_source = initSource;
    src.pub.fill_input_buffer = fillInput;
    src.pub.skip_input_data = skipInput;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = termSource;
    src.ranOut = false;
    cinfo.src = &src.pub;
    jpeg_read_header(&cinfo, TRUE);
    // Only lossless, one-component streams are taken. With one byte per sample the precision must
    // be at most 8 so that each value fits.
    if (cinfo.process != JPROC_LOSSLESS || cinfo.num_components != 1 ||
        (shape.bytesPerSample == 1 && cinfo.data_precision > 8)) {
        jpeg_destroy_decompress(&cinfo);
        return DirectDecode::NotHandled;
    }
    // dst holds exactly the header's rows × columns samples, so a picture of any other size is
    // refused before any row is written.
    if (static_cast<int>(cinfo.image_width) != shape.columns || static_cast<int>(cinfo.image_height) != shape.rows) {
        const std::string size = std::to_string(cinfo.image_width) + " x " + std::to_string(cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        why = "the JPEG picture is " + size + " pixels, the file's header says " + std::to_string(shape.columns) +
              " x " + std::to_string(shape.rows);
        return DirectDecode::Failed;
    }
    jpeg_start_decompress(&cinfo);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width, 1);
    const std::size_t columns = cinfo.output_width;
    while (cinfo.output_scanline < cinfo.output_height) {
        // y is taken before the read, which advances output_scanline.
        const std::size_t y = cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1) break;
        // For y = 3, 512 columns and 2 bytes per sample, the row starts 3072 bytes into dst.
        std::uint8_t* out = dst + y * columns * shape.bytesPerSample;
        for (std::size_t x = 0; x < columns; ++x) {
            const unsigned v = row[0][x];
            if (shape.bytesPerSample == 2) {
                // Samples are stored low byte first: 0x1234 becomes 0x34, 0x12.
                out[2 * x] = static_cast<std::uint8_t>(v);
                out[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            } else {
                out[x] = static_cast<std::uint8_t>(v);
            }
        }
    }
    const bool complete = cinfo.output_scanline == cinfo.output_height && !src.ranOut;
    // jpeg_finish_decompress reads on to the end of the stream, so it is only called after a full
    // read.
    if (complete) jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // ranOut is checked again because jpeg_finish_decompress may itself run out of data after
    // complete was set.
    if (!complete || src.ranOut) {
        why = "the JPEG data ends before the picture does";
        return DirectDecode::Failed;
    }
    return DirectDecode::Done;
}

}  // namespace

bool isJpegLosslessSyntax(const std::string& uid) {
    return uid == "1.2.840.10008.1.2.4.57" || uid == "1.2.840.10008.1.2.4.70";
}

DirectDecode decodeJpegLossless(DicomBytes file, const DicomPixelInfo& info, const DicomLimits& limits,
                                DecodedPixels& out, std::string& why) {
    // Colour pictures and sample sizes other than 8 or 16 bits are left to the codec module.
    if (!isJpegLosslessSyntax(info.transferSyntax) || info.samplesPerPixel != 1 ||
        (info.bitsAllocated != 8 && info.bitsAllocated != 16))
        return DirectDecode::NotHandled;
    DicomFragments fragments;
    if (!readDicomFragments(file, info.pixelOffset, fragments, why)) return DirectDecode::Failed;
    std::vector<std::vector<std::uint8_t>> frames;
    // Frames that cannot be told apart are not damage, so the file goes to the codec module.
    if (!splitDicomFrames(fragments, info.frames, frames)) return DirectDecode::NotHandled;
    const FrameShape shape{info.columns, info.rows, info.bitsAllocated == 16 ? std::size_t{2} : std::size_t{1}};
    const std::size_t frameBytes = static_cast<std::size_t>(info.columns) * info.rows * shape.bytesPerSample;
    // A hostile offset table must not reserve memory beyond what a picture may take.
    const std::uint64_t pixels = static_cast<std::uint64_t>(info.columns) * static_cast<std::uint64_t>(info.rows);
    // For example, with maxPixels = 1,000,000 and 512 × 512 = 262,144 pixels per frame, most =
    // 2,000,000 / 262,144 = 7 frames. The extra frames are dropped, and out.frames reports only
    // the kept count.
    const std::uint64_t most = std::max<std::uint64_t>(1, 2 * limits.maxPixels / std::max<std::uint64_t>(1, pixels));
    if (frames.size() > most) frames.resize(static_cast<std::size_t>(most));
    out = {};
    out.bytes.resize(frameBytes * frames.size());
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // Each frame decodes straight into its own frameBytes slice of out.bytes.
        const DirectDecode r = decodeFrame(frames[f], shape, out.bytes.data() + f * frameBytes, why);
        if (r != DirectDecode::Done) {
            if (r == DirectDecode::Failed && frames.size() > 1)
                why = "frame " + std::to_string(f + 1) + ": " + why;
            return r;
        }
    }
    // The description is filled in only after every kept frame has decoded.
    out.columns = info.columns;
    out.rows = info.rows;
    out.frames = static_cast<int>(frames.size());
    out.samplesPerPixel = 1;
    out.bitsAllocated = info.bitsAllocated;
    out.bitsStored = info.bitsStored;
    out.isSigned = info.pixelRepresentation == 1;
    out.planar = 0;
    out.photometric = info.photometric;
    return DirectDecode::Done;
}

}  // namespace vtl
