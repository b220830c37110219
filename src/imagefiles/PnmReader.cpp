/*
 * Decodes the portable any-map formats P1 to P6 into pixel rows, either streamed through a
 * RowSource or gathered into a whole picture. Tokens walks the text header, and the pixel data of
 * the plain formats, past whitespace and '#' comments. PnmRows parses and checks the whole header
 * in its constructor and builds a lookup table when the maximum value is not 255. Each readRow
 * call then decodes the next row. readRow ignores its row index and advances a shared read
 * position, so rows must be requested top to bottom, each exactly once. Bitmaps come out as 1-bit
 * rows, and grey and colour maps as three bytes per pixel.
 */
#include <cstring>
#include <vector>

#include "imagefiles/OwnCodecs.h"

namespace vtl {
namespace {

constexpr const char* kFormat = "PNM";
// number() checks against this limit after every digit, so a long run of digits fails before the
// 64-bit value can overflow.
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
            // Only the comment's text is skipped here; the line end that stops it is taken as
            // whitespace on the next pass of the loop.
            if (d_[pos_] == '#') {
                while (pos_ < d_.size() && d_[pos_] != '\n' && d_[pos_] != '\r') ++pos_;
            } else if (isSpace(d_[pos_])) {
                ++pos_;
            } else {
                return;
            }
        }
    }
    // Reads an unsigned decimal after any separators; what names the field in error messages. A
    // sign or any other non-digit first character fails, and reading stops at the first non-digit,
    // which is left for the next token.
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

// The file's rows as they are decoded; the checks of the whole file (its
// size against the header's) come first, so a short file fails before any row.
class PnmRows final : public RowSource {
public:
    // The header is parsed in full up front: signature, width, height, then the maximum value
    // except for bitmaps, which keep maxval_ at 1 and so one byte per sample.
    explicit PnmRows(ByteView data) : RowSource({}), data_(data), t_(data, 2) {
        if (data.size() < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '6')
            own::fail(kFormat, "not a portable any-map (no P1..P6 signature)");
        const int kind = data[1] - '0';
        plain_ = kind <= 3;
        bitmap_ = kind == 1 || kind == 4;
        samples_ = (kind == 3 || kind == 6) ? 3 : 1;
        w_ = t_.number("width");
        const std::uint64_t h = t_.number("height");
        checkedDimensions(static_cast<std::int64_t>(w_), static_cast<std::int64_t>(h), kFormat);
        if (!bitmap_) {
            maxval_ = t_.number("maximum value");
            if (maxval_ < 1 || maxval_ > 65535)
                own::fail(kFormat, "maximum value " + std::to_string(maxval_) + " outside 1..65535");
        }
        // The plain formats need no single separator here, because their pixel tokens skip
        // whitespace themselves.
        if (!plain_) t_.endOfHeader();
        bytesPerSample_ = maxval_ > 255 ? 2 : 1;
        // Example: a 10-pixel bitmap row is (10+7)/8 = 2 bytes, and a 10-pixel P6 row with maximum
        // 1000 is 10*3*2 = 60 bytes.
        rowBytes_ = bitmap_ ? (w_ + 7) / 8 : w_ * static_cast<std::uint64_t>(samples_) * bytesPerSample_;
        // Every sample takes at least one byte in the plain formats.
        const std::uint64_t need = plain_ ? w_ * h * static_cast<std::uint64_t>(samples_) : rowBytes_ * h;
        // For plain files this is only a lower bound, since digits and separators take more bytes;
        // each token read still fails on its own if the data ends early.
        if (need > t_.remaining()) own::fail(kFormat, "file is truncated (pixel data)");
        layout_.width = static_cast<std::int32_t>(w_);
        layout_.height = static_cast<std::int32_t>(h);
        // Grey maps are widened to the same three-byte format as colour maps.
        layout_.format = bitmap_ ? PixelFormat::Bw1 : PixelFormat::Rgb24;
        if (!bitmap_ && maxval_ != 255) {
            // Rescales samples to 0..255 with rounding: with maximum 15, sample 1 gives (255+7)/15
            // = 17 and sample 15 gives 255. With maximum 255 the table stays empty and level()
            // passes samples through unchanged.
            scale_.resize(static_cast<std::size_t>(maxval_) + 1);
            for (std::uint64_t v = 0; v <= maxval_; ++v)
                scale_[v] = static_cast<std::uint8_t>((v * 255 + maxval_ / 2) / maxval_);
        }
        // From here pos_ drives the binary formats, while the plain formats keep reading through
        // t_.
        pos_ = t_.pos();
        // Holds one row's scaled samples: w values for grey, 3w for colour.
        rgb_.resize(static_cast<std::size_t>(w_) * 3);
    }

    // Decodes the next row in file order into a buffer owned by this object; its contents are
    // overwritten by the next call.
    const std::uint8_t* row(std::int32_t y) override {
        rowOut_.resize(layout_.rowBytes());
        readRow(y, rowOut_.data());
        return rowOut_.data();
    }

