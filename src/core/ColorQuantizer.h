#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/ImageBuffer.h"

namespace vtl {

class BoxPalette;
class NeuQuantNetwork;

// A palette of at most n colours for a 24-bit picture and the mapping of any
// colour to one of its entries. The first rule that applies builds it:
//   1. n = 256 and a gray picture: the 256 grays, each pixel its own gray;
//   2. at most n colours in the picture: those colours in order of first
//      appearance (rows from the top, pixels from the left), each pixel itself;
//   3. n < 128: box splitting on a 32 x 32 x 32 histogram (BoxQuantizer.h);
//   4. otherwise the NeuQuant network of n neurons (NeuQuant.h).
// Used by Reduce colours and by the GIF writer for pictures of many colours.
class TColorQuantizer {
public:
    enum class Method { Grays, Exact, Boxes, Neural };

    // A picture of another format than 24-bit, or n < 1, gives an empty palette.
    TColorQuantizer(const TImageBuffer& picture, int n);
    ~TColorQuantizer();
    TColorQuantizer(const TColorQuantizer&) = delete;
    TColorQuantizer& operator=(const TColorQuantizer&) = delete;

    Method method() const { return method_; }
    const std::vector<Rgb>& palette() const { return palette_; }

    // The entry a colour maps to; 0 for an empty palette.
    int indexOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;
    // `width` pixels stored blue, green, red to their entries.
    void mapRow(const std::uint8_t* bgr, std::int32_t width, std::uint16_t* indices) const;
    // Replaces `width` pixels (blue, green, red) by the colours of their entries.
    void recolorRow(std::uint8_t* bgr, std::int32_t width) const;
    // Whether recolorRow leaves every pixel of the picture it was built for as
    // it is (the gray and exact palettes).
    bool keepsPicture() const { return method_ == Method::Grays || method_ == Method::Exact; }

private:
    bool buildGrays(const TImageBuffer& picture);
    bool buildExact(const TImageBuffer& picture, int n);
    int exactIndex(std::uint32_t colour) const;

    Method method_ = Method::Exact;
    std::vector<Rgb> palette_;
    // Exact: open addressing, key colour | 1 << 24 (0 marks a free slot).
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint16_t> values_;
    std::unique_ptr<BoxPalette> boxes_;
    std::unique_ptr<NeuQuantNetwork> network_;
};

}  // namespace vtl
