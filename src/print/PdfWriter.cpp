/*
 * Builds a one-page PDF around a picture and writes it to disk by replacing the target.
 * pdfPageBytes emits the catalog, page tree, page and content stream, plus an image object when
 * there is a picture, recording each object's offset for the cross-reference table. deflatePixels
 * supplies that image's compressed samples. printPdfPage checks the page size, places the picture
 * through placePicture, prepares the pixels that are sent and converts device pixels to points. It
 * then hands the bytes to writeFileReplacing, which writes a synced temporary file and renames it
 * over the target.
 */
#include "print/PdfWriter.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "core/ImageError.h"

namespace vtl {
namespace {

using Bytes = std::vector<std::uint8_t>;

void append(Bytes& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

// A number for the content stream: fixed notation, a point whatever the locale.
std::string num(double v) {
    // Infinity and NaN become 0, so the content stream never holds text that is not a number.
    if (!std::isfinite(v)) v = 0;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    std::string s(buf, r.ptr);
    // Trailing zeros go first and then the point: "12.5000" becomes "12.5" and "3.0000" becomes
    // "3". The find check keeps the zeros of a whole number such as "300".
    while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
        const bool point = s.back() == '.';
        s.pop_back();
        if (point) break;
    }
    // A tiny negative value ends as "-0" after trimming; it is written as "0".
    return s == "-0" ? "0" : s;
}

// The picture's samples in PDF order (rows top-down, byte-aligned; RGB or
// 1-bit with 1 = white), Flate-compressed a row at a time.
Bytes deflatePixels(const TImageBuffer& image) {
    const bool bw = image.format() == PixelFormat::Bw1;
    const std::size_t rowLen =
        bw ? (static_cast<std::size_t>(image.width()) + 7) / 8 : static_cast<std::size_t>(image.width()) * 3;
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) throw ImageError("cannot compress the page: zlib failed");
    Bytes out;
    Bytes row(rowLen);
    Bytes chunk(1u << 16);
    // deflate is called again as long as it fills the whole chunk, because a full chunk may mean
    // more output is waiting. Each pass appends only the bytes that were produced.
    const auto pump = [&](int flush) {
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            const int rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) {
                // The stream is ended before throwing, so zlib's state is freed on the error path.
                deflateEnd(&z);
                throw ImageError("cannot compress the page: zlib failed");
            }
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        } while (z.avail_out == 0);
    };
    for (std::int32_t y = 0; y < image.height(); ++y) {
        const std::uint8_t* s = image.scanline(y);
        if (bw) {
            std::memcpy(row.data(), s, rowLen);
        } else {
            // Each pixel's three bytes are reversed into the red, green, blue order that DeviceRGB
            // reads.
            for (std::size_t i = 0; i < rowLen; i += 3) {
                row[i] = s[i + 2];
                row[i + 1] = s[i + 1];
                row[i + 2] = s[i];
            }
        }
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(rowLen);  // a row is below 4 MiB (kMaxImageDimension x 3)
        pump(Z_NO_FLUSH);
    }
    // Z_FINISH flushes what is still buffered and writes the stream's end.
    pump(Z_FINISH);
    deflateEnd(&z);
    return out;
}

std::string errnoText() { return std::strerror(errno); }

}  // namespace

Bytes pdfPageBytes(double widthPt, double heightPt, const TImageBuffer* image, double x, double y, double w, double h) {
    // The picture is drawn only when it has pixels, a positive target rectangle and one of the two
    // formats. Otherwise the page is blank with an empty content stream.
    const bool withImage = image && !image->empty() && w > 0 && h > 0 &&
                           (image->format() == PixelFormat::Rgb24 || image->format() == PixelFormat::Bw1);
    Bytes out;
    std::vector<std::size_t> offsets;
    // Object numbers follow the order of the calls, starting at 1. The fixed references 2 0 R to 5
    // 0 R depend on that order. Each offset is taken before "N 0 obj" is written, as the xref
    // table needs.
    const auto object = [&](const std::string& dict, const Bytes* stream) {
        offsets.push_back(out.size());
        append(out, std::to_string(offsets.size()) + " 0 obj\n" + dict);
        if (stream) {
            append(out, "\nstream\n");
            out.insert(out.end(), stream->begin(), stream->end());
            append(out, "\nendstream");
        }
        append(out, "\nendobj\n");
    };

    // The second comment line holds bytes above 127, so tools that move the file treat it as
    // binary.
    append(out, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    object("<< /Type /Catalog /Pages 2 0 R >>", nullptr);
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", nullptr);
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(widthPt) + " " + num(heightPt) + "]" +
               (withImage ? " /Resources << /XObject << /Im0 5 0 R >> >>" : " /Resources << >>") +
               " /Contents 4 0 R >>",
           nullptr);
    std::string content;
    if (withImage) {
        // The image space is the unit square, its first row at the top.
        content = "q\n" + num(w) + " 0 0 " + num(h) + " " + num(x) + " " + num(heightPt - y - h) + " cm\n/Im0 Do\nQ\n";
    }
    const Bytes contentBytes(content.begin(), content.end());
    // /Length counts the content alone, not the newlines that object() puts around the stream.
    object("<< /Length " + std::to_string(contentBytes.size()) + " >>", &contentBytes);
    if (withImage) {
        const bool bw = image->format() == PixelFormat::Bw1;
        const Bytes pixels = deflatePixels(*image);
        object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(image->width()) + " /Height " +
                   std::to_string(image->height()) + " /ColorSpace /" + (bw ? "DeviceGray" : "DeviceRGB") +
                   " /BitsPerComponent " + (bw ? "1" : "8") + " /Filter /FlateDecode /Length " +
                   std::to_string(pixels.size()) + " >>",
               &pixels);
    }

    const std::size_t xref = out.size();
    // Entry 0 is the free head with generation 65535; /Size counts it plus one entry per object.
    append(out, "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n");
    for (std::size_t off : offsets) {
        char line[32];
        // Each entry is exactly 20 bytes: ten offset digits, a space, five generation digits, " n
        // " and a newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        append(out, line);
    }
    append(out, "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
                    std::to_string(xref) + "\n%%EOF\n");
    return out;
}

