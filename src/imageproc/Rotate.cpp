#include "imageproc/Rotate.h"

#include "core/ImageError.h"
#include "core/ThreadPool.h"
#include "imageproc/RotateDetail.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vtl {
namespace {

// Interpolation weights of the shears in fixed point, 4096 = 1.
constexpr int kOne = 4096;
constexpr int kHalf = 2048;

std::int32_t roundEven(double v) { return static_cast<std::int32_t>(std::lrint(v)); }

int channelsOf(const TImageBuffer& b) { return b.format() == PixelFormat::Rgb24 ? 3 : 1; }

TImageBuffer layoutLike(const TImageBuffer& b, std::int32_t w, std::int32_t h) { return TImageBuffer(w, h, b.format()); }

// Quarter turns of a byte picture (24-bit or 8-bit).
TImageBuffer quarterTurn(const TImageBuffer& src, bool counterClockwise) {
    const int ch = channelsOf(src);
    const std::int32_t w = src.width(), h = src.height();
    TImageBuffer dst = layoutLike(src, h, w);
    parallelFor(w, static_cast<std::size_t>(h) * ch, [&](std::int32_t y0, std::int32_t y1) {
        for (std::int32_t y = y0; y < y1; ++y) {
            std::uint8_t* d = dst.scanline(y);
            for (std::int32_t x = 0; x < h; ++x) {
                // CCW: (x, y) <- (W-1-y, x); CW: (x, y) <- (y, H-1-x).
                const std::uint8_t* s = counterClockwise ? src.scanline(x) + static_cast<std::size_t>(w - 1 - y) * ch
                                                         : src.scanline(h - 1 - x) + static_cast<std::size_t>(y) * ch;
                std::memcpy(d + static_cast<std::size_t>(x) * ch, s, static_cast<std::size_t>(ch));
            }
        }
    });
    return dst;
}

template <int CH>
inline void blend(std::uint8_t* out, const std::uint8_t* prev, const std::uint8_t* cur, int a, int b) {
    for (int c = 0; c < CH; ++c) {
        // Arithmetic shift: for a negative sum it differs from truncation only
        // below zero, where the clamp makes both 0.
        const int v = (a * prev[c] + b * cur[c] + kHalf) >> 12;
        out[c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
}

template <int CH>
void fillRow(std::uint8_t* d, std::int32_t n, const std::uint8_t* fill) {
    if (CH == 1) {
        std::memset(d, fill[0], static_cast<std::size_t>(n));
        return;
    }
    if (n <= 0) return;
    // One pixel, then the filled part copied onto what follows, doubling.
    std::memcpy(d, fill, CH);
    const std::size_t total = static_cast<std::size_t>(n) * CH;
    for (std::size_t done = CH; done < total;) {
        const std::size_t step = std::min(done, total - done);
        std::memcpy(d + done, d, step);
        done += step;
    }
}

// Fills what shearLine leaves of a line: the columns before and after where
// the source lands.
template <int CH>
void fillMargins(std::uint8_t* d, std::int32_t len, std::int32_t n, std::int32_t s, const std::uint8_t* fill) {
    const std::int32_t k0 = std::max(0, -s), k1 = std::min(n, len - s);
    if (k1 <= k0) {
        fillRow<CH>(d, len, fill);
        return;
    }
    fillRow<CH>(d, s + k0, fill);
    fillRow<CH>(d + static_cast<std::size_t>(s + k1) * CH, len - (s + k1), fill);
}

// Writes n source pixels into a destination line of length len (already
// filled) starting at position s; with interpolation each lands blended with
// the previous one that landed, plus one trailing pixel when a > 0.
template <int CH>
void shearLine(const std::uint8_t* src, std::int32_t n, std::uint8_t* dst, std::int32_t len, std::int32_t s, int a,
               bool interpolate, const std::uint8_t* fill) {
    const std::int32_t k0 = std::max(0, -s), k1 = std::min(n, len - s);
    if (!interpolate) {
        if (k1 > k0)
            std::memcpy(dst + static_cast<std::size_t>(s + k0) * CH, src + static_cast<std::size_t>(k0) * CH,
                        static_cast<std::size_t>(k1 - k0) * CH);
        return;
    }
    const int b = kOne - a;
    const std::uint8_t* prev = fill;
    if (k1 > k0) {
        // The first pixel that lands blends with the fill colour, the others
        // with the source pixel before them: one run of bytes.
        blend<CH>(dst + static_cast<std::size_t>(s + k0) * CH, fill, src + static_cast<std::size_t>(k0) * CH, a, b);
        detail::shearBlendSimd(src + static_cast<std::size_t>(k0) * CH, src + static_cast<std::size_t>(k0 + 1) * CH,
                               dst + static_cast<std::size_t>(s + k0 + 1) * CH,
                               static_cast<std::size_t>(k1 - k0 - 1) * CH, a, b);
        prev = src + static_cast<std::size_t>(k1 - 1) * CH;
    }
    const std::int32_t tail = s + n;
    if (a > 0 && tail >= 0 && tail < len) blend<CH>(dst + static_cast<std::size_t>(tail) * CH, prev, fill, a, b);
}

// The three shears of a byte picture (3 or 1 channels) by c degrees (-45..45,
// not 0), made band by band from the source's rows in order. The first shear
// of a source row depends on that row alone, and a row of the result needs the
// first shear's rows within a window of the second shear's largest shift, so
// only that window is kept, in a ring of rows: neither the source nor the
// first shear is ever needed whole.
class ShearRotation {
public:
    ShearRotation(RowSource& src, double c, bool interpolate, const std::uint8_t* fill)
        : src_(src), ch_(src.format() == PixelFormat::Rgb24 ? 3 : 1), interpolate_(interpolate) {
        std::copy(fill, fill + ch_, fillPx_.begin());
        w_ = src.width();
        h_ = src.height();
        const double theta = c * std::numbers::pi / 180;
        hs_ = std::abs(std::sin(theta / 2) / std::cos(theta / 2));
        const double ls = std::abs(std::sin(theta));
        z_ = shearSizes(w_, h_, c);
        pos_ = theta > 0;
        lineBytes_ = static_cast<std::size_t>(z_.m) * static_cast<std::size_t>(ch_);

        // Second shear: columns slide down, each by its shift, blended with
        // the row above when interpolating.
        std::vector<int> wa(static_cast<std::size_t>(z_.m));
        std::int32_t minShift = 0, maxShift = 0;
        for (std::int32_t x = 0; x < z_.m; ++x) {
            const double k = pos_ ? ls * (z_.m - x) : ls * x;
            const std::int32_t rk = roundEven(k);
            const std::int32_t sh = rk - z_.u;
            wa[static_cast<std::size_t>(x)] = roundEven((k - rk) * kOne);
            minShift = x == 0 ? sh : std::min(minShift, sh);
            maxShift = x == 0 ? sh : std::max(maxShift, sh);
            // Runs of columns with one shift: a row of the result takes each
            // run from one row of the first shear.
            if (runs_.empty() || runs_.back().shift != sh) runs_.push_back({x, x + 1, sh});
            else runs_.back().x1 = x + 1;
        }
        minShift_ = minShift;
        trailing_.resize(static_cast<std::size_t>(z_.m));
        for (std::int32_t x = 0; x < z_.m; ++x) trailing_[static_cast<std::size_t>(x)] = wa[static_cast<std::size_t>(x)] > 0;
        fillLine_.resize(lineBytes_);
        fillRow(fillLine_.data(), z_.m);
        if (interpolate_) {
            weights_.resize(lineBytes_);
            for (std::int32_t x = 0; x < z_.m; ++x) {
                const int wx = wa[static_cast<std::size_t>(x)];
                for (int k = 0; k < ch_; ++k)
                    weights_[static_cast<std::size_t>(x) * static_cast<std::size_t>(ch_) + static_cast<std::size_t>(k)] =
                        detail::packShearWeights(wx, kOne - wx);
            }
        }
        // Rows of the result are made in bands of a few megabytes; the ring
        // holds the first shear's rows that a band needs.
        constexpr std::size_t kBandBytes = 4u << 20;
        constexpr std::int32_t kMinBandRows = 16, kMaxBandRows = 256;
        const std::size_t outLine = static_cast<std::size_t>(z_.A) * static_cast<std::size_t>(ch_);
        band_ = static_cast<std::int32_t>(
            std::clamp<std::size_t>(kBandBytes / std::max<std::size_t>(outLine, 1), kMinBandRows, kMaxBandRows));
        const std::int64_t window = std::int64_t{band_} + (maxShift - minShift) + 2;
        ringRows_ = static_cast<std::int32_t>(std::min<std::int64_t>(h_, window));
        // Picture memory: for a huge picture the ring is large too (the second
        // shear's shift spans a third of the rows at 20 degrees), and goes to
        // the file-mapped store as a picture would.
        ring_ = PixelStorage(static_cast<std::size_t>(ringRows_) * lineBytes_);
        if (!src.rowsStay()) staging_ = PixelStorage(static_cast<std::size_t>(band_) * static_cast<std::size_t>(w_) * ch_);
    }

    std::int32_t width() const { return z_.A; }
    std::int32_t height() const { return z_.t; }
    std::int32_t bandRows() const { return band_; }

    // Makes rows [y0, y1) of the result, y0 where the last call ended, each
    // into out(y).
    void make(std::int32_t y0, std::int32_t y1, const std::function<std::uint8_t*(std::int32_t)>& out,
              const ProgressFn& progress = {}) {
        for (std::int32_t b0 = y0; b0 < y1; b0 += band_) {
            const std::int32_t b1 = std::min(y1, b0 + band_);
            // The band's rows take first-shear rows up to b1 - 1 - minShift.
            firstShearUpTo(std::min<std::int64_t>(h_, std::int64_t{b1} - minShift_));
            parallelFor(b1 - b0, (static_cast<std::size_t>(z_.A) + 2 * static_cast<std::size_t>(z_.m)) * ch_,
                        [&](std::int32_t r0, std::int32_t r1) {
                            std::vector<std::uint8_t> line(lineBytes_), prev(interpolate_ ? lineBytes_ : 0),
                                cur(interpolate_ ? lineBytes_ : 0);
                            for (std::int32_t y = b0 + r0; y < b0 + r1; ++y) {
                                secondShearRow(y, line.data(), prev.data(), cur.data());
                                thirdShearRow(y, line.data(), out(y));
                            }
                        });
            if (progress) progress(progressPercent(b1 - 1, 0, z_.t));
        }
    }

private:
    struct Run {
        std::int32_t x0, x1, shift;
    };

    const std::uint8_t* firstShear(std::int32_t r) const {
        return ring_.data() + static_cast<std::size_t>(r % ringRows_) * lineBytes_;
    }
    std::uint8_t* firstShear(std::int32_t r) { return ring_.data() + static_cast<std::size_t>(r % ringRows_) * lineBytes_; }

    void fillRow(std::uint8_t* d, std::int32_t n) const {
        ch_ == 3 ? vtl::fillRow<3>(d, n, fill_) : vtl::fillRow<1>(d, n, fill_);
    }

    // Rows slide right: source row r into the ring.
    void firstShearRow(std::int32_t r, const std::uint8_t* src) {
        const double o = pos_ ? hs_ * r : hs_ * (h_ - r);
        const std::int32_t s = roundEven(o);
        const int a = static_cast<int>((o - s) * kOne);
        std::uint8_t* d = firstShear(r);
        if (ch_ == 3) {
            fillMargins<3>(d, z_.m, w_, s, fill_);
            shearLine<3>(src, w_, d, z_.m, s, a, interpolate_, fill_);
        } else {
            fillMargins<1>(d, z_.m, w_, s, fill_);
            shearLine<1>(src, w_, d, z_.m, s, a, interpolate_, fill_);
        }
    }

    // The first shear of every source row below `upTo`, a band of rows at a
    // time across the threads; rows that do not stay are copied first.
    void firstShearUpTo(std::int64_t upTo) {
        while (done_ < upTo) {
            const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(band_, upTo - done_));
            const std::int32_t r0 = done_;
            const std::size_t srcLine = static_cast<std::size_t>(w_) * static_cast<std::size_t>(ch_);
            std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i) {
                const std::uint8_t* p = src_.row(r0 + i);
                if (staging_.size()) {
                    std::uint8_t* copy = staging_.data() + static_cast<std::size_t>(i) * srcLine;
                    std::memcpy(copy, p, srcLine);
                    p = copy;
                }
                rows[static_cast<std::size_t>(i)] = p;
            }
            parallelFor(n, lineBytes_, [&](std::int32_t i0, std::int32_t i1) {
                for (std::int32_t i = i0; i < i1; ++i) firstShearRow(r0 + i, rows[static_cast<std::size_t>(i)]);
            });
            done_ += n;
        }
    }

    // Second shear row r into `line`; `prev` and `cur` are scratch lines when
    // interpolating. Fill on both sides leaves the fill colour exactly.
    void secondShearRow(std::int32_t r, std::uint8_t* line, std::uint8_t* prev, std::uint8_t* curLine) const {
        const auto ch = static_cast<std::size_t>(ch_);
        std::uint8_t* cur = interpolate_ ? curLine : line;
        for (const Run& run : runs_) {
            const std::int32_t y = r - run.shift;
            const std::size_t off = static_cast<std::size_t>(run.x0) * ch;
            const std::size_t len = static_cast<std::size_t>(run.x1 - run.x0) * ch;
            if (y >= 0 && y < h_) {
                std::memcpy(cur + off, firstShear(y) + off, len);
                if (interpolate_)
                    std::memcpy(prev + off, (y >= 1 && r >= 1) ? firstShear(y - 1) + off : fillLine_.data() + off, len);
            } else if (interpolate_ && y == h_) {
                // The trailing pixel, for columns whose weight is positive.
                std::memcpy(cur + off, fillLine_.data() + off, len);
                const std::uint8_t* last = r >= 1 ? firstShear(h_ - 1) : fillLine_.data();
                for (std::int32_t x = run.x0; x < run.x1; ++x) {
                    const std::size_t o = static_cast<std::size_t>(x) * ch;
                    std::memcpy(prev + o, (trailing_[static_cast<std::size_t>(x)] ? last : fillLine_.data()) + o, ch);
                }
            } else {
                std::memcpy(cur + off, fillLine_.data() + off, len);
                if (interpolate_) std::memcpy(prev + off, fillLine_.data() + off, len);
            }
        }
        if (interpolate_) detail::shearBlendWeightsSimd(prev, cur, line, lineBytes_, weights_.data());
    }

    // Rows slide again, into the final canvas.
    void thirdShearRow(std::int32_t y, const std::uint8_t* line, std::uint8_t* d) const {
        const double o = pos_ ? hs_ * y : hs_ * (z_.t - y);
        const std::int32_t ro = roundEven(o);
        const std::int32_t s = ro - z_.Q;
        const int a = roundEven((o - ro) * kOne);
        if (ch_ == 3) {
            fillMargins<3>(d, z_.A, z_.m, s, fill_);
            shearLine<3>(line, z_.m, d, z_.A, s, a, interpolate_, fill_);
        } else {
            fillMargins<1>(d, z_.A, z_.m, s, fill_);
            shearLine<1>(line, z_.m, d, z_.A, s, a, interpolate_, fill_);
        }
    }

    RowSource& src_;
    const int ch_;
    const bool interpolate_;
    std::array<std::uint8_t, 3> fillPx_{};
    const std::uint8_t* fill_ = fillPx_.data();
    std::int32_t w_ = 0, h_ = 0;
    double hs_ = 0;
    bool pos_ = false;
    ShearSizes z_{};
    std::size_t lineBytes_ = 0;
    std::vector<Run> runs_;
    std::int32_t minShift_ = 0;
    std::vector<bool> trailing_;
    std::vector<std::uint8_t> fillLine_;
    std::vector<std::int32_t> weights_;
    std::int32_t band_ = 0, ringRows_ = 0;
    PixelStorage ring_, staging_;
    std::int32_t done_ = 0;  // first-shear rows made so far
};

// The quarter turns that bring an angle into -45..45, and what is left.
double reducedAngle(double angle, int& quarterTurns) {
    // fmod keeps the sign of the angle, as the integer remainder would, without overflow.
    double c = std::fmod(std::trunc(angle * 1000), 360000.0) / 1000;
    quarterTurns = 0;
    while (c > 45) {
        ++quarterTurns;
        c -= 90;
    }
    while (c < -45) {
        --quarterTurns;
        c += 90;
    }
    return c;
}

// Byte picture (24-bit or 8-bit) by quarter turns and three shears.
TImageBuffer rotateBytes(const TImageBuffer& src, double angle, bool interpolate, const std::uint8_t* fill,
                         const ProgressFn& progress) {
    int turns = 0;
    const double c = reducedAngle(angle, turns);
    // The source itself when no quarter turn is needed: no copy of it.
    TImageBuffer turned;
    const TImageBuffer* cur = &src;
    for (; turns > 0; --turns) {
        turned = quarterTurn(*cur, true);
        cur = &turned;
    }
    for (; turns < 0; ++turns) {
        turned = quarterTurn(*cur, false);
        cur = &turned;
    }
    if (c == 0 || cur->empty()) {
        TImageBuffer out = cur == &turned ? std::move(turned) : src;
        out.removeAlpha();
        return out;
    }
    PictureRows rows(*cur);
    ShearRotation rotation(rows, c, interpolate, fill);
    TImageBuffer dst = layoutLike(*cur, rotation.width(), rotation.height());
    rotation.make(0, dst.height(), [&](std::int32_t y) { return dst.scanline(y); }, progress);
    return dst;
}

// Nearest-neighbour rotation of a 1-bit picture, or of an 8-bit one (the
// alpha channel of a 1-bit picture) by the same steps.
template <typename Set>
void nearestRotate(std::int32_t w, std::int32_t h, std::int32_t nw, std::int32_t nh, double cs, double sn, Set set,
                   const ProgressFn& progress) {
    const double cx = nw / 2.0 - 0.5, cy = nh / 2.0 - 0.5;
    const double sx0 = w / 2.0 - 0.5, sy0 = h / 2.0 - 0.5;
    std::vector<std::int32_t> colDx(static_cast<std::size_t>(nw)), rowDx(static_cast<std::size_t>(nw));
    for (std::int32_t x = 0; x < nw; ++x) {
        const double dx = x - cx;
        colDx[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(cs * dx);
        rowDx[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(-sn * dx);
    }
    // Rows are independent; a 1-bit row is whole bytes of its own.
    parallelFor(
        nh, static_cast<std::size_t>(nw),
        [&](std::int32_t y0, std::int32_t y1) {
            for (std::int32_t y = y0; y < y1; ++y) {
                const double dy = y - cy;
                const auto col0 = static_cast<std::int32_t>(sx0 + sn * dy);
                const auto row0 = static_cast<std::int32_t>(sy0 + cs * dy);
                for (std::int32_t x = 0; x < nw; ++x) {
                    const std::int32_t sx = col0 + colDx[static_cast<std::size_t>(x)];
                    const std::int32_t sy = row0 + rowDx[static_cast<std::size_t>(x)];
                    set(x, y, sx >= 0 && sx < w && sy >= 0 && sy < h, sx, sy);
                }
            }
        },
        [&](std::int32_t done) {
            if (progress) progress(progressPercent(done - 1, 0, nh));
        });
}

struct NearestGeometry {
    std::int32_t nw, nh;
    double cs, sn;
};

NearestGeometry nearestGeometry(std::int32_t w, std::int32_t h, double angle) {
    const double b = -angle * std::numbers::pi / 180;
    const double cs = std::trunc(std::cos(b) * 10000) / 10000;
    const double sn = std::trunc(std::sin(b) * 10000) / 10000;
    // At least one pixel: a tiny picture turned by a small angle would vanish.
    const auto nw = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::abs(w * cs) + std::abs(h * sn)));
    const auto nh = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::abs(sn * w) + std::abs(cs * h)));
    return {nw, nh, cs, sn};
}

