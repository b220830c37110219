#include <cstring>
#include <vector>

#include "imagefiles/OwnCodecs.h"

namespace vtl {
namespace {

constexpr const char* kFormat = "PNM";
constexpr std::uint64_t kMaxHeaderNumber = 1'000'000'000;  // far above any legal dimension or maxval

bool isSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

class Tokens {
public:
    Tokens(ByteView d, std::size_t pos) : d_(d), pos_(pos) {}
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return d_.size() - pos_; }
    // Whitespace and comments ('#' to the end of the line) may stand between any two tokens.
    void skipSpace() {
        while (pos_ < d_.size()) {
            if (d_[pos_] == '#') {
                while (pos_ < d_.size() && d_[pos_] != '\n' && d_[pos_] != '\r') ++pos_;
            } else if (isSpace(d_[pos_])) {
                ++pos_;
            } else {
                return;
            }
        }
    }
    std::uint64_t number(const char* what) {
        skipSpace();
        if (pos_ >= d_.size()) own::fail(kFormat, std::string("file is truncated (") + what + ")");
        if (d_[pos_] < '0' || d_[pos_] > '9') own::fail(kFormat, std::string("expected a number for the ") + what);
        std::uint64_t v = 0;
        while (pos_ < d_.size() && d_[pos_] >= '0' && d_[pos_] <= '9') {
            v = v * 10 + static_cast<std::uint64_t>(d_[pos_++] - '0');
            if (v > kMaxHeaderNumber) own::fail(kFormat, std::string("number too large for the ") + what);
        }
        return v;
    }
    // A plain PBM pixel: a single '0' or '1', with or without separators.
    bool bit() {
        skipSpace();
        if (pos_ >= d_.size()) own::fail(kFormat, "file is truncated (pixel data)");
        const std::uint8_t c = d_[pos_++];
        if (c != '0' && c != '1') own::fail(kFormat, "plain bitmap pixels must be 0 or 1");
        return c == '1';
    }
    void endOfHeader() {
        // Exactly one whitespace character separates the header from binary data.
        if (pos_ >= d_.size() || !isSpace(d_[pos_])) own::fail(kFormat, "header not followed by whitespace");
        ++pos_;
    }

private:
    ByteView d_;
    std::size_t pos_;
};

}  // namespace

TImageBuffer readPnm(ByteView data, const ProgressFn& progress) {
    if (data.size() < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '6')
        own::fail(kFormat, "not a portable any-map (no P1..P6 signature)");
    const int kind = data[1] - '0';
    const bool plain = kind <= 3;
    const bool bitmap = kind == 1 || kind == 4;
    const int samples = (kind == 3 || kind == 6) ? 3 : 1;
    Tokens t(data, 2);
    const std::uint64_t w = t.number("width"), h = t.number("height");
    checkedDimensions(static_cast<std::int64_t>(w), static_cast<std::int64_t>(h), kFormat);
    std::uint64_t maxval = 1;
    if (!bitmap) {
        maxval = t.number("maximum value");
        if (maxval < 1 || maxval > 65535) own::fail(kFormat, "maximum value " + std::to_string(maxval) + " outside 1..65535");
    }
    if (!plain) t.endOfHeader();
    const std::uint64_t bytesPerSample = maxval > 255 ? 2 : 1;
    const std::uint64_t rowBytes = bitmap ? (w + 7) / 8 : w * static_cast<std::uint64_t>(samples) * bytesPerSample;
    // Every sample takes at least one byte in the plain formats.
    const std::uint64_t need = plain ? w * h * static_cast<std::uint64_t>(samples) : rowBytes * h;
    if (need > t.remaining()) own::fail(kFormat, "file is truncated (pixel data)");

    const int iw = static_cast<int>(w), ih = static_cast<int>(h);
    TImageBuffer img(iw, ih, bitmap ? PixelFormat::Bw1 : PixelFormat::Rgb24);
    std::vector<std::uint8_t> scale;
    if (!bitmap && maxval != 255) {
        scale.resize(static_cast<std::size_t>(maxval) + 1);
        for (std::uint64_t v = 0; v <= maxval; ++v) scale[v] = static_cast<std::uint8_t>((v * 255 + maxval / 2) / maxval);
    }
    auto level = [&](std::uint64_t v) -> std::uint8_t {
        if (v > maxval) own::fail(kFormat, "sample " + std::to_string(v) + " exceeds the maximum value " + std::to_string(maxval));
        return scale.empty() ? static_cast<std::uint8_t>(v) : scale[v];
    };
    std::size_t pos = t.pos();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < ih; ++y) {
        std::uint8_t* dst = img.scanline(y);
        if (bitmap) {
            const std::size_t n = static_cast<std::size_t>(rowBytes);
            if (plain) {
                std::memset(dst, 0, n);
                for (int x = 0; x < iw; ++x)
                    if (!t.bit()) dst[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));  // PBM 1 = black
            } else {
                for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(~data[pos + i]);
                if (iw & 7) dst[n - 1] &= static_cast<std::uint8_t>(0xFF << (8 - (iw & 7)));
                pos += n;
            }
        } else if (!plain && maxval == 255) {
            // The common case: bytes as they are, no scaling or range check needed.
            const std::uint8_t* src = data.data() + pos;
            if (samples == 3) {
                for (int x = 0; x < iw; ++x, src += 3) {
                    dst[3 * x] = src[2];
                    dst[3 * x + 1] = src[1];
                    dst[3 * x + 2] = src[0];
                }
            } else {
                for (int x = 0; x < iw; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = src[x];
            }
            pos += static_cast<std::size_t>(rowBytes);
        } else if (!plain && bytesPerSample == 2) {
            const std::uint8_t* src = data.data() + pos;
            const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(samples);
            for (std::size_t i = 0; i < count; ++i, src += 2) rgb[i] = level(static_cast<std::uint64_t>((src[0] << 8) | src[1]));
            pos += static_cast<std::size_t>(rowBytes);
            for (int x = 0; x < iw; ++x) {
                const std::uint8_t* q = rgb.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(samples);
                dst[3 * x] = q[samples == 3 ? 2 : 0];
                dst[3 * x + 1] = q[samples == 3 ? 1 : 0];
                dst[3 * x + 2] = q[0];
            }
        } else {
            const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(samples);
            for (std::size_t i = 0; i < count; ++i) {
                std::uint64_t v;
                if (plain) {
                    v = t.number("sample");
                } else if (bytesPerSample == 2) {
                    v = static_cast<std::uint64_t>((data[pos] << 8) | data[pos + 1]);
                    pos += 2;
                } else {
                    v = data[pos++];
                }
                rgb[i] = level(v);
            }
            for (int x = 0; x < iw; ++x) {
                const std::uint8_t* s = rgb.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(samples);
                dst[3 * x] = samples == 3 ? s[2] : s[0];
                dst[3 * x + 1] = samples == 3 ? s[1] : s[0];
                dst[3 * x + 2] = s[0];
            }
        }
        own::rowProgress(progress, y, ih);
    }
    return img;
}

}  // namespace vtl
