#pragma once
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/ImageBuffer.h"
#include "core/Progress.h"

namespace vtl {

// What a picture looks like without its pixels: enough for a writer to write
// its header before the first row arrives.
struct RowLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelFormat format = PixelFormat::Rgb24;
    std::vector<std::uint32_t> palette;  // Pal8: entries 00BBGGRR
    double dpiX = 0;
    double dpiY = 0;

    std::size_t rowBytes() const { return TImageBuffer::rowBytesFor(width, vtl::bitsPerPixel(format)); }
};

// A picture given one row at a time, from the top: a decoder reading a file,
// an operation making its result, or a picture already in memory. A command
// that only reads, turns and writes a picture never holds it whole this way.
//
// Rows are asked for in order, 0, 1, 2, ..., each once; a row is laid out as
// a TImageBuffer row of the layout's format. Sources throw ImageError when
// their data fails.
class RowSource {
public:
    explicit RowSource(RowLayout layout) : layout_(std::move(layout)) {}
    virtual ~RowSource() = default;
    RowSource(const RowSource&) = delete;
    RowSource& operator=(const RowSource&) = delete;

    const RowLayout& layout() const { return layout_; }
    std::int32_t width() const { return layout_.width; }
    std::int32_t height() const { return layout_.height; }
    PixelFormat format() const { return layout_.format; }

    // Row y; the bytes stay valid until the next call, or for the source's
    // life when rowsStay().
    virtual const std::uint8_t* row(std::int32_t y) = 0;
    // Row y copied to `dst` (rowBytes() of it); a decoder may write it there directly.
    virtual void readRow(std::int32_t y, std::uint8_t* dst);
    // Whether the rows given stay where they are (a picture in memory), so
    // that a reader of several rows at once need not copy them.
    virtual bool rowsStay() const { return false; }

protected:
    RowLayout layout_;
};

// The rows of a picture in memory, borrowed or owned.
class PictureRows final : public RowSource {
public:
    explicit PictureRows(const TImageBuffer& picture);
    explicit PictureRows(TImageBuffer&& picture);
    const std::uint8_t* row(std::int32_t y) override { return picture_->scanline(y); }
    bool rowsStay() const override { return true; }

private:
    TImageBuffer owned_;
    const TImageBuffer* picture_;
};

// The rows of another source, each changed in place as it passes (an
// operation that works on each row alone: a negative, a mirror).
class ChangedRows final : public RowSource {
public:
    using Change = std::function<void(std::uint8_t* row)>;
    ChangedRows(std::unique_ptr<RowSource> src, Change change);
    const std::uint8_t* row(std::int32_t y) override;
    void readRow(std::int32_t y, std::uint8_t* dst) override;

private:
    std::unique_ptr<RowSource> src_;
    Change change_;
    std::vector<std::uint8_t> row_;
};

// The rows an operation makes a band at a time from another source's rows.
// Maker is built as Maker(source, args...) and has width(), height(),
// bandRows() and make(first, end, out), which writes the rows [first, end)
// each to out(y), `first` where the last call ended.
template <class Maker>
class BandedRows final : public RowSource {
public:
    template <class... Args>
    explicit BandedRows(std::unique_ptr<RowSource> src, Args&&... args)
        : RowSource(src->layout()), src_(std::move(src)), maker_(*src_, std::forward<Args>(args)...) {
        layout_.width = maker_.width();
        layout_.height = maker_.height();
        rowBytes_ = layout_.rowBytes();
        band_ = PixelStorage(static_cast<std::size_t>(std::min(maker_.bandRows(), layout_.height)) * rowBytes_);
    }

    const std::uint8_t* row(std::int32_t y) override {
        if (y >= bandEnd_) {
            bandStart_ = bandEnd_;
            bandEnd_ = std::min(layout_.height, bandStart_ + maker_.bandRows());
            maker_.make(bandStart_, bandEnd_, [this](std::int32_t r) { return bandRow(r); });
        }
        return bandRow(y);
    }

private:
    std::uint8_t* bandRow(std::int32_t y) { return band_.data() + static_cast<std::size_t>(y - bandStart_) * rowBytes_; }

    std::unique_ptr<RowSource> src_;  // before maker_, which reads it
    Maker maker_;
    std::size_t rowBytes_ = 0;
    PixelStorage band_;
    std::int32_t bandStart_ = 0, bandEnd_ = 0;
};

RowLayout layoutOf(const TImageBuffer& picture);

// Every row of the source into one picture.
TImageBuffer collectRows(RowSource& source, const ProgressFn& progress = {});

// One row of any format as blue, green, red bytes (width x 3): writers take
// 24-bit and 1-bit pictures and cope with the other formats too.
void rowToBgr(const std::uint8_t* row, std::int32_t width, PixelFormat format,
              const std::vector<std::uint32_t>& palette, std::uint8_t* bgr);
void rowToBgr(const TImageBuffer& image, std::int32_t y, std::uint8_t* bgr);

}  // namespace vtl