enum class Exact { None, Ccw, Cw, Half };
Exact exactTurn(double angle) {
    if (angle == 90) return Exact::Ccw;
    if (angle == -90 || angle == 270) return Exact::Cw;
    if (angle == 180 || angle == -180) return Exact::Half;
    return Exact::None;
}

TImageBuffer rotateBits(const TImageBuffer& src, double angle, bool fillBit, const ProgressFn& progress) {
    const std::int32_t w = src.width(), h = src.height();
    const Exact e = exactTurn(angle);
    if (e != Exact::None) {
        const bool half = e == Exact::Half;
        TImageBuffer dst(half ? w : h, half ? h : w, PixelFormat::Bw1);
        for (std::int32_t y = 0; y < dst.height(); ++y)
            for (std::int32_t x = 0; x < dst.width(); ++x) {
                bool v;
                if (e == Exact::Ccw) v = src.bit(w - 1 - y, x);
                else if (e == Exact::Cw) v = src.bit(y, h - 1 - x);
                else v = src.bit(w - 1 - x, h - 1 - y);
                dst.setBit(x, y, v);
            }
        return dst;
    }
    const NearestGeometry g = nearestGeometry(w, h, angle);
    TImageBuffer dst(g.nw, g.nh, PixelFormat::Bw1);
    nearestRotate(
        w, h, g.nw, g.nh, g.cs, g.sn,
        [&](std::int32_t x, std::int32_t y, bool inside, std::int32_t sx, std::int32_t sy) {
            dst.setBit(x, y, inside ? src.bit(sx, sy) : fillBit);
        },
        progress);
    return dst;
}

