/*
 * Turns a picture file into a small preview, together with the figures of the full picture.
 * loadThumbnail reads the whole file and sends JPEGs, judged by both name and leading bytes, to
 * loadJpeg. loadJpeg tries the embedded EXIF thumbnail and otherwise falls back to a scaled
 * decode; other formats get a full decode through the codec table. Each successful path ends in a
 * triangle-filter resample to a fitSize size. Exceptions become an empty Thumbnail carrying an
 * error text.
 */
#include "browser/Thumbnail.h"

#include "browser/ExifThumbnail.h"
#include "core/ImageError.h"
#include "imagefiles/Codec.h"
#include "imagefiles/ImageIO.h"
#include "imagefiles/JpegCodec.h"
#include "imageproc/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace vtl {
namespace {

bool isJpegName(const std::string& path) {
    const std::string ext = lowerExtension(path);
    return ext == ".jpg" || ext == ".jpeg" || ext == ".jpe";
}

// A decoded stand-in (EXIF thumbnail, scaled decode) shrunk to the size the
// picture itself would fit in, so that rounding in the stand-in does not show.
TImageBuffer shrinkAs(const TImageBuffer& standIn, std::int32_t width, std::int32_t height, std::int32_t size) {
    std::int32_t w = 0, h = 0;
    fitSize(width, height, size, w, h);
    w = std::min(w, standIn.width());
    h = std::min(h, standIn.height());
    return resamplePicture(standIn, w, h, rfTriangle);
}

// The JPEG start-of-image marker followed by the first byte of the next marker.
bool isJpegData(ByteView data) { return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF; }

// An EXIF thumbnail stands for the picture when it is big enough and not
// letterboxed: cameras pad 16:9 pictures into 4:3 thumbnails.
bool exifFits(const TImageBuffer& thumb, std::int32_t width, std::int32_t height, std::int32_t size) {
    // The longer side must reach size, or the picture's own longer side when the picture is
    // smaller than size.
    if (thumb.empty() || std::max(thumb.width(), thumb.height()) < std::min(size, std::max(width, height)))
        return false;
    const double a = static_cast<double>(thumb.width()) / thumb.height();
    const double b = static_cast<double>(width) / height;
    // Proportions must agree within 3%: a 16:9 picture (1.778) with a 4:3 thumbnail (1.333)
    // differs by 0.444, beyond 0.053, so the thumbnail is rejected.
    return std::abs(a - b) <= 0.03 * b;
}

void loadJpeg(ByteView data, std::int32_t size, Thumbnail& t) {
    t.bitsPerPixel = 24;  // JPEG pictures open as 24-bit, grey ones included
    // The camera's own thumbnail first: the picture itself is not decoded at all.
    std::int32_t w = 0, h = 0;
    // Needs both an embedded thumbnail and the main frame's size from the header; the info figures
    // report the main picture, not the thumbnail.
    if (const ByteView exif = findExifThumbnail(data); !exif.empty() && jpegFrameSize(data, w, h)) {
        try {
            std::int32_t tw = 0, th = 0;
            TImageBuffer thumb = readJpegScaled(exif, size, tw, th);
            if (exifFits(thumb, w, h, size)) {
                t.width = w;
                t.height = h;
                t.decodedWidth = thumb.width();
                t.decodedHeight = thumb.height();
                t.source = Thumbnail::Source::Exif;
                t.picture = shrinkAs(thumb, w, h, size);
                return;
            }
        } catch (const ImageError&) {
            // A damaged embedded thumbnail: the picture itself may still be sound.
        }
    }
    // w and h receive the picture's size in the file, while the returned buffer is the reduced
    // decode.
    TImageBuffer decoded = readJpegScaled(data, size, w, h);
    t.width = w;
    t.height = h;
    t.decodedWidth = decoded.width();
    t.decodedHeight = decoded.height();
    t.source = Thumbnail::Source::ScaledJpeg;
    t.picture = shrinkAs(decoded, w, h, size);
}

}  // namespace

void fitSize(std::int32_t width, std::int32_t height, std::int32_t size, std::int32_t& outWidth,
             std::int32_t& outHeight) {
    // A zero or negative size would otherwise shrink everything to nothing.
    size = std::max<std::int32_t>(size, 1);
    // Never enlarged: 50x30 with size 100 stays 50x30, and a zero side becomes 1.
    if (width <= size && height <= size) {
        outWidth = std::max<std::int32_t>(width, 1);
        outHeight = std::max<std::int32_t>(height, 1);
        return;
    }
    // The longer side takes size: 4000x3000 at 100 gives 100 x lround(75) = 100x75, and 3000x4000
    // gives 75x100.
    if (width >= height) {
        outWidth = size;
        outHeight = static_cast<std::int32_t>(std::lround(static_cast<double>(height) * size / width));
    } else {
        outHeight = size;
        outWidth = static_cast<std::int32_t>(std::lround(static_cast<double>(width) * size / height));
    }
    // Extreme strips round to zero: 10000x10 at 100 gives lround(0.1) = 0, raised to 1.
    outWidth = std::max<std::int32_t>(outWidth, 1);
    outHeight = std::max<std::int32_t>(outHeight, 1);
}

TImageBuffer shrinkToFit(const TImageBuffer& picture, std::int32_t size) {
    if (picture.empty()) return {};
    std::int32_t w = 0, h = 0;
    fitSize(picture.width(), picture.height(), size, w, h);
    return resamplePicture(picture, w, h, rfTriangle);
}

Thumbnail loadThumbnail(const std::string& path, std::int32_t size) {
    Thumbnail t;
    try {
        const Bytes data = readWholeFile(path);
        const ByteView view(data);
        if (isJpegName(path) && isJpegData(view)) {
            loadJpeg(view, size, t);
            return t;
        }
        const CodecEntry* codec = codecForRead(lowerExtension(path));
        // A missing codec, or one without a reader, ends up as an error text.
        if (!codec || !codec->read) throw ImageError("no reader for the extension '" + lowerExtension(path) + "'");
        TImageBuffer full = codec->read(view, {});
        t.width = full.width();
        t.height = full.height();
        // Taken from the decoded picture, unlike the fixed 24 of the JPEG path.
        t.bitsPerPixel = full.bitsPerPixel();
        t.decodedWidth = full.width();
        t.decodedHeight = full.height();
        t.source = Thumbnail::Source::Full;
        t.picture = shrinkToFit(full, size);
    } catch (const std::bad_alloc&) {
        // Resetting drops fields filled before the failure, so loaded() is false and only error is
        // set.
        t = Thumbnail{};
        t.error = "not enough memory for the picture";
    } catch (const std::exception& e) {
        t = Thumbnail{};
        t.error = e.what();
    }
    return t;
}

}  // namespace vtl
