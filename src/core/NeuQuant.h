#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/Color.h"
#include "core/ImageBuffer.h"

namespace vtl {

// The NeuQuant colour quantizer (Dekker 1994): a one-dimensional
// self-organising network of n neurons learns the colours of a sample of the
// picture's pixels; the neurons become the palette. Integer arithmetic
// throughout, so that a picture always gives the same palette.
class NeuQuantNetwork {
public:
    // An untrained network: neuron i is the gray i * 4096 / n (4 fraction bits).
    explicit NeuQuantNetwork(int n);

    // Learns from a 24-bit picture (others, and empty pictures, teach nothing).
    void learn(const TImageBuffer& picture);
    // Ends learning: the palette and the index by green for searching.
    void finish();

    // After finish().
    const std::vector<Rgb>& palette() const { return palette_; }
    // The entry of least sum of absolute differences, searched outward from
    // the colour's green; of equal ones the first met.
    int searchByGreen(int r, int g, int b) const;
    // Lists, for the cells of colour space that the picture's pixels fall in,
    // the few entries that can be nearest there, so that indexOf need not
    // walk the whole run of similar greens.
    void prepareSearch(const TImageBuffer& picture);
    // The same entry as searchByGreen, from the cell's list when it has one.
    int indexOf(int r, int g, int b) const;

    // The learning schedule's settings for a picture of this many pixels.
    static int samplingFactor(std::int64_t pixels);
    static int sampleStep(std::int64_t pixels);  // in pixels, a prime

private:
    int contest(int b, int g, int r);
    void moveNeighbours(int rad, int winner, int b, int g, int r);
    void setRadius(int rad, int alpha);
    void buildCell(int cell);

    int n_;
    // Components blue, green, red with 4 fraction bits, then frequency and
    // bias, one array each.
    std::vector<int> b_, g_, r_, freq_, bias_;
    std::vector<int> radPower_;

    struct Entry {
        int b, g, r, index;
    };
    std::vector<Entry> byGreen_;          // the neurons sorted by green
    std::array<int, 256> greenStart_{};  // where the search for a green starts
    std::vector<Rgb> palette_;

    // Cells of 4 x 4 x 4 colours; a built cell lists at least one entry.
    struct Candidate {
        int b, g, r, position;  // position in byGreen_
    };
    struct CellList {
        std::uint32_t first = 0, count = 0;
    };
    std::vector<CellList> cells_;
    std::vector<Candidate> candidates_;
};

}  // namespace vtl