// The alpha channel of a 1-bit picture, by the same nearest-neighbour steps.
TImageBuffer rotateAlphaNearest(const TImageBuffer& a, double angle) {
    const std::int32_t w = a.width(), h = a.height();
    const Exact e = exactTurn(angle);
    if (e == Exact::Ccw) return quarterTurn(a, true);
    if (e == Exact::Cw) return quarterTurn(a, false);
    if (e == Exact::Half) return quarterTurn(quarterTurn(a, true), true);
    const NearestGeometry g = nearestGeometry(w, h, angle);
    TImageBuffer dst(g.nw, g.nh, PixelFormat::Gray8);
    nearestRotate(
        w, h, g.nw, g.nh, g.cs, g.sn,
        [&](std::int32_t x, std::int32_t y, bool inside, std::int32_t sx, std::int32_t sy) {
            dst.scanline(y)[x] = inside ? a.scanline(sy)[sx] : 0;
        },
        {});
    return dst;
}

}  // namespace

namespace detail {

void shearBlendScalar(const std::uint8_t* prev, const std::uint8_t* cur, std::uint8_t* out, std::size_t n, int a,
                      int b) {
    for (std::size_t j = 0; j < n; ++j) {
        const int v = (a * prev[j] + b * cur[j] + kHalf) >> 12;
        out[j] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
}

void shearBlendSimd(const std::uint8_t* prev, const std::uint8_t* cur, std::uint8_t* out, std::size_t n, int a,
                    int b) {
    std::size_t j = 0;
#if defined(__SSE2__)
    // Byte pairs (prev, cur) as 16-bit lanes against the weights (a, b): one
    // multiply-add per four bytes; both weights fit 16 bits.
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi32(packShearWeights(a, b));
    const __m128i half = _mm_set1_epi32(kHalf);
    for (; j + 16 <= n; j += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + j));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + j));
        const __m128i plo = _mm_unpacklo_epi8(p, zero), phi = _mm_unpackhi_epi8(p, zero);
        const __m128i clo = _mm_unpacklo_epi8(c, zero), chi = _mm_unpackhi_epi8(c, zero);
        auto part = [&](__m128i pairs) { return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, w), half), 12); };
        const __m128i r0 = part(_mm_unpacklo_epi16(plo, clo));
        const __m128i r1 = part(_mm_unpackhi_epi16(plo, clo));
        const __m128i r2 = part(_mm_unpacklo_epi16(phi, chi));
        const __m128i r3 = part(_mm_unpackhi_epi16(phi, chi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                         _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
    }
#endif
    shearBlendScalar(prev + j, cur + j, out + j, n - j, a, b);
}