    void readRow(std::int32_t, std::uint8_t* dst) override;

private:
    // Range-checks a sample against the header's maximum before the table lookup, so a sample
    // above the maximum fails instead of indexing past scale_.
    std::uint8_t level(std::uint64_t v) const {
        if (v > maxval_)
            own::fail(kFormat, "sample " + std::to_string(v) + " exceeds the maximum value " + std::to_string(maxval_));
        return scale_.empty() ? static_cast<std::uint8_t>(v) : scale_[v];
    }

    ByteView data_;
    Tokens t_;
    bool plain_ = false, bitmap_ = false;
    int samples_ = 1;
    std::uint64_t w_ = 0, maxval_ = 1, bytesPerSample_ = 1, rowBytes_ = 0;
    std::vector<std::uint8_t> scale_, rgb_, rowOut_;
    std::size_t pos_ = 0;
};

void PnmRows::readRow(std::int32_t, std::uint8_t* dst) {
    const int iw = static_cast<int>(w_);
    const int samples = samples_;
    const ByteView data = data_;
    if (bitmap_) {
        const std::size_t n = static_cast<std::size_t>(rowBytes_);
        if (plain_) {
            std::memset(dst, 0, n);
            // Set bits mean white in the output, so only PBM '0' pixels set a bit; the memset
            // clears the row first.
            for (int x = 0; x < iw; ++x)
                if (!t_.bit()) dst[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));  // PBM 1 = black
        } else {
            // Binary rows are inverted a whole byte at a time.
            for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(~data[pos_ + i]);
            // Clears the padding bits that the inversion turned on. For width 10, 10 & 7 = 2, and
            // the mask 0xFF << 6 keeps only the top two bits of the last byte.
            if (iw & 7) dst[n - 1] &= static_cast<std::uint8_t>(0xFF << (8 - (iw & 7)));
            pos_ += n;
        }
    } else if (!plain_ && maxval_ == 255) {
        // The common case: bytes as they are, no scaling or range check needed.
        const std::uint8_t* src = data.data() + pos_;
        if (samples == 3) {
            for (int x = 0; x < iw; ++x, src += 3) {
                // The file stores red, green, blue, and the row stores blue, green, red.
                dst[3 * x] = src[2];
                dst[3 * x + 1] = src[1];
                dst[3 * x + 2] = src[0];
            }
        } else {
            for (int x = 0; x < iw; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = src[x];
        }
        pos_ += static_cast<std::size_t>(rowBytes_);
    } else if (!plain_ && bytesPerSample_ == 2) {
        const std::uint8_t* src = data.data() + pos_;
        const std::size_t count = static_cast<std::size_t>(w_) * static_cast<std::size_t>(samples);
        // Two-byte samples are big-endian, most significant byte first.
        for (std::size_t i = 0; i < count; ++i, src += 2) rgb_[i] = level(static_cast<std::uint64_t>((src[0] << 8) | src[1]));
        pos_ += static_cast<std::size_t>(rowBytes_);
        for (int x = 0; x < iw; ++x) {
            const std::uint8_t* q = rgb_.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(samples);
            dst[3 * x] = q[samples == 3 ? 2 : 0];
            dst[3 * x + 1] = q[samples == 3 ? 1 : 0];
            dst[3 * x + 2] = q[0];
        }
    } else {
        const std::size_t count = static_cast<std::size_t>(w_) * static_cast<std::size_t>(samples);
        // This branch is reached by plain files and by binary files with one-byte samples and a
        // maximum other than 255. Each of their samples passes through level().
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t v;
            if (plain_) {
                v = t_.number("sample");
            } else if (bytesPerSample_ == 2) {
                v = static_cast<std::uint64_t>((data[pos_] << 8) | data[pos_ + 1]);
                pos_ += 2;
            } else {
                v = data[pos_++];
            }
            rgb_[i] = level(v);
        }
        for (int x = 0; x < iw; ++x) {
            const std::uint8_t* q = rgb_.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(samples);
            dst[3 * x] = samples == 3 ? q[2] : q[0];
            dst[3 * x + 1] = samples == 3 ? q[1] : q[0];
            dst[3 * x + 2] = q[0];
        }
    }
}

}  // namespace

// The returned source keeps reading from data as rows are pulled, so those bytes must outlive it.
std::unique_ptr<RowSource> openPnmRows(ByteView data) { return std::make_unique<PnmRows>(data); }

// Decodes every row in order into a new picture and reports progress after each row.
TImageBuffer readPnm(ByteView data, const ProgressFn& progress) {
    PnmRows rows(data);
    TImageBuffer img(rows.width(), rows.height(), rows.format());
    for (std::int32_t y = 0; y < img.height(); ++y) {
        rows.readRow(y, img.scanline(y));
        own::rowProgress(progress, y, img.height());
    }
    return img;
}

}  // namespace vtl
