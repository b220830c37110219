/*
 * Hides bytes in the least significant bits of a 24-bit picture, reads them back, and converts
 * memo text to and from GBK. ByteCursor walks the pixel bytes in the carrying order. HideData
 * writes the 8-byte header and then the data, one bit per byte through carry, and RevealData reads
 * the same order back. revealText calls RevealData twice: first with no buffer to learn the stored
 * length, then into a buffer capped at the capacity. hiddenToMemoText then decodes the result.
 */
#include "imageproc/HiddenText.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "core/ImageError.h"

namespace vtl {
namespace {

// Four zero bytes followed by the 32-bit length.
constexpr std::size_t kHeaderBytes = 8;

// Walks the picture's bytes in the order that carries the bits: rows from
// the top, the pixel bytes of each row from the left, padding skipped.
class ByteCursor {
public:
    explicit ByteCursor(const TImageBuffer& img)
        : img_(img), rowLength_(3 * static_cast<std::size_t>(std::max(0, img.width()))) {}

    // A zero-length row also ends the walk at once; otherwise next would never wrap x_ back to 0.
    bool atEnd() const { return y_ >= img_.height() || rowLength_ == 0; }
    // Measured from the start of the buffer through the row's scanline, so row padding is never
    // visited.
    std::size_t offset() const { return img_.scanline(y_) - img_.bits() + x_; }
    void next() {
        if (++x_ == rowLength_) {
            x_ = 0;
            ++y_;
        }
    }

private:
    const TImageBuffer& img_;
    std::size_t rowLength_;
    std::int32_t y_ = 0;
    std::size_t x_ = 0;
};

// v carries bit b in its lowest bit: unchanged when it already does,
// otherwise one up, except 255, which goes down to 254.
std::uint8_t carry(std::uint8_t v, unsigned b) {
    // Changes the byte by at most 1: 200 carrying 1 becomes 201, and 255 carrying 0 becomes 254.
    if ((v & 1u) == b) return v;
    return v == 255 ? 254 : static_cast<std::uint8_t>(v + 1);
}

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

std::unique_ptr<void, IconvCloser> openConverter(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    // iconv_open reports failure as (iconv_t)-1, not as a null pointer.
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw ImageError(std::string("hidden text: this system cannot convert from ") + from + " to " + to);
    return std::unique_ptr<void, IconvCloser>(cd);
}

// Converts with iconv; a sequence it cannot convert either throws (`strict`)
// or becomes `replacement` with one input byte skipped.
std::string convert(const std::string& in, const char* to, const char* from, bool strict,
                    const std::string& replacement) {
    auto cd = openConverter(to, from);
    std::string out;
    std::vector<char> buf(4096);
    char* src = const_cast<char*>(in.data());  // iconv's interface; the input is not written
    std::size_t left = in.size();
    while (left > 0) {
        char* dst = buf.data();
        std::size_t room = buf.size();
        const std::size_t r = iconv(static_cast<iconv_t>(cd.get()), &src, &left, &dst, &room);
        // Output is appended before the result is checked, so what was converted before a stop is
        // kept.
        out.append(buf.data(), static_cast<std::size_t>(dst - buf.data()));
        if (r != static_cast<std::size_t>(-1)) continue;
        // E2BIG only means the buffer filled up; the next pass starts again with an empty buffer.
        if (errno == E2BIG) continue;
        if (strict) {
            // The offending character, as the user typed it.
            std::size_t n = 1;
            while (n < left && (static_cast<unsigned char>(src[n]) & 0xC0u) == 0x80u) ++n;
            throw ImageError("the character '" + std::string(src, n) +
                             "' cannot be written in the GBK code page (936)");
        }
        // Any other stop, an invalid or an incomplete sequence, costs one input byte and adds one
        // replacement.
        out += replacement;
        ++src;
        --left;
    }
    return out;
}

}  // namespace

std::int64_t HiddenCapacity(const TImageBuffer& image) {
    if (image.format() != PixelFormat::Rgb24 || image.empty()) return 0;
    // A picture too small for the header holds nothing, rather than a negative size.
    const std::int64_t bytes = std::int64_t{image.width()} * image.height() * 3 / 8 - 8;
    return std::max<std::int64_t>(0, bytes);
}

std::int32_t HideData(TImageBuffer& image, const std::uint8_t* data, std::int32_t length) {
    if (image.format() != PixelFormat::Rgb24) return 0;
    std::uint8_t header[kHeaderBytes] = {0, 0, 0, 0};
    const auto ulength = static_cast<std::uint32_t>(length);
    // Little-endian. A negative length is stored as its two's-complement bits.
    for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<std::uint8_t>(ulength >> (8 * i));
    // A negative length writes only the header.
    const std::size_t total = kHeaderBytes + static_cast<std::size_t>(std::max(0, length));
    ByteCursor cur(image);
    std::uint8_t* bits = image.bits();
    for (std::size_t i = 0; i < total; ++i) {
        const std::uint8_t byte = i < kHeaderBytes ? header[i] : data[i - kHeaderBytes];
        for (int b = 0; b < 8; ++b) {
            // When the picture runs out the data is cut off, but the header still holds the full
            // length and that length is returned.
            if (cur.atEnd()) return length;
            std::uint8_t& v = bits[cur.offset()];
            v = carry(v, (byte >> b) & 1u);
            cur.next();
        }
    }
    return length;
}

std::int32_t RevealData(const TImageBuffer& image, std::uint8_t* buffer, std::size_t size) {
    if (image.format() != PixelFormat::Rgb24) return 0;
    ByteCursor cur(image);
    const std::uint8_t* bits = image.bits();
    // A byte the picture ends in the middle of is not stored.
    auto readByte = [&](std::uint8_t& out) {
        unsigned v = 0;
        for (int b = 0; b < 8; ++b) {
            if (cur.atEnd()) return false;
            v |= (bits[cur.offset()] & 1u) << b;
            cur.next();
        }
        out = static_cast<std::uint8_t>(v);
        return true;
    };
    std::uint8_t header[kHeaderBytes] = {};
    // If the picture cannot hold the whole header, the unread header bytes stay 0.
    for (std::size_t i = 0; i < kHeaderBytes; ++i)
        if (!readByte(header[i])) break;
    std::uint32_t ulength = 0;
    for (int i = 0; i < 4; ++i) ulength |= std::uint32_t{header[4 + i]} << (8 * i);
    const auto length = static_cast<std::int32_t>(ulength);
    // With size 0, or a stored length of 0 or less, nothing after the header is read.
    const std::size_t wanted = std::min(size, static_cast<std::size_t>(std::max(0, length)));
    for (std::size_t i = 0; i < wanted; ++i)
        if (!readByte(buffer[i])) break;
    return length;
}

std::string memoTextToHidden(const std::string& utf8) {
    std::string lines;
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string::npos) end = utf8.size();
        std::size_t stop = end;
        // A CR just before the LF is dropped, so LF and CR LF lines come out the same.
        if (stop > start && utf8[stop - 1] == '\r') --stop;
        lines.append(utf8, start, stop - start);
        // Every line gets CR LF, including a last line without LF: "a\nb" becomes "a\r\nb\r\n". An
        // empty input stays empty.
        lines += "\r\n";
        start = end + 1;
    }
    return convert(lines, "GBK", "UTF-8", true, {});
}

std::string hiddenToMemoText(const std::string& gbk) {
    std::string text = convert(gbk, "UTF-8", "GBK", false, "\xEF\xBF\xBD");
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

std::string revealText(const TImageBuffer& image) {
    // With no buffer, this call only reads the header's length.
    const std::int32_t length = RevealData(image, nullptr, 0);
    if (length <= 0) return {};
    // The allocation is capped at the capacity, so a header holding a huge length cannot ask for
    // more than the picture can carry.
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(length, HiddenCapacity(image)));
    std::string data(n, '\0');
    RevealData(image, reinterpret_cast<std::uint8_t*>(data.data()), n);
    return hiddenToMemoText(data);
}

}  // namespace vtl