void shearBlendWeightsScalar(const std::uint8_t* prev, const std::uint8_t* cur, std::uint8_t* out, std::size_t n,
                             const std::int32_t* packed) {
    for (std::size_t j = 0; j < n; ++j) {
        const int a = static_cast<std::int16_t>(packed[j] & 0xffff);
        const int b = static_cast<std::int16_t>(static_cast<std::uint32_t>(packed[j]) >> 16);
        const int v = (a * prev[j] + b * cur[j] + kHalf) >> 12;
        out[j] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
}

void shearBlendWeightsSimd(const std::uint8_t* prev, const std::uint8_t* cur, std::uint8_t* out, std::size_t n,
                           const std::int32_t* packed) {
    std::size_t j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(kHalf);
    auto part = [&](__m128i pairs, std::size_t at) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + at));
        return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, w), half), 12);
    };
    for (; j + 16 <= n; j += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + j));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + j));
        const __m128i plo = _mm_unpacklo_epi8(p, zero), phi = _mm_unpackhi_epi8(p, zero);
        const __m128i clo = _mm_unpacklo_epi8(c, zero), chi = _mm_unpackhi_epi8(c, zero);
        const __m128i r0 = part(_mm_unpacklo_epi16(plo, clo), j);
        const __m128i r1 = part(_mm_unpackhi_epi16(plo, clo), j + 4);
        const __m128i r2 = part(_mm_unpacklo_epi16(phi, chi), j + 8);
        const __m128i r3 = part(_mm_unpackhi_epi16(phi, chi), j + 12);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                         _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
    }
