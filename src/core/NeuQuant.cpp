#include "core/NeuQuant.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace vtl {
namespace {

constexpr int kFractionBits = 4;         // components carry 4 fraction bits
constexpr int kAlphaOne = 1024;          // learning rate 1.0
constexpr int kRadiusOne = 64;           // radius 1.0
constexpr int kRadiusDecrease = 30;      // the radius loses 1/30 at each step of the schedule
constexpr int kCycles = 100;             // steps of the schedule
constexpr int kNeighbourOne = 262144;    // neighbour weights: alpha 1.0 times 256
constexpr int kFreqShift = 10;           // frequencies decay by 1/1024 a sample
constexpr int kWinnerFreq = 64;          // 65536 / 1024
constexpr int kWinnerBias = 65536;
constexpr int kBiasToDistanceShift = 12;
// Under this many pixels every pixel is sampled.
constexpr std::int64_t kSmallPicture = 2000;

constexpr int kCellShift = 2;  // cells of 4 values per channel
constexpr int kCellSide = 1 << kCellShift;
constexpr int kCellsPerChannel = 256 / kCellSide;

constexpr int cellOf(int r, int g, int b) {
    return ((r >> kCellShift) * kCellsPerChannel + (g >> kCellShift)) * kCellsPerChannel + (b >> kCellShift);
}

// Distances from a value to the nearest and to the farthest value of [lo, hi].
int nearestIn(int v, int lo, int hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0); }
int farthestIn(int v, int lo, int hi) { return std::max(std::abs(v - lo), std::abs(v - hi)); }

}  // namespace

NeuQuantNetwork::NeuQuantNetwork(int n) : n_(std::max(1, n)) {
    const auto size = static_cast<std::size_t>(n_);
    b_.resize(size);
    g_.resize(size);
    r_.resize(size);
    freq_.assign(size, 65536 / n_);
    bias_.assign(size, 0);
    for (int i = 0; i < n_; ++i) {
        const int v = static_cast<int>(static_cast<std::int64_t>(i) * 4096 / n_);
        b_[static_cast<std::size_t>(i)] = g_[static_cast<std::size_t>(i)] = r_[static_cast<std::size_t>(i)] = v;
    }
}

int NeuQuantNetwork::samplingFactor(std::int64_t pixels) {
    if (pixels < kSmallPicture) return 1;
    const double f = std::nearbyint(static_cast<double>(pixels * 13 - 26000) / 148000.0 + 2.0);
    return static_cast<int>(std::clamp(f, 1.0, 30.0));
}

int NeuQuantNetwork::sampleStep(std::int64_t pixels) {
    // A step that divides the byte count would keep visiting the same few pixels.
    const std::int64_t bytes = pixels * 3;
    if (bytes % 499) return 499;
    if (bytes % 491) return 491;
    if (bytes % 487) return 487;
    return 503;
}

// Finds the neuron nearest the sample and the one nearest after the bias
// (which holds back neurons that win often), updating every frequency and
// bias; returns the second, the one that learns.
int NeuQuantNetwork::contest(int b, int g, int r) {
    int bestDist = INT_MAX, bestBiasDist = INT_MAX, best = 0, bestBiased = 0;
    int* freq = freq_.data();
    int* bias = bias_.data();
    const int* nb = b_.data();
    const int* ng = g_.data();
    const int* nr = r_.data();
    for (int i = 0; i < n_; ++i) {
        const int dist = std::abs(nb[i] - b) + std::abs(ng[i] - g) + std::abs(nr[i] - r);
        if (dist < bestDist) {
            bestDist = dist;
            best = i;
        }
        // The bias is signed: the shift rounds it down.
        const int biasDist = dist - (bias[i] >> kBiasToDistanceShift);
        if (biasDist < bestBiasDist) {
            bestBiasDist = biasDist;
            bestBiased = i;
        }
        const int decay = freq[i] >> kFreqShift;
        freq[i] -= decay;
        bias[i] += decay << kFreqShift;
    }
    freq[best] += kWinnerFreq;
    bias[best] -= kWinnerBias;
    return bestBiased;
}

void NeuQuantNetwork::setRadius(int rad, int alpha) {
    radPower_.resize(static_cast<std::size_t>(rad));
    for (int i = 0; i < rad; ++i)
        radPower_[static_cast<std::size_t>(i)] = alpha * (((rad * rad - i * i) * 256) / (rad * rad));
}