void writeFileReplacing(const std::string& path, const Bytes& data) {
    // A temporary beside the target, synced, then renamed over it.
    const auto slash = path.find_last_of('/');
    // With no slash the directory is "."; a slash at the start gives "/"; "out/a.pdf" gives "out".
    // The temporary stays on the target's file system, so the rename can replace the target.
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    std::string tmpl = dir + "/.vistranel-print-XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) throw ImageError("cannot write " + path + ": " + errnoText());
    // Removes the temporary and throws; each caller closes the descriptor first where it is still
    // open.
    const auto fail = [&](const std::string& why) {
        ::unlink(tmpl.c_str());
        throw ImageError("cannot write " + path + ": " + why);
    };
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        // Interrupted writes are retried; a write of zero bytes counts as a short write.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string e = n < 0 ? errnoText() : std::string("short write");
            ::close(fd);
            fail(e);
        }
        done += static_cast<std::size_t>(n);
    }
    // An existing file keeps its permissions; a new one gets 0666 & ~umask.
    struct stat st {};
    // Without this the temporary keeps the mode mkstemp gave it. The umask can only be read by
    // setting it, so it is set to 0 and restored at once.
    if (::stat(path.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    // The data is synced before the rename, so the new name never refers to contents that have not
    // reached the disk.
    if (::fsync(fd) != 0) {
        const std::string e = errnoText();
        ::close(fd);
        fail(e);
    }
    if (::close(fd) != 0) fail(errnoText());
    if (::rename(tmpl.c_str(), path.c_str()) != 0) fail(errnoText());
}

TPrintPlacement printPdfPage(const std::string& path, const TImageBuffer& picture, const TPrintSettings& settings,
                             double paperWidth, double paperHeight, double dpi, const TShrinkFn& shrink) {
    // The negated tests also reject NaN. The upper bounds keep paper size times dpi at or below
    // 10,000,000 device pixels.
    if (!(dpi > 0) || !(paperWidth > 0) || !(paperHeight > 0) || dpi > 10000 || paperWidth > 1000 ||
        paperHeight > 1000)
        throw ImageError("cannot print to " + path + ": the page size or resolution is out of range");
    TPrintPage page;
    // Device pixels are truncated: 8.5 inches at 300 dpi gives 2550.
    page.width = static_cast<std::int64_t>(std::trunc(paperWidth * dpi));
    page.height = static_cast<std::int64_t>(std::trunc(paperHeight * dpi));
    page.dpiX = page.dpiY = dpi;
    const TPrintPlacement place =
        placePicture(settings, page, {picture.width(), picture.height(), picture.dpiX, picture.dpiY});
    TImageBuffer sent;
    if (!place.empty()) {
        const auto pw = static_cast<std::int32_t>(place.width);
        const auto ph = static_cast<std::int32_t>(place.height);
        // If the picture would shrink on either axis, it is resampled to exactly pw x ph with
        // gamma applied. Otherwise it goes in at its own size without alpha, gamma-corrected, and
        // the PDF scales it up.
        if (pw < picture.width() || ph < picture.height()) {
            sent = printedPicture(picture, pw, ph, settings.gamma, shrink);
        } else {
            sent = picture;
            sent.removeAlpha();
            if (!isGammaIdentity(settings.gamma)) applyGamma(sent, gammaTable(settings.gamma));
        }
    }
    // At 300 dpi a device pixel is 0.24 pt, so place.left 300 becomes 72 pt, one inch.
    const double pt = 72 / dpi;  // points per device pixel
    const Bytes pdf = pdfPageBytes(paperWidth * 72, paperHeight * 72, place.empty() ? nullptr : &sent,
                                   static_cast<double>(place.left) * pt, static_cast<double>(place.top) * pt,
                                   static_cast<double>(place.width) * pt, static_cast<double>(place.height) * pt);
    writeFileReplacing(path, pdf);
    return place;
}

}  // namespace vtl