#endif
    shearBlendWeightsScalar(prev + j, cur + j, out + j, n - j, packed + j);
}

}  // namespace detail

ShearSizes shearSizes(std::int32_t w, std::int32_t h, double c) {
    const double theta = c * std::numbers::pi / 180;
    const double hs = std::abs(std::sin(theta / 2) / std::cos(theta / 2));
    const double ls = std::abs(std::sin(theta));
    ShearSizes z{};
    z.m = roundEven(h * hs + w + 1);
    z.P = roundEven(h + ls * z.m + 1);
    z.u = roundEven(ls * (z.m - w));
    z.t = roundEven(z.P - 2.0 * z.u);
    z.Q = roundEven(hs * (z.P - h - z.u));
    z.A = roundEven(z.m + hs * z.t + 1 - 2.0 * z.Q);
    return z;
}

TImageBuffer rotatePicture(const TImageBuffer& src, double angle, bool interpolate, TColor fill,
                           const ProgressFn& progress) {
    if (src.empty() || angle == 0) return src;
    if (!std::isfinite(angle)) throw ImageError("rotate: the angle is not a finite number");
    const Rgb rgb = resolveColor(fill);
    TImageBuffer out;
    if (src.format() == PixelFormat::Rgb24) {
        const std::uint8_t px[3] = {rgb.b, rgb.g, rgb.r};
        out = rotateBytes(src, angle, interpolate, px, progress);
        if (const TImageBuffer* a = src.alphaChannel()) {
            const std::uint8_t zero = 0;
            out.setAlpha(rotateBytes(*a, angle, interpolate, &zero, {}));
        }
    } else if (src.format() == PixelFormat::Bw1) {
        const bool fillBit = rgb.r && rgb.g && rgb.b;
        out = rotateBits(src, angle, fillBit, progress);
        if (const TImageBuffer* a = src.alphaChannel()) out.setAlpha(rotateAlphaNearest(*a, angle));
    } else {
        return src;
    }
    out.dpiX = src.dpiX;
    out.dpiY = src.dpiY;
    return out;
}

std::unique_ptr<RowSource> rotateRows(std::unique_ptr<RowSource> src, double angle, bool interpolate, TColor fill) {
    if (src->width() <= 0 || src->height() <= 0 || angle == 0) return src;
    if (!std::isfinite(angle)) throw ImageError("rotate: the angle is not a finite number");
    int turns = 0;
    const double c = reducedAngle(angle, turns);
    if (src->format() != PixelFormat::Rgb24 || turns != 0 || c == 0) {
        // Quarter turns and the 1-bit rotation take the whole picture.
        const TImageBuffer whole = collectRows(*src);
        return std::make_unique<PictureRows>(rotatePicture(whole, angle, interpolate, fill));
    }
    const ShearSizes z = shearSizes(src->width(), src->height(), c);
    TImageBuffer::checkSize(z.A, z.t, PixelFormat::Rgb24);  // as the result picture would
    const Rgb rgb = resolveColor(fill);
    const std::uint8_t px[3] = {rgb.b, rgb.g, rgb.r};
    return std::make_unique<BandedRows<ShearRotation>>(std::move(src), c, interpolate, px);
}

}  // namespace vtl