// Neighbours closer than `rad` move towards the sample by their weight; the
// products stay below 2^31 (weight at most 2^18, difference below 2^12).
void NeuQuantNetwork::moveNeighbours(int rad, int winner, int b, int g, int r) {
    const int lo = std::max(winner - rad, -1);
    const int hi = std::min(winner + rad, n_);
    int up = winner + 1, down = winner - 1;
    std::size_t k = 1;
    while (up < hi || down > lo) {
        const int a = radPower_[k++];
        if (up < hi) {
            const auto u = static_cast<std::size_t>(up++);
            b_[u] -= a * (b_[u] - b) / kNeighbourOne;
            g_[u] -= a * (g_[u] - g) / kNeighbourOne;
            r_[u] -= a * (r_[u] - r) / kNeighbourOne;
        }
        if (down > lo) {
            const auto d = static_cast<std::size_t>(down--);
            b_[d] -= a * (b_[d] - b) / kNeighbourOne;
            g_[d] -= a * (g_[d] - g) / kNeighbourOne;
            r_[d] -= a * (r_[d] - r) / kNeighbourOne;
        }
    }
}

void NeuQuantNetwork::learn(const TImageBuffer& picture) {
    if (picture.format() != PixelFormat::Rgb24 || picture.empty()) return;
    const std::int64_t width = picture.width();
    const std::int64_t pixels = width * picture.height();
    const int factor = samplingFactor(pixels);
    const int alphaDecrease = 30 + (factor - 1) / 3;
    const std::int64_t samples = pixels / factor;
    const std::int64_t delta = std::max<std::int64_t>(1, samples / kCycles);
    const std::int64_t step = sampleStep(pixels);

    int alpha = kAlphaOne;
    int radius = (n_ / 8) * kRadiusOne;
    int rad = radius >= 2 * kRadiusOne ? radius / kRadiusOne : 0;
    setRadius(rad, alpha);

    std::int64_t at = 0;
    for (std::int64_t i = 0; i < samples;) {
        const std::uint8_t* p = picture.scanline(static_cast<std::int32_t>(at / width)) + 3 * (at % width);
        const int b = p[0] << kFractionBits, g = p[1] << kFractionBits, r = p[2] << kFractionBits;
        const int j = contest(b, g, r);
        const auto u = static_cast<std::size_t>(j);
        b_[u] -= alpha * (b_[u] - b) / kAlphaOne;
        g_[u] -= alpha * (g_[u] - g) / kAlphaOne;
        r_[u] -= alpha * (r_[u] - r) / kAlphaOne;
        if (rad) moveNeighbours(rad, j, b, g, r);

        // Wrapping by remainder also keeps pictures smaller than the step in range.
        at = (at + step) % pixels;
        if (++i % delta == 0) {
            alpha -= alpha / alphaDecrease;
            radius -= radius / kRadiusDecrease;
            rad = radius >= 2 * kRadiusOne ? radius / kRadiusOne : 0;
            setRadius(rad, alpha);
        }
    }
}

void NeuQuantNetwork::finish() {
    const auto size = static_cast<std::size_t>(n_);
    palette_.resize(size);
    byGreen_.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Components stay within 0..4095 (each move is towards a sample), so
        // the division by 16 gives 0..255; the clamp only guards that.
        const int b = std::clamp(b_[i] >> kFractionBits, 0, 255);
        const int g = std::clamp(g_[i] >> kFractionBits, 0, 255);
        const int r = std::clamp(r_[i] >> kFractionBits, 0, 255);
        palette_[i] = Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
        byGreen_[i] = Entry{b, g, r, static_cast<int>(i)};
    }
    // Selection sort by green, swapping, and the start of each green's search
    // at the middle of its run: the search's order of visit (and so which of
    // two equally near entries wins) follows from exactly this order.
    int previous = 0, start = 0;
    for (int i = 0; i < n_; ++i) {
        int smallest = i;
        for (int j = i + 1; j < n_; ++j)
            if (byGreen_[static_cast<std::size_t>(j)].g < byGreen_[static_cast<std::size_t>(smallest)].g) smallest = j;
        std::swap(byGreen_[static_cast<std::size_t>(i)], byGreen_[static_cast<std::size_t>(smallest)]);
        const int green = byGreen_[static_cast<std::size_t>(i)].g;
        if (green != previous) {
            greenStart_[static_cast<std::size_t>(previous)] = (start + i) >> 1;
            for (int v = previous + 1; v < green; ++v) greenStart_[static_cast<std::size_t>(v)] = i;
            previous = green;
            start = i;
        }
    }
    greenStart_[static_cast<std::size_t>(previous)] = (start + n_ - 1) >> 1;
    for (int v = previous + 1; v < 256; ++v) greenStart_[static_cast<std::size_t>(v)] = n_ - 1;
}

