#include "core/BoxQuantizer.h"

#include <array>
#include <cmath>

namespace vtl {
namespace {

constexpr int kBins = 32;
// What a channel that cannot be cut scores: above the sum of any two parts'
// errors (each at most three channel variances of 15.5^2 bins).
constexpr double kCannotCut = 17523.6;

using Histogram = std::vector<std::uint64_t>;  // 32768 bins, index binOf()

// Channels in the order they are tried: red, green, blue.
struct Box {
    std::array<int, 3> low{}, high{};  // bins [low, high) per channel
    std::uint64_t count = 0;
    std::array<std::array<std::uint64_t, kBins>, 3> hist{};
    std::array<double, 3> mean{};  // in bin units
    double error = 0;
};

// Counts the box's pixels and channel histograms within its ranges, then its
// means and error; `shrink` narrows the ranges to the occupied bins.
void measure(Box& box, const Histogram& h, double totalPixels, bool shrink) {
    box.count = 0;
    for (auto& c : box.hist) c.fill(0);
    for (int r = box.low[0]; r < box.high[0]; ++r)
        for (int g = box.low[1]; g < box.high[1]; ++g) {
            const std::uint64_t* row = h.data() + ((r << 10) | (g << 5));
            std::uint64_t sumG = 0;
            for (int b = box.low[2]; b < box.high[2]; ++b) {
                const std::uint64_t c = row[b];
                sumG += c;
                box.hist[2][static_cast<std::size_t>(b)] += c;
            }
            box.hist[0][static_cast<std::size_t>(r)] += sumG;
            box.hist[1][static_cast<std::size_t>(g)] += sumG;
            box.count += sumG;
        }
    if (shrink && box.count)
        for (std::size_t c = 0; c < 3; ++c) {
            int lo = box.low[c], hi = box.high[c];
            while (box.hist[c][static_cast<std::size_t>(lo)] == 0) ++lo;
            while (box.hist[c][static_cast<std::size_t>(hi - 1)] == 0) --hi;
            box.low[c] = lo;
            box.high[c] = hi;
        }
    box.error = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        std::uint64_t sum = 0, squares = 0;
        for (int b = box.low[c]; b < box.high[c]; ++b) {
            const std::uint64_t n = box.hist[c][static_cast<std::size_t>(b)];
            sum += static_cast<std::uint64_t>(b) * n;
            squares += static_cast<std::uint64_t>(b) * static_cast<std::uint64_t>(b) * n;
        }
        const double count = static_cast<double>(box.count);
        box.mean[c] = box.count ? static_cast<double>(sum) / count : 0.0;
        box.error += static_cast<double>(squares) - box.mean[c] * box.mean[c] * count;
    }
    box.error /= totalPixels;
}

// Cuts the box along channel c at the candidate bin of best score. False when
// the channel has one bin, no candidate or an empty part.
bool cutAlong(const Box& box, std::size_t c, const Histogram& h, double totalPixels, Box& lower, Box& upper) {
    const int low = box.low[c], high = box.high[c];
    if (high <= low + 1) return false;
    const auto& hist = box.hist[c];
    const std::uint64_t n = box.count;
    const double mu = box.mean[c];
    const int first = static_cast<int>(std::nearbyint((low + mu) * 0.5));
    const int last = static_cast<int>(std::nearbyint((mu + high) * 0.5));
    std::uint64_t below = 0;
    for (int f = low; f < first; ++f) below += hist[static_cast<std::size_t>(f)];
    double m = 0, bestScore = -1;
    int cut = -1;
    // `last` can round up to `high` only when every pixel sits in the top bin,
    // where the walk stops before it; the bound keeps the histogram in range.
    for (int f = first; f <= last && f < high; ++f) {
        const std::uint64_t count = hist[static_cast<std::size_t>(f)];
        below += count;
        if (below == n) break;
        m += static_cast<double>(f) * static_cast<double>(count) / static_cast<double>(n);
        const double d = mu - m;
        const double score = static_cast<double>(below) / static_cast<double>(n - below) * d * d;
        if (score > bestScore) {
            bestScore = score;
            cut = f;
        }
    }
    if (cut < 0) return false;
    lower = box;
    lower.high[c] = cut + 1;
    measure(lower, h, totalPixels, true);
    upper = box;
    upper.low[c] = cut + 1;
    measure(upper, h, totalPixels, true);
    return lower.count && upper.count;
}

// The channel whose cut leaves the least error; false when none can be cut.
bool split(const Box& box, const Histogram& h, double totalPixels, Box& lower, Box& upper) {
    if (box.error == 0 || box.count == 0) return false;
    double best = kCannotCut;
    Box lo, up;
    for (std::size_t c = 0; c < 3; ++c) {
        if (!cutAlong(box, c, h, totalPixels, lo, up)) continue;
        const double score = lo.error + up.error;
        if (score < best) {
            best = score;
            lower = lo;
            upper = up;
        }
    }
    return best < kCannotCut;
}

std::uint8_t entryLevel(double mean) { return static_cast<std::uint8_t>(std::nearbyint(mean) * 8); }

}  // namespace

BoxPalette::BoxPalette(const TImageBuffer& picture, int n) : lookup_(kBins * kBins * kBins, 0) {
    if (picture.format() != PixelFormat::Rgb24 || picture.empty() || n < 1) return;
    Histogram h(lookup_.size(), 0);
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        const std::uint8_t* p = picture.scanline(y);
        for (std::int32_t x = 0; x < picture.width(); ++x, p += 3) ++h[static_cast<std::size_t>(binOf(p[2], p[1], p[0]))];
    }
    const double total = static_cast<double>(picture.width()) * static_cast<double>(picture.height());

    std::vector<Box> boxes(1);
    boxes[0].high = {kBins, kBins, kBins};
    measure(boxes[0], h, total, false);
    while (boxes.size() < static_cast<std::size_t>(n)) {
        std::size_t pick = boxes.size();
        double worst = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].error > worst) {
                worst = boxes[i].error;
                pick = i;
            }
        if (pick == boxes.size()) break;
        Box lower, upper;
        if (split(boxes[pick], h, total, lower, upper)) {
            boxes[pick] = lower;
            boxes.push_back(upper);
        } else {
            boxes[pick].error = 0;
        }
    }

    palette_.reserve(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        palette_.push_back(Rgb{entryLevel(b.mean[0]), entryLevel(b.mean[1]), entryLevel(b.mean[2])});
        for (int r = b.low[0]; r < b.high[0]; ++r)
            for (int g = b.low[1]; g < b.high[1]; ++g)
                for (int bl = b.low[2]; bl < b.high[2]; ++bl)
                    lookup_[static_cast<std::size_t>((r << 10) | (g << 5) | bl)] = static_cast<std::uint16_t>(i);
    }
}

}  // namespace vtl
