/*
 * Resizes 24-bit and 1-bit pictures with one of twelve filters. resamplePicture checks the size
 * and filter, then picks a method: nearest neighbour for None, which keeps the format, and the
 * kernel code for filters up to Linear. The rest use fastLinear or the area method on colour
 * pictures, and bwLinear or bwBox on 1-bit ones. Every filter but None first spreads a 1-bit
 * picture to one gray channel and returns 24-bit RGB. An alpha channel is resized separately
 * afterwards. resampleRows streams rows through the kernel filters and collects the whole picture
 * for the others.
 */
#include "imageproc/Resample.h"

#include "core/ImageError.h"
#include "core/ThreadPool.h"
#include "imageproc/ResampleDetail.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <strings.h>


namespace vtl {
namespace {

// Indexed by the filter's value, so the order must follow TResampleFilter; the range comparisons
// below, such as filter <= rfLinear, rely on the same order.
constexpr const char* kFilterNames[kResampleFilterCount] = {"None",    "Triangle", "Hermite",    "Bell",
                                                            "BSpline", "Lanczos3", "Mitchell",   "Nearest",
                                                            "Linear",  "FastLinear", "Bilinear", "Bicubic"};

// Fixed point of the linear methods: fractions in 1/131072.
constexpr int kFracBits = 17;
// 2^17, the same unit as a shift by kFracBits.
constexpr double kFracOne = 131072.0;

using detail::clampByte;

// Every format other than Rgb24 counts as one channel.
int channelsOf(const TImageBuffer& b) { return b.format() == PixelFormat::Rgb24 ? 3 : 1; }

// A 1-bit picture as one 8-bit channel, bits read as 0 and 255.
TImageBuffer bitsToGray(const TImageBuffer& src) {
    TImageBuffer g(src.width(), src.height(), PixelFormat::Gray8);
    for (std::int32_t y = 0; y < src.height(); ++y) {
        const std::uint8_t* s = src.scanline(y);
        std::uint8_t* d = g.scanline(y);
        // Bit 7 of each byte is the leftmost pixel.
        for (std::int32_t x = 0; x < src.width(); ++x) d[x] = (s[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
    }
    return g;
}

TImageBuffer grayToRgb(const TImageBuffer& g) {
    TImageBuffer out(g.width(), g.height(), PixelFormat::Rgb24);
    for (std::int32_t y = 0; y < g.height(); ++y) {
        const std::uint8_t* s = g.scanline(y);
        std::uint8_t* d = out.scanline(y);
        for (std::int32_t x = 0; x < g.width(); ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
    }
    return out;
}

TImageBuffer sameLayout(std::int32_t w, std::int32_t h, int ch) {
    return TImageBuffer(w, h, ch == 3 ? PixelFormat::Rgb24 : PixelFormat::Gray8);
}

// ---- FastLinear (filter 9, and the alpha channel of filters 0, 9 to 11) ----

TImageBuffer fastLinear(const TImageBuffer& src, std::int32_t w2, std::int32_t h2, const ProgressFn& progress) {
    // Separable. A horizontal pass writes a w2 x h work picture, then a vertical pass writes the
    // result. Along a growing axis, each output pixel blends two neighbours by a fraction. Along a
    // shrinking or unchanged axis, it is the plain average of the source span from its own
    // position up to the next output pixel's.
    const int ch = channelsOf(src);
    const std::int32_t w = src.width(), h = src.height();
    const double sx = static_cast<double>(w2) / w, sy = static_cast<double>(h2) / h;
    // At the same size the source is returned unchanged.
    if (sx == 1.0 && sy == 1.0) return src;
    // Both passes report against h + h2 + 0.5 rows, so progress runs on one scale and stays under
    // 100.
    const double total = h + h2 + 0.5;

    struct Col {
        std::int32_t x0, x1, f;
    };
    std::vector<Col> cols(static_cast<std::size_t>(w2));
    for (std::int32_t i = 0; i < w2; ++i) {
        const double p = i / sx;
        const auto x0 = static_cast<std::int32_t>(p);
        const auto f = static_cast<std::int32_t>((p - x0) * kFracOne);
        // The tiny offset keeps an exact position such as 3 from truncating to 2 after rounding in
        // the division. Example, 4 columns to 2: column 0 averages source columns 0..2 and column
        // 1 takes source column 2.
        auto x1 = static_cast<std::int32_t>(std::min(i + 1, w2 - 1) / sx + 0.0000000001);
        // An unchanged axis keeps its pixels; the averaging rule would blend
        // each pixel with its right neighbour.
        if (sx == 1.0) x1 = x0;
        cols[static_cast<std::size_t>(i)] = {std::min(x0, w - 1), std::clamp(x1, x0, w - 1), f};
    }
    TImageBuffer work = sameLayout(w2, h, ch);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* s = src.scanline(y);
        std::uint8_t* d = work.scanline(y);
        for (std::int32_t i = 0; i < w2; ++i) {
            const Col& c = cols[static_cast<std::size_t>(i)];
            for (int k = 0; k < ch; ++k) {
                int v;
                if (sx > 1.0) {
                    const int a = s[c.x0 * ch + k];
                    const int b = s[std::min(c.x0 + 1, w - 1) * ch + k];
                    // f is in units of 1/131072, so f = 65536 gives the midpoint of a and b.
                    v = a + (b - a) * c.f / 131072;
                } else {
                    int sum = 0;
                    for (std::int32_t x = c.x0; x <= c.x1; ++x) sum += s[x * ch + k];
                    v = sum / (c.x1 - c.x0 + 1);
                }
                d[i * ch + k] = clampByte(v);
            }
        }
        if (progress) progress(static_cast<int>(y * 100 / total));
    }
    TImageBuffer dst = sameLayout(w2, h2, ch);
    const std::size_t n = static_cast<std::size_t>(w2) * ch;
    // Column sums for the averaging rows, cleared for each output row.
    std::vector<int> acc(n);
    for (std::int32_t j = 0; j < h2; ++j) {
        std::uint8_t* d = dst.scanline(j);
        if (sy > 1.0) {
            const double p = j / sy;
            const auto y0 = std::min(static_cast<std::int32_t>(p), h - 1);
            const auto f = static_cast<int>((p - static_cast<std::int32_t>(p)) * kFracOne);
            const std::int32_t y1 = y0 + 1 < h ? y0 + 1 : y0;
            const std::uint8_t* a = work.scanline(y0);
            const std::uint8_t* b = work.scanline(y1);
            for (std::size_t x = 0; x < n; ++x) d[x] = clampByte(a[x] + (b[x] - a[x]) * f / 131072);
        } else {
            auto y0 = std::min(static_cast<std::int32_t>(j / sy), h - 1);
            auto y1 = std::clamp(static_cast<std::int32_t>(std::min(j + 1, h2 - 1) / sy), y0, h - 1);
            // As with sx == 1 above, an unchanged height copies each row.
            if (sy == 1.0) y1 = y0;
            std::fill(acc.begin(), acc.end(), 0);
            for (std::int32_t y = y0; y <= y1; ++y) {
                const std::uint8_t* r = work.scanline(y);
                for (std::size_t x = 0; x < n; ++x) acc[x] += r[x];
            }
            const int cnt = y1 - y0 + 1;
            for (std::size_t x = 0; x < n; ++x) d[x] = clampByte(acc[x] / cnt);
        }
        if (progress) progress(static_cast<int>((h + j) * 100 / total));
    }
    return dst;
}

// ---- 1-bit pictures with filters 9 to 11: linear when enlarging, box when shrinking ----

TImageBuffer bwLinear(const TImageBuffer& g, std::int32_t w2, std::int32_t h2, const ProgressFn& progress) {
    // Interpolates the gray copy of a 1-bit picture and is used when either axis grows or keeps
    // its size; a shrinking axis also just blends two neighbours here. Each axis gets a table of
    // left index, right index clamped to the edge, and fraction.
    const std::int32_t w = g.width(), h = g.height();
    const double sx = static_cast<double>(w2) / w, sy = static_cast<double>(h2) / h;
    if (sx == 1.0 && sy == 1.0) return g;
    struct Tap {
        std::int32_t x0, x1, f;
    };
    auto taps = [](std::int32_t n, std::int32_t n2, double s) {
        std::vector<Tap> t(static_cast<std::size_t>(n2));
        for (std::int32_t i = 0; i < n2; ++i) {
            const double p = i / s;
            const auto x0 = std::min(static_cast<std::int32_t>(p), n - 1);
            const auto f = static_cast<std::int32_t>((p - static_cast<std::int32_t>(p)) * kFracOne);
            t[static_cast<std::size_t>(i)] = {x0, std::min(x0 + 1, n - 1), f};
        }
        return t;
    };
    const auto tx = taps(w, w2, sx);
    const auto ty = taps(h, h2, sy);
    TImageBuffer work(w2, h, PixelFormat::Gray8);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* s = g.scanline(y);
        std::uint8_t* d = work.scanline(y);
        for (std::int32_t i = 0; i < w2; ++i) {
            const Tap& t = tx[static_cast<std::size_t>(i)];
            const int a = s[t.x0], b = s[t.x1];
            // From 0 and 255 with f = 65536, the shift gives 127.
            d[i] = clampByte(a + ((t.f * (b - a)) >> kFracBits));
        }
    }
    TImageBuffer dst(w2, h2, PixelFormat::Gray8);
    for (std::int32_t j = 0; j < h2; ++j) {
        const Tap& t = ty[static_cast<std::size_t>(j)];
        const std::uint8_t* a = work.scanline(t.x0);
        const std::uint8_t* b = work.scanline(t.x1);
        std::uint8_t* d = dst.scanline(j);
        for (std::int32_t i = 0; i < w2; ++i) d[i] = clampByte(a[i] + ((t.f * (b[i] - a[i])) >> kFracBits));
        if (progress) progress(static_cast<int>((j + 1) * 100.0 / h2));
    }
    return dst;
}

// Used when both axes shrink. Each output pixel is 255 times the share of set pixels in a box of
// source rows and columns around its scaled position. colSum counts set pixels per column over the
// box rows once per output row, so each output pixel only sums its columns.
TImageBuffer bwBox(const TImageBuffer& g, std::int32_t w2, std::int32_t h2, const ProgressFn& progress) {
    const std::int32_t w = g.width(), h = g.height();
    const double rx = static_cast<double>(w) / w2, ry = static_cast<double>(h) / h2;
    std::vector<std::int32_t> c0(static_cast<std::size_t>(w2)), c1(static_cast<std::size_t>(w2));
    for (std::int32_t j = 0; j < w2; ++j) {
        // With rx = 2, output column 1 covers source columns 1..3; the ends are clamped to the
        // picture.
        c0[static_cast<std::size_t>(j)] = std::clamp(static_cast<std::int32_t>(rx * j - rx / 2), 0, w - 1);
        c1[static_cast<std::size_t>(j)] = std::clamp(static_cast<std::int32_t>(rx / 2 + rx * j), 0, w - 1);
    }
    TImageBuffer dst(w2, h2, PixelFormat::Gray8);
    std::vector<std::int64_t> colSum(static_cast<std::size_t>(w));
    for (std::int32_t i = 0; i < h2; ++i) {
        const std::int32_t r0 = std::clamp(static_cast<std::int32_t>(ry * i - ry / 2), 0, h - 1);
        const std::int32_t r1 =
            std::max(r0, std::clamp(static_cast<std::int32_t>(std::trunc(ry) / 2 + ry * i), 0, h - 1));
        std::fill(colSum.begin(), colSum.end(), 0);
        for (std::int32_t y = r0; y <= r1; ++y) {
            const std::uint8_t* s = g.scanline(y);
            for (std::int32_t x = 0; x < w; ++x) colSum[static_cast<std::size_t>(x)] += s[x] ? 1 : 0;
        }
        std::uint8_t* d = dst.scanline(i);
        for (std::int32_t j = 0; j < w2; ++j) {
            const std::int32_t a = c0[static_cast<std::size_t>(j)];
            const std::int32_t b = std::max(a, c1[static_cast<std::size_t>(j)]);
            std::int64_t set = 0;
            for (std::int32_t x = a; x <= b; ++x) set += colSum[static_cast<std::size_t>(x)];
            // The max calls for b and r1 keep at least one column and one row, so pixels is never
            // zero; 64-bit sums keep large boxes from overflowing.
            const std::int64_t pixels = static_cast<std::int64_t>(b - a + 1) * (r1 - r0 + 1);
            d[j] = clampByte(255 * set / pixels);
        }
        if (progress) progress(static_cast<int>((i + 1) * 100.0 / h2));
    }
    return dst;
}

// ---- area method (filters 10 and 11 on 24-bit pictures) ----

struct AreaCell {
    std::int32_t src;
    std::int32_t dst;
    // Length of the piece in source-pixel units.
    double weight;
    double frac;  // where the sample is taken inside the source pixel
};

// Cuts one axis at every source and every destination boundary.
std::vector<AreaCell> areaCells(std::int32_t srcLen, std::int32_t dstLen, double r) {
    // r is source pixels per destination pixel, and positions are in source units. Each cell is
    // the piece between two neighbouring boundaries, so the weights of one destination pixel add
    // up to about r. A destination boundary within kTolerance past a source boundary is taken to
    // end there. Once the last source pixel is reached, all remaining destination pixels are cut
    // from it. Example: 2 source pixels to 1 give cells (0,0,1) and (1,0,1).
    constexpr double kTolerance = 0.0001;
    std::vector<AreaCell> cells;
    cells.reserve(static_cast<std::size_t>(srcLen) + static_cast<std::size_t>(dstLen) + 1);
    std::int32_t si = 0, di = 0;
    double pos = 0;
    while (di < dstLen) {
        const double nextSrc = si + 1.0;
        const double nextDst = (di + 1) * r;
        if (nextDst < nextSrc + kTolerance || si >= srcLen - 1) {
            const bool endsSrc = nextDst >= nextSrc;
            // frac is where the destination boundary falls inside source pixel si, or 1.0 when the
            // source pixel ends here; 1 pixel to 2 gives fractions 0.5 and 1.0.
            cells.push_back({si, di, std::max(0.0, nextDst - pos), endsSrc ? 1.0 : nextDst - si});
            pos = nextDst;
            ++di;
            if (endsSrc && si < srcLen - 1) ++si;
        } else {
            cells.push_back({si, di, nextSrc - pos, 1.0});
            pos = nextSrc;
            ++si;
        }
    }
    return cells;
}

// Cell widths and cubic weights carry rounding noise of about 1e-13; without
// this allowance truncation would turn an exact 3 into 2.
constexpr double kTruncSlack = 1e-6;

// A cubic kernel that is 1 at distance 0, 0 at distances 1 and 2, and 0 beyond; the four taps of a
// sample sit at distances 1 + f, f, 1 - f and 2 - f.
double cubicWeight(double d) {
    d = std::abs(d);
    if (d <= 1) return d * d * d - 2 * d * d + 1;
    if (d < 2) return -d * d * d + 5 * d * d - 8 * d + 4;
    return 0;
}

// Each output pixel is the weighted sum of samples over the cells where its row and column cuts
// cross. The sum is scaled by 1 / (rx * ry), because those weights add up to rx * ry. Along a
// shrinking axis a sample is the source pixel itself, which gives a box average. Along a growing
// axis it is interpolated at the cell's fraction, linearly or with the four-tap cubic. Halving
// both axes sums four pixels of weight 1 and scales by 1/4.
TImageBuffer areaResample(const TImageBuffer& src, std::int32_t w2, std::int32_t h2, bool cubic,
                          const ProgressFn& progress) {
    const int ch = channelsOf(src);
    const std::int32_t w = src.width(), h = src.height();
    const double rx = static_cast<double>(w) / w2, ry = static_cast<double>(h) / h2;
    const bool sampleX = rx < 1, sampleY = ry < 1;
    const auto cx = areaCells(w, w2, rx);
    const auto cy = areaCells(h, h2, ry);
    TImageBuffer dst = sameLayout(w2, h2, ch);
    const std::size_t n = static_cast<std::size_t>(w2) * ch;
    std::vector<double> acc(n, 0.0);
    const double norm = 1.0 / (rx * ry);

    auto px = [&](std::int32_t x, std::int32_t y, int k) -> double {
        // Clamping repeats edge pixels for taps that fall outside the picture.
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return src.scanline(y)[x * ch + k];
    };
    // Horizontal sample of row y at fraction fx beyond column x.
    auto hsample = [&](std::int32_t x, std::int32_t y, double fx, int k) -> double {
        if (!sampleX) return px(x, y, k);
        if (!cubic) return (1 - fx) * px(x, y, k) + fx * px(x + 1, y, k);
        const double v = cubicWeight(1 + fx) * px(x - 1, y, k) + cubicWeight(fx) * px(x, y, k) +
                         cubicWeight(1 - fx) * px(x + 1, y, k) + cubicWeight(2 - fx) * px(x + 2, y, k);
        return std::clamp(v, 0.0, 255.0);
    };
    auto sample = [&](std::int32_t x, std::int32_t y, double fx, double fy, int k) -> double {
        if (!sampleY) return hsample(x, y, fx, k);
        if (!cubic) return (1 - fy) * hsample(x, y, fx, k) + fy * hsample(x, y + 1, fx, k);
        auto row = [&](std::int32_t yy) {
            const double v = hsample(x, yy, fx, k);
            return sampleX ? std::trunc(v + kTruncSlack) : v;  // rows are combined as integers
        };
        const double v = cubicWeight(1 + fy) * row(y - 1) + cubicWeight(fy) * row(y) + cubicWeight(1 - fy) * row(y + 1) +
                         cubicWeight(2 - fy) * row(y + 2);
        return std::clamp(v, 0.0, 255.0);
    };

    std::size_t yi = 0;
    for (std::int32_t j = 0; j < h2; ++j) {
        // Cells come in increasing destination order, so yi carries on from the previous row
        // instead of restarting.
        for (; yi < cy.size() && cy[yi].dst == j; ++yi) {
            const AreaCell& vy = cy[yi];
            for (const AreaCell& vx : cx) {
                const double wgt = vx.weight * vy.weight;
                // Cells of zero width add nothing.
                if (wgt == 0) continue;
                double* a = acc.data() + static_cast<std::size_t>(vx.dst) * ch;
                for (int k = 0; k < ch; ++k) a[k] += wgt * sample(vx.src, vy.src, vx.frac, vy.frac, k);
            }
        }
        std::uint8_t* d = dst.scanline(j);
        for (std::size_t x = 0; x < n; ++x) {
            // The slack stops a sum such as 2.9999999999999 from truncating to 2; acc is then
            // cleared for the next row.
            d[x] = clampByte(static_cast<long long>(acc[x] * norm + kTruncSlack));
            acc[x] = 0;
        }
        if (progress) progress(static_cast<int>((j + 1.0) / h2 * 100));
    }
    return dst;
}

}  // namespace


const char* resampleFilterName(TResampleFilter f) {
    const int i = static_cast<int>(f);
    // Values out of range give an empty name.
    return i >= 0 && i < kResampleFilterCount ? kFilterNames[i] : "";
}

// Case-insensitive through POSIX strcasecmp; a null name is rejected, and out is written only on a
// match.
bool resampleFilterFromName(const char* name, TResampleFilter& out) {
    if (!name) return false;
    for (int i = 0; i < kResampleFilterCount; ++i) {
        if (strcasecmp(name, kFilterNames[i]) == 0) {
            out = static_cast<TResampleFilter>(i);
            return true;
        }
    }
    return false;
}

void stretchNearest(const TImageBuffer& src, TImageBuffer& dst) {
    // Does nothing unless both pictures are non-empty and share one format, Bw1 or Rgb24; dst's
    // size sets the scale.
    if (src.empty() || dst.empty() || src.format() != dst.format()) return;
    const bool bw = src.format() == PixelFormat::Bw1;
    if (!bw && src.format() != PixelFormat::Rgb24) return;
    const double rx = static_cast<double>(src.width()) / dst.width();
    const double ry = static_cast<double>(src.height()) / dst.height();
    std::vector<std::int32_t> col(static_cast<std::size_t>(dst.width()));
    for (std::int32_t x = 0; x < dst.width(); ++x)
        col[static_cast<std::size_t>(x)] = std::min(static_cast<std::int32_t>(x * rx), src.width() - 1);
    for (std::int32_t y = 0; y < dst.height(); ++y) {
        const std::int32_t sy = std::min(static_cast<std::int32_t>(y * ry), src.height() - 1);
        const std::uint8_t* s = src.scanline(sy);
        std::uint8_t* d = dst.scanline(y);
        if (bw) {
            // Bits are OR-ed in, so the whole row, padding included, is cleared first.
            std::memset(d, 0, dst.rowBytes());
            for (std::int32_t x = 0; x < dst.width(); ++x) {
                const std::int32_t c = col[static_cast<std::size_t>(x)];
                if ((s[c >> 3] >> (7 - (c & 7))) & 1) d[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
            }
        } else {
            for (std::int32_t x = 0; x < dst.width(); ++x)
                std::memcpy(d + 3 * static_cast<std::size_t>(x), s + 3 * static_cast<std::size_t>(col[static_cast<std::size_t>(x)]), 3);
        }
    }
}

namespace {

void checkResample(std::int32_t newWidth, std::int32_t newHeight, TResampleFilter filter) {
    if (newWidth <= 0 || newHeight <= 0)
        throw ImageError("resample: the new size " + std::to_string(newWidth) + " x " + std::to_string(newHeight) +
                         " is not positive");
    if (static_cast<int>(filter) < 0 || static_cast<int>(filter) >= kResampleFilterCount)
        throw ImageError("resample: unknown filter " + std::to_string(static_cast<int>(filter)));
}

}  // namespace

TImageBuffer resamplePicture(const TImageBuffer& src, std::int32_t newWidth, std::int32_t newHeight,
                             TResampleFilter filter, const ProgressFn& progress) {
    checkResample(newWidth, newHeight, filter);
    const PixelFormat fmt = src.format();
    // Unsupported formats and empty pictures are returned unchanged, but checkResample runs first,
    // so a bad size or filter still throws.
    if ((fmt != PixelFormat::Rgb24 && fmt != PixelFormat::Bw1) || src.empty()) return src;

    TImageBuffer out;
    if (filter == rfNone) {
        out.allocate(newWidth, newHeight, fmt);
        stretchNearest(src, out);
    } else {
        const bool bw = fmt == PixelFormat::Bw1;
        TImageBuffer gray;
        if (bw) gray = bitsToGray(src);
        const TImageBuffer& in = bw ? gray : src;
        TImageBuffer res;
        if (filter <= rfLinear) {
            res = detail::kernelResample(in, newWidth, newHeight, filter, progress);
        } else if (bw) {
            // bwBox runs only when both axes shrink; the same size on both axes goes to bwLinear,
            // which returns the picture unchanged.
            const bool enlarge = newWidth >= src.width() || newHeight >= src.height();
            res = enlarge ? bwLinear(in, newWidth, newHeight, progress) : bwBox(in, newWidth, newHeight, progress);
        } else if (filter == rfFastLinear) {
            res = fastLinear(in, newWidth, newHeight, progress);
        } else {
            res = areaResample(in, newWidth, newHeight, filter == rfBicubic, progress);
        }
        out = bw ? grayToRgb(res) : std::move(res);
        // The result carries no alpha here; the source's alpha, if any, is resized and attached
        // below.
        out.removeAlpha();
    }
    out.dpiX = src.dpiX;
    out.dpiY = src.dpiY;
    if (const TImageBuffer* a = src.alphaChannel()) {
        // Kernel filters resize alpha with their own kernel, while None and filters 9 to 11 use
        // fastLinear; neither reports progress.
        const bool kernel = filter >= rfTriangle && filter <= rfLinear;
        TImageBuffer na = kernel ? detail::kernelResample(*a, newWidth, newHeight, filter, {})
                                 : fastLinear(*a, newWidth, newHeight, {});
        out.setAlpha(std::move(na));
    }
    return out;
}

std::unique_ptr<RowSource> resampleRows(std::unique_ptr<RowSource> src, std::int32_t newWidth, std::int32_t newHeight,
                                        TResampleFilter filter) {
    checkResample(newWidth, newHeight, filter);
    // An empty source is returned as it is once the arguments pass the check.
    if (src->width() <= 0 || src->height() <= 0) return src;
    TImageBuffer::checkSize(newWidth, newHeight, PixelFormat::Rgb24);  // as the result picture would
    // Only 24-bit sources with kernel filters are resized row by row.
    if (src->format() == PixelFormat::Rgb24 && filter >= rfTriangle && filter <= rfLinear)
        return detail::kernelResampleRows(std::move(src), newWidth, newHeight, filter);
    // The other methods, and 1-bit pictures, take the whole picture.
    const TImageBuffer whole = collectRows(*src);
    // Resized without progress reporting and handed back as a row source.
    return std::make_unique<PictureRows>(resamplePicture(whole, newWidth, newHeight, filter));
}

}  // namespace vtl