int NeuQuantNetwork::searchByGreen(int r, int g, int b) const {
    if (byGreen_.empty()) return 0;
    // The largest possible sum is 3 x 255.
    int bestDist = 1000, best = 0;
    int up = greenStart_[static_cast<std::size_t>(g & 0xFF)];
    int down = up - 1;
    const Entry* e = byGreen_.data();
    while (up < n_ || down >= 0) {
        if (up < n_) {
            const Entry& p = e[up];
            int dist = p.g - g;
            if (dist >= bestDist) {
                up = n_;
            } else {
                ++up;
                dist = std::abs(dist) + std::abs(p.b - b);
                if (dist < bestDist) {
                    dist += std::abs(p.r - r);
                    if (dist < bestDist) {
                        bestDist = dist;
                        best = p.index;
                    }
                }
            }
        }
        if (down >= 0) {
            const Entry& p = e[down];
            int dist = g - p.g;
            if (dist >= bestDist) {
                down = -1;
            } else {
                --down;
                dist = std::abs(dist) + std::abs(p.b - b);
                if (dist < bestDist) {
                    dist += std::abs(p.r - r);
                    if (dist < bestDist) {
                        bestDist = dist;
                        best = p.index;
                    }
                }
            }
        }
    }
    return best;
}

// Every entry that can be nearest to some colour of the cell (ties included)
// is no farther from the cell than the least farthest distance of any entry.
void NeuQuantNetwork::buildCell(int cell) {
    const int r0 = cell / (kCellsPerChannel * kCellsPerChannel) * kCellSide;
    const int g0 = cell / kCellsPerChannel % kCellsPerChannel * kCellSide;
    const int b0 = cell % kCellsPerChannel * kCellSide;
    const int r1 = r0 + kCellSide - 1, g1 = g0 + kCellSide - 1, b1 = b0 + kCellSide - 1;
    int bound = INT_MAX;
    for (const Entry& e : byGreen_)
        bound = std::min(bound, farthestIn(e.r, r0, r1) + farthestIn(e.g, g0, g1) + farthestIn(e.b, b0, b1));
    CellList& list = cells_[static_cast<std::size_t>(cell)];
    list.first = static_cast<std::uint32_t>(candidates_.size());
    for (std::size_t i = 0; i < byGreen_.size(); ++i) {
        const Entry& e = byGreen_[i];
        if (nearestIn(e.r, r0, r1) + nearestIn(e.g, g0, g1) + nearestIn(e.b, b0, b1) <= bound)
            candidates_.push_back(Candidate{e.b, e.g, e.r, static_cast<int>(i)});
    }
    list.count = static_cast<std::uint32_t>(candidates_.size()) - list.first;
}

void NeuQuantNetwork::prepareSearch(const TImageBuffer& picture) {
    if (byGreen_.empty() || picture.format() != PixelFormat::Rgb24) return;
    constexpr int kCells = kCellsPerChannel * kCellsPerChannel * kCellsPerChannel;
    std::vector<std::uint8_t> used(kCells, 0);
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        const std::uint8_t* p = picture.scanline(y);
        for (std::int32_t x = 0; x < picture.width(); ++x, p += 3) used[static_cast<std::size_t>(cellOf(p[2], p[1], p[0]))] = 1;
    }
    cells_.assign(kCells, CellList{});
    candidates_.clear();
    for (int c = 0; c < kCells; ++c)
        if (used[static_cast<std::size_t>(c)]) buildCell(c);
}

int NeuQuantNetwork::indexOf(int r, int g, int b) const {
    if (cells_.empty()) return searchByGreen(r, g, b);
    const CellList& list = cells_[static_cast<std::size_t>(cellOf(r & 0xFF, g & 0xFF, b & 0xFF))];
    if (!list.count) return searchByGreen(r, g, b);
    // Of equally near entries the search by green meets first the one nearest
    // its start, the upper side first: position p >= s at step 2(p - s), p < s
    // at step 2(s - p) - 1.
    const int start = greenStart_[static_cast<std::size_t>(g & 0xFF)];
    auto step = [start](int p) { return p >= start ? 2 * (p - start) : 2 * (start - p) - 1; };
    const Candidate* c = candidates_.data() + list.first;
    const Candidate* end = c + list.count;
    int bestDist = INT_MAX, best = 0;
    for (; c != end; ++c) {
        const int d = std::abs(c->b - b) + std::abs(c->g - g) + std::abs(c->r - r);
        if (d < bestDist || (d == bestDist && step(c->position) < step(best))) {
            bestDist = d;
            best = c->position;
        }
    }
    return byGreen_[static_cast<std::size_t>(best)].index;
}

}  // namespace vtl
